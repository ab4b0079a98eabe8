// Who holds the sign-in port 127.0.0.1:53682, and when it is free again.
#include <ifaddrs.h>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "cloud_login/cloud_login.h"
#include "cloud_login/login_callback.h"
#include "cloud_login/messages.h"
#include "sign_in_test_support.h"

namespace plumquill::cloud_login {
namespace {

using testing::ask_start;
using testing::browser_request;
using testing::LoopbackClient;
using testing::offline_config;
using testing::peek_pending;
using testing::sign_in_port_is_free;
using testing::take_pending;

constexpr std::chrono::seconds kGenerous{30};

// The browser's part while `waiting` serves the sign-in: the start address, then the web
// host's answer with the cookie and `code`.
void browse(const std::string& start_url, const std::string& state, std::string_view code) {
  const auto start = ask_start(start_url);
  LoopbackClient browser;
  browser.send(browser_request("http://127.0.0.1:53682/callback?state=" + state + "&code=" + std::string(code),
                               "Cookie: " + start.cookie + "\r\n"));
  EXPECT_EQ(browser.read_all(), kCallbackAnswer);
}

// Answers the listener of `pending` as the browser would and returns what the wait gave.
Result<LoginGrant> answer_with_code(PendingCloudLogin pending, std::string_view code) {
  const std::string start_url = sign_in_start_url(pending.start_token), state = pending.state;
  auto waiting = std::async(std::launch::async, [&] { return wait_for_login_callback(std::move(pending), kGenerous); });
  browse(start_url, state, code);
  return waiting.get();
}

TEST(SignInPort, ASecondStartFailsAndLeavesTheFirstIntact) {
  CloudLoginState state;
  TaskRunner tasks;
  ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config()));
  const auto first = peek_pending(state);

  const auto second = cloud_begin_login(state, tasks, offline_config());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), messages::kListenerBusy);
  EXPECT_EQ(peek_pending(state)->state, first->state);

  const auto grant = answer_with_code(take_pending(state), "still-works");
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->code, "still-works");
  EXPECT_EQ(grant->code_verifier, first->code_verifier);
}

// The listener is reachable from this computer's loopback only: a connection to any other
// address the computer has (from the network, or another user's program bound there) is
// refused.
TEST(SignInPort, ListensOnTheLoopbackAddressAlone) {
  CloudLoginState state;
  TaskRunner tasks;
  ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config()));
  const PendingCloudLogin pending = take_pending(state);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ASSERT_EQ(::getsockname(pending.listener.fd(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
  EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(bound.sin_port), kLoopbackPort);

  ifaddrs* interfaces = nullptr;
  ASSERT_EQ(::getifaddrs(&interfaces), 0);
  int others = 0;
  for (const ifaddrs* at = interfaces; at; at = at->ifa_next) {
    if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET) continue;
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
    if ((ntohl(address.sin_addr.s_addr) >> 24) == 127) continue;
    address.sin_port = htons(kLoopbackPort);
    Socket probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    EXPECT_NE(::connect(probe.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << at->ifa_name;
    ++others;
  }
  ::freeifaddrs(interfaces);
  if (others == 0) GTEST_SKIP() << "this computer has no address besides loopback to try";
}

TEST(SignInPort, AnotherProgramsListenerRefusesTheStart) {
  for (const in_addr_t address : {htonl(INADDR_LOOPBACK), htonl(INADDR_ANY)}) {
    // Another program's server; it may bind while earlier sign-ins linger in TIME_WAIT.
    Socket foreign(::socket(AF_INET, SOCK_STREAM, 0));
    const int on = 1;
    ASSERT_EQ(::setsockopt(foreign.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(kLoopbackPort);
    bound.sin_addr.s_addr = address;
    ASSERT_EQ(::bind(foreign.fd(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::listen(foreign.fd(), 1), 0);

    CloudLoginState state;

    TaskRunner tasks;
    const auto started = cloud_begin_login(state, tasks, offline_config());
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), messages::kListenerBusy);
    EXPECT_FALSE(peek_pending(state));
  }
}

TEST(SignInPort, ANewStartRightAfterAFinishedSignInSucceeds) {
  CloudLoginState state;
  TaskRunner tasks;
  for (int round = 0; round < 3; ++round) {
    // The listener side closes first, so its end of the finished connection sits in TIME_WAIT.
    ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config())) << "round " << round;
    ASSERT_TRUE(answer_with_code(take_pending(state), "code"));
  }
}

TEST(SignInPort, AStartWhileTheBrowserIsAwaitedFailsAndLeavesTheWaitAlone) {
  CloudLoginState state;
  TaskRunner tasks;
  ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config()));
  PendingCloudLogin pending = take_pending(state);
  const std::string expected_state = pending.state, start_url = sign_in_start_url(pending.start_token);
  auto waiting = std::async(std::launch::async, [&] { return wait_for_login_callback(std::move(pending), kGenerous); });

  const auto second = cloud_begin_login(state, tasks, offline_config());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), messages::kListenerBusy);

  browse(start_url, expected_state, "abc");
  const auto grant = waiting.get();
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->code, "abc");
}

TEST(SignInPort, APoisonedStateRefusesBothCommandsAndFreesThePortAtOnce) {
  CloudLoginState state;
  TaskRunner tasks;
  // A holder that throws while it has the lock poisons it.
  EXPECT_THROW(state.pending.with([](std::optional<PendingCloudLogin>&) -> int {
    throw std::runtime_error("holder failed");
  }), std::runtime_error);

  const auto started = cloud_begin_login(state, tasks, offline_config());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), messages::kStateUnavailable);
  EXPECT_TRUE(sign_in_port_is_free());

  const auto finished = cloud_finish_login(state, offline_config());
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), messages::kStateUnavailable);
}

// A sign-in nobody finishes is over at its deadline: its listener closes then, so a late
// browser is refused rather than left waiting for a reset, and the next sign-in starts clean.
TEST(SignInPort, AnAbandonedSignInClosesItsListenerAtItsDeadline) {
  CloudLoginConfig config = offline_config();
  config.answer_timeout = std::chrono::milliseconds(300);
  CloudLoginState state;
  TaskRunner tasks;
  ASSERT_TRUE(cloud_begin_login(state, tasks, config));
  const auto abandoned = peek_pending(state);

  const auto give_up = std::chrono::steady_clock::now() + kGenerous;
  while (peek_pending(state) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(peek_pending(state));
  EXPECT_THROW(LoopbackClient late, std::runtime_error);  // the connection is refused
  ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config()));
  EXPECT_NE(peek_pending(state)->state, abandoned->state);
}

}  // namespace
}  // namespace plumquill::cloud_login
