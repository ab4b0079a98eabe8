// The loopback server: what it makes of the browser's requests, what it answers, what it
// ignores, and that the port is free again whatever happened.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <variant>

#include "cloud_login/cloud_login.h"
#include "cloud_login/login_callback.h"
#include "cloud_login/messages.h"
#include "sign_in_test_support.h"

namespace plumquill::cloud_login {
namespace {

using namespace std::chrono_literals;
using testing::ask_start;
using testing::browser_request;
using testing::header_of;
using testing::LoopbackClient;
using testing::offline_config;
using testing::StartAnswer;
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
// The wait goes on past the request: it gets no answer, and the browser's real answer
// after it ends the wait.
struct Ignored {};

// A sign-in whose wait runs meanwhile, with the start address already asked by the browser.
struct Waiting {
  explicit Waiting(std::chrono::milliseconds read_timeout = 30s, const CloudLoginConfig& config = offline_config()) {
    auto started = cloud_begin_login(state, tasks, config);
    if (!started) throw std::runtime_error(started.error());
    start_url = (*started)["url"];
    PendingCloudLogin pending = take_pending(state);
    login_state = pending.state;
    verifier = pending.code_verifier;
    wait = std::async(std::launch::async, [pending = std::move(pending), read_timeout]() mutable {
      return wait_for_login_callback(std::move(pending), read_timeout);
    });
  }
  std::string cookie_header() const { return "Cookie: " + cookie + "\r\n"; }
  // The browser's answer as the web host sends it, with the cookie.
  std::string callback(std::string_view code) const {
    return browser_request("http://127.0.0.1:53682/callback?state=" + login_state + "&code=" + std::string(code),
                           cookie_header());
  }

