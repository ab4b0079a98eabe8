#pragma once
// The fourteen commands that talk to the user's script web app. Each takes the call's
// JSON argument object, reads its own arguments in its own order (the first missing or
// ill-typed one ends the call with the invalid-argument error, and nothing is sent),
// trims its text arguments but `url` and `dataBase64`, posts one request and answers
// the reply's `data` (or null), or one error text. They block until the exchange ends,
// keep nothing between calls and may run side by side on any threads.
#include <span>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace plumquill::script_client {

struct ScriptCommand {
  std::string_view name;
  Result<Json> (*run)(const Json& arguments);
};

// All fourteen, by name.
std::span<const ScriptCommand> script_commands();

Result<Json> save_to_google(const Json& arguments);
Result<Json> get_google_notes(const Json& arguments);
Result<Json> update_google_note(const Json& arguments);
Result<Json> upload_google_image(const Json& arguments);
Result<Json> upload_google_file(const Json& arguments);
Result<Json> get_google_image(const Json& arguments);
Result<Json> get_google_file_url(const Json& arguments);
Result<Json> delete_google_note(const Json& arguments);
Result<Json> restore_google_note(const Json& arguments);
Result<Json> purge_google_note(const Json& arguments);
Result<Json> purge_google_notes(const Json& arguments);
Result<Json> get_google_trash(const Json& arguments);
Result<Json> get_google_categories(const Json& arguments);
Result<Json> save_google_categories(const Json& arguments);

}  // namespace plumquill::script_client
