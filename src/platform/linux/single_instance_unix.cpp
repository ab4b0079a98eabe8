// One instance per profile: what two runs of the program would share, the notes folder and
// the pages' storage, decides. Each of the two folders holds a lock file and a Unix socket;
// the running instance holds an exclusive lock on both and listens on both, so a later launch
// that shares either folder with it meets it, whatever its environment says otherwise (another
// cache folder, a path through a link). A later launch writes its command line (arguments
// separated by NUL) to the socket, ends its side of it and waits until the running one closes
// its side, which it does once it has the whole command line; a launch it drops unheard is
// reset. Both ends check the other's uid (SO_PEERCRED). The listener reads every launch at
// once, each within its own deadline, so one that stalls holds up no other, and makes room for
// a new launch by dropping the one that waited longest.
// Before its command line a launch sends the activation token its launcher gave it, as an
// entry no command line starts with (its first entry is the program's name): "\x01", the
// variable's name, "=" and the token. An instance that does not know such entries takes them
// for arguments, which change nothing.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/single_instance.h"
#include "platform/user_folders.h"
#include "storage/files.h"
#include "storage/notes_folder.h"

namespace plumquill::platform {

namespace {

constexpr std::size_t kMaxCommandLine = 1 << 20;
// A later launch waits this long for a running instance that has the lock but is not
// listening yet (it is still starting).
constexpr auto kConnectPatience = std::chrono::seconds(10);
constexpr auto kConnectRetry = std::chrono::milliseconds(50);
// A later launch writes its whole command line at once; one that has not finished within
// this time is dropped.
constexpr auto kClientDeadline = std::chrono::seconds(2);
// Launches being read at one time; beyond that the one that came first is dropped.
constexpr std::size_t kMaxClients = 32;
// How long a later launch waits to be heard: the listener reads a launch that sent its whole
// command line at once at its next turn.
constexpr auto kAnswerPatience = kClientDeadline + std::chrono::seconds(1);

std::string system_error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// The folders whose sharing makes two runs one: the notes folder and the pages' storage, both
// the user's alone (made for the owner only, one of another user refused).
Result<std::vector<std::string>> instance_folders(std::string_view identifier) {
  auto notes = storage::notes_dir();
  if (!notes) return std::unexpected(notes.error());
  if (auto made = storage::create_folders(*notes); !made) return std::unexpected(made.error());
  if (auto secured = storage::secure_folder(*notes); !secured) return std::unexpected(secured.error());
  auto pages = web_storage_folder(identifier);
  if (!pages) return std::unexpected(pages.error());
  return std::vector<std::string>{notes->string(), pages->string()};
}

bool peer_is_this_user(int fd) {
  struct ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::getuid();
}

// The address of the instance socket. A home deep enough that the socket's path does not
// fit in sun_path is reached through an open descriptor of the socket's folder:
// /proc/self/fd/N/<name> names the same file.
class SocketAddress {
 public:
  static Result<SocketAddress> of(const std::string& path) {
    SocketAddress address;
    std::string name = path;
    if (name.size() >= sizeof address.address_.sun_path) {
      const auto slash = path.rfind('/');
      address.folder_fd_ = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (address.folder_fd_ < 0) return fail(system_error_text("cannot open the folder of " + path));
      name = "/proc/self/fd/" + std::to_string(address.folder_fd_) + path.substr(slash);
      if (name.size() >= sizeof address.address_.sun_path) return fail("the socket name is too long: " + path);
    }
    address.address_.sun_family = AF_UNIX;
    std::memcpy(address.address_.sun_path, name.c_str(), name.size() + 1);
    return address;
  }
  SocketAddress(SocketAddress&& other) noexcept
      : address_(other.address_), folder_fd_(std::exchange(other.folder_fd_, -1)) {}
  SocketAddress& operator=(SocketAddress&&) = delete;
  ~SocketAddress() {
    if (folder_fd_ >= 0) ::close(folder_fd_);
  }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t size() const { return sizeof address_; }

