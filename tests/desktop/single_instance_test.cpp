// The single-instance guard: a per-user lock and socket in a private folder of the user's
// cache folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/single_instance.h"
#include "support/fake_desktop.h"

namespace plumquill::platform {
namespace {

using shell::App;

// Sets an environment variable (or unsets it, for null) while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    set(name, value);
  }
  ~ScopedEnv() { set(name_, previous_ ? previous_->c_str() : nullptr); }

 private:
  static void set(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }

  const char* name_;
  std::optional<std::string> previous_;
};

// A private folder of the test's own, named by a variable (XDG_CACHE_HOME unless told)
// while it runs.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(const char* variable = "XDG_CACHE_HOME") : path_(make()), env_(variable, path_.c_str()) {}
  ~RuntimeFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  static std::string make() {
    char pattern[] = "/tmp/pq-runtime-XXXXXX";
    return ::mkdtemp(pattern);
  }
  std::string path_;
  ScopedEnv env_;
};

constexpr const char* kId = "com.example.pq-test";
const std::string kInstanceFolder = std::string("/") + kId + "-instance";

struct Received {
  std::mutex mutex;
  std::vector<std::vector<std::string>> launches;
  std::size_t count() {
    std::lock_guard g(mutex);
    return launches.size();
  }
};

// The launcher's activation token travels beside the command line, so the window the launch
// opens may take the keyboard; the command line arrives as it was.
TEST(SingleInstance, ALaterLaunchHandsOverItsActivationToken) {
  RuntimeFolder runtime;
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first && *first);
  testing::FakeApp app;
  (*first)->serve(app, [&](App&, const std::vector<std::string>& argv) {
    std::lock_guard g(received.mutex);
    received.launches.push_back(argv);
  });
  struct Case {
    const char* startup_id;
    const char* activation_token;
  };
  for (const Case c : {Case{"gnome-shell-42_TIME1234", "gnome-shell-42_TIME1234"}, Case{nullptr, "wayland-token-7"},
                       Case{nullptr, nullptr}, Case{"", ""}}) {
    ScopedEnv startup("DESKTOP_STARTUP_ID", c.startup_id);
    ScopedEnv activation("XDG_ACTIVATION_TOKEN", c.activation_token);
    auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
    ASSERT_TRUE(later) << later.error();
  }
  ASSERT_TRUE(testing::eventually([&] { return received.count() == 4; }));
  std::lock_guard g(received.mutex);
  for (const auto& argv : received.launches) EXPECT_EQ(argv, (std::vector<std::string>{"plumquill", "--open-quick"}));
  EXPECT_EQ(app.tokens(), (std::vector<std::string>{"gnome-shell-42_TIME1234", "wayland-token-7"}));
}

TEST(SingleInstance, ALaterLaunchHandsItsCommandLineToTheRunningOne) {
  RuntimeFolder runtime;
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);

  // Handed over before the running instance serves: it waits in the socket's queue.
  auto early = claim_single_instance(kId, {"plumquill", "--open-quick", "한글 \xff"});
  ASSERT_TRUE(early) << early.error();
  EXPECT_EQ(*early, nullptr);

  testing::FakeApp app;
  (*first)->serve(app, [&](App&, const std::vector<std::string>& argv) {
    std::lock_guard g(received.mutex);
    received.launches.push_back(argv);
  });
  auto later = claim_single_instance(kId, {"plumquill", "", "b"});
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, nullptr);

  ASSERT_TRUE(testing::eventually([&] { return received.count() == 2; }));
  std::lock_guard g(received.mutex);
  EXPECT_EQ(received.launches[0], (std::vector<std::string>{"plumquill", "--open-quick", "한글 \xff"}));
  EXPECT_EQ(received.launches[1], (std::vector<std::string>{"plumquill", "", "b"}));
  struct stat st{};
  ASSERT_EQ(::stat((runtime.path() + kInstanceFolder).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SingleInstance, TheNextProcessRunsOnceTheRunningOneIsGone) {
  RuntimeFolder runtime;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first && *first);
  first->reset();
  auto next = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(next) << next.error();
  EXPECT_NE(*next, nullptr);
}

