// `cloud_finish_login` against the backend stand-in, with the browser played by the test:
// the start address, authorize, the web callback page and the loopback listener, redirect
// by redirect, with the cookie the start address gave.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "base/url.h"
#include "cloud_login/cloud_login.h"
#include "cloud_login/login_callback.h"
#include "cloud_login/messages.h"
#include "net/http_client.h"
#include "sign_in_test_support.h"
#include "support/backend_standin.h"
#include "support/closed_port.h"

namespace plumquill::cloud_login {
namespace {

using namespace std::chrono_literals;
using plumquill::testing::BackendStandIn;
using testing::peek_pending;

// Cuts the body out of a raw HTTP answer. The text must contain the blank line that ends the
// headers; the 4 skips its two CRLF pairs.
std::string page_of(std::string_view answer) { return std::string(answer.substr(answer.find("\r\n\r\n") + 4)); }

class FinishLogin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend_ = new BackendStandIn(); }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  void SetUp() override { backend_->reset(); }

  static const BackendStandIn& backend() { return *backend_; }

  static CloudLoginConfig config() {
    CloudLoginConfig config;
    config.backend_url = backend().url();
    config.backend_key = BackendStandIn::kKey;
    config.callback_url = backend().url() + "/desktop-callback/";
    return config;
  }

  // The two outcomes are kept apart because they can differ: a refused token fails the sign-in
  // although the browser has already received its page.
  struct SignIn {
    Result<Json> result;
    Result<http::Response, http::Error> browser;  // the last page the browser was shown
  };

  // The user's browser: asks the start address, follows it to the backend's sign-in and the
  // web host's callback page, and brings the callback page's answer to the listener with the
  // cookie the start address gave. Answers the last page shown.
  static Result<http::Response, http::Error> browse(const std::string& start_url) {
    // Asking the start address yields both the cookie and the redirect. No redirect means the
    // listener did not accept the request, and its raw answer is then passed on as the error
    // detail.
    const testing::StartAnswer start = testing::ask_start(start_url);
    if (start.location.empty()) return std::unexpected(http::Error{.url = start_url, .detail = start.raw});
    http::Options to_the_callback_page;
    // The single redirect allowed leads from authorize to the callback page. Following the next
    // one would reach the listener without the cookie, so that last step is made by hand below.
    to_the_callback_page.max_redirects = 1;
    (void)http::send({.url = start.location}, to_the_callback_page);  // stops before the listener
    const Json pages = backend().requests("desktop-callback");
    if (pages.empty()) return std::unexpected(http::Error{.url = start.location});
    const std::string callback = pages.back()["responseHeaders"]["Location"];
    testing::LoopbackClient browser;
    browser.send(testing::browser_request(callback, "Cookie: " + start.cookie + "\r\n"));
    const std::string answer = browser.read_all();
    // The listener may close a connection without answering, which leaves an empty string here.
    // Checking the prefix first also keeps the status parsing below from throwing on such text.
    if (!answer.starts_with("HTTP/1.1 ")) return std::unexpected(http::Error{.url = callback, .detail = answer});
    // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9.
    return http::Response{.status = std::stoi(answer.substr(9, 3)), .body = page_of(answer), .url = callback};
  }

  // Starts a sign-in, lets `cloud_finish_login` (with `finish_config`) wait for it, and
  // opens the start address in the "browser".
  static SignIn sign_in(const CloudLoginConfig& finish_config = config()) {
    CloudLoginState state;
    TaskRunner tasks;
    // The start uses the standard configuration even when another was passed for the finish. A
    // test can thus break or slow down the token exchange alone, while the browser's part still
    // works.
    const auto started = cloud_begin_login(state, tasks, config());
    if (!started) return {fail("begin failed: " + started.error()), std::unexpected(http::Error{})};
    // Finishing blocks until the browser's answer arrives, and this thread plays the browser, so
    // it needs a thread of its own. The future is declared after the state it uses by reference:
    // its destructor waits for the task, so the state outlives it.
    auto finishing = std::async(std::launch::async, [&] { return cloud_finish_login(state, finish_config); });
    auto browser = browse((*started)["url"].get<std::string>());
    return {finishing.get(), std::move(browser)};
  }

  static inline BackendStandIn* backend_ = nullptr;
};

