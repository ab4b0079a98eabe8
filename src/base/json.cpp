#include "base/json.h"

#include <charconv>

namespace plumquill {

namespace {

// Writes a value as nlohmann's compact dump does (members in the value's own order,
// no escapes beyond the required ones, U+007F and non-ASCII as they are) into a buffer
// that goes to the sink whenever it is full. Rare leaves (floating-point numbers,
// binary values, strings with invalid UTF-8) are nlohmann's own text.
template <class BasicJson>
class TextWriter {
 public:
  TextWriter(const JsonTextSink* sink, std::size_t part_size) : sink_(sink), part_size_(part_size) {
    if (sink_) out_.reserve(part_size_ + 1024);
  }

  void value(const BasicJson& v) {
    if (!status_) return;
    switch (v.type()) {
      case nlohmann::detail::value_t::object: {
        out_ += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
          if (!first) out_ += ',';
          first = false;
          text(it.key());
          out_ += ':';
          value(it.value());
        }
        out_ += '}';
        break;
      }
      case nlohmann::detail::value_t::array: {
        out_ += '[';
        bool first = true;
        for (const BasicJson& element : v) {
          if (!first) out_ += ',';
          first = false;
          value(element);
        }
        out_ += ']';
        break;
      }
      case nlohmann::detail::value_t::string: text(v.template get_ref<const typename BasicJson::string_t&>()); break;
      case nlohmann::detail::value_t::boolean: out_ += v.template get<bool>() ? "true" : "false"; break;
      case nlohmann::detail::value_t::null: out_ += "null"; break;
      case nlohmann::detail::value_t::number_integer: number(v.template get<std::int64_t>()); break;
      case nlohmann::detail::value_t::number_unsigned: number(v.template get<std::uint64_t>()); break;
      default: out_ += v.dump(-1, ' ', false, BasicJson::error_handler_t::replace); break;
    }
    if (sink_ && out_.size() >= part_size_) flush();
  }

  Result<std::string> finish() {
    if (sink_) flush();
    if (!status_) return std::unexpected(status_.error());
    return std::move(out_);
  }

 private:
  template <class Number>
  void number(Number n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out_.append(digits, end);
  }

  // Runs of plain bytes are copied whole; UTF-8 is checked as it passes.
  void text(std::string_view s) {
    const std::size_t opening = out_.size();
    out_ += '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t size = s.size();
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < size;) {
      const unsigned char c = bytes[i];
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        ++i;
      } else if (c >= 0x80) {
        const std::size_t length = utf8_sequence_length(bytes + i, size - i);
        if (length == 0) {
          // nlohmann's replacement text takes the place of this string.
          out_.resize(opening);
          out_ += BasicJson(std::string(s)).dump(-1, ' ', false, BasicJson::error_handler_t::replace);
          return;
        }
        i += length;
      } else {
        out_.append(s.data() + run, i - run);
        escape(c);
        run = ++i;
      }
    }
    out_.append(s.data() + run, size - run);
    out_ += '"';
  }

  // The length of the well-formed UTF-8 sequence at `p` (lead byte 0x80 or above), or 0.
  static std::size_t utf8_sequence_length(const unsigned char* p, std::size_t left) {
    const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    const unsigned char c = p[0];
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && continuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
      if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
      if (c == 0xED && p[1] > 0x9F) return 0;  // a surrogate
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
      if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
      if (c == 0xF4 && p[1] > 0x8F) return 0;  // beyond U+10FFFF
      return 4;
    }
    return 0;
  }

  void escape(unsigned char c) {
    switch (c) {
      case '"': out_ += "\\\""; return;
      case '\\': out_ += "\\\\"; return;
      case '\b': out_ += "\\b"; return;
      case '\f': out_ += "\\f"; return;
      case '\n': out_ += "\\n"; return;
      case '\r': out_ += "\\r"; return;
      case '\t': out_ += "\\t"; return;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out_.append(code, sizeof code);
      }
    }
  }

  void flush() {
    if (status_ && !out_.empty()) status_ = (*sink_)(out_);
    out_.clear();
  }

  const JsonTextSink* sink_;
  std::size_t part_size_;
  std::string out_;
  Status status_;
};

bool nesting_exceeds(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > max_depth) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return false;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 code unit of a "\uXXXX" escape at `at`, or -1 when none is there.
int escaped_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<std::string> replace_lone_surrogates(std::string_view text) {
  std::optional<std::string> out;
  // A backslash only ever starts an escape (outside strings the parser refuses it anyway).
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    const int unit = escaped_unit(text, at);
    if (unit < 0) {
      at += 2;  // a two-character escape, such as "\\" or "\""
      continue;
    }
    if (is_high_surrogate(unit) && is_low_surrogate(escaped_unit(text, at + 6))) {
      at += 12;  // a whole pair
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      if (!out) out.emplace(text);
      out->replace(at + 2, 4, "fffd");
    }
    at += 6;
  }
  return out;
}

Result<Json> parse_json(std::string_view text, std::size_t max_depth) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("unexpected byte-order mark");
  if (nesting_exceeds(text, max_depth)) return fail("nesting too deep");
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
}

std::string dump_json(const Json& value) {
  TextWriter<Json> writer(nullptr, 0);
  writer.value(value);
  return *writer.finish();
}

std::string dump_json(const OrderedJson& value) {
  TextWriter<OrderedJson> writer(nullptr, 0);
  writer.value(value);
  return *writer.finish();
}

Status write_json(const Json& value, const JsonTextSink& write, std::size_t part_size) {
  TextWriter<Json> writer(&write, part_size);
  writer.value(value);
  auto done = writer.finish();
  if (!done) return std::unexpected(done.error());
  return {};
}

}  // namespace plumquill
