/*
 * Checks how categories and shortcut bindings are read from JSON and how categories are written
 * back. The reader tests run tables of JSON texts: each text is parsed, handed to a reader, and
 * the result is compared as "ok" or as the exact error text. Which error comes first is therefore
 * part of what is checked, not only that there is one. The remaining tests cover whole lists, the
 * written field order and the default categories.
 */
#include "core/records.h"

#include <gtest/gtest.h>

namespace plumquill {
namespace {

// Only for texts that are valid JSON, because the result is dereferenced without a check. The
// errors under test come from the record readers, not from the parser.
Json parse(const std::string& text) { return *parse_json(text); }

struct RecordCase {
  std::string json;
  std::string expected;  // "ok" or the error
};

TEST(Records, CategoryConfigReader) {
  // A record may be an object or an array of its fields in order. Extra object members are
  // ignored, but an array must have exactly three elements. Missing fields are reported in field
  // order, so an empty object names `slot`, whereas wrong types are found in key order. Slots must
  // fit a u8, so 256 and -1 are refused.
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
  // Nine good entries, each with a trailing comma, are followed by a tenth without `color`. The
  // reader looks at all ten and refuses the list, although `set_category_state` keeps only the
  // first nine.
  for (int i = 1; i <= 9; ++i) ten += R"({"slot":)" + std::to_string(i) + R"(,"name":"n","color":"c"},)";
  ten += R"({"slot":10,"name":"n"}])";
  EXPECT_EQ(category_configs_from_json(parse(ten)).error(), "missing field `color`");
  // The array and object forms may be mixed within one list.
  auto read = category_configs_from_json(parse(R"([[1,"a","b"],{"slot":2,"name":"c","color":"d"}])"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<CategoryConfig>{{1, "a", "b"}, {2, "c", "d"}}));
}

// `slot` comes first and `color` last; sorted keys would put `color` first. The second case checks
// that a quote in a name is escaped and that an empty color is still written.
TEST(Records, CategoryWrittenInFieldOrder) {
  EXPECT_EQ(serialize_category_config(default_categories().front()), R"({"slot":1,"name":"해야할 일","color":"#cfe9ff"})");
  EXPECT_EQ(serialize_category_config({7, "a\"b", ""}), R"({"slot":7,"name":"a\"b","color":""})");
}

TEST(Records, DefaultCategoriesAreSlotsOneToNine) {
  auto defaults = default_categories();
  ASSERT_EQ(defaults.size(), 9u);
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    // Slots count from 1 and the list from 0, so `defaults[3]` below is slot 4. Seven characters
    // is the length of a color such as `#cfe9ff`.
    EXPECT_EQ(defaults[i].slot, i + 1);
    EXPECT_EQ(defaults[i].color.size(), 7u);
  }
  EXPECT_EQ(defaults[3].name, "업무포털");
}

}  // namespace
}  // namespace plumquill