TEST_F(FinishLogin, TheWholeSignInAnswersTheBackendsWholeTokenReply) {
  const SignIn signed_in = sign_in();
  ASSERT_TRUE(signed_in.result) << signed_in.result.error();

  // The browser went authorize -> callback page -> loopback listener and saw the fixed page.
  ASSERT_TRUE(signed_in.browser) << signed_in.browser.error().text();
  // A status of 200 and the listener's address show that the last page came from the loopback
  // listener and not from one of the redirects before it.
  EXPECT_EQ(signed_in.browser->status, 200);
  EXPECT_TRUE(signed_in.browser->url.starts_with("http://127.0.0.1:53682/callback?state=")) << signed_in.browser->url;
  EXPECT_EQ(signed_in.browser->body, page_of(kCallbackAnswer));

  const Json token_requests = backend().requests("token-pkce");
  // This stops the test before the element access below if there was no request, and also catches
  // a code sent twice.
  ASSERT_EQ(token_requests.size(), 1u);
  const Json& token_request = token_requests[0];
  EXPECT_EQ(token_request["headers"]["apikey"], BackendStandIn::kKey);
  EXPECT_EQ(token_request["headers"]["content-type"], "application/json");
  EXPECT_FALSE(token_request["headers"].contains("authorization"));
  EXPECT_EQ(token_request["status"], 200) << token_request["response"];  // the stand-in checked S256
  // The body is compared as text because the order of its members matters here, and a parsed
  // object would hold them sorted.
  const std::string body = token_request["body"].get<std::string>();
  EXPECT_TRUE(body.starts_with(R"({"auth_code":")") && body.find(R"(","code_verifier":")") != std::string::npos) << body;

  // The whole reply is compared, so a member dropped or altered on the way to the caller fails the
  // test even if it is not in the list below.
  const Json token_reply = *parse_json(token_request["response"].get<std::string>());
  EXPECT_EQ(*signed_in.result, token_reply);
  for (const char* member : {"access_token", "refresh_token", "provider_token", "provider_refresh_token", "user"}) {
    EXPECT_TRUE(signed_in.result->contains(member)) << member;
  }

  // The token must be checked against the user endpoint exactly once, with the access token just
  // received as the bearer.
  const Json user_requests = backend().requests("user");
  ASSERT_EQ(user_requests.size(), 1u);
  EXPECT_EQ(user_requests[0]["headers"]["authorization"], "Bearer " + token_reply["access_token"].get<std::string>());
  EXPECT_EQ(user_requests[0]["headers"]["apikey"], BackendStandIn::kKey);
}

// The end-to-end sign-in proves the S256 pair only if the stand-in really checks it.
TEST_F(FinishLogin, TheStandInHonoursACodeOnceAndOnlyWithItsVerifier) {
  // Gets a code without a listener or a pending sign-in: it asks authorize directly with a known
  // verifier's challenge and picks the code out of the redirect. If the redirect has no code, the
  // result is an empty string.
  const auto fresh_code = [] {
    const auto url = sign_in_url(config(), code_challenge_s256("the-right-verifier"), "some-state");
    http::Options no_follow;
    no_follow.max_redirects = 0;
    (void)http::send({.url = *url}, no_follow);  // stops at the redirect that carries the code
    const std::string location = backend().requests("authorize").back()["responseHeaders"]["Location"];
    for (const auto& [key, value] : form_urldecode(*parse_url_query(location))) {
      if (key == "code") return value;
    }
    return std::string();
  };
  // Posts one token exchange and gives back its status alone. The response is dereferenced
  // unchecked, so a connection failure is not handled here.
  const auto exchange = [](const std::string& code, const std::string& verifier) {
    const OrderedJson body = {{"auth_code", code}, {"code_verifier", verifier}};
    return http::send({.method = "POST",
                       .url = backend().url() + "/auth/v1/token?grant_type=pkce",
                       .headers = {{"apikey", BackendStandIn::kKey}, {"Content-Type", "application/json"}},
                       .body = dump_json(body)})
        ->status;
  };
  // The wrong verifier is tried on a code of its own. The success below therefore does not depend
  // on whether a failed attempt uses up a code.
  EXPECT_EQ(exchange(fresh_code(), "a-wrong-verifier"), 400);
  const std::string code = fresh_code();
  EXPECT_EQ(exchange(code, "the-right-verifier"), 200);
  // The same code and the right verifier again: only the earlier use can explain the refusal.
  EXPECT_EQ(exchange(code, "the-right-verifier"), 404);
}

// The stand-in also renews logins: a refresh token works once and is replaced.
TEST_F(FinishLogin, TheStandInRotatesTheRefreshToken) {
  const SignIn signed_in = sign_in();
  ASSERT_TRUE(signed_in.result);
  // Returns the status with the parsed body, for refusals too, since the last refresh is judged by
  // its error text.
  const auto refresh = [](const std::string& refresh_token) {
    auto response = http::send({.method = "POST",
                                .url = backend().url() + "/auth/v1/token?grant_type=refresh_token",
                                .headers = {{"apikey", BackendStandIn::kKey}, {"Content-Type", "application/json"}},
                                .body = dump_json(Json{{"refresh_token", refresh_token}})});
    return std::pair{response->status, *parse_json(response->body)};
  };
  const std::string first_refresh = (*signed_in.result)["refresh_token"];
  const auto [status, renewed] = refresh(first_refresh);
  ASSERT_EQ(status, 200);
  EXPECT_NE(renewed["refresh_token"], first_refresh);
  EXPECT_NE(renewed["access_token"], (*signed_in.result)["access_token"]);

  // As the backend's reuse interval allows, the token just rotated away is answered once more
  // with the live one; once that has been rotated on, it is refused.
  const auto [reused_status, reused] = refresh(first_refresh);
  ASSERT_EQ(reused_status, 200);
  EXPECT_EQ(reused["refresh_token"], renewed["refresh_token"]);
  // With R0 as the first token and R1 as its replacement, R0 has just been answered with R1. Using
  // R1 here rotates it on, which is what makes the next use of R0 fail.
  ASSERT_EQ(refresh(renewed["refresh_token"].get<std::string>()).first, 200);
  const auto [refused_status, refused] = refresh(first_refresh);
  EXPECT_EQ(refused_status, 400);
  EXPECT_NE(refused["error_description"].get<std::string>().find("Refresh Token"), std::string::npos);

  // The access token from the first renewal is still accepted, although the refresh token issued
  // with it has been rotated since.
  auto user = http::send({.url = backend().url() + "/auth/v1/user",
                          .headers = {{"apikey", BackendStandIn::kKey},
                                      {"Authorization", "Bearer " + renewed["access_token"].get<std::string>()}}});
  EXPECT_EQ(user->status, 200);
}

TEST_F(FinishLogin, RefusalsAndUnusableRepliesEndWithTheirTexts) {
  // Each case can replace the token reply, the user reply or both. The flag tells whether the
  // sign-in should get as far as the user check.
  struct Case {
    const char* name;
    Json token;  // scripted token reply, or null for the real one
    Json user;   // scripted user reply, or null for the real one
    std::string error;
    bool user_checked;
  };
  const Json no_script;
  const Json good_token = {{"status", 200}, {"json", {{"access_token", "scripted-token"}}}};
  const std::string refused(messages::kTokenRefused), no_token(messages::kNoAccessToken),
      no_id(messages::kNoUserId);
  // The first reason member present decides, even if it is unusable: a "msg" of 5 gives the
  // general refusal and does not fall back to "error_description", and an empty "msg" gives an
  // empty error. The token step does not use "message", while the user step does. Decoding comes
  // before the status, so a 502 with HTML reports a decoding error. The blank token includes
  // U+3000, so blankness is not limited to ASCII.
  const Case cases[] = {
      {"token msg", {{"status", 400}, {"json", {{"msg", "bad code"}, {"error_description", "other"}}}}, no_script,
       "bad code", false},
      {"token error_description", {{"status", 400}, {"json", {{"error_description", "expired"}}}}, no_script, "expired",
       false},
      {"token msg not a string", {{"status", 400}, {"json", {{"msg", 5}, {"error_description", "x"}}}}, no_script,
       refused, false},
      {"token msg null", {{"status", 400}, {"json", {{"msg", nullptr}, {"error_description", "x"}}}}, no_script, refused,
       false},
      {"token message only", {{"status", 400}, {"json", {{"message", "m"}, {"error", "e"}}}}, no_script, refused, false},
      {"token msg empty", {{"status", 400}, {"json", {{"msg", ""}}}}, no_script, "", false},
      {"token refused as an array", {{"status", 400}, {"json", Json::array({"msg"})}}, no_script, refused, false},
      {"unfollowed 3xx", {{"status", 300}, {"json", {{"msg", "choose"}}}}, no_script, "choose", false},
      {"token 200 not JSON", {{"status", 200}, {"body", "not json"}}, no_script, "error decoding response body", false},
      {"token 502 HTML", {{"status", 502}, {"body", "<html>Bad gateway</html>"}, {"headers", {{"Content-Type", "text/html"}}}},
       no_script, "error decoding response body", false},
      {"token empty body", {{"status", 200}, {"body", ""}}, no_script, "error decoding response body", false},
      {"access_token blank", {{"status", 200}, {"json", {{"access_token", " \t\u3000"}}}}, no_script, no_token, false},
      {"access_token missing", {{"status", 200}, {"json", {{"refresh_token", "r"}}}}, no_script, no_token, false},
      {"access_token a number", {{"status", 200}, {"json", {{"access_token", 5}}}}, no_script, no_token, false},
      {"token reply an array", {{"status", 200}, {"json", Json::array({{{"access_token", "t"}}})}}, no_script, no_token,
       false},
      {"user 401 message", good_token, {{"status", 401}, {"json", {{"message", "jwt expired"}}}},
       "로그인 토큰 확인 실패 (401 Unauthorized): jwt expired", true},
      {"user 401 empty object", good_token, {{"status", 401}, {"json", Json::object()}},
       "로그인 토큰 확인 실패 (401 Unauthorized): 사용자 토큰이 거부되었습니다.", true},
      {"user msg before message", good_token, {{"status", 403}, {"json", {{"message", "m"}, {"msg", "first"}}}},
       "로그인 토큰 확인 실패 (403 Forbidden): first", true},
      {"user msg not a string", good_token, {{"status", 401}, {"json", {{"msg", 1}, {"message", "m"}}}},
       "로그인 토큰 확인 실패 (401 Unauthorized): 사용자 토큰이 거부되었습니다.", true},
      {"user status without reason", good_token, {{"status", 499}, {"json", {{"error_description", "odd"}}}},
       "로그인 토큰 확인 실패 (499 <unknown status code>): odd", true},
      {"user reply not JSON", good_token, {{"status", 200}, {"body", "<html>"}},
       "로그인 확인 응답을 읽지 못했습니다: error decoding response body", true},
      {"user id empty", good_token, {{"status", 200}, {"json", {{"id", ""}}}}, no_id, true},
      {"user id a number", good_token, {{"status", 200}, {"json", {{"id", 7}}}}, no_id, true},
      {"user id missing", good_token, {{"status", 200}, {"json", {{"email", "a@b"}}}}, no_id, true},
      {"user reply an array", good_token, {{"status", 200}, {"json", Json::array({{{"id", "u"}}})}}, no_id, true},
      {"the real backend refuses a token it never issued", good_token, no_script,
       "로그인 토큰 확인 실패 (401 Unauthorized): invalid JWT: unable to parse or verify signature", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().reset();
    if (!c.token.is_null()) backend().script("token-pkce", c.token);
    if (!c.user.is_null()) backend().script("user", c.user);
    const SignIn signed_in = sign_in();
    ASSERT_FALSE(signed_in.result) << *signed_in.result;
    EXPECT_EQ(signed_in.result.error(), c.error);
    // A failed token step must end the sign-in before the user endpoint is asked.
    EXPECT_EQ(backend().requests("user").size(), c.user_checked ? 1u : 0u);
  }
}

TEST_F(FinishLogin, EdgesOfSuccess) {
  struct Case {
    const char* name;
    Json token;
    Json user;
    std::string bearer;  // the Authorization the user check carried
  };
  // Any 2xx status counts as success, up to 299. White space matters differently for the two
  // values: the token is sent untrimmed, so "Bearer " and " t " give two spaces before the t, and
  // an id of one space is accepted although an empty one is refused.
  const Case cases[] = {
      {"status 299 on both", {{"status", 299}, {"json", {{"access_token", "t"}, {"extra", {1, 2}}}}},
       {{"status", 299}, {"json", {{"id", "u"}}}}, "Bearer t"},
      // HTTP drops white space at the end of a header value, so the stand-in reads the
      // leading space only.
      {"spaces around the token go out as received", {{"status", 200}, {"json", {{"access_token", " t "}}}},
       {{"status", 200}, {"json", {{"id", "u"}}}}, "Bearer  t"},
      {"an id of one space", {{"status", 200}, {"json", {{"access_token", "t"}}}},
       {{"status", 200}, {"json", {{"id", " "}}}}, "Bearer t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend().reset();
    backend().script("token-pkce", c.token);
    backend().script("user", c.user);
    const SignIn signed_in = sign_in();
    ASSERT_TRUE(signed_in.result) << signed_in.result.error();
    // The result is the token reply as it came, including members the client has no use for and
    // the untrimmed token. Nothing from the user reply is merged into it.
    EXPECT_EQ(*signed_in.result, c.token["json"]);
    const Json user_requests = backend().requests("user");
    ASSERT_EQ(user_requests.size(), 1u);
    EXPECT_EQ(user_requests[0]["headers"]["authorization"], c.bearer);
  }
}

TEST_F(FinishLogin, AnErrorFromTheSignInPageReachesThePageAndTheBrowserStillGetsItsPage) {
  // The scripted query replaces the code in the redirect, so the error travels through the
  // callback page to the listener just as a code would.
  backend().script("authorize",
                   {{"query", {{"error", "access_denied"}, {"error_description", "The user denied access"}}}});
  const SignIn signed_in = sign_in();
  ASSERT_FALSE(signed_in.result);
  EXPECT_EQ(signed_in.result.error(), "The user denied access");
  ASSERT_TRUE(signed_in.browser);
  EXPECT_EQ(signed_in.browser->body, page_of(kCallbackAnswer));
  // Without a code there is nothing to exchange, so no token request may go out.
  EXPECT_TRUE(backend().requests("token-pkce").empty());
}

TEST_F(FinishLogin, NothingPendingFailsAtOnceWithoutARequest) {
  CloudLoginState state;
  TaskRunner tasks;
  // Nothing was begun on this state, so finishing has to return at once instead of waiting for a
  // browser that never comes.
  const auto finished = cloud_finish_login(state, config());
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error(), messages::kNotStarted);
  // Called without a name, the record covers all endpoints, so this rules out any request at all.
  EXPECT_TRUE(backend().requests().empty());
}

TEST_F(FinishLogin, EveryFinishNeedsItsOwnStart) {
  for (const bool succeed : {true, false}) {
    SCOPED_TRACE(succeed ? "after success" : "after failure");
    // The script is set in the second round only, as the first needs the real token reply to
    // succeed.
    if (!succeed) backend().script("token-pkce", {{"status", 400}, {"json", {{"msg", "no"}}}});
    CloudLoginState state;
    TaskRunner tasks;
    const auto started = cloud_begin_login(state, tasks, config());
    ASSERT_TRUE(started);
    auto finishing = std::async(std::launch::async, [&] { return cloud_finish_login(state, config()); });
    ASSERT_TRUE(browse((*started)["url"].get<std::string>()));
    EXPECT_EQ(finishing.get().has_value(), succeed);

    // Finishing takes the pending sign-in out of the state whatever the outcome, so a second call
    // finds nothing, even after a failure that a user might want to retry.
    const auto again = cloud_finish_login(state, config());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), messages::kNotStarted);
  }
}

