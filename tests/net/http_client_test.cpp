#include "net/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "support/closed_port.h"
#include "support/script_service.h"
#include "support/test_transport.h"

namespace plumquill::http {
namespace {

using testing::ScopedTestTransport;
using testing::ScriptServiceStandIn;

const ScriptServiceStandIn& stand_in() { return ScriptServiceStandIn::shared(); }

using testing::closed_port;

Request post(std::string url, std::string body = R"({"a":1})") {
  return Request{"POST", std::move(url), {{"Content-Type", "application/json"}}, std::move(body)};
}

std::string unique_path(const std::string& name) {
  static int counter = 0;
  return "/t/" + name + "-" + std::to_string(++counter);
}

class HttpClientTest : public ::testing::Test {
 protected:
  ScopedTestTransport transport_{stand_in().transport()};
};

// The Apps Script answer: a 302 from the POST to a GET on a second host, whose body
// is the reply; only what the caller set and "Accept: */*" go out.
TEST_F(HttpClientTest, FollowsTheScriptServiceRedirectToItsSecondHost) {
  const std::string deployment = "http-client-dance";
  const std::string body = R"({"action":"list","token":"x"})";
  auto response = send(post(ScriptServiceStandIn::exec_url(deployment), body));
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->reason, "OK");
  EXPECT_EQ(response->body, R"({"success":false,"error":"API 토큰이 올바르지 않습니다."})");
  EXPECT_TRUE(response->url.starts_with("https://script.googleusercontent.com/macros/echo?user_content_key="));
  EXPECT_EQ(response->header("CONTENT-TYPE"), "application/json; charset=utf-8");

  const Json requests = stand_in().requests();
  Json posted, followed;
  for (const Json& r : requests) {
    if (r["path"] == ScriptServiceStandIn::exec_path(deployment)) posted = r;
    if (!posted.is_null() && r["listener"] == "echo" && followed.is_null()) followed = r;
  }
  ASSERT_FALSE(posted.is_null());
  ASSERT_FALSE(followed.is_null());
  EXPECT_EQ(posted["method"], "POST");
  EXPECT_EQ(posted["body"], body);
  EXPECT_EQ(posted["rawHeaders"], Json({"Host", "script.google.com", "Content-Type", "application/json", "Accept",
                                        "*/*", "Content-Length", std::to_string(body.size())}));
  EXPECT_EQ(followed["method"], "GET");
  EXPECT_EQ(followed["body"], "");
  EXPECT_EQ(followed["rawHeaders"], Json({"Host", "script.googleusercontent.com", "Accept", "*/*"}));
}

struct RedirectCase {
  std::string name;
  int status;
  std::string origin;  // of the Location; empty for a path on the same host
  bool followed;
  std::string method_after;  // at the target, when followed
  bool body_after;
};

// Which redirects are followed and how: 301/302/303 become a GET without body,
// 307/308 repeat the POST only to the same origin, https never falls to http.
TEST_F(HttpClientTest, RedirectRules) {
  const std::string plain_http = "http://127.0.0.1:" + std::to_string(stand_in().control_port());
  const std::vector<RedirectCase> cases = {
      {"301", 301, "", true, "GET", false},
      {"302", 302, "", true, "GET", false},
      {"303", 303, "", true, "GET", false},
      {"307", 307, "", true, "POST", true},
      {"308", 308, "", true, "POST", true},
      {"307 to another host", 307, "https://other.test", false, "", false},
      {"308 to another port", 308, "https://script.google.com:8443", false, "", false},
      {"302 to another host", 302, "https://other.test", true, "GET", false},
      {"302 from https to http", 302, plain_http, false, "", false},
      {"302 to another scheme", 302, "ftp://script.google.com", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = unique_path("from"), to = unique_path("to");
    stand_in().add_rules(from, Json::array({{{"status", c.status}, {"headers", {{"location", c.origin + to}}}}}));
    stand_in().add_rules(to, Json::array({{{"status", 200}, {"json", {{"arrived", true}}}}}));
    auto response = send(post("https://script.google.com" + from));
    const Json at_target = stand_in().requests_to(to);
    if (!c.followed) {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, ErrorKind::redirect);
      EXPECT_EQ(response.error().text(), "error following redirect for url (https://script.google.com" + from + ")");
      EXPECT_TRUE(at_target.empty());
      continue;
    }
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->body, R"({"arrived":true})");
    ASSERT_EQ(at_target.size(), 1u);
    EXPECT_EQ(at_target[0]["method"], c.method_after);
    EXPECT_EQ(at_target[0]["body"], c.body_after ? R"({"a":1})" : "");
    EXPECT_EQ(at_target[0]["headers"].contains("content-type"), c.body_after);
  }
}

