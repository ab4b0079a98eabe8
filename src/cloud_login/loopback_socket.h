#pragma once
// The few TCP socket operations of the sign-in's loopback server: a listener on loopback,
// and waits that are bounded or do not wait at all.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace plumquill::cloud_login {

// An owned socket, closed when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  ~Socket();

  int fd() const { return fd_; }
  void close();

 private:
  int fd_ = -1;
};

// A listening socket on 127.0.0.1:`port` with a backlog of 128. SO_REUSEADDR lets a new
// sign-in bind right after a finished one, while the finished connection lingers in
// TIME_WAIT; it never lets two listeners share the port (no SO_REUSEPORT). The error is
// the operating system's text.
Result<Socket> listen_on_loopback(std::uint16_t port);

// Waits until one of `fds` has something to read (a connection to accept, bytes or the end
// of a stream) or `deadline` passes, and answers the indexes of those that do (none when the
// deadline passed). A stop of the calling task fails the wait ("Operation canceled").
Result<std::vector<std::size_t>> wait_readable(const std::vector<int>& fds, std::chrono::steady_clock::time_point deadline);

// A connection waiting on the listener, taken without waiting; none when none waits.
Result<std::optional<Socket>> accept_now(const Socket& listener);

// Whether the other end of a loopback connection is a socket of the user this program runs
// as, by the system's table of TCP sockets (/proc/net/tcp, and tcp6 for a client that
// reached the IPv4 address from an IPv6 socket). A system that keeps no such table cannot
// tell, and every connection counts as the user's.
bool connected_by_this_user(const Socket& connection);

// One receive call of at most `capacity` bytes, without waiting: none when nothing has
// arrived yet. A peer that closed without sending reads as no bytes.
Result<std::optional<std::string>> receive_now(const Socket& connection, std::size_t capacity);

// Writes all of `bytes`, stopping silently at the first write that fails or takes nothing.
void send_all(const Socket& connection, std::string_view bytes);

}  // namespace plumquill::cloud_login
