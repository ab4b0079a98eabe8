/*
 * Builds a JSON object by appending straight to the caller's string. Member methods go through
 * start, which writes the comma, key and colon, then append their value and return the writer for
 * chaining. The destructor writes the closing brace, so the text is complete only once the writer
 * is gone.
 */
#include "script_client/json_writer.h"

#include <cstdio>

namespace plumquill::script_client {

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        // Where char is signed, a UTF-8 byte such as 0xC3 is -61 and would pass for a control
        // character without the cast.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void JsonObjectWriter::start(std::string_view key) {
  // Keys are not compared with earlier ones, so adding a key twice writes it twice.
  if (!first_) out_ += ',';
  first_ = false;
  append_json_string(out_, key);
  out_ += ':';
}

JsonObjectWriter& JsonObjectWriter::text(std::string_view key, std::string_view value) {
  start(key);
  append_json_string(out_, value);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::boolean(std::string_view key, bool value) {
  start(key);
  out_ += value ? "true" : "false";
  return *this;
}

JsonObjectWriter& JsonObjectWriter::integer(std::string_view key, std::int64_t value) {
  start(key);
  out_ += std::to_string(value);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::unsigned_integer(std::string_view key, std::uint64_t value) {
  start(key);
  out_ += std::to_string(value);
  return *this;
}

JsonObjectWriter& JsonObjectWriter::texts(std::string_view key, std::span<const std::string> values) {
  return array(key, values, [](std::string& out, const std::string& text) { append_json_string(out, text); });
}

JsonObjectWriter& JsonObjectWriter::value(std::string_view key, const Json& value) {
  start(key);
  out_ += dump_json(value);
  return *this;
}

}  // namespace plumquill::script_client
