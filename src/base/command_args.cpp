/*
 * Looks up a command's arguments by key and words the errors for those that are missing or don't
 * fit. The typed readers go through read and member to one tree, which is parsed from the text on
 * first use and then kept. json_text goes round that tree when the arguments came as text.
 */
#include "base/command_args.h"

#include "base/value_reader.h"

namespace plumquill {

std::string invalid_arg_error(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

namespace {

std::string missing_key(std::string_view command, std::string_view key) {
  std::string reason = "command ";
  reason.append(command).append(" missing required key ").append(key);
  return invalid_arg_error(command, key, reason);
}

}  // namespace

// A tree given by the caller is returned as it is. A set tree_ also marks the text as parsed, so
// later calls reuse read_.
const Json& CommandArgs::all() const {
  // The text was checked when it was read, so it reads again without fail.
  if (!tree_) tree_ = &read_.emplace(text_->parse().value_or(Json()));
  return *tree_;
}

// The pointer leads into the tree, so it must not outlive it. Arguments that are no object report
// a missing key too.
Result<const Json*> CommandArgs::member(std::string_view key) const {
  const Json& arguments = all();
  if (arguments.is_object()) {
    const auto found = arguments.find(key);
    if (found != arguments.end()) return &*found;
  }
  return fail(missing_key(command_, key));
}

// With a tree only, the value is written out as text again; otherwise it is cut from the text
// already held.
Result<JsonText> CommandArgs::json_text(std::string_view key) const {
  if (!text_) {
    auto found = member(key);
    if (!found) return std::unexpected(std::move(found.error()));
    return JsonText(**found);
  }
  if (auto found = text_->member(key)) return std::move(*found);
  return fail(missing_key(command_, key));
}

Result<std::string> CommandArgs::text(std::string_view key) const { return read(key, read_text); }
Result<bool> CommandArgs::boolean(std::string_view key) const { return read(key, read_bool); }
Result<std::int64_t> CommandArgs::integer(std::string_view key) const { return read(key, read_i64); }
Result<std::vector<std::string>> CommandArgs::texts(std::string_view key) const { return read(key, read_text_list); }
Result<Json> CommandArgs::any(std::string_view key) const {
  return read(key, [](const Json& value) -> Result<Json> { return value; });
}

}  // namespace plumquill
