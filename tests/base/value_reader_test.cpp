/*
 * Pins down how JSON values are read as typed arguments, including the exact wording of the
 * refusals. Most inputs go from text through the parser into a reader, and the result is flattened
 * to one string so that successes and errors fit in the same table. The last tests cover the JSON
 * layer itself: member order, duplicates, and what the parser refuses.
 */
#include "base/value_reader.h"

#include <gtest/gtest.h>

namespace plumquill {
namespace {

// The result is dereferenced unchecked, so the text must be valid JSON. Tests of refused input
// call parse_json directly.
Json parse(const std::string& text) { return *parse_json(text); }

// Turns a result into "ok: value" or "error: message", so one string comparison checks both the
// outcome and its content. A type with no text form here gives a bare "ok".
template <class T>
std::string outcome(const Result<T>& r) {
  if (!r) return "error: " + r.error();
  // The bool branch must come before the arithmetic one, since bool is arithmetic too and would
  // otherwise print as 1 or 0.
  if constexpr (std::is_same_v<T, std::string>) return "ok: " + *r;
  else if constexpr (std::is_same_v<T, bool>) return std::string("ok: ") + (*r ? "true" : "false");
  else if constexpr (std::is_arithmetic_v<T>) return "ok: " + std::to_string(+*r);
  else return "ok";
}

// One JSON input with the outcome expected from each of the four readers.
struct KindCase {
  std::string json;
  std::string text, boolean, i64, u8;
};

// Each argument kind read against each JSON type, with the reader's exact messages.
TEST(ValueReader, EachKindAgainstEachJsonType) {
  // A number of the wrong size is an invalid value, while a number of the wrong kind is an invalid
  // type: 256 is fine as i64 and out of range for u8, but 1e3 is refused by both because its
  // exponent makes it floating point, although it is whole.
  const std::vector<KindCase> cases = {
      {R"("abc")", "ok: abc", R"(error: invalid type: string "abc", expected a boolean)",
       R"(error: invalid type: string "abc", expected i64)", R"(error: invalid type: string "abc", expected u8)"},
      {"true", "error: invalid type: boolean `true`, expected a string", "ok: true",
       "error: invalid type: boolean `true`, expected i64", "error: invalid type: boolean `true`, expected u8"},
      {"null", "error: invalid type: null, expected a string", "error: invalid type: null, expected a boolean",
       "error: invalid type: null, expected i64", "error: invalid type: null, expected u8"},
      {"7", "error: invalid type: integer `7`, expected a string", "error: invalid type: integer `7`, expected a boolean",
       "ok: 7", "ok: 7"},
      {"-1", "error: invalid type: integer `-1`, expected a string",
       "error: invalid type: integer `-1`, expected a boolean", "ok: -1",
       "error: invalid value: integer `-1`, expected u8"},
      {"256", "error: invalid type: integer `256`, expected a string",
       "error: invalid type: integer `256`, expected a boolean", "ok: 256",
       "error: invalid value: integer `256`, expected u8"},
      {"3.5", "error: invalid type: floating point `3.5`, expected a string",
       "error: invalid type: floating point `3.5`, expected a boolean",
       "error: invalid type: floating point `3.5`, expected i64", "error: invalid type: floating point `3.5`, expected u8"},
      {"1e3", "error: invalid type: floating point `1000.0`, expected a string",
       "error: invalid type: floating point `1000.0`, expected a boolean",
       "error: invalid type: floating point `1000.0`, expected i64",
       "error: invalid type: floating point `1000.0`, expected u8"},
      {"[1]", "error: invalid type: sequence, expected a string", "error: invalid type: sequence, expected a boolean",
       "error: invalid type: sequence, expected i64", "error: invalid type: sequence, expected u8"},
      {R"({"a":1})", "error: invalid type: map, expected a string", "error: invalid type: map, expected a boolean",
       "error: invalid type: map, expected i64", "error: invalid type: map, expected u8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Json v = parse(c.json);
    EXPECT_EQ(outcome(read_text(v)), c.text);
    EXPECT_EQ(outcome(read_bool(v)), c.boolean);
    EXPECT_EQ(outcome(read_i64(v)), c.i64);
    EXPECT_EQ(outcome(read_u8(v)), c.u8);
  }
}

TEST(ValueReader, SignedSixtyFourBitBounds) {
  // 9223372036854775808 is one above the i64 maximum but still fits an unsigned 64-bit integer, so
  // it is reported as an integer with an invalid value. 18446744073709551616 fits neither, which
  // changes the message to a floating point type error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"9223372036854775807", "ok: 9223372036854775807"},
      {"-9223372036854775808", "ok: -9223372036854775808"},
      {"9223372036854775808", "error: invalid value: integer `9223372036854775808`, expected i64"},
      // Beyond 64 bits the reader holds the number as floating point.
      {"-9223372036854775809", "error: invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {"18446744073709551616", "error: invalid type: floating point `1.8446744073709552e19`, expected i64"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(outcome(read_i64(parse(json))), expected) << json;
}

TEST(ValueReader, FloatsPrintInShortestForm) {
  // Whole numbers keep a ".0" so that they still read as floats. The form switches to an exponent
  // for large and small magnitudes: 123456789012345.0 is written out but 1e16 is not, and 0.0001
  // is written out but 1.5e-7 is not.
  const std::vector<std::pair<double, std::string>> cases = {
      {3.5, "3.5"}, {1000.0, "1000.0"}, {0.1, "0.1"}, {-2.25, "-2.25"}, {1e20, "1e20"},
      {1.5e-7, "1.5e-7"}, {0.0001, "0.0001"}, {123456789012345.0, "123456789012345.0"}, {1e16, "1e16"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_float(value), text);
}

TEST(ValueReader, StringsInMessagesAreEscaped) {
  // The value is built directly rather than parsed, so it holds a real quote, backslash and
  // newline. The message shows each as a two-character escape.
  EXPECT_EQ(read_bool(Json("a\"b\\c\nd")).error(), R"(invalid type: string "a\"b\\c\nd", expected a boolean)");
}

TEST(ValueReader, TextListsNeedEveryElementToBeText) {
  EXPECT_EQ(read_text_list(parse(R"(["a","b"])")).value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(read_text_list(parse("[]")).value().empty());
  // The error is the one a lone 2 would give to the text reader; it does not say at which position
  // the element stood.
  EXPECT_EQ(read_text_list(parse(R"(["a",2])")).error(), "invalid type: integer `2`, expected a string");
  EXPECT_EQ(read_text_list(parse(R"("a")")).error(), R"(invalid type: string "a", expected a sequence)");
}

TEST(Json, HeldValuesKeepMembersSortedAndLastDuplicate) {
  // Sorting reaches the nested object as well, and the second "name" replaces the first instead of
  // being refused or kept beside it.
  auto v = parse_json(R"({"slot":1,"name":"a","color":"b","x":{"z":1,"a":2},"name":"last"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(dump_json(*v), R"({"color":"b","name":"last","slot":1,"x":{"a":2,"z":1}})");
}

TEST(Json, ParserRefusals) {
  // A leading byte order mark is refused, whereas the white space around the object a few lines
  // below is accepted.
  EXPECT_FALSE(parse_json("\xEF\xBB\xBF{}"));
  EXPECT_FALSE(parse_json("{} x"));
  EXPECT_FALSE(parse_json(""));
  EXPECT_TRUE(parse_json(" \r\n\t{}\n "));
  // Nesting 100000 deep must come back as an ordinary failure, while 100 levels must still parse,
  // so any depth limit has to lie between the two.
  EXPECT_FALSE(parse_json(std::string(100000, '[') + std::string(100000, ']')));
  EXPECT_TRUE(parse_json(std::string(100, '[') + std::string(100, ']')));
}

}  // namespace
}  // namespace plumquill
