// The single-instance guard: a lock and a socket in the notes folder and in the pages'
// storage, whichever of the two a later launch shares with the running one.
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

constexpr const char* kId = "com.example.pq-test";

// A profile of the test's own: HOME and XDG_DATA_HOME in a temporary folder while it
// lives, and no USERPROFILE. The instance lives in its notes folder and its pages' storage.
class Profile {
 public:
  Profile() : root_(make()), home_(root_ + "/home"), data_(root_ + "/data") {
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(data_);
    set_env();
  }
  ~Profile() { std::filesystem::remove_all(root_); }
  // Makes this profile the environment's again (after another was made).
  void set_env() {
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    ::unsetenv("USERPROFILE");
  }
  const std::string& root() const { return root_; }
  std::string notes() const { return home_ + "/.tovan-ril"; }
  std::string pages() const { return data_ + "/" + kId; }
  std::string socket() const { return notes() + "/instance.sock"; }

 private:
  static std::string make() {
    char pattern[] = "/tmp/pq-profile-XXXXXX";
    return ::mkdtemp(pattern);
  }
  std::string root_, home_, data_;
  ScopedEnv saved_home_{"HOME", std::getenv("HOME")}, saved_data_{"XDG_DATA_HOME", std::getenv("XDG_DATA_HOME")},
      saved_profile_{"USERPROFILE", std::getenv("USERPROFILE")};
};

struct Received {
  std::mutex mutex;
  std::vector<std::vector<std::string>> launches;
  std::size_t count() {
    std::lock_guard g(mutex);
    return launches.size();
  }
  void serve(InstanceGuard& guard, App& app) {
    guard.serve(app, [this](App&, const std::vector<std::string>& argv) {
      std::lock_guard g(mutex);
      launches.push_back(argv);
    });
  }
};

// A running instance that serves from the start, each launch it hears kept in `received`.
class RunningInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    auto claimed = claim_single_instance(kId, {"plumquill"});
    ASSERT_TRUE(claimed && *claimed);
    guard = std::move(*claimed);
    received.serve(*guard, app);
  }

  Profile profile;
  Received received;
  std::unique_ptr<InstanceGuard> guard;
  testing::FakeApp app;
};

sockaddr_un unix_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  return address;
}

// The launcher's activation token travels beside the command line, so the window the launch
// opens may take the keyboard; the command line arrives as it was.
TEST_F(RunningInstance, ALaterLaunchHandsOverItsActivationToken) {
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
  Profile profile;
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);

  // Handed over before the running instance serves: it waits in the socket's queue.
  auto early = claim_single_instance(kId, {"plumquill", "--open-quick", "한글 \xff"});
  ASSERT_TRUE(early) << early.error();
  EXPECT_EQ(*early, nullptr);

  testing::FakeApp app;
  received.serve(**first, app);
  auto later = claim_single_instance(kId, {"plumquill", "", "b"});
  ASSERT_TRUE(later);
  EXPECT_EQ(*later, nullptr);

  ASSERT_TRUE(testing::eventually([&] { return received.count() == 2; }));
  std::lock_guard g(received.mutex);
  EXPECT_EQ(received.launches[0], (std::vector<std::string>{"plumquill", "--open-quick", "한글 \xff"}));
  EXPECT_EQ(received.launches[1], (std::vector<std::string>{"plumquill", "", "b"}));
  for (const std::string& folder : {profile.notes(), profile.pages()}) {
    EXPECT_TRUE(std::filesystem::exists(folder + "/instance.sock")) << folder;
    EXPECT_TRUE(std::filesystem::exists(folder + "/instance.lock")) << folder;
  }
  struct stat st{};
  ASSERT_EQ(::stat(profile.pages().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SingleInstance, TheNextProcessRunsOnceTheRunningOneIsGone) {
  Profile profile;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first && *first);
  first->reset();
  auto next = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(next) << next.error();
  EXPECT_NE(*next, nullptr);
}