// Credentials go only to the origin they were given for.
TEST_F(HttpClientTest, CredentialHeadersStayWithTheirOrigin) {
  for (const std::string host : {"https://script.google.com", "https://other.test"}) {
    SCOPED_TRACE(host);
    const std::string from = unique_path("cred-from"), to = unique_path("cred-to");
    stand_in().add_rules(from, Json::array({{{"status", 302}, {"headers", {{"location", host + to}}}}}));
    stand_in().add_rules(to, Json::array({{{"status", 204}}}));
    Request request{"GET", "https://script.google.com" + from,
                    {{"Authorization", "Bearer secret"}, {"Cookie", "a=b"}, {"X-Kept", "1"}}, ""};
    auto response = send(request);
    ASSERT_TRUE(response) << response.error().text();
    const Json target = stand_in().requests_to(to).at(0)["headers"];
    const bool same_origin = host == "https://script.google.com";
    EXPECT_EQ(target.contains("authorization"), same_origin);
    EXPECT_EQ(target.contains("cookie"), same_origin);
    EXPECT_EQ(target["x-kept"], "1");
  }
}

// A redirect status without a Location is the answer itself.
TEST_F(HttpClientTest, RedirectWithoutLocationIsTheResponse) {
  const std::string path = unique_path("no-location");
  stand_in().add_rules(path, Json::array({{{"status", 302}, {"body", "moved"}}}));
  auto response = send(post("https://script.google.com" + path));
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(response->body, "moved");
}

// Ten redirects in a row are followed; the eleventh is refused, naming the URL that asked for it.
TEST_F(HttpClientTest, TenRedirectsAreFollowedAndTheEleventhFails) {
  for (int redirects : {10, 11}) {
    SCOPED_TRACE(redirects);
    const std::string deployment = "chain-" + std::to_string(redirects);
    stand_in().add_rules(ScriptServiceStandIn::exec_path(deployment), Json::array({{{"redirects", redirects}}}));
    auto response = send(post(ScriptServiceStandIn::exec_url(deployment)));
    if (redirects == 10) {
      ASSERT_TRUE(response) << response.error().text();
      EXPECT_EQ(response->status, 200);
      continue;
    }
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::redirect);
    EXPECT_TRUE(response.error().text().starts_with(
        "error following redirect for url (https://script.googleusercontent.com/macros/echo?user_content_key="))
        << response.error().text();
  }
}

// Connections that can't be made, or peers that can't be trusted, fail before any
// response: nothing is sent to a peer whose certificate doesn't check out.
TEST_F(HttpClientTest, ConnectionFailures) {
  const int refused = closed_port();
  struct Case {
    std::string name;
    TestTransport transport;
    std::string url;
  };
  TestTransport untrusted = stand_in().transport();
  untrusted.ca_file.clear();  // the system's roots don't know the test authority
  const std::vector<Case> cases = {
      {"refused port", {{"script.google.com:443:127.0.0.1:" + std::to_string(refused)}, "", {}, {}},
       "https://script.google.com/macros/s/refused/exec"},
      {"untrusted authority", untrusted, "https://script.google.com/macros/s/untrusted/exec"},
      {"certificate for other names", stand_in().transport(), "https://wrong.example/macros/s/mismatch/exec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTestTransport scoped(c.transport);
    auto response = send(post(c.url));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::request);
    EXPECT_EQ(response.error().text(), "error sending request for url (" + c.url + ")");
  }
  EXPECT_TRUE(stand_in().requests_to("/macros/s/untrusted").empty());
  EXPECT_TRUE(stand_in().requests_to("/macros/s/mismatch").empty());
}