 private:
  SocketAddress() = default;
  sockaddr_un address_{};
  int folder_fd_ = -1;
};

// The variables in which launchers hand a program its activation token: the X11 startup
// notification id and the Wayland activation token (GNOME sets both).
constexpr const char* kTokenVariables[] = {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"};
constexpr char kTokenMark = '\x01';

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

// What a launch sent: its command line, and the token that came before it (the first one
// given, empty when none).
struct Launch {
  std::vector<std::string> argv;
  std::string activation_token;
};

Launch read_launch(std::vector<std::string> entries) {
  Launch launch;
  std::size_t first = 0;
  for (; first < entries.size() && entries[first].starts_with(kTokenMark); ++first) {
    const auto equals = entries[first].find('=');
    if (equals != std::string::npos && launch.activation_token.empty())
      launch.activation_token = entries[first].substr(equals + 1);
  }
  launch.argv.assign(std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(first)),
                     std::make_move_iterator(entries.end()));
  return launch;
}

// One later launch being read.
struct Client {
  int fd;
  std::chrono::steady_clock::time_point deadline;
  std::string message;
};

enum class Reading { more, done, failed };

// Closes a launch's connection unheard: with a reset, which its side tells from the close of
// one that was heard.
void drop(int fd) {
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
}

// Takes what the launch has sent so far; done at its end of the stream. Nothing past the
// limit is taken: a byte more stays unread, so that closing the connection resets it (a
// Unix socket is reset only by a close that leaves data unread) and the launch knows it
// was not heard.
Reading read_available(Client& client) {
  char buffer[4096];
  while (true) {
    const std::size_t room = kMaxCommandLine - client.message.size();
    const ssize_t n =
        room == 0 ? ::recv(client.fd, buffer, 1, MSG_PEEK) : ::read(client.fd, buffer, std::min(sizeof buffer, room));
    if (n == 0) return Reading::done;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? Reading::more : Reading::failed;
    }
    if (room == 0) return Reading::failed;
    client.message.append(buffer, static_cast<std::size_t>(n));
  }
}

class UnixInstanceGuard final : public InstanceGuard {
 public:
  // Launches are taken from the start: a launch made while this instance is still starting
  // is heard at once and handed on once it serves.
  UnixInstanceGuard(std::vector<int> lock_fds, std::vector<int> listen_fds, int wake_read, int wake_write)
      : lock_fds_(std::move(lock_fds)), listen_fds_(std::move(listen_fds)), wake_read_(wake_read), wake_write_(wake_write) {
    listener_ = std::thread([this] { read_launches(); });
  }

  ~UnixInstanceGuard() override {
    const char stop = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_write_, &stop, 1);  // wakes the listening thread
    if (listener_.joinable()) listener_.join();
    for (int fd : listen_fds_) ::close(fd);
    for (int fd : lock_fds_) ::close(fd);
    for (int fd : {wake_read_, wake_write_}) ::close(fd);
  }

  void serve(shell::App& app, SecondLaunchHandler handler) override {
    std::lock_guard lock(serving_lock_);
    app_ = &app;
    handler_ = std::move(handler);
    for (auto& launch : taken_) hand_on(std::move(launch));
    taken_.clear();
  }

 private:
  // Under serving_lock_.
  void hand_on(Launch launch) {
    app_->run_on_main([app = app_, handler = handler_, launch = std::move(launch)]() mutable {
      if (!launch.activation_token.empty()) app->take_activation_token(std::move(launch.activation_token));
      handler(*app, launch.argv);
    });
  }

  void heard(Launch launch) {
    std::lock_guard lock(serving_lock_);
    if (app_) {
      hand_on(std::move(launch));
    } else {
      taken_.push_back(std::move(launch));
    }
  }

  // Nothing from another user, nothing endless, nothing that holds up the others.
  void read_launches() {
    std::vector<Client> clients;
    while (true) {
      std::vector<pollfd> watched{{wake_read_, POLLIN, 0}};
      for (int fd : listen_fds_) watched.push_back({fd, POLLIN, 0});
      const std::size_t first_client = watched.size();
      for (const Client& client : clients) watched.push_back({client.fd, POLLIN, 0});
      int timeout_ms = -1;
      if (!clients.empty()) {
        // Kept in the order they came, so the first one's deadline is the nearest.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(clients.front().deadline -
                                                                       std::chrono::steady_clock::now());
        timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
      }
      if (::poll(watched.data(), watched.size(), timeout_ms) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (watched[0].revents != 0) break;  // the guard is going away
      const auto now = std::chrono::steady_clock::now();
      std::vector<Client> still_reading;
      for (std::size_t i = 0; i < clients.size(); ++i) {
        Client& client = clients[i];
        Reading state = watched[first_client + i].revents != 0 ? read_available(client) : Reading::more;
        if (state == Reading::more && now >= client.deadline) state = Reading::failed;
        if (state == Reading::more) {
          still_reading.push_back(std::move(client));
          continue;
        }
        if (state == Reading::done) {
          // A connection closed before it said anything is no launch: every launch sends
          // at least its program's name.
          if (!client.message.empty()) heard(read_launch(split_command_line(client.message)));
          ::close(client.fd);
        } else {
          drop(client.fd);
        }
      }
      clients = std::move(still_reading);
      for (std::size_t i = 0; i < listen_fds_.size(); ++i)
        if (watched[1 + i].revents != 0) accept_waiting(listen_fds_[i], clients, now);
    }
    for (const Client& client : clients) drop(client.fd);
  }

  static void accept_waiting(int listen_fd, std::vector<Client>& clients, std::chrono::steady_clock::time_point now) {
    while (true) {
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // none waiting any more
      }
      if (!peer_is_this_user(fd)) {
        ::close(fd);
        continue;
      }
      // Connections that send nothing must not keep a real launch out: the one nearest
      // its deadline goes first.
      if (clients.size() >= kMaxClients) {
        drop(clients.front().fd);
        clients.erase(clients.begin());
      }
      clients.push_back({fd, now + kClientDeadline, {}});
    }
  }

  std::vector<int> lock_fds_;
  std::vector<int> listen_fds_;
  int wake_read_;
  int wake_write_;
  std::mutex serving_lock_;
  shell::App* app_ = nullptr;  // and handler_: set by serve
  SecondLaunchHandler handler_;
  std::vector<Launch> taken_;  // heard before serve
  std::thread listener_;
};

