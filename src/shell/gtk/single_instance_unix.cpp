// One instance per user: an exclusive lock on a file decides which process runs; the
// running one listens on a Unix socket beside it, both in a folder only this user may
// enter (0700). A later launch writes its command line (arguments separated by NUL) to
// the socket and ends. Both ends check the other's uid (SO_PEERCRED).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shell/shell.h"
#include "shell/single_instance.h"

namespace plumquill::shell {

namespace {

constexpr std::size_t kMaxCommandLine = 1 << 20;
// A later launch waits this long for a running instance that has the lock but is not
// listening yet (it is still starting).
constexpr auto kConnectPatience = std::chrono::seconds(10);
constexpr auto kConnectRetry = std::chrono::milliseconds(50);

std::string system_error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder that is ours alone: a real directory (no link), owned by us, closed to others.
bool is_private_folder(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

Result<std::string> private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error_text("cannot create " + path));
  if (!is_private_folder(path)) return fail(path + " is not a private folder of this user");
  return path;
}

// $XDG_RUNTIME_DIR/<identifier>, or /tmp/<identifier>-<uid> when there is no usable
// runtime folder.
Result<std::string> runtime_folder(std::string_view identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && is_private_folder(runtime))
    return private_folder(std::string(runtime) + "/" + std::string(identifier));
  return private_folder("/tmp/" + std::string(identifier) + "-" + std::to_string(::getuid()));
}

bool peer_is_this_user(int fd) {
  struct ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

Result<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return fail("the socket path is too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::vector<std::string> split_command_line(const std::string& message) {
  std::vector<std::string> argv;
  std::size_t start = 0;
  while (start < message.size()) {
    std::size_t end = message.find('\0', start);
    if (end == std::string::npos) end = message.size();
    argv.push_back(message.substr(start, end - start));
    start = end + 1;
  }
  return argv;
}

class UnixInstanceGuard final : public InstanceGuard {
 public:
  UnixInstanceGuard(int lock_fd, int listen_fd) : lock_fd_(lock_fd), listen_fd_(listen_fd) {}

  ~UnixInstanceGuard() override {
    ::shutdown(listen_fd_, SHUT_RDWR);  // wakes the accepting thread
    if (listener_.joinable()) listener_.join();
    ::close(listen_fd_);
    ::close(lock_fd_);
  }

  void serve(App& app, SecondLaunchHandler handler) override {
    listener_ = std::thread([this, &app, handler = std::move(handler)] {
      while (true) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
          if (errno == EINTR || errno == ECONNABORTED) continue;
          return;  // the guard is going away
        }
        auto argv = read_command_line(fd);
        ::close(fd);
        if (argv) app.run_on_main([&app, handler, argv = std::move(*argv)] { handler(app, argv); });
      }
    });
  }

 private:
  // Nothing from another user, nothing endless, nothing that stalls the listener.
  static std::optional<std::vector<std::string>> read_command_line(int fd) {
    if (!peer_is_this_user(fd)) return std::nullopt;
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string message;
    char buffer[4096];
    while (true) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      message.append(buffer, static_cast<std::size_t>(n));
      if (message.size() > kMaxCommandLine) return std::nullopt;
    }
    return split_command_line(message);
  }

  int lock_fd_;
  int listen_fd_;
  std::thread listener_;
};

// Sends the command line to the running instance; false when nobody listens yet.
Result<bool> hand_over(const std::string& socket_path, const std::vector<std::string>& argv) {
  auto address = socket_address(socket_path);
  if (!address) return std::unexpected(address.error());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(system_error_text("cannot create a socket"));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == ENOENT || error == ECONNREFUSED) return false;
    errno = error;
    return fail(system_error_text("cannot reach the running instance"));
  }
  if (!peer_is_this_user(fd)) {
    ::close(fd);
    return fail("the instance socket belongs to another user");
  }
  std::string message;
  for (const auto& arg : argv) message.append(arg).push_back('\0');
  std::size_t sent = 0;
  while (sent < message.size()) {
    ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return fail(system_error_text("cannot hand the command line over"));
    }
    sent += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

Result<int> listen_on(const std::string& socket_path) {
  auto address = socket_address(socket_path);
  if (!address) return std::unexpected(address.error());
  ::unlink(socket_path.c_str());  // left by an instance that ended; we hold the lock
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(system_error_text("cannot create a socket"));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 16) != 0) {
    auto text = system_error_text("cannot listen on " + socket_path);
    ::close(fd);
    return fail(text);
  }
  return fd;
}

}  // namespace

Result<std::unique_ptr<InstanceGuard>> claim_single_instance(std::string_view identifier,
                                                             const std::vector<std::string>& argv) {
  auto folder = runtime_folder(identifier);
  if (!folder) return std::unexpected(folder.error());
  const std::string lock_path = *folder + "/instance.lock";
  const std::string socket_path = *folder + "/instance.sock";
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return fail(system_error_text("cannot open " + lock_path));

  const auto give_up = std::chrono::steady_clock::now() + kConnectPatience;
  while (true) {
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      auto listen_fd = listen_on(socket_path);
      if (!listen_fd) {
        ::close(lock_fd);
        return std::unexpected(listen_fd.error());
      }
      return std::make_unique<UnixInstanceGuard>(lock_fd, *listen_fd);
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      auto text = system_error_text("cannot lock " + lock_path);
      ::close(lock_fd);
      return fail(text);
    }
    auto handed = hand_over(socket_path, argv);
    if (!handed || *handed) {
      ::close(lock_fd);
      if (!handed) return std::unexpected(handed.error());
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      ::close(lock_fd);
      return fail("the running instance does not answer on " + socket_path);
    }
    std::this_thread::sleep_for(kConnectRetry);
  }
}

}  // namespace plumquill::shell