// URLs the client can't use fail as builder errors, before anything is sent;
// surrounding white space and line breaks inside are dropped as a browser drops them.
TEST_F(HttpClientTest, UrlsAreParsedBeforeAnythingIsSent) {
  struct Case {
    std::string url;
    std::string error;  // empty: the request goes out
  };
  const std::vector<Case> cases = {
      {"", "builder error"},
      {"not a url", "builder error"},
      {"/macros/s/x/exec", "builder error"},
      {"https://", "builder error"},
      {"ftp://script.google.com/x", "builder error for url (ftp://script.google.com/x)"},
      {"file:///etc/passwd", "builder error"},
      {std::string("https://script.google.com/t/a\0b", 31), "builder error"},
      {"  https://script.google.com/t/spaced \n", ""},
      {"https://SCRIPT.Google.com/t/upper", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto response = send(post(c.url));
    if (c.error.empty()) {
      ASSERT_TRUE(response) << response.error().text();
      EXPECT_TRUE(response->url.starts_with("https://script.google.com/t/")) << response->url;
      continue;
    }
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::builder);
    EXPECT_EQ(response.error().text(), c.error);
  }
  Request injected = post("https://script.google.com/t/injected");
  injected.headers.push_back({"X-Test", "a\r\nX-Injected: 1"});
  auto response = send(injected);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, ErrorKind::builder);
  EXPECT_TRUE(stand_in().requests_to("/t/injected").empty());
}

// A stalled peer fails within the bound: before its head as a send failure, after it
// as a body failure that keeps the status. A body cut short or too large fails too.
TEST_F(HttpClientTest, BrokenAndStalledBodies) {
  // Short enough for a test, long enough that a loaded machine still sends a head in time.
  TestTransport quick = stand_in().transport();
  quick.stall_timeout = std::chrono::milliseconds(3000);
  struct Case {
    std::string name;
    Json rule;
    ErrorKind kind;
    int status;
  };
  const std::vector<Case> cases = {
      {"hang before the head", {{"mode", "hang"}}, ErrorKind::request, 0},
      {"hang inside the body", {{"mode", "hang-body"}, {"status", 201}}, ErrorKind::body, 201},
      {"truncated body", {{"mode", "truncated"}, {"status", 500}}, ErrorKind::body, 500},
      {"body announced over the cap", {{"mode", "large"}, {"size", 5000}}, ErrorKind::body_too_large, 200},
      {"body growing over the cap", {{"mode", "large"}, {"size", 5000}, {"chunked", true}}, ErrorKind::body_too_large,
       200},
  };
  Options options;
  options.max_body_bytes = 4096;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = unique_path("broken");
    stand_in().add_rules(path, Json::array({c.rule}));
    const bool stalls = c.rule["mode"].get<std::string>().starts_with("hang");
    ScopedTestTransport scoped(stalls ? quick : stand_in().transport());
    const auto started = std::chrono::steady_clock::now();
    auto response = send(post("https://script.google.com" + path), options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, c.kind);
    EXPECT_EQ(response.error().status, c.status);
    const std::string expected = c.kind == ErrorKind::request
                                     ? "error sending request for url (https://script.google.com" + path + ")"
                                     : "error decoding response body";
    EXPECT_EQ(response.error().text(), expected);
  }
}

// A loopback server that answers one request with `answer`, whatever was asked.
class RawAnswer {
 public:
  explicit RawAnswer(std::string answer) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 1), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int connection = ::accept(fd_, nullptr, nullptr);
      if (connection < 0) return;
      char request[4096];
      [[maybe_unused]] const ssize_t read = ::recv(connection, request, sizeof request, 0);
      [[maybe_unused]] const ssize_t sent = ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(connection);
    });
  }
  ~RawAnswer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// A length past what 64 bits hold is a body too large to take, not a reason to end the