enum class HandOver { taken, nobody_listens, not_taken };

// Whether the running instance took the whole command line: it closes its end once it has
// read it all. A launch it drops is reset instead (see `drop`), and one it never reads is
// not closed in time.
bool heard_to_the_end(int fd) {
  const auto give_up = std::chrono::steady_clock::now() + kAnswerPatience;
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char ignored[64];
    const ssize_t n = ::recv(fd, ignored, sizeof ignored, 0);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    return n == 0;
  }
}

// Sends the command line to the running instance.
Result<HandOver> hand_over(const std::string& socket_path, const std::vector<std::string>& argv) {
  auto address = SocketAddress::of(socket_path);
  if (!address) return std::unexpected(address.error());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(system_error_text("cannot create a socket"));
  if (::connect(fd, address->get(), address->size()) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == ENOENT || error == ECONNREFUSED) return HandOver::nobody_listens;
    errno = error;
    return fail(system_error_text("cannot reach the running instance"));
  }
  if (!peer_is_this_user(fd)) {
    ::close(fd);
    return fail("the instance socket belongs to another user");
  }
  std::string message;
  for (const char* name : kTokenVariables)
    if (const char* token = std::getenv(name); token && *token)
      message.append(1, kTokenMark).append(name).append("=").append(token).push_back('\0');
  for (const auto& arg : argv) message.append(arg).push_back('\0');
  std::size_t sent = 0;
  while (sent < message.size()) {
    ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Dropped before it was read: the next try may get through.
      ::close(fd);
      return HandOver::not_taken;
    }
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);  // the end of the command line
  const bool taken = heard_to_the_end(fd);
  ::close(fd);
  return taken ? HandOver::taken : HandOver::not_taken;
}

Result<int> listen_on(const std::string& socket_path) {
  auto address = SocketAddress::of(socket_path);
  if (!address) return std::unexpected(address.error());
  ::unlink(socket_path.c_str());  // left by an instance that ended; we hold the lock
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(system_error_text("cannot create a socket"));
  if (::bind(fd, address->get(), address->size()) != 0 || ::listen(fd, 16) != 0) {
    auto text = system_error_text("cannot listen on " + socket_path);
    ::close(fd);
    return fail(text);
  }
  return fd;
}

}  // namespace

Result<std::unique_ptr<InstanceGuard>> claim_single_instance(std::string_view identifier,
                                                             const std::vector<std::string>& argv) {
  auto folders = instance_folders(identifier);
  if (!folders) return std::unexpected(folders.error());
  std::vector<int> lock_fds;
  auto close_all = [&lock_fds] {
    for (int fd : lock_fds) ::close(fd);
  };
  for (const std::string& folder : *folders) {
    const std::string lock_path = folder + "/instance.lock";
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      auto text = system_error_text("cannot open " + lock_path);
      close_all();
      return fail(text);
    }
    lock_fds.push_back(fd);
  }

  const auto give_up = std::chrono::steady_clock::now() + kConnectPatience;
  while (true) {
    // The locks are taken in one order, so of two launches that share a folder one gets
    // them all; a lock held by another process names the instance to hand over to.
    std::size_t taken = 0;
    int lock_error = 0;
    for (; taken < lock_fds.size(); ++taken) {
      if (::flock(lock_fds[taken], LOCK_EX | LOCK_NB) != 0) {
        lock_error = errno;
        break;
      }
    }
    if (taken == lock_fds.size()) {
      std::vector<int> listen_fds;
      for (const std::string& folder : *folders) {
        auto listen_fd = listen_on(folder + "/instance.sock");
        if (!listen_fd) {
          for (int fd : listen_fds) ::close(fd);
          close_all();
          return std::unexpected(listen_fd.error());
        }
        listen_fds.push_back(*listen_fd);
      }
      int wake[2];
      if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        auto text = system_error_text("cannot create a pipe");
        for (int fd : listen_fds) ::close(fd);
        close_all();
        return fail(text);
      }
      return std::make_unique<UnixInstanceGuard>(std::move(lock_fds), std::move(listen_fds), wake[0], wake[1]);
    }
    if (lock_error != EWOULDBLOCK && lock_error != EINTR) {
      close_all();
      return fail("cannot lock " + (*folders)[taken] + "/instance.lock: " + std::strerror(lock_error));
    }
    for (std::size_t i = 0; i < taken; ++i) ::flock(lock_fds[i], LOCK_UN);
    const std::string socket_path = (*folders)[taken] + "/instance.sock";
    auto handed = hand_over(socket_path, argv);
    if (!handed || *handed == HandOver::taken) {
      close_all();
      if (!handed) return std::unexpected(handed.error());
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      close_all();
      if (*handed == HandOver::not_taken)
        return fail("the running instance did not take the command line on " + socket_path);
      return fail("the running instance does not answer on " + socket_path);
    }
    std::this_thread::sleep_for(kConnectRetry);
  }
}

}  // namespace plumquill::platform
