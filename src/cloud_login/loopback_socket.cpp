#include "cloud_login/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "tasks/tasks.h"

namespace plumquill::cloud_login {

namespace {

std::string os_error_text(int error) { return std::system_category().message(error); }

// A task asked to stop notices it within this time.
constexpr long long kStopCheckMs = 250;

// An IPv4 address and port as the system's socket tables write them (the address's four
// bytes as one number of this machine, then the port), and the same address mapped into
// IPv6 as /proc/net/tcp6 writes it.
std::string table_address(const sockaddr_in& address) {
  char text[64];
  std::snprintf(text, sizeof text, "%08X:%04X", address.sin_addr.s_addr, ntohs(address.sin_port));
  return text;
}
std::string table_address_v6(const sockaddr_in& address) {
  char text[64];
  std::snprintf(text, sizeof text, "0000000000000000%08X%08X:%04X", htonl(0x0000ffff), address.sin_addr.s_addr,
                ntohs(address.sin_port));
  return text;
}

// The owner of the socket whose ends are `local` and `remote` in a socket table; none when
// the table is not there (nullopt) or holds no such socket (-1).
std::optional<long long> owner_in_table(const char* table, const std::string& local, const std::string& remote) {
  std::ifstream in(table);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local_field, remote_field, state, queues, timer, retransmits;
    long long uid = -1;
    if (fields >> slot >> local_field >> remote_field >> state >> queues >> timer >> retransmits >> uid &&
        local_field == local && remote_field == remote)
      return uid;
  }
  return -1;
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

Result<std::vector<std::size_t>> wait_readable(const std::vector<int>& fds, std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> entries;
  for (int fd : fds) entries.push_back({fd, POLLIN, 0});
  for (;;) {
    if (task_stop_requested()) return fail(os_error_text(ECANCELED));
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::vector<std::size_t>{};
    const int ready = ::poll(entries.data(), entries.size(), int(std::min<long long>(left.count(), kStopCheckMs)));
    if (ready < 0 && errno != EINTR) return fail(os_error_text(errno));
    if (ready <= 0) continue;
    std::vector<std::size_t> readable;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].revents != 0) readable.push_back(i);
    return readable;
  }
}

Result<std::optional<Socket>> accept_now(const Socket& listener) {
  for (;;) {
    const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) return std::optional<Socket>(Socket(fd));
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Socket>();
    return fail(os_error_text(errno));
  }
}

bool connected_by_this_user(const Socket& connection) {
  sockaddr_in ours{}, theirs{};
  socklen_t ours_length = sizeof ours, theirs_length = sizeof theirs;
  if (::getsockname(connection.fd(), reinterpret_cast<sockaddr*>(&ours), &ours_length) != 0 ||
      ::getpeername(connection.fd(), reinterpret_cast<sockaddr*>(&theirs), &theirs_length) != 0 ||
      ours.sin_family != AF_INET || theirs.sin_family != AF_INET)
    return false;
  // The other end is a socket of this machine: the table lists it with its own address as
  // the local one.
  const auto v4 = owner_in_table("/proc/net/tcp", table_address(theirs), table_address(ours));
  const auto v6 = owner_in_table("/proc/net/tcp6", table_address_v6(theirs), table_address_v6(ours));
  if (!v4 && !v6) return true;
  const long long user = ::geteuid();
  return (v4 && *v4 == user) || (v6 && *v6 == user);
}

Result<std::optional<std::string>> receive_now(const Socket& connection, std::size_t capacity) {
  std::string bytes(capacity, '\0');
  ssize_t got;
  do {
    got = ::recv(connection.fd(), bytes.data(), bytes.size(), MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::optional<std::string>();
  if (got < 0) return fail(os_error_text(errno));
  bytes.resize(std::size_t(got));
  return std::optional<std::string>(std::move(bytes));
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