// program; zeros in front of a small length change nothing.
TEST_F(HttpClientTest, AContentLengthOfAnyNumberOfDigitsIsReadSafely) {
  const struct {
    std::string length;
    bool too_large;
  } cases[] = {
      {"99999999999999999999", true},
      {"18446744073709551616", true},
      {std::string(40, '9'), true},
      {"18446744073709551615", true},
      {"000000000000000000000002", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    RawAnswer server("HTTP/1.1 200 OK\r\nContent-Length: " + c.length + "\r\nConnection: close\r\n\r\nhi");
    auto response = send({.url = server.url()});
    if (c.too_large) {
      ASSERT_FALSE(response);
      EXPECT_EQ(response.error().kind, ErrorKind::body_too_large);
    } else {
      ASSERT_TRUE(response) << response.error().text();
      EXPECT_EQ(response->body, "hi");
    }
  }
}

// A peer that keeps sending a byte now and then never stalls, yet the exchange ends at
// its time limit, with a stall's texts: before the head as a send failure, inside the
// body as a body failure. Unlimited, each trickle would take ten seconds and succeed.
TEST_F(HttpClientTest, TricklingPeersEndAtTheExchangeTimeLimit) {
  Options options;
  options.stall_timeout = std::chrono::minutes(1);
  options.exchange_timeout = std::chrono::milliseconds(1500);
  struct Case {
    std::string mode;
    ErrorKind kind;
    int status;
  };
  for (const auto& c : {Case{"trickle-head", ErrorKind::request, 0}, Case{"trickle-body", ErrorKind::body, 200}}) {
    SCOPED_TRACE(c.mode);
    const std::string path = unique_path(c.mode);
    stand_in().add_rules(path, Json::array({{{"mode", c.mode}, {"interval", 50}, {"count", 200}}}));
    auto response = send(post("https://script.google.com" + path), options);
    ASSERT_FALSE(response) << response->body;
    EXPECT_EQ(response.error().kind, c.kind);
    EXPECT_EQ(response.error().status, c.status);
    EXPECT_EQ(response.error().text(), c.kind == ErrorKind::request
                                           ? "error sending request for url (https://script.google.com" + path + ")"
                                           : "error decoding response body");
  }
  // A trickle that ends in time is an ordinary response.
  const std::string path = unique_path("trickle-short");
  stand_in().add_rules(path, Json::array({{{"mode", "trickle-body"}, {"interval", 10}, {"count", 5}}}));
  auto response = send(post("https://script.google.com" + path), options);
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
}

// Proxy variables in the environment don't divert the traffic.
TEST_F(HttpClientTest, IgnoresProxyVariables) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(closed_port());
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    setenv(name, dead.c_str(), 1);
  auto response = send(post(ScriptServiceStandIn::exec_url("proxy-env")));
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(name);
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->status, 200);
}

TEST(HttpStatusText, ReasonPhrases) {
  const std::vector<std::pair<int, std::string>> cases = {
      {200, "200 OK"},
      {203, "203 Non Authoritative Information"},
      {302, "302 Found"},
      {404, "404 Not Found"},
      {413, "413 Payload Too Large"},
      {418, "418 I'm a teapot"},
      {422, "422 Unprocessable Entity"},
      {425, "425 Too Early"},
      {451, "451 Unavailable For Legal Reasons"},
      {500, "500 Internal Server Error"},
      {510, "510 Not Extended"},
      {511, "511 Network Authentication Required"},
      {299, "299 <unknown status code>"},
      {306, "306 <unknown status code>"},
      {419, "419 <unknown status code>"},
      {999, "999 <unknown status code>"},
  };
  for (const auto& [status, text] : cases) EXPECT_EQ(status_text(status), text);
  int known = 0;
  for (int status = 100; status < 1000; ++status) known += canonical_reason(status).has_value();
  EXPECT_EQ(known, 62);
}

}  // namespace
}  // namespace plumquill::http
