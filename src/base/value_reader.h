#pragma once
// Reads command arguments and records out of held JSON values, with the reader's
// messages the page sees: "invalid type: string \"x\", expected u8",
// "invalid value: integer `300`, expected u8", "missing field `slot`", ...
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace plumquill {

// How a found value is named in the messages: "integer `5`", "floating point `3.5`",
// "string \"a\"", "boolean `true`", "null", "map", "sequence".
std::string describe_json_value(const Json& value);
// Shortest round-trip form of a double as the messages print it: 3.5, 1000.0, 1e20.
std::string format_float(double value);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);

Result<std::string> read_text(const Json& value);                  // "a string"
Result<bool> read_bool(const Json& value);                         // "a boolean"
Result<std::int64_t> read_i64(const Json& value);                  // "i64"
Result<std::uint64_t> read_u64(const Json& value);                 // "u64"
Result<std::uint8_t> read_u8(const Json& value);                   // "u8"
Result<std::vector<std::string>> read_text_list(const Json& value);  // "a sequence"

// Reads a list whose every element goes through `read_element`; the first failing
// element fails the whole list.
template <class T, class F>
Result<std::vector<T>> read_list(const Json& value, F read_element) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto item = read_element(element);
    if (!item) return std::unexpected(std::move(item.error()));
    out.push_back(std::move(*item));
  }
  return out;
}

// One field of a record: its key, how to read it into the record, and, for a field
// that may be absent, how to set its default.
struct RecordField {
  std::string_view key;
  std::function<Status(const Json&)> read;
  std::function<void()> set_default = nullptr;  // null: the field is required
};

// A field read into `target` with `reader` (const Json& -> Result<T>); required.
template <class T, class Reader>
RecordField record_field(std::string_view key, T& target, Reader reader) {
  return {key, [&target, reader](const Json& value) -> Status {
            auto read = reader(value);
            if (!read) return std::unexpected(std::move(read.error()));
            target = std::move(*read);
            return {};
          }};
}

// The same for a field that may be absent; it then takes `fallback`.
template <class T, class Reader>
RecordField optional_record_field(std::string_view key, T& target, Reader reader, T fallback) {
  RecordField field = record_field(key, target, reader);
  field.set_default = [&target, fallback = std::move(fallback)] { target = fallback; };
  return field;
}

// A record read from an object (members visited in key order, unknown keys skipped,
// then the first absent required field in field order reported) or from an array
// (elements are the fields in field order). `name` is the record's type name, as in
// "struct CategoryConfig".
Status read_record(const Json& value, std::string_view name, std::span<const RecordField> fields);

}  // namespace plumquill