TEST(SingleInstance, RefusesANotesFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  Profile profile;
  ASSERT_EQ(::mkdir(profile.notes().c_str(), 0700), 0);
  ASSERT_EQ(::chown(profile.notes().c_str(), 4242, 4242), 0);
  auto claim = claim_single_instance(kId, {"plumquill"});
  ASSERT_FALSE(claim);
  EXPECT_NE(claim.error().find(profile.notes()), std::string::npos) << claim.error();
  EXPECT_FALSE(std::filesystem::exists(profile.notes() + "/instance.sock"));
}

// Two launches on one profile meet at one instance whatever else their environments say:
// another cache or runtime folder, the home reached through a link, the notes folder or the
// pages' storage shared while the other differs. Only a launch that shares neither runs.
TEST(SingleInstance, OneInstanceForWhateverTwoLaunchesShare) {
  Profile other;  // a profile of its own: the notes folder and pages' storage of another
  Profile profile;
  const std::string linked_home = profile.root() + "/home-link";
  std::filesystem::create_directory_symlink(profile.root() + "/home", linked_home);
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> env;
    bool handed_over;
  };
  const Case cases[] = {
      {"another cache folder", {{"XDG_CACHE_HOME", other.root()}}, true},
      {"another runtime folder", {{"XDG_RUNTIME_DIR", other.root()}}, true},
      {"the home through a link", {{"HOME", linked_home}}, true},
      {"the notes folder shared", {{"XDG_DATA_HOME", other.root() + "/data"}}, true},
      {"the pages' storage shared", {{"HOME", other.root() + "/home"}}, true},
      {"nothing shared", {{"HOME", other.root() + "/home"}, {"XDG_DATA_HOME", other.root() + "/data"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile.set_env();
    Received received;
    auto first = claim_single_instance(kId, {"plumquill"});
    ASSERT_TRUE(first && *first);
    testing::FakeApp app;
    received.serve(**first, app);
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name, value.c_str()));
    auto second = claim_single_instance(kId, {"plumquill", "--open-quick"});
    ASSERT_TRUE(second) << second.error();
    if (c.handed_over) {
      EXPECT_EQ(*second, nullptr);
      EXPECT_TRUE(testing::eventually([&] { return received.count() == 1; }));
    } else {
      EXPECT_NE(*second, nullptr);
      EXPECT_EQ(received.count(), 0u);
    }
  }
}

// A home folder so deep that the socket's path is longer than a socket address can hold.
TEST(SingleInstance, ADeepHomeFolderStillMeetsTheRunningInstance) {
  Profile profile;
  const std::string deep = profile.root() + "/" + std::string(60, 'h') + "/" + std::string(60, 'c');
  std::filesystem::create_directories(deep);
  ScopedEnv home("HOME", deep.c_str());
  Received received;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);
  testing::FakeApp app;
  received.serve(**first, app);
  auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(*later, nullptr);
  EXPECT_TRUE(testing::eventually([&] { return received.count() == 1; }));
  EXPECT_TRUE(std::filesystem::exists(deep + "/.tovan-ril/instance.sock"));
}

// A peer that connects and sends a byte now and then, until the listener drops it.
class TricklingPeer {
 public:
  explicit TricklingPeer(const std::string& socket_path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unix_address(socket_path);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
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

TEST_F(RunningInstance, APeerThatTricklesDelaysNoOtherLaunchAndIsDroppedAtItsDeadline) {
  TricklingPeer stalled(profile.socket());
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
TEST_F(RunningInstance, SilentConnectionsKeepNoLaunchOut) {
  const std::string socket_path = profile.socket();
  std::vector<int> silent;
  for (int i = 0; i < 40; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unix_address(socket_path);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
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
TEST_F(RunningInstance, ACommandLineOfMoreThanOneMebibyteIsDropped) {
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
  Profile profile;
  const std::string folder = profile.notes();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const int lock = ::open((folder + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = unix_address(folder + "/instance.sock");
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listening, 64), 0);

  auto later = claim_single_instance(kId, {"plumquill", "--open-quick"});
  ASSERT_FALSE(later);
  EXPECT_NE(later.error().find("did not take the command line"), std::string::npos) << later.error();
  ::close(listening);
  ::close(lock);
}

}  // namespace
}  // namespace plumquill::platform
