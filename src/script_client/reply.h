#pragma once
// Reading the script service's answer, a `ScriptReply` object: only `success` true
// makes it a success, whose result is a copy of `data`; otherwise the `error` string
// is the failure text, or the command's default message when there is none. The HTTP
// status plays no part.
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "net/http_client.h"

namespace plumquill::script_client {

// What a success without a `data` member answers: null, or, for a command whose answer
// is a list the page merges into its store, the default message: a list reply that lacks
// its list is no list, and reading it as an empty one would drop every note.
enum class MissingData { null, failure };

// The member rule on an already parsed reply.
Result<Json> script_reply_outcome(const Json& reply, std::string_view default_message,
                                  MissingData missing_data = MissingData::null);

// The shared reader: the whole body must be exactly one JSON value (no byte-order
// mark, bounded nesting), else "서버 응답 읽기 실패: error decoding response body".
Result<Json> read_script_reply(const http::Response& response, std::string_view default_message,
                               MissingData missing_data = MissingData::null);

// The text for a reply whose body could not be read in full or is not JSON.
std::string reply_read_failure();

// The note save command's reader: the body is decoded as UTF-8 with replacement before
// it is parsed, and a body that is not JSON reads
// "서버 응답 형식 오류 (HTTP {status} {reason})".
Result<Json> read_save_reply(const http::Response& response);
std::string save_reply_format_error(int status);

}  // namespace plumquill::script_client
