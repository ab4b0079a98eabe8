#include "cloud_login/login_callback.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "base/text.h"
#include "base/url.h"
#include "cloud_login/messages.h"

namespace plumquill::cloud_login {

const std::string_view kCallbackAnswer =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Length: 243\r\n"
    "Connection: close\r\n"
    "\r\n"
    "<!doctype html><meta charset='utf-8'><title>토반-릴</title><style>body{font-family:system-ui;"
    "text-align:center;padding:70px}h2{color:#287848}</style><h2>토반-릴 연결 완료</h2>"
    "<p>이 창을 닫고 토반-릴으로 돌아가세요.</p>";

namespace {

constexpr std::size_t kReadCapacity = 8192;
// Connections read at one time; beyond that the one that came first is dropped.
constexpr std::size_t kMaxConnections = 16;
constexpr std::string_view kTargetBase = "http://127.0.0.1:53682/callback";

using QueryMap = std::map<std::string, std::string, std::less<>>;

struct Request {
  QueryMap query;               // of the first line's target, keys mapped to their last value
  std::vector<std::string> cookies;  // "name=value", from every Cookie header
};

// The request a connection's one read brought: its first line's target and its cookies.
Result<Request> read_request(std::string_view request_bytes) {
  const std::string text = utf8_lossy(request_bytes);
  std::string_view rest = text;
  std::string_view line = rest;
  if (const auto end = rest.find('\n'); end != std::string_view::npos) {
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
  } else if (line.empty()) {
    return fail(std::string(messages::kMalformedAnswer));
  } else {
    rest = {};
  }
  // The method (first word) is not looked at; the target is the second.
  const auto words = split_white_space(line);
  if (words.size() < 2) return fail(std::string(messages::kMalformedAnswer));
  auto query = parse_url_query(words[1], kTargetBase);
  if (!query) return fail(query.error());
  Request request;
  for (auto& [key, value] : form_urldecode(*query)) request.query.insert_or_assign(std::move(key), std::move(value));
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view header = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (header.ends_with('\r')) header.remove_suffix(1);
    if (header.empty()) break;
    const auto colon = header.find(':');
    if (colon == std::string_view::npos || !ascii_iequals(header.substr(0, colon), "cookie")) continue;
    std::string_view cookies = header.substr(colon + 1);
    while (!cookies.empty()) {
      const auto semicolon = cookies.find(';');
      const std::string_view cookie = trim_white_space(cookies.substr(0, semicolon));
      if (!cookie.empty()) request.cookies.emplace_back(cookie);
      cookies.remove_prefix(semicolon == std::string_view::npos ? cookies.size() : semicolon + 1);
    }
  }
  return request;
}

// The state is checked before anything else the browser sent is believed.
Result<LoginGrant> judge(QueryMap& query, PendingCloudLogin& pending) {
  const auto state = query.find("state");
  if (state == query.end() || state->second != pending.state) return fail(std::string(messages::kStateMismatch));
  if (const auto error = query.find("error_description"); error != query.end()) return fail(error->second);
  if (const auto error = query.find("error"); error != query.end()) return fail(error->second);
  const auto code = query.find("code");
  if (code == query.end()) return fail(std::string(messages::kNoCode));
  return LoginGrant{std::move(code->second), std::move(pending.code_verifier)};
}

// The start address's answer: on to the backend's sign-in, with the cookie that the
// browser brings back with the web host's answer. It lasts as long as the sign-in may.
std::string start_answer(const PendingCloudLogin& pending) {
  const auto left = std::chrono::ceil<std::chrono::seconds>(pending.answer_deadline - std::chrono::steady_clock::now());
  return "HTTP/1.1 302 Found\r\n"
         "Location: " + pending.sign_in_url + "\r\n"
         "Set-Cookie: " + std::string(kBrowserCookieName) + "=" + pending.browser_cookie +
         "; Path=/; Max-Age=" + std::to_string(std::max<long long>(left.count(), 1)) + "; HttpOnly; SameSite=Lax\r\n"
         "Cache-Control: no-store\r\n"
         "Content-Length: 0\r\n"
         "Connection: close\r\n"
         "\r\n";
}

// One sign-in's loopback server: every connection is read once, within its own time; only
// the start address (once) and the browser that it gave the cookie are answered.
class CallbackServer {
 public:
  CallbackServer(PendingCloudLogin& pending, std::chrono::milliseconds read_timeout)
      : pending_(pending),
        read_timeout_(read_timeout),
        cookie_(std::string(kBrowserCookieName) + "=" + pending.browser_cookie) {}

