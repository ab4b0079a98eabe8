#pragma once
// Writes one compact JSON object straight into a text, members in the order they are
// added and no white space anywhere. Strings keep their UTF-8 bytes; only the quotation
// mark, the backslash and the characters below U+0020 are escaped (\b \t \n \f \r, else
// \u00xx in lower-case hex), as nlohmann writes them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace plumquill::script_client {

void append_json_string(std::string& out, std::string_view text);

class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObjectWriter() { out_ += '}'; }
  JsonObjectWriter(const JsonObjectWriter&) = delete;
  JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;

  JsonObjectWriter& text(std::string_view key, std::string_view value);
  JsonObjectWriter& boolean(std::string_view key, bool value);
  JsonObjectWriter& integer(std::string_view key, std::int64_t value);
  JsonObjectWriter& unsigned_integer(std::string_view key, std::uint64_t value);
  JsonObjectWriter& texts(std::string_view key, std::span<const std::string> values);
  // A held JSON value, written compactly with every object's members in key order.
  JsonObjectWriter& value(std::string_view key, const Json& value);

  // An array whose elements `write_element(out, element)` appends.
  template <class T, class Write>
  JsonObjectWriter& array(std::string_view key, std::span<const T> elements, Write write_element) {
    start(key);
    out_ += '[';
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i > 0) out_ += ',';
      write_element(out_, elements[i]);
    }
    out_ += ']';
    return *this;
  }

 private:
  void start(std::string_view key);

  std::string& out_;
  bool first_ = true;
};

}  // namespace plumquill::script_client
