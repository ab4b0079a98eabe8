#include "cloud_login/login_callback.h"

#include <cerrno>
#include <map>
#include <system_error>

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
constexpr std::string_view kTargetBase = "http://127.0.0.1:53682/callback";

using QueryMap = std::map<std::string, std::string, std::less<>>;

// The query of the request's first line, keys mapped to their last value.
Result<QueryMap> read_query(std::string_view request_bytes) {
  const std::string request = utf8_lossy(request_bytes);
  std::string_view line = request;
  if (const auto end = line.find('\n'); end != std::string_view::npos) {
    line = line.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
  } else if (line.empty()) {
    return fail(std::string(messages::kMalformedAnswer));
  }
  // The method (first word) is not looked at; the target is the second.
  const auto words = split_white_space(line);
  if (words.size() < 2) return fail(std::string(messages::kMalformedAnswer));
  auto query = parse_url_query(words[1], kTargetBase);
  if (!query) return fail(query.error());
  QueryMap map;
  for (auto& [key, value] : form_urldecode(*query)) map.insert_or_assign(std::move(key), std::move(value));
  return map;
}

// The socket's failure to hear the browser: a wait that ran out as `timed_out`, any other as
// the system's text behind the prefix.
std::string no_answer(const std::string& error, std::string_view timed_out) {
  if (error == std::system_category().message(ETIMEDOUT)) return std::string(timed_out);
  return std::string(messages::kNoAnswerPrefix) + error;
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

}  // namespace

Result<LoginGrant> wait_for_login_callback(PendingCloudLogin pending, std::chrono::milliseconds read_timeout) {
  // `pending` owns the listener and closes it when this returns, after the connection.
  auto connection = accept_until(pending.listener, pending.answer_deadline);
  if (!connection) return fail(no_answer(connection.error(), messages::kBrowserTooLate));
  auto request = receive_once(*connection, kReadCapacity, read_timeout);
  if (!request) return fail(no_answer(request.error(), messages::kBrowserSilent));
  auto query = read_query(*request);
  if (!query) return fail(query.error());
  send_all(*connection, kCallbackAnswer);
  return judge(*query, pending);
}

}  // namespace plumquill::cloud_login