TEST_F(FinishLogin, OfTwoConcurrentFinishesOneFailsAtOnceAndTheOtherCompletes) {
  CloudLoginState state;
  TaskRunner tasks;
  const auto started = cloud_begin_login(state, tasks, config());
  ASSERT_TRUE(started);
  // Either call may win the race for the pending sign-in, so the test must not assume that the
  // first one started does.
  auto first = std::async(std::launch::async, [&] { return cloud_finish_login(state, config()); });
  auto second = std::async(std::launch::async, [&] { return cloud_finish_login(state, config()); });

  // Whichever took the pending sign-in waits for the browser; the other is done already.
  std::optional<Result<Json>> early;
  // The deadline turns a loser that wrongly waits into a failed assertion instead of an endless
  // loop.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!early && std::chrono::steady_clock::now() < deadline) {
    if (first.wait_for(10ms) == std::future_status::ready) {
      // Taking the result leaves this future invalid, which later tells the two calls apart.
      early = first.get();
    } else if (second.wait_for(10ms) == std::future_status::ready) {
      early = second.get();
    }
  }
  ASSERT_TRUE(early);
  ASSERT_FALSE(*early);
  EXPECT_EQ(early->error(), messages::kNotStarted);

  // The browser acts only now, after the loser has returned, which proves that the loser did not
  // wait for it.
  ASSERT_TRUE(browse((*started)["url"].get<std::string>()));
  // The future already read is no longer valid, so the other one belongs to the call that took the
  // sign-in.
  const Result<Json> late = first.valid() ? first.get() : second.get();
  ASSERT_TRUE(late) << late.error();
  EXPECT_TRUE(late->contains("access_token"));
}

