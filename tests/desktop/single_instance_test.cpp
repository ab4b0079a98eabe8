// The single-instance guard: a per-user lock and socket in a private runtime folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shell/single_instance.h"
#include "support/fake_desktop.h"

namespace plumquill::shell {
namespace {

// A private runtime folder of the test's own, named by XDG_RUNTIME_DIR while it runs.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    char pattern[] = "/tmp/pq-runtime-XXXXXX";
    path_ = ::mkdtemp(pattern);
    previous_ = std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (previous_) ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> previous_;
};

constexpr const char* kId = "com.example.pq-test";

struct Received {
  std::mutex mutex;
  std::vector<std::vector<std::string>> launches;
  std::size_t count() {
    std::lock_guard g(mutex);
    return launches.size();
  }
};

TEST(SingleInstance, ALaterLaunchHandsItsCommandLineToTheRunningOne) {
  RuntimeFolder runtime;
  auto first = claim_single_instance(kId, {"plumquill"});
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);

  // Handed over before the running instance serves: it waits in the socket's queue.
  auto early = claim_single_instance(kId, {"plumquill", "--open-quick", "한글 \xff"});
  ASSERT_TRUE(early) << early.error();
  EXPECT_EQ(*early, nullptr);

  testing::FakeApp app;
  Received received;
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
  ASSERT_EQ(::stat((runtime.path() + "/" + kId).c_str(), &st), 0);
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
  const std::string folder = runtime.path() + "/" + kId;
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  auto claim = claim_single_instance(kId, {"plumquill"});
  ASSERT_FALSE(claim);
  EXPECT_NE(claim.error().find("not a private folder"), std::string::npos) << claim.error();
}

}  // namespace
}  // namespace plumquill::shell
