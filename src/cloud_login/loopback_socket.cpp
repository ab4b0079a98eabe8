#include "cloud_login/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <system_error>
#include <utility>

#include "tasks/tasks.h"

namespace plumquill::cloud_login {

namespace {

std::string os_error_text(int error) { return std::system_category().message(error); }

// A task asked to stop notices it within this time.
constexpr long long kStopCheckMs = 250;

// Waits for `events` on `fd` until `deadline`; a signal resumes the wait, a stop of the
// calling task ends it.
Status wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (task_stop_requested()) return fail(os_error_text(ECANCELED));
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(os_error_text(ETIMEDOUT));
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, int(std::min<long long>(left.count(), kStopCheckMs)));
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) return fail(os_error_text(errno));
  }
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Socket::~Socket() { close(); }

void Socket::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

Result<Socket> listen_on_loopback(std::uint16_t port) {
  // Non-blocking, so that an accept after a wake-up never hangs when the connection is gone again.
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return fail(os_error_text(errno));
  const int on = 1;
  if (::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return fail(os_error_text(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.fd(), 128) != 0) {
    return fail(os_error_text(errno));
  }
  return socket;
}

Result<Socket> accept_until(const Socket& listener, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (auto ready = wait_for(listener.fd(), POLLIN, deadline); !ready) return fail(ready.error());
    const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return Socket(fd);
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error_text(errno));
  }
}

Result<std::string> receive_once(const Socket& connection, std::size_t capacity, std::chrono::milliseconds timeout) {
  if (auto ready = wait_for(connection.fd(), POLLIN, std::chrono::steady_clock::now() + timeout); !ready) {
    return fail(ready.error());
  }
  std::string bytes(capacity, '\0');
  ssize_t got;
  do {
    got = ::recv(connection.fd(), bytes.data(), bytes.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail(os_error_text(errno));
  bytes.resize(std::size_t(got));
  return bytes;
}

void send_all(const Socket& connection, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(connection.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    bytes.remove_prefix(std::size_t(sent));
  }
}

}  // namespace plumquill::cloud_login