TEST_F(FinishLogin, ARefusedConnectionNamesTheUrl) {
  const std::uint16_t closed_port = plumquill::testing::closed_port();
  CloudLoginConfig unreachable = config();
  unreachable.backend_url = "http://127.0.0.1:" + std::to_string(closed_port);
  const SignIn signed_in = sign_in(unreachable);
  ASSERT_FALSE(signed_in.result);
  EXPECT_EQ(signed_in.result.error(), "로그인 서버 연결 실패: error sending request for url (http://127.0.0.1:" +
                                          std::to_string(closed_port) + "/auth/v1/token?grant_type=pkce)");
}

TEST_F(FinishLogin, ATokenThatNoHeaderCanCarryIsRefusedBeforeItIsSent) {
  // Line breaks could end the header and begin another, and the other two values hold control
  // characters at both ends of the ASCII range. All must be refused the same way.
  for (const char* access_token : {"abc\r\nX-Injected: 1", "abc\ndef", "abc\x01", "abc\x7F"}) {
    SCOPED_TRACE(access_token);
    backend().reset();
    backend().script("token-pkce", {{"status", 200}, {"json", {{"access_token", access_token}}}});
    const SignIn signed_in = sign_in();
    ASSERT_FALSE(signed_in.result);
    EXPECT_EQ(signed_in.result.error(), "로그인 확인 서버 연결 실패: builder error");
    EXPECT_TRUE(backend().requests("user").empty());
  }
}

