#pragma once
// Reading the script service's answer, a `ScriptReply` object: only `success` true
// makes it a success, whose result is a copy of `data`; otherwise the `error` string
// is the failure text, or the command's default message when there is none. The HTTP
// status plays no part.
#include <string_view>

#include "base/http_client.h"
#include "base/json.h"
#include "base/result.h"

namespace plumquill::script_client {

// The member rule on an already parsed reply. A success without `data` answers
// `when_no_data` (null, or an empty array for the note list).
Result<Json> script_reply_outcome(const Json& reply, std::string_view default_message,
                                  const Json& when_no_data = nullptr);

// The shared reader: the whole body must be exactly one JSON value (no byte-order
// mark, bounded nesting), else "서버 응답 읽기 실패: error decoding response body".
Result<Json> read_script_reply(const http::Response& response, std::string_view default_message,
                               const Json& when_no_data = nullptr);

// The text for a reply whose body could not be read in full or is not JSON.
std::string reply_read_failure();

// The note save command's reader: the body is decoded as UTF-8 with replacement before
// it is parsed, and a body that is not JSON reads
// "서버 응답 형식 오류 (HTTP {status} {reason})".
Result<Json> read_save_reply(const http::Response& response);
std::string save_reply_format_error(int status);

}  // namespace plumquill::script_client
