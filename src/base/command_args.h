#pragma once
// Reads the named arguments of one command call from its JSON argument object, one key
// at a time in the command's own order. Every failure is already the whole text the
// page gets: "invalid args `{key}` for command `{command}`: {reason}", the reason being
// "command {command} missing required key {key}" or the value reader's message.
// Keys are matched exactly; members the command doesn't ask for are ignored. The object
// comes as its text and becomes a tree only when a value is read from one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace plumquill {

std::string invalid_arg_error(std::string_view command, std::string_view key, std::string_view reason);

class CommandArgs {
 public:
  // `command` must outlive this reader.
  CommandArgs(std::string_view command, JsonText arguments) : command_(command), text_(std::move(arguments)) {}
  // Arguments already read into a tree, which must outlive this reader too.
  CommandArgs(std::string_view command, const Json& arguments) : command_(command), tree_(&arguments) {}

  Result<std::string> text(std::string_view key) const;               // a JSON string
  Result<bool> boolean(std::string_view key) const;                   // true or false
  Result<std::int64_t> integer(std::string_view key) const;           // a whole number in the i64 range
  Result<std::vector<std::string>> texts(std::string_view key) const;  // an array of strings
  Result<Json> any(std::string_view key) const;                       // any value, null included
  Result<const Json*> member(std::string_view key) const;             // the same, not copied
  Result<JsonText> json_text(std::string_view key) const;             // any value, as its text: no tree
  const Json& all() const;                                            // the whole argument value

  // Reads the value with `reader` (const Json& -> Result<T>), such as
  // `category_configs_from_json`; its message becomes the reason.
  template <class Reader>
  auto read(std::string_view key, Reader reader) const -> decltype(reader(std::declval<const Json&>())) {
    auto value = member(key);
    if (!value) return std::unexpected(std::move(value.error()));
    auto read = reader(**value);
    if (!read) return std::unexpected(invalid_arg_error(command_, key, read.error()));
    return read;
  }

 private:
  std::string_view command_;
  std::optional<JsonText> text_;
  mutable const Json* tree_ = nullptr;
  mutable std::optional<Json> read_;  // the text, once a value is read from it
};

}  // namespace plumquill
