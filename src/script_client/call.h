#pragma once
// One call of the user's script web app: the URL check two commands apply, and the
// POST of a request body by a client made for this call alone, never retried.
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "net/http_client.h"
#include "script_client/reply.h"

namespace plumquill::script_client {

// Every web-app URL starts with the Apps Script host's script path and ends "/exec".
inline constexpr std::string_view kWebAppUrlPrefix = "https://script.google.com/macros/s/";
inline constexpr std::string_view kWebAppUrlSuffix = "/exec";

// Byte-wise, on the URL as received (not trimmed). The suffix may share the prefix's
// last slash, so the prefix followed by "exec" passes.
bool check_web_app_url(std::string_view url);
std::string bad_web_app_url();  // "웹 앱 URL 형식이 올바르지 않습니다."

// Posts `body` as application/json to `url` exactly as received.
Result<http::Response, http::Error> post_script_request(std::string_view url, std::string body);

struct CallMessages {
  std::string_view send_failure_prefix;  // "Google 연결 실패: " and the like, before the client's text
  std::string_view default_message;      // for a failed reply without an `error` string
};

// Posts the body and reads the answer with the shared reply reader. A failure before a
// response arrives reads the send-failure prefix and the client's error text; a body
// that breaks off or is too large reads as an unreadable reply.
Result<Json> call_script_service(std::string_view url, std::string body, const CallMessages& messages,
                                 MissingData missing_data = MissingData::null);

}  // namespace plumquill::script_client