  CloudLoginState state;
  TaskRunner tasks;
  std::string start_url, login_state, verifier, cookie;
  std::future<Result<LoginGrant>> wait;
};

struct Case {
  const char* name;
  std::string request;  // "{S}" stands for the pending state, "{C}" for the cookie's header line
  std::variant<Code, Error, Ignored> result;
  bool closes_before_answer = false;  // the browser hangs up right after sending
};

TEST(LoginCallback, ReadsTheFirstRequestLineAsTheBrowserSendsIt) {
  const std::string mismatch(messages::kStateMismatch);
  const Case cases[] = {
      {"usual request", "GET /callback?state={S}&code=abc HTTP/1.1\r\nHost: 127.0.0.1:53682\r\n{C}\r\n", Code{"abc"}},
      {"other path and POST", "POST /?code=abc&state={S} HTTP/1.1\r\n{C}\r\n", Code{"abc"}},
      {"deep path", "GET /a/b/c?state={S}&code=abc HTTP/1.1\r\n{C}\r\n", Code{"abc"}},
      {"blanks, tabs, LF only", "  GET \t  /callback?state={S}&code=abc\t HTTP/1.1\nHost: x\n{C}\n", Code{"abc"}},
      {"absolute target", "GET http://elsewhere.example:8080/x?state={S}&code=abc HTTP/1.1\r\n{C}\r\n", Code{"abc"}},
      {"no version", "GET /callback?state={S}&code=abc\r\n{C}", Code{"abc"}},
      {"plus and escapes", "GET /callback?state={S}&code=a%2Bb+c%25%41%zz HTTP/1.1\r\n{C}\r\n", Code{"a+b c%A%zz"}},
      {"invalid UTF-8 replaced", "GET /callback?state={S}&code=%FFok HTTP/1.1\r\n{C}\r\n", Code{"\xEF\xBF\xBDok"}},
      {"empty code counts", "GET /callback?state={S}&code= HTTP/1.1\r\n{C}\r\n", Code{""}},
      {"empty pieces skipped", "GET /callback?&&state={S}&&code=abc& HTTP/1.1\r\n{C}\r\n", Code{"abc"}},
      {"fragment is no query", "GET /callback?state={S}&code=abc#code=evil HTTP/1.1\r\n{C}\r\n", Code{"abc"}},
      {"state given twice, last right", "GET /?state=wrong&state={S}&code=abc HTTP/1.1\r\n{C}\r\n", Code{"abc"}},
      {"state given twice, last wrong", "GET /?state={S}&state=wrong&code=abc HTTP/1.1\r\n{C}\r\n", Error{mismatch}},
      {"code given twice", "GET /?state={S}&code=first&code=last HTTP/1.1\r\n{C}\r\n", Code{"last"}},
      {"wrong state with code", "GET /callback?state=wrong&code=abc HTTP/1.1\r\n{C}\r\n", Error{mismatch}},
      {"state in swapped case", "GET /callback?state={s}&code=abc HTTP/1.1\r\n{C}\r\n", Error{mismatch}},
      {"no state", "GET /callback?code=abc HTTP/1.1\r\n{C}\r\n", Error{mismatch}},
      {"state without value", "GET /callback?state&code=abc HTTP/1.1\r\n{C}\r\n", Error{mismatch}},
      {"no query", "GET / HTTP/1.1\r\n{C}\r\n", Error{mismatch}},
      {"error description first",
       "GET /?state={S}&error=access_denied&error_description=User+said+no&code=abc HTTP/1.1\r\n{C}\r\n",
       Error{"User said no"}},
      {"error alone", "GET /?state={S}&error=access_denied HTTP/1.1\r\n{C}\r\n", Error{"access_denied"}},
      {"empty error description counts", "GET /?state={S}&error_description=&code=abc HTTP/1.1\r\n{C}\r\n", Error{""}},
      {"wrong state hides the error", "GET /?state=x&error_description=boom HTTP/1.1\r\n{C}\r\n", Error{mismatch}},
      {"no code", "GET /callback?state={S} HTTP/1.1\r\n{C}\r\n", Error{std::string(messages::kNoCode)}},
      {"the cookie among others", "GET /callback?state={S}&code=abc HTTP/1.1\r\nCookie: a=b; {c}; c=d\r\n\r\n", Code{"abc"}},
      {"browser leaves before the answer", "GET /callback?state={S}&code=abc HTTP/1.1\r\n{C}\r\n", Code{"abc"}, true},
      // Without the cookie the start address gave, nothing is believed: not another user's
      // code that brings the right state, nor a request that would have ended the wait.
      {"right state, no cookie", "GET /callback?state={S}&code=theirs HTTP/1.1\r\n\r\n", Ignored{}},
      {"right state, another cookie", "GET /callback?state={S}&code=theirs HTTP/1.1\r\nCookie: plumquill_sign_in=x\r\n\r\n",
       Ignored{}},
      {"wrong state, no cookie", "GET /callback?state=wrong&code=abc HTTP/1.1\r\n\r\n", Ignored{}},
      {"another sign-in's start address", "GET /sign-in?start=another HTTP/1.1\r\n\r\n", Ignored{}},
      {"empty connection", "", Ignored{}},
      {"one word", "GET\r\n{C}\r\n", Ignored{}},
      {"empty first line", "\r\nGET /?state={S}&code=abc HTTP/1.1\r\n{C}\r\n", Ignored{}},
      {"target that does not parse", "GET http://host:99999/?state={S}&code=abc HTTP/1.1\r\n{C}\r\n", Ignored{}},
      {"bad IPv6 host", "GET http://[::1/?state={S}&code=abc HTTP/1.1\r\n{C}\r\n", Ignored{}},
      // One read of at most 8,192 bytes is all the request there is: the cookie after it is
      // never seen.
      {"only the start of the first line", "GET /callback?state={S}&co", Ignored{}},
      {"longer than 8192 bytes", "GET /callback?state={S}&code=" + std::string(9000, 'x') + " HTTP/1.1\r\n{C}\r\n",
       Ignored{}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Waiting sign_in;
    const StartAnswer start = ask_start(sign_in.start_url);
    sign_in.cookie = start.cookie;
    std::string swapped_case = sign_in.login_state;
    for (char& ch : swapped_case) ch = std::isalpha(static_cast<unsigned char>(ch)) ? char(ch ^ 0x20) : ch;
    const std::string request = replace_all(replace_all(replace_all(replace_all(c.request, "{S}", sign_in.login_state), "{s}",
                                                                    swapped_case),
                                                        "{C}", sign_in.cookie_header()),
                                            "{c}", sign_in.cookie);

    LoopbackClient browser;
    browser.send(request);
    browser.finish_sending();
    if (c.closes_before_answer) browser.close();
    std::optional<LoopbackClient> real;
    if (std::holds_alternative<Ignored>(c.result)) {
      EXPECT_EQ(browser.read_all(), "");  // closed unanswered once read, while the wait goes on
      real.emplace();
      real->send(sign_in.callback("the-real-code"));
    }
    const auto grant = sign_in.wait.get();

    if (const auto* code = std::get_if<Code>(&c.result)) {
      ASSERT_TRUE(grant) << grant.error();
      EXPECT_EQ(grant->code, code->value);
      EXPECT_EQ(grant->code_verifier, sign_in.verifier);
    } else if (const auto* error = std::get_if<Error>(&c.result)) {
      ASSERT_FALSE(grant) << grant->code;
      EXPECT_EQ(grant.error(), error->text);
    } else {
      ASSERT_TRUE(grant) << grant.error();
      EXPECT_EQ(grant->code, "the-real-code");
      EXPECT_EQ(real->read_all(), kCallbackAnswer);
    }
    if (!c.closes_before_answer && !std::holds_alternative<Ignored>(c.result)) {
      EXPECT_EQ(browser.read_all(), kCallbackAnswer);
    }
    EXPECT_TRUE(sign_in_port_is_free());
  }
}

// The start address sends the browser on to the backend's sign-in, with the cookie for the
// loopback origin; the sign-in address itself is never on a command line.
TEST(LoginCallback, TheStartAddressSendsTheBrowserOnWithItsCookie) {
  Waiting sign_in;
  EXPECT_TRUE(sign_in.start_url.starts_with("http://127.0.0.1:53682/sign-in?start=")) << sign_in.start_url;
  EXPECT_EQ(sign_in.start_url.find(sign_in.login_state), std::string::npos);
  const StartAnswer start = ask_start(sign_in.start_url);
  EXPECT_TRUE(start.raw.starts_with("HTTP/1.1 302 Found\r\n")) << start.raw;
  EXPECT_TRUE(start.location.starts_with("https://backend.example/auth/v1/authorize?provider=google&redirect_to=")) << start.raw;
  EXPECT_NE(start.location.find("desktop_state%3D" + sign_in.login_state), std::string::npos) << start.location;
  const std::string set_cookie = header_of(start.raw, "Set-Cookie");
  EXPECT_TRUE(set_cookie.starts_with("plumquill_sign_in=")) << set_cookie;
  EXPECT_NE(set_cookie.find("; Path=/; Max-Age="), std::string::npos) << set_cookie;
  EXPECT_TRUE(set_cookie.ends_with("; HttpOnly; SameSite=Lax")) << set_cookie;
  EXPECT_EQ(header_of(start.raw, "Content-Length"), "0");
  sign_in.cookie = start.cookie;
  LoopbackClient browser;
  browser.send(sign_in.callback("abc"));
  const auto grant = sign_in.wait.get();
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->code, "abc");
}

// The start address is answered once: asked again (whoever asked first may not be the
// user's browser), the sign-in ends with a clear text, and its port is free again.
TEST(LoginCallback, TheStartAddressAskedTwiceEndsTheSignIn) {
  Waiting sign_in;
  const StartAnswer first = ask_start(sign_in.start_url);
  ASSERT_FALSE(first.cookie.empty());
  const StartAnswer second = ask_start(sign_in.start_url);
  EXPECT_EQ(second.raw, "");
  const auto grant = sign_in.wait.get();
  ASSERT_FALSE(grant);
  EXPECT_EQ(grant.error(), messages::kStartAskedTwice);
  EXPECT_TRUE(sign_in_port_is_free());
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

// Connections that send nothing, more than the listener reads at once, neither end the wait
// nor keep the browser out: each is dropped at its own time limit or to make room, and the
// browser's answer that comes meanwhile is taken.
TEST(LoginCallback, SilentConnectionsNeitherEndTheWaitNorKeepTheBrowserOut) {
  Waiting sign_in(300ms);
  std::vector<LoopbackClient> silent(40);
  std::this_thread::sleep_for(600ms);  // the first ones have run out of time
  sign_in.cookie = ask_start(sign_in.start_url).cookie;
  ASSERT_FALSE(sign_in.cookie.empty());
  LoopbackClient browser;
  browser.send(sign_in.callback("abc"));
  const auto grant = sign_in.wait.get();
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->code, "abc");
  EXPECT_EQ(browser.read_all(), kCallbackAnswer);
  for (LoopbackClient& client : silent) EXPECT_EQ(client.read_all(), "");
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