  Result<LoginGrant> run() {
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= pending_.answer_deadline) return fail(std::string(messages::kBrowserTooLate));
      // Kept in the order they came, so the first one's deadline is the nearest.
      while (!connections_.empty() && connections_.front().deadline <= now) connections_.erase(connections_.begin());
      const auto wake = connections_.empty() ? pending_.answer_deadline
                                             : std::min(pending_.answer_deadline, connections_.front().deadline);
      std::vector<int> fds{pending_.listener.fd()};
      for (const Connection& connection : connections_) fds.push_back(connection.socket.fd());
      auto ready = wait_readable(fds, wake);
      if (!ready) return fail(std::string(messages::kNoAnswerPrefix) + ready.error());
      // Served from the last, so that the indexes of those before stay right.
      for (auto at = ready->rbegin(); at != ready->rend(); ++at) {
        if (*at == 0) continue;
        Connection connection = std::move(connections_[*at - 1]);
        connections_.erase(connections_.begin() + std::ptrdiff_t(*at - 1));
        if (auto done = serve(connection.socket)) return std::move(*done);
      }
      if (!ready->empty() && ready->front() == 0)
        if (auto done = accept_waiting()) return std::move(*done);
    }
  }

 private:
  struct Connection {
    Socket socket;
    std::chrono::steady_clock::time_point deadline;
  };

  // Each one is read at once when its request is there already, as a browser's is.
  std::optional<Result<LoginGrant>> accept_waiting() {
    for (;;) {
      auto accepted = accept_now(pending_.listener);
      if (!accepted) return fail(std::string(messages::kNoAnswerPrefix) + accepted.error());
      if (!*accepted) return std::nullopt;
      Socket socket = std::move(**accepted);
      // Another user's program on this computer gets nothing of the sign-in, not even an answer.
      if (!connected_by_this_user(socket)) continue;
      if (auto done = serve(socket, /*wait_for_it=*/true)) return done;
      if (socket.fd() < 0) continue;
      if (connections_.size() >= kMaxConnections) connections_.erase(connections_.begin());
      connections_.push_back({std::move(socket), std::chrono::steady_clock::now() + read_timeout_});
    }
  }

  // Reads the connection's one request and acts on it; a request that is not the start
  // address or the browser's answer changes nothing. The connection is closed after its
  // read, unless nothing has come yet and `wait_for_it`.
  std::optional<Result<LoginGrant>> serve(Socket& connection, bool wait_for_it = false) {
    auto bytes = receive_now(connection, kReadCapacity);
    if (bytes && !*bytes && wait_for_it) return std::nullopt;
    Socket closing = std::move(connection);
    if (!bytes || !*bytes) return std::nullopt;
    auto request = read_request(**bytes);
    if (!request) return std::nullopt;
    if (const auto start = request->query.find("start"); start != request->query.end()) {
      if (start->second != pending_.start_token) return std::nullopt;
      if (started_) return fail(std::string(messages::kStartAskedTwice));
      started_ = true;
      send_all(closing, start_answer(pending_));
      return std::nullopt;
    }
    if (std::ranges::find(request->cookies, cookie_) == request->cookies.end()) return std::nullopt;
    send_all(closing, kCallbackAnswer);
    return judge(request->query, pending_);
  }

  PendingCloudLogin& pending_;
  std::chrono::milliseconds read_timeout_;
  std::string cookie_;
  std::vector<Connection> connections_;
  bool started_ = false;
};

}  // namespace

Result<LoginGrant> wait_for_login_callback(PendingCloudLogin pending, std::chrono::milliseconds read_timeout) {
  // `pending` owns the listener and closes it when this returns, after the connections.
  return CallbackServer(pending, read_timeout).run();
}

}  // namespace plumquill::cloud_login
