#include "base/command_args.h"

#include "base/value_reader.h"

namespace plumquill {

std::string invalid_arg_error(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

Result<const Json*> CommandArgs::member(std::string_view key) const {
  if (arguments_.is_object()) {
    const auto found = arguments_.find(key);
    if (found != arguments_.end()) return &*found;
  }
  std::string reason = "command ";
  reason.append(command_).append(" missing required key ").append(key);
  return fail(invalid_arg_error(command_, key, reason));
}

Result<std::string> CommandArgs::text(std::string_view key) const { return read(key, read_text); }
Result<bool> CommandArgs::boolean(std::string_view key) const { return read(key, read_bool); }
Result<std::int64_t> CommandArgs::integer(std::string_view key) const { return read(key, read_i64); }
Result<std::vector<std::string>> CommandArgs::texts(std::string_view key) const { return read(key, read_text_list); }
Result<Json> CommandArgs::any(std::string_view key) const {
  return read(key, [](const Json& value) -> Result<Json> { return value; });
}

}  // namespace plumquill