TEST_F(FinishLogin, AHungBackendFailsWithinTheBound) {
  // The short stall limit applies to the finish alone, and the scripted hang makes the token
  // request the one that runs into it.
  CloudLoginConfig impatient = config();
  impatient.http.stall_timeout = 1s;
  backend().script("token-pkce", {{"hang", true}});
  const auto before = std::chrono::steady_clock::now();
  const SignIn signed_in = sign_in(impatient);
  ASSERT_FALSE(signed_in.result);
  EXPECT_EQ(signed_in.result.error(),
            "로그인 서버 연결 실패: error sending request for url (" + backend().url() + "/auth/v1/token?grant_type=pkce)");
  // The bound is loose because it covers the whole sign-in on a slow machine; it only has to rule
  // out an unlimited wait.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);
}

TEST_F(FinishLogin, ARedirectToAnotherOriginLeavesTheBearerTokenBehind) {
  // "localhost" is another origin than "127.0.0.1", though it reaches the same stand-in.
  const std::string elsewhere = "http://localhost:" + std::to_string(backend().port()) + "/auth/v1/user";
  backend().script("user", {{"status", 307}, {"headers", {{"Location", elsewhere}}}});
  const SignIn signed_in = sign_in();
  ASSERT_FALSE(signed_in.result);
  EXPECT_EQ(signed_in.result.error(),
            "로그인 토큰 확인 실패 (401 Unauthorized): invalid JWT: unable to parse or verify signature");
  const Json user_requests = backend().requests("user");
  // Two recorded requests prove that the redirect was followed, so the missing header on the
  // second is not simply due to a request that was never made.
  ASSERT_EQ(user_requests.size(), 2u);
  EXPECT_TRUE(user_requests[0]["headers"].contains("authorization"));
  EXPECT_FALSE(user_requests[1]["headers"].contains("authorization"));
}

}  // namespace
}  // namespace plumquill::cloud_login
