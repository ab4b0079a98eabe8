/*
 * Sends one JSON POST to a script web app and turns the outcome into either the reply's data or an
 * error text. The URL check is separate: call_script_service does not apply it, so a caller that
 * wants it must call it first.
 */
#include "script_client/call.h"

#include "script_client/reply.h"

namespace plumquill::script_client {

bool check_web_app_url(std::string_view url) {
  return url.starts_with(kWebAppUrlPrefix) && url.ends_with(kWebAppUrlSuffix);
}

std::string bad_web_app_url() { return "웹 앱 URL 형식이 올바르지 않습니다."; }

Result<http::Response, http::Error> post_script_request(std::string_view url, std::string body) {
  return http::send(http::Request{"POST", std::string(url), {{"Content-Type", "application/json"}}, std::move(body)});
}

Result<Json> call_script_service(std::string_view url, std::string body, const CallMessages& messages,
                                 MissingData missing_data) {
  auto response = post_script_request(url, std::move(body));
  if (!response) {
    const http::ErrorKind kind = response.error().kind;
    // In these two cases a response had begun to arrive, so the send-failure prefix would mislead.
    if (kind == http::ErrorKind::body || kind == http::ErrorKind::body_too_large) return fail(reply_read_failure());
    return fail(std::string(messages.send_failure_prefix) + response.error().text());
  }
  return read_script_reply(*response, messages.default_message, missing_data);
}

}  // namespace plumquill::script_client
