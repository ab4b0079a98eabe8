// What another user of the same computer can do to a sign-in under way: every user can
// read the browser's command line, and so the start address, and can connect to the
// loopback port. The listener answers no connection of another user's, so none of it
// connects the program to another account or ends the sign-in. The other user is a second
// local account (useradd), acting from its own process.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "cloud_login/cloud_login.h"
#include "cloud_login/login_callback.h"
#include "cloud_login/messages.h"
#include "sign_in_test_support.h"
#include "support/other_user.h"

namespace plumquill::cloud_login {
namespace {

using namespace std::chrono_literals;
using testing::ask_start;
using testing::browser_request;
using testing::LoopbackClient;
using testing::offline_config;
using testing::sign_in_port_is_free;
using testing::take_pending;

class OtherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    auto user = plumquill::testing::other_user();
    if (!user) GTEST_SKIP() << plumquill::testing::kNoOtherUser;
    other_ = *user;
    ASSERT_TRUE(cloud_begin_login(state_, tasks_, offline_config()));
    PendingCloudLogin pending = take_pending(state_);
    start_url_ = sign_in_start_url(pending.start_token);
    login_state_ = pending.state;
    wait_ = std::async(std::launch::async, [pending = std::move(pending)]() mutable {
      return wait_for_login_callback(std::move(pending), 2s);
    });
  }

  // Runs `act` as the other user; it fails when `act` answers false or throws.
  bool as_other_user(const std::function<bool()>& act) const {
    return plumquill::testing::as_other_user(other_, [&] {
      try {
        return act();
      } catch (...) {
        return false;
      }
    });
  }

  std::string callback(std::string_view code, std::string_view cookie = "") const {
    return browser_request("http://127.0.0.1:53682/callback?state=" + login_state_ + "&code=" + std::string(code),
                           cookie.empty() ? "" : "Cookie: " + std::string(cookie) + "\r\n");
  }

  // The user's own browser: the start address, then the web host's answer with the cookie.
  void browse(std::string_view code) const {
    const auto start = ask_start(start_url_);
    LoopbackClient browser;
    browser.send(callback(code, start.cookie));
    EXPECT_EQ(browser.read_all(), kCallbackAnswer);
  }

  // The listener still listens, and the user's own browser signs in.
  void expect_the_sign_in_goes_on() {
    EXPECT_FALSE(sign_in_port_is_free());
    browse("code-of-the-users-account");
    const auto grant = wait_.get();
    ASSERT_TRUE(grant) << grant.error();
    EXPECT_EQ(grant->code, "code-of-the-users-account");
  }

  plumquill::testing::OtherUser other_{};
  CloudLoginState state_;
  TaskRunner tasks_;
  std::string start_url_, login_state_;
  std::future<Result<LoginGrant>> wait_;
};

// The other user's code, sent with the right state (which the browser's command line showed
// before the start address existed), is not believed: the user's own browser still signs in
// with the user's account.
TEST_F(OtherUser, CannotSlipInACodeOfHisOwnAccount) {
  ASSERT_TRUE(as_other_user([&] {
    LoopbackClient attacker;
    attacker.send(callback("code-of-his-account"));
    attacker.finish_sending();
    return attacker.read_all().empty();  // closed unanswered
  }));
  expect_the_sign_in_goes_on();
}

// Every user can read the start address on the browser's command line, but the listener
// does not answer another user's program, even first: the user's own browser still signs in.
TEST_F(OtherUser, WhoAsksTheStartAddressFirstGetsNoAnswer) {
  EXPECT_TRUE(as_other_user([&] { return ask_start(start_url_).raw.empty(); }));
  expect_the_sign_in_goes_on();
}

// Connecting first with a wrong state, holding silent connections open and flooding the
// port cancel nothing: the listener keeps listening, and the user's browser signs in.
TEST_F(OtherUser, CannotCancelTheSignInByConnectingFirst) {
  ASSERT_TRUE(as_other_user([&] {
    LoopbackClient wrong;
    wrong.send(browser_request("http://127.0.0.1:53682/callback?state=wrong&code=x"));
    wrong.finish_sending();
    if (!wrong.read_all().empty()) return false;
    LoopbackClient malformed;
    malformed.send("\r\n\r\n");
    malformed.finish_sending();
    return malformed.read_all().empty();
  }));
  // The other user's process holds its connections open until told (over pipes: it is a
  // process of its own).
  int holding[2], release[2];
  ASSERT_EQ(::pipe(holding), 0);
  ASSERT_EQ(::pipe(release), 0);
  auto silent = std::async(std::launch::async, [&] {
    return as_other_user([&] {
      std::vector<LoopbackClient> flood(60);
      char byte = 1;
      return ::write(holding[1], &byte, 1) == 1 && ::read(release[0], &byte, 1) == 1;
    });
  });
  char byte = 0;
  ASSERT_EQ(::read(holding[0], &byte, 1), 1);
  EXPECT_FALSE(sign_in_port_is_free());
  browse("code-of-the-users-account");
  const auto grant = wait_.get();
  ASSERT_EQ(::write(release[1], &byte, 1), 1);
  EXPECT_TRUE(silent.get());
  for (int fd : {holding[0], holding[1], release[0], release[1]}) ::close(fd);
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->code, "code-of-the-users-account");
  EXPECT_TRUE(sign_in_port_is_free());
}

}  // namespace
}  // namespace plumquill::cloud_login
