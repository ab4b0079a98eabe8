#pragma once
// A second local account, for tests of what another user of the same computer can do to
// ours: made with useradd when the tests run as root (and kept for later runs), none
// otherwise. What it does runs in a child process that has become that user.
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

namespace plumquill::testing {

struct OtherUser {
  uid_t uid;
  gid_t gid;
};

inline constexpr const char* kOtherUserName = "plumquill-test-other";
inline constexpr const char* kNoOtherUser = "a second local account needs root (useradd)";

inline std::optional<OtherUser> other_user() {
  if (::geteuid() != 0) return std::nullopt;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (const passwd* entry = ::getpwnam(kOtherUserName)) return OtherUser{entry->pw_uid, entry->pw_gid};
    // Test programs run side by side may ask at once: useradd refuses while another holds
    // its lock, and fails when the other made the account first; both are tried again.
    [[maybe_unused]] const int made =
        std::system("useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "
                    "plumquill-test-other >/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

// Runs `act` as `user` in a child process; answers whether it ran there and returned true.
inline bool as_other_user(const OtherUser& user, const std::function<bool()>& act) {
  const pid_t child = ::fork();
  if (child == 0) {
    const bool done = ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 && act();
    ::_exit(done ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace plumquill::testing
