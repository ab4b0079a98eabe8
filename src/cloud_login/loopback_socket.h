#pragma once
// The few TCP socket operations of the sign-in's one-shot loopback server, each with a
// bound on how long it may wait.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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

// Waits until `deadline` for one connection. Running out of time fails like the system's
// own timeout ("Connection timed out").
Result<Socket> accept_until(const Socket& listener, std::chrono::steady_clock::time_point deadline);

// One receive call of at most `capacity` bytes, after waiting at most `timeout` for data.
// A peer that closed without sending reads as no bytes.
Result<std::string> receive_once(const Socket& connection, std::size_t capacity, std::chrono::milliseconds timeout);

// Writes all of `bytes`, stopping silently at the first write that fails or takes nothing.
void send_all(const Socket& connection, std::string_view bytes);

}  // namespace plumquill::cloud_login
