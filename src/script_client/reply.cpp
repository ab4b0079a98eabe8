/*
 * Turns an HTTP response into the command's result in two steps: the body is parsed, then
 * script_reply_outcome applies the member rule to the parsed value. The two readers share that
 * rule and differ in how they decode the body and word a parse failure.
 */
#include "script_client/reply.h"

#include "base/text.h"

namespace plumquill::script_client {

Result<Json> script_reply_outcome(const Json& reply, std::string_view default_message, MissingData missing_data) {
  if (reply.is_object()) {
    const auto success = reply.find("success");
    // The type test comes before get, which throws on another type; a success of 1 or "true"
    // therefore counts as a failure.
    if (success != reply.end() && success->is_boolean() && success->get<bool>()) {
      const auto data = reply.find("data");
      // A data member that is present but null is returned as null even under
      // MissingData::failure, which covers only an absent member.
      if (data != reply.end()) return *data;
      if (missing_data == MissingData::failure) return fail(std::string(default_message));
      return nullptr;
    }
    const auto error = reply.find("error");
    if (error != reply.end() && error->is_string()) return fail(error->get<std::string>());
  }
  return fail(std::string(default_message));
}

std::string reply_read_failure() {
  return "서버 응답 읽기 실패: " + http::Error{http::ErrorKind::body}.text();
}

Result<Json> read_script_reply(const http::Response& response, std::string_view default_message,
                               MissingData missing_data) {
  auto reply = parse_json(response.body);
  if (!reply) return fail(reply_read_failure());
  return script_reply_outcome(*reply, default_message, missing_data);
}

std::string save_reply_format_error(int status) { return "서버 응답 형식 오류 (HTTP " + http::status_text(status) + ")"; }

Result<Json> read_save_reply(const http::Response& response) {
  auto reply = parse_json(utf8_lossy(response.body));
  if (!reply) return fail(save_reply_format_error(response.status));
  return script_reply_outcome(*reply, "Google Sheets 저장에 실패했습니다.");
}

}  // namespace plumquill::script_client