TEST(SingleInstance, RefusesAFolderOthersCanEnter) {
  RuntimeFolder runtime;
  const std::string folder = runtime.path() + kInstanceFolder;
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  auto claim = claim_single_instance(kId, {"plumquill"});
  ASSERT_FALSE(claim);
  EXPECT_NE(claim.error().find("not a private folder"), std::string::npos) << claim.error();
}

// A launch from a session without XDG_RUNTIME_DIR and one from a shell with it, in either
// order, meet at one instance.
TEST(SingleInstance, OneInstanceWhetherOrNotALaunchHasARuntimeFolder) {
  RuntimeFolder cache;
  for (const bool first_has_it : {false, true}) {
    RuntimeFolder runtime("PQ_TEST_RUNTIME");
    std::optional<ScopedEnv> first_env;
    first_env.emplace("XDG_RUNTIME_DIR", first_has_it ? runtime.path().c_str() : nullptr);
    Received received;
    auto first = claim_single_instance(kId, {"plumquill"});
    ASSERT_TRUE(first && *first) << first_has_it;
    testing::FakeApp app;
    (*first)->serve(app, [&](App&, const std::vector<std::string>& argv) {
      std::lock_guard g(received.mutex);
      received.launches.push_back(argv);
    });
    first_env.reset();
    ScopedEnv second_env("XDG_RUNTIME_DIR", first_has_it ? nullptr : runtime.path().c_str());
    auto second = claim_single_instance(kId, {"plumquill", "--open-quick"});
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, nullptr) << first_has_it;
    EXPECT_TRUE(testing::eventually([&] { return received.count() == 1; })) << first_has_it;
  }
}

// A home folder so deep that the socket's path is longer than a socket address can hold.
TEST(SingleInstance, ADeepCacheFolderStillMeetsTheRunningInstance) {
  RuntimeFolder base("PQ_TEST_BASE");
  const std::string deep = base.path() + "/" + std::string(60, 'h') + "/" + std::string(60, 'c');
  std::filesystem::create_directories(deep);
  ScopedEnv cache("XDG_CACHE_HOME", deep.c_str());
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);
  testing::FakeApp app;
  (*first)->serve(app, [&](App&, const std::vector<std::string>& argv) {
    std::lock_guard g(received.mutex);
    received.launches.push_back(argv);
  });
  auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(*later, nullptr);
  EXPECT_TRUE(testing::eventually([&] { return received.count() == 1; }));
  EXPECT_TRUE(std::filesystem::exists(deep + kInstanceFolder + "/instance.sock"));
}

// The socket lives in the user's cache folder: the shared /tmp name that another user
// took first changes nothing.
TEST(SingleInstance, TheCacheFolderIsUsedNotASharedOne) {
  ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
  const std::string squatted = "/tmp/" + std::string(kId) + "-" + std::to_string(::getuid());
  std::filesystem::remove_all(squatted);
  ASSERT_EQ(::mkdir(squatted.c_str(), 0777), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(squatted.c_str(), 4242, 4242), 0);
  }

  for (const char* variable : {"XDG_CACHE_HOME", "HOME"}) {
    RuntimeFolder base(variable);
    ScopedEnv no_cache("XDG_CACHE_HOME", std::string_view(variable) == "HOME" ? nullptr : base.path().c_str());
    auto first = claim_single_instance(kId, {"plumquill"});
    ASSERT_TRUE(first) << variable << ": " << first.error();
    ASSERT_NE(*first, nullptr) << variable;
    auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
    ASSERT_TRUE(later) << later.error();
    EXPECT_EQ(*later, nullptr);
    const std::string folder = base.path() + (std::string_view(variable) == "HOME" ? "/.cache/" : "/") + kId + "-instance";
    struct stat st{};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/instance.sock"));
  }
  std::filesystem::remove_all(squatted);
}

