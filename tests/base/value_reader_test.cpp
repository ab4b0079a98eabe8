#include "base/value_reader.h"

#include <gtest/gtest.h>

#include "base/records.h"

namespace plumquill {
namespace {

Json parse(const std::string& text) { return *parse_json(text); }

template <class T>
std::string outcome(const Result<T>& r) {
  if (!r) return "error: " + r.error();
  if constexpr (std::is_same_v<T, std::string>) return "ok: " + *r;
  else if constexpr (std::is_same_v<T, bool>) return std::string("ok: ") + (*r ? "true" : "false");
  else if constexpr (std::is_arithmetic_v<T>) return "ok: " + std::to_string(+*r);
  else return "ok";
}

struct KindCase {
  std::string json;
  std::string text, boolean, i64, u8;
};

// Each argument kind read against each JSON type, with the reader's exact messages.
TEST(ValueReader, EachKindAgainstEachJsonType) {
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
  const std::vector<std::pair<double, std::string>> cases = {
      {3.5, "3.5"}, {1000.0, "1000.0"}, {0.1, "0.1"}, {-2.25, "-2.25"}, {1e20, "1e20"},
      {1.5e-7, "1.5e-7"}, {0.0001, "0.0001"}, {123456789012345.0, "123456789012345.0"}, {1e16, "1e16"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_float(value), text);
}

TEST(ValueReader, StringsInMessagesAreEscaped) {
  EXPECT_EQ(read_bool(Json("a\"b\\c\nd")).error(), R"(invalid type: string "a\"b\\c\nd", expected a boolean)");
}

TEST(ValueReader, TextListsNeedEveryElementToBeText) {
  EXPECT_EQ(read_text_list(parse(R"(["a","b"])")).value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(read_text_list(parse("[]")).value().empty());
  EXPECT_EQ(read_text_list(parse(R"(["a",2])")).error(), "invalid type: integer `2`, expected a string");
  EXPECT_EQ(read_text_list(parse(R"("a")")).error(), R"(invalid type: string "a", expected a sequence)");
}

struct RecordCase {
  std::string json;
  std::string expected;  // "ok" or the error
};

TEST(Records, CategoryConfigReader) {
  const std::vector<RecordCase> cases = {
      {R"({"slot":1,"name":"a","color":"#fff"})", "ok"},
      {R"({"slot":0,"name":"","color":"","id":"extra"})", "ok"},
      {R"([3,"n","#000"])", "ok"},
      {R"({"name":"a","color":"#fff"})", "missing field `slot`"},
      {R"({"slot":1})", "missing field `name`"},
      {R"({})", "missing field `slot`"},
      {R"({"slot":256,"name":"a","color":"b"})", "invalid value: integer `256`, expected u8"},
      {R"({"slot":-1,"name":"a","color":"b"})", "invalid value: integer `-1`, expected u8"},
      {R"({"slot":2.5,"name":"a","color":"b"})", "invalid type: floating point `2.5`, expected u8"},
      {R"({"slot":"1","name":"a","color":"b"})", R"(invalid type: string "1", expected u8)"},
      // Members are visited in key order: color before slot.
      {R"({"slot":"x","name":"a","color":5})", "invalid type: integer `5`, expected a string"},
      {R"([1,"a"])", "invalid length 2, expected struct CategoryConfig with 3 elements"},
      {R"([1,"a","b","c"])", "invalid length 4, expected fewer elements in array"},
      {R"("cat")", R"(invalid type: string "cat", expected struct CategoryConfig)"},
      {"null", "invalid type: null, expected struct CategoryConfig"},
  };
  for (const auto& c : cases) {
    auto read = category_config_from_json(parse(c.json));
    EXPECT_EQ(read ? "ok" : read.error(), c.expected) << c.json;
  }
}

TEST(Records, ShortcutBindingReader) {
  const std::vector<RecordCase> cases = {
      {R"({"action":"quick","shortcut":"Control+Alt+KeyN"})", "ok"},
      {R"({"action":"quick"})", "missing field `shortcut`"},
      {R"({})", "missing field `action`"},
      {R"(["quick"])", "invalid length 1, expected struct ShortcutBinding with 2 elements"},
      {"7", "invalid type: integer `7`, expected struct ShortcutBinding"},
  };
  for (const auto& c : cases) {
    auto read = shortcut_binding_from_json(parse(c.json));
    EXPECT_EQ(read ? "ok" : read.error(), c.expected) << c.json;
  }
}

TEST(Records, ListReaderFailsWholeOnFirstBadElement) {
  EXPECT_EQ(category_configs_from_json(parse(R"({"slot":1})")).error(), "invalid type: map, expected a sequence");
  std::string ten = "[";
  for (int i = 1; i <= 9; ++i) ten += R"({"slot":)" + std::to_string(i) + R"(,"name":"n","color":"c"},)";
  ten += R"({"slot":10,"name":"n"}])";
  EXPECT_EQ(category_configs_from_json(parse(ten)).error(), "missing field `color`");
  auto read = category_configs_from_json(parse(R"([[1,"a","b"],{"slot":2,"name":"c","color":"d"}])"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<CategoryConfig>{{1, "a", "b"}, {2, "c", "d"}}));
}

TEST(Records, CategoryWrittenInFieldOrder) {
  EXPECT_EQ(serialize_category_config(default_categories().front()), R"({"slot":1,"name":"해야할 일","color":"#cfe9ff"})");
  EXPECT_EQ(serialize_category_config({7, "a\"b", ""}), R"({"slot":7,"name":"a\"b","color":""})");
}

TEST(Records, DefaultCategoriesAreSlotsOneToNine) {
  auto defaults = default_categories();
  ASSERT_EQ(defaults.size(), 9u);
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    EXPECT_EQ(defaults[i].slot, i + 1);
    EXPECT_EQ(defaults[i].color.size(), 7u);
  }
  EXPECT_EQ(defaults[3].name, "업무포털");
}

TEST(Json, HeldValuesKeepMembersSortedAndLastDuplicate) {
  auto v = parse_json(R"({"slot":1,"name":"a","color":"b","x":{"z":1,"a":2},"name":"last"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(dump_json(*v), R"({"color":"b","name":"last","slot":1,"x":{"a":2,"z":1}})");
}

TEST(Json, ParserRefusals) {
  EXPECT_FALSE(parse_json("\xEF\xBB\xBF{}"));
  EXPECT_FALSE(parse_json("{} x"));
  EXPECT_FALSE(parse_json(""));
  EXPECT_TRUE(parse_json(" \r\n\t{}\n "));
  EXPECT_FALSE(parse_json(std::string(100000, '[') + std::string(100000, ']')));
  EXPECT_TRUE(parse_json(std::string(100, '[') + std::string(100, ']')));
}

}  // namespace
}  // namespace plumquill
