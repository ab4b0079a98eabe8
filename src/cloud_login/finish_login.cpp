#include <initializer_list>
#include <utility>

#include "base/text.h"
#include "cloud_login/cloud_login.h"
#include "cloud_login/login_callback.h"
#include "cloud_login/messages.h"
#include "net/http_client.h"

namespace plumquill::cloud_login {

namespace {

bool is_success(int status) { return status >= 200 && status <= 299; }

// What an HTTP header value may hold: no control character other than a tab.
bool header_value_is_valid(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

struct Reply {
  int status = 0;
  Json body;
};

// Why a backend request gave no JSON reply: it was not sent or not answered (`unanswered`),
// or its body broke off or is not one JSON value; with the HTTP client's text.
struct ExchangeFailure {
  bool unanswered;
  std::string text;
};

// Sends one backend request and reads its body as one JSON value. A header that HTTP
// cannot carry is refused before anything goes out.
Result<Reply, ExchangeFailure> exchange(const http::Request& request, const http::Options& options) {
  for (const http::Header& header : request.headers) {
    if (!header_value_is_valid(header.value)) {
      return std::unexpected(ExchangeFailure{true, http::Error{http::ErrorKind::builder}.text()});
    }
  }
  auto response = http::send(request, options);
  if (!response) {
    const http::ErrorKind kind = response.error().kind;
    const bool unanswered = kind != http::ErrorKind::body && kind != http::ErrorKind::body_too_large;
    return std::unexpected(ExchangeFailure{unanswered, response.error().text()});
  }
  auto body = parse_json(response->body);
  if (!body) return std::unexpected(ExchangeFailure{false, http::Error{http::ErrorKind::body}.text()});
  return Reply{response->status, std::move(*body)};
}

// The first of `members` that `reply` has (a null counts), as its text when it is a
// string; otherwise, and when none is there, `fallback`.
std::string first_message(const Json& reply, std::initializer_list<std::string_view> members,
                          std::string_view fallback) {
  if (reply.is_object()) {
    for (std::string_view member : members) {
      const auto found = reply.find(member);
      if (found == reply.end()) continue;
      return found->is_string() ? found->get<std::string>() : std::string(fallback);
    }
  }
  return std::string(fallback);
}

Result<Json> exchange_code(const CloudLoginConfig& config, const LoginGrant& grant) {
  const OrderedJson exchange_request = {{"auth_code", grant.code}, {"code_verifier", grant.code_verifier}};
  const http::Request token_request{
      .method = "POST",
      .url = config.backend_url + "/auth/v1/token?grant_type=pkce",
      .headers = {{"apikey", config.backend_key}, {"Content-Type", "application/json"}},
      .body = dump_json(exchange_request),
  };
  auto token = exchange(token_request, config.http);
  if (!token) {
    const ExchangeFailure& failure = token.error();
    return fail(failure.unanswered ? std::string(messages::kTokenConnectPrefix) + failure.text : failure.text);
  }
  if (!is_success(token->status)) {
    return fail(first_message(token->body, {"msg", "error_description"}, messages::kTokenRefused));
  }
  const auto access_token = token->body.is_object() ? token->body.find("access_token") : token->body.end();
  if (access_token == token->body.end() || !access_token->is_string() ||
      trim_white_space(access_token->get_ref<const std::string&>()).empty()) {
    return fail(std::string(messages::kNoAccessToken));
  }

  // The token goes out exactly as received; the trimming above only tests for emptiness.
  const http::Request user_request{
      .method = "GET",
      .url = config.backend_url + "/auth/v1/user",
      .headers = {{"apikey", config.backend_key},
                  {"Authorization", "Bearer " + access_token->get_ref<const std::string&>()}},
  };
  auto user = exchange(user_request, config.http);
  if (!user) {
    const ExchangeFailure& failure = user.error();
    return fail(std::string(failure.unanswered ? messages::kUserConnectPrefix : messages::kUserUnreadablePrefix) +
                failure.text);
  }
  if (!is_success(user->status)) {
    return fail(messages::user_refused(
        http::status_text(user->status),
        first_message(user->body, {"msg", "message", "error_description"}, messages::kUserTokenRejected)));
  }
  const auto id = user->body.is_object() ? user->body.find("id") : user->body.end();
  if (id == user->body.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
    return fail(std::string(messages::kNoUserId));
  }
  return std::move(token->body);
}

}  // namespace

Result<Json> cloud_finish_login(CloudLoginState& state) { return cloud_finish_login(state, CloudLoginConfig{}); }

Result<Json> cloud_finish_login(CloudLoginState& state, const CloudLoginConfig& config) {
  auto taken = state.pending.with([](std::optional<PendingCloudLogin>& pending) { return std::exchange(pending, {}); });
  if (!taken) return fail(std::string(messages::kStateUnavailable));
  if (!*taken) return fail(std::string(messages::kNotStarted));
  auto grant = wait_for_login_callback(std::move(**taken), config.read_timeout);
  if (!grant) return fail(grant.error());
  return exchange_code(config, *grant);
}

}  // namespace plumquill::cloud_login
