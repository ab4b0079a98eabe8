// The one-shot loopback server: what it makes of the browser's request, what it answers,
// and that the port is free again whatever happened.
#include <gtest/gtest.h>

#include <chrono>
#include <variant>

#include "cloud_login/cloud_login.h"
#include "cloud_login/login_callback.h"
#include "cloud_login/messages.h"
#include "sign_in_test_support.h"

namespace plumquill::cloud_login {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackClient;
using testing::offline_config;
using testing::sign_in_port_is_free;
using testing::take_pending;

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Code {
  std::string value;
};
struct Error {
  std::string text;
};

struct Case {
  const char* name;
  std::string request;  // "{S}" stands for the pending state
  std::variant<Code, Error> result;
  bool answered;                         // the browser gets the page
  bool closes_before_answer = false;     // the browser hangs up right after sending
};

TEST(LoginCallback, ReadsTheFirstRequestLineAsTheBrowserSendsIt) {
  const std::string mismatch(messages::kStateMismatch), malformed(messages::kMalformedAnswer);
  const Case cases[] = {
      {"usual request", "GET /callback?state={S}&code=abc HTTP/1.1\r\nHost: 127.0.0.1:53682\r\n\r\n", Code{"abc"}, true},
      {"other path and POST", "POST /?code=abc&state={S} HTTP/1.1\r\n\r\n", Code{"abc"}, true},
      {"deep path", "GET /a/b/c?state={S}&code=abc HTTP/1.1\r\n\r\n", Code{"abc"}, true},
      {"blanks, tabs, LF only", "  GET \t  /callback?state={S}&code=abc\t HTTP/1.1\nHost: x\n\n", Code{"abc"}, true},
      {"absolute target", "GET http://elsewhere.example:8080/x?state={S}&code=abc HTTP/1.1\r\n\r\n", Code{"abc"}, true},
      {"no version", "GET /callback?state={S}&code=abc\r\n", Code{"abc"}, true},
      {"plus and escapes", "GET /callback?state={S}&code=a%2Bb+c%25%41%zz HTTP/1.1\r\n\r\n", Code{"a+b c%A%zz"}, true},
      {"invalid UTF-8 replaced", "GET /callback?state={S}&code=%FFok HTTP/1.1\r\n\r\n", Code{"\xEF\xBF\xBDok"}, true},
      {"empty code counts", "GET /callback?state={S}&code= HTTP/1.1\r\n\r\n", Code{""}, true},
      {"empty pieces skipped", "GET /callback?&&state={S}&&code=abc& HTTP/1.1\r\n\r\n", Code{"abc"}, true},
      {"fragment is no query", "GET /callback?state={S}&code=abc#code=evil HTTP/1.1\r\n\r\n", Code{"abc"}, true},
      {"state given twice, last right", "GET /?state=wrong&state={S}&code=abc HTTP/1.1\r\n\r\n", Code{"abc"}, true},
      {"state given twice, last wrong", "GET /?state={S}&state=wrong&code=abc HTTP/1.1\r\n\r\n", Error{mismatch}, true},
      {"code given twice", "GET /?state={S}&code=first&code=last HTTP/1.1\r\n\r\n", Code{"last"}, true},
      {"wrong state with code", "GET /callback?state=wrong&code=abc HTTP/1.1\r\n\r\n", Error{mismatch}, true},
      {"state in swapped case", "GET /callback?state={s}&code=abc HTTP/1.1\r\n\r\n", Error{mismatch}, true},
      {"no state", "GET /callback?code=abc HTTP/1.1\r\n\r\n", Error{mismatch}, true},
      {"state without value", "GET /callback?state&code=abc HTTP/1.1\r\n\r\n", Error{mismatch}, true},
      {"no query", "GET / HTTP/1.1\r\n\r\n", Error{mismatch}, true},
      {"error description first",
       "GET /?state={S}&error=access_denied&error_description=User+said+no&code=abc HTTP/1.1\r\n\r\n",
       Error{"User said no"}, true},
      {"error alone", "GET /?state={S}&error=access_denied HTTP/1.1\r\n\r\n", Error{"access_denied"}, true},
      {"empty error description counts", "GET /?state={S}&error_description=&code=abc HTTP/1.1\r\n\r\n", Error{""}, true},
      {"wrong state hides the error", "GET /?state=x&error_description=boom HTTP/1.1\r\n\r\n", Error{mismatch}, true},
      {"no code", "GET /callback?state={S} HTTP/1.1\r\n\r\n", Error{std::string(messages::kNoCode)}, true},
      {"only the start of the first line", "GET /callback?state={S}&co", Error{std::string(messages::kNoCode)}, true},
      {"browser leaves before the answer", "GET /callback?state={S}&code=abc HTTP/1.1\r\n\r\n", Code{"abc"}, false, true},
      {"empty connection", "", Error{malformed}, false},
      {"one word", "GET\r\nHost: x\r\n\r\n", Error{malformed}, false},
      {"empty first line", "\r\nGET /?state={S}&code=abc HTTP/1.1\r\n\r\n", Error{malformed}, false},
      {"target that does not parse", "GET http://host:99999/?state={S}&code=abc HTTP/1.1\r\n\r\n",
       Error{"invalid port number"}, false},
      {"bad IPv6 host", "GET http://[::1/?state={S}&code=abc HTTP/1.1\r\n\r\n", Error{"invalid IPv6 address"}, false},
      // One read of at most 8,192 bytes is all the request there is: the code is cut there.
      {"longer than 8192 bytes", "GET /callback?state={S}&code=" + std::string(9000, 'x') + " HTTP/1.1\r\n\r\n",
       Code{std::string(8192 - std::string_view("GET /callback?state=&code=").size() - 32, 'x')}, true},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloudLoginState state;
    TaskRunner tasks;
    ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config()));
    PendingCloudLogin pending = take_pending(state);
    const std::string expected_verifier = pending.code_verifier;
    std::string swapped_case = pending.state;
    for (char& ch : swapped_case) ch = std::isalpha(static_cast<unsigned char>(ch)) ? char(ch ^ 0x20) : ch;
    const std::string request = replace_all(replace_all(c.request, "{S}", pending.state), "{s}", swapped_case);

