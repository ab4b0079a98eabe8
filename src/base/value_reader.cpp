/*
 * Reads JSON values into plain types and words the error when one does not fit. Each reader tests
 * the kind of value first and its range second, and the failures go through `invalid_type`,
 * `invalid_value` or `invalid_length`, which quote the offending value by way of
 * `describe_json_value` or give its length. `read_record` sits on top: it hands each member or
 * element to the reader of its field and passes the first failure on as it is. Nothing is kept
 * between calls.
 */
#include "base/value_reader.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace plumquill {

namespace {

void append_escaped(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace

// Takes the shortest digits that read back as the same value and places the decimal point itself.
// Exponents from -5 to 15 are written out, always with a decimal point; others get an exponent
// without "+" or padding, such as "1e16" and "1e-7".
std::string format_float(double value) {
  if (value != value) return "NaN";
  if (value == std::numeric_limits<double>::infinity()) return "inf";
  if (value == -std::numeric_limits<double>::infinity()) return "-inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;
  // NaN and the infinities have returned by now, so the text is sure to hold digits and an "e" to
  // split at.
  std::string sci(buf, end);  // d.ddde[+-]xx
  bool negative = sci.front() == '-';
  if (negative) sci.erase(0, 1);
  auto e_pos = sci.find('e');
  std::string mantissa = sci.substr(0, e_pos);
  int exponent = std::stoi(sci.substr(e_pos + 1));
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int length = static_cast<int>(digits.size());
  int point = exponent + 1;  // digits before the decimal point
  std::string out = negative ? "-" : "";
  // The sign is already in `out`, so negative zero gives "-0.0".
  if (value == 0.0) return out + "0.0";
  if (exponent >= -5 && exponent < 16) {
    // 0.00012 has digits "12" and point -3, so three zeros go in front. 1500 has digits "15" and
    // point 4, so two zeros and ".0" follow. 12.5 has digits "125" and point 2, so the point falls
    // inside them.
    if (point <= 0) {
      out += "0." + std::string(-point, '0') + digits;
    } else if (point >= length) {
      out += digits + std::string(point - length, '0') + ".0";
    } else {
      out += digits.substr(0, point) + "." + digits.substr(point);
    }
  } else {
    out += digits.substr(0, 1);
    if (length > 1) out += "." + digits.substr(1);
    out += "e" + std::to_string(exponent);
  }
  return out;
}

// Scalars are quoted with their value, arrays and objects named by kind only, which keeps messages
// short whatever they contain.
std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string: {
      std::string out = "string \"";
      append_escaped(out, value.get_ref<const std::string&>());
      return out + "\"";
    }
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_json_value(found) + ", expected " + std::string(expected);
}

// For a value of the right kind but out of range; a wrong kind goes to `invalid_type`.
std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe_json_value(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<std::int64_t> read_i64(const Json& value) {
  // `is_number_integer` holds for unsigned numbers too, so they are excluded here and get their
  // range check below. Without it, 2^63 would turn negative. A float such as 3.0 is refused as a
  // wrong type.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(invalid_value(value, "i64"));
    return static_cast<std::int64_t>(u);
  }
  return fail(invalid_type(value, "i64"));
}

Result<std::uint64_t> read_u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    auto i = value.get<std::int64_t>();
    // Must come before the cast, which would turn -1 into the largest 64-bit value.
    if (i < 0) return fail(invalid_value(value, "u64"));
    return static_cast<std::uint64_t>(i);
  }
  return fail(invalid_type(value, "u64"));
}

Result<std::uint8_t> read_u8(const Json& value) {
  if (value.is_number_unsigned() || value.is_number_integer()) {
    bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= 255
                                           : (value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255);
    if (!fits) return fail(invalid_value(value, "u8"));
    // Either stored form can be read as signed here, since the value is known to lie in 0 to 255.
    return static_cast<std::uint8_t>(value.get<std::int64_t>());
  }
  return fail(invalid_type(value, "u8"));
}

Result<std::vector<std::string>> read_text_list(const Json& value) {
  return read_list<std::string>(value, read_text);
}

// Accepts a record as an object, matched by key, or as an array, matched by the order of `fields`.
// Readers and defaults run as the walk goes on, so a failure can leave earlier fields already set.
Status read_record(const Json& value, std::string_view name, std::span<const RecordField> fields) {
  std::string expected = "struct " + std::string(name);
  if (value.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, member] : value.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        // A key no field has is ignored.
        if (fields[i].key != key) continue;
        if (auto read = fields[i].read(member); !read) return read;
        seen[i] = true;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (seen[i]) continue;
      // An empty `set_default` marks a required field. The first one missing, in the order of
      // `fields`, is the one reported.
      if (!fields[i].set_default) return fail("missing field `" + std::string(fields[i].key) + "`");
      fields[i].set_default();
    }
    return {};
  }
  if (value.is_array()) {
    std::string with_count = expected + " with " + std::to_string(fields.size()) + " elements";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= value.size()) {
        // A short array is fine as long as each field past its end has a default. With two
        // required fields, `[1]` answers "invalid length 1" and names the 2 elements expected.
        if (!fields[i].set_default) return fail(invalid_length(value.size(), with_count));
        fields[i].set_default();
        continue;
      }
      if (auto read = fields[i].read(value[i]); !read) return read;
    }
    // Checked last, so a bad element within the fields is reported before the surplus. Unlike
    // unknown keys in an object, extra elements are an error.
    if (value.size() > fields.size()) return fail(invalid_length(value.size(), "fewer elements in array"));
    return {};
  }
  return fail(invalid_type(value, expected));
}

}  // namespace plumquill