// A peer that connects and sends a byte now and then, until the listener drops it.
class TricklingPeer {
 public:
  explicit TricklingPeer(const std::string& socket_path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    thread_ = std::thread([this] {
      while (!stop_) {
        if (::send(fd_, "x", 1, MSG_NOSIGNAL) != 1) break;
        char byte;
        if (::recv(fd_, &byte, 1, MSG_DONTWAIT) == 0) break;  // the listener closed its end
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      dropped_ = !stop_;
    });
  }
  ~TricklingPeer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  bool connected() const { return connected_; }
  bool dropped() const { return dropped_; }

 private:
  int fd_;
  bool connected_ = false;
  std::atomic<bool> stop_{false}, dropped_{false};
  std::thread thread_;
};

TEST(SingleInstance, APeerThatTricklesDelaysNoOtherLaunchAndIsDroppedAtItsDeadline) {
  RuntimeFolder runtime;
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first && *first);
  testing::FakeApp app;
  (*first)->serve(app, [&](App&, const std::vector<std::string>& argv) {
    std::lock_guard g(received.mutex);
    received.launches.push_back(argv);
  });
  TricklingPeer stalled(runtime.path() + kInstanceFolder + "/instance.sock");
  ASSERT_TRUE(stalled.connected());

  auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
  ASSERT_TRUE(later && *later == nullptr);
  ASSERT_TRUE(testing::eventually([&] { return received.count() == 1; }));
  EXPECT_FALSE(stalled.dropped());  // heard while the stalled peer was still being read

  ASSERT_TRUE(testing::eventually([&] { return stalled.dropped(); }));
  std::lock_guard g(received.mutex);
  EXPECT_EQ(received.launches, (std::vector<std::vector<std::string>>{{"plumquill", "--open-quick"}}));
}

// Connections that send nothing, as many as the listener reads at once and more, keep no
// real launch out: it is heard, and only it.
TEST(SingleInstance, SilentConnectionsKeepNoLaunchOut) {
  RuntimeFolder runtime;
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first && *first);
  testing::FakeApp app;
  (*first)->serve(app, [&](App&, const std::vector<std::string>& argv) {
    std::lock_guard g(received.mutex);
    received.launches.push_back(argv);
  });
  const std::string socket_path = runtime.path() + kInstanceFolder + "/instance.sock";
  std::vector<int> silent;
  for (int i = 0; i < 40; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    silent.push_back(fd);
  }
  // Some give up without a word: no launch either.
  for (int i = 0; i < 8; ++i) {
    ::close(silent.back());
    silent.pop_back();
  }
  auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(*later, nullptr);
  EXPECT_TRUE(testing::eventually([&] { return received.count() >= 1; }));
  {
    std::lock_guard g(received.mutex);
    EXPECT_EQ(received.launches, (std::vector<std::vector<std::string>>{{"plumquill", "--open-quick"}}));
  }
  for (int fd : silent) ::close(fd);
}

// A command line of up to 1 MiB (its arguments with a NUL after each) is heard; a longer
// one is dropped unheard, and that launch fails instead of ending as if it had been heard.
TEST(SingleInstance, ACommandLineOfMoreThanOneMebibyteIsDropped) {
  RuntimeFolder runtime;
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first && *first);
  testing::FakeApp app;
  (*first)->serve(app, [&](App&, const std::vector<std::string>& argv) {
    std::lock_guard g(received.mutex);
    received.launches.push_back(argv);
  });
  const std::size_t longest = (std::size_t{1} << 20) - 3;  // "p", NUL, the argument, NUL
  auto too_long = claim_single_instance(kId, {"p", std::string(longest + 1, 'x')});
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().find("did not take the command line"), std::string::npos) << too_long.error();
  auto longest_heard = claim_single_instance(kId, {"p", std::string(longest, 'x')});
  ASSERT_TRUE(longest_heard) << longest_heard.error();
  EXPECT_EQ(*longest_heard, nullptr);
  ASSERT_TRUE(testing::eventually([&] { return received.count() == 1; }));
  std::lock_guard g(received.mutex);
  EXPECT_EQ(received.launches[0].at(1).size(), longest);
}

// A running instance that takes the connection but never the command line (the lock is
// held, the socket listens, nobody reads): the launch fails with a text instead of ending
// as if it had been heard.
TEST(SingleInstance, ALaunchNobodyTakesFailsWithAText) {
  RuntimeFolder runtime;
  const std::string folder = runtime.path() + kInstanceFolder;
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const int lock = ::open((folder + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder + "/instance.sock").c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 64), 0);

  auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
  ASSERT_FALSE(later);
  EXPECT_NE(later.error().find("did not take the command line"), std::string::npos) << later.error();
  ::close(listening);
  ::close(lock);
}

}  // namespace
}  // namespace plumquill::platform