    LoopbackClient browser;
    browser.send(request);
    browser.finish_sending();
    if (c.closes_before_answer) browser.close();
    const auto grant = wait_for_login_callback(std::move(pending), 30s);

    if (const auto* code = std::get_if<Code>(&c.result)) {
      ASSERT_TRUE(grant) << grant.error();
      EXPECT_EQ(grant->code, code->value);
      EXPECT_EQ(grant->code_verifier, expected_verifier);
    } else {
      ASSERT_FALSE(grant) << grant->code;
      EXPECT_EQ(grant.error(), std::get<Error>(c.result).text);
    }
    if (!c.closes_before_answer && request.size() <= 8192) {
      EXPECT_EQ(browser.read_all(), c.answered ? kCallbackAnswer : "");
    }
    EXPECT_TRUE(sign_in_port_is_free());
  }
}

TEST(LoginCallback, NoBrowserBeforeTheDeadlineEndsTheWaitAndFreesThePort) {
  CloudLoginConfig config = offline_config();
  config.answer_timeout = 300ms;
  CloudLoginState state;
  TaskRunner tasks;
  ASSERT_TRUE(cloud_begin_login(state, tasks, config));
  const auto grant = wait_for_login_callback(take_pending(state), 30s);
  ASSERT_FALSE(grant);
  EXPECT_EQ(grant.error(), messages::kBrowserTooLate);
  EXPECT_TRUE(sign_in_port_is_free());
}

TEST(LoginCallback, AConnectionThatSendsNothingTimesOutUnanswered) {
  CloudLoginState state;
  TaskRunner tasks;
  ASSERT_TRUE(cloud_begin_login(state, tasks, offline_config()));
  LoopbackClient silent;
  const auto grant = wait_for_login_callback(take_pending(state), 300ms);
  ASSERT_FALSE(grant);
  EXPECT_EQ(grant.error(), messages::kBrowserSilent);
  EXPECT_EQ(silent.read_all(), "");
  EXPECT_TRUE(sign_in_port_is_free());
}

TEST(LoginCallback, TheAnswerIsTheFixedPage) {
  const std::string_view head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 243\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(kCallbackAnswer.size(), 342u);
  EXPECT_EQ(kCallbackAnswer.substr(0, head.size()), head);
  EXPECT_EQ(kCallbackAnswer.substr(head.size()),
            "<!doctype html><meta charset='utf-8'><title>토반-릴</title><style>body{font-family:system-ui;"
            "text-align:center;padding:70px}h2{color:#287848}</style><h2>토반-릴 연결 완료</h2>"
            "<p>이 창을 닫고 토반-릴으로 돌아가세요.</p>");
}

}  // namespace
}  // namespace plumquill::cloud_login
