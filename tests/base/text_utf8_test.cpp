#include <gtest/gtest.h>

#include "base/text.h"

namespace plumquill {
namespace {

TEST(Utf8Validity, RefusesEverythingButWellFormedUtf8) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain ascii", true},
      {"한글 \u00e9 \U0001F600", true},
      {"\xff", false},
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong
      {"\xed\xa0\x80", false},      // a surrogate
      {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\x80", false},              // a lone continuation byte
      {"a\xe2\x82", false},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
}

TEST(Utf8FromUtf16, WritesEveryWidthAndReplacesLoneSurrogates) {
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"", ""},
      {u"plain ascii", "plain ascii"},
      {std::u16string(1, u'\0'), std::string(1, '\0')},
      {u"\x7f\x80\x7ff\x800\xffff", "\x7f\xc2\x80\u07ff\u0800\uffff"},  // each width's edges
      {u"메모 \u00e9 \U0001F600 \U0010FFFF", "메모 \u00e9 \U0001F600 \U0010FFFF"},
      {u"\xd83d", "\ufffd"},                        // a high surrogate at the end
      {u"a\xd83d" u"b", "a\ufffdb"},                // a high surrogate before another unit
      {u"\xde00" u"a", "\ufffda"},                  // a low surrogate alone
      {u"\xd83d\xd83d\xde00", "\ufffd\U0001F600"},  // only the second high one is paired
      {u"\xde00\xd83d", "\ufffd\ufffd"},            // the wrong order pairs nothing
  };
  for (const auto& [units, text] : cases) EXPECT_EQ(utf8_from_utf16(units), text) << text;
}

TEST(Utf8Prefix, CountsCharactersNotBytes) {
  const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
      {"abc", 2, "ab"},
      {"abc", 5, "abc"},
      {"abc", 0, ""},
      {"가나다", 2, "가나"},
      {"a\U0001F600b", 2, "a\U0001F600"},
      {"", 3, ""},
  };
  for (const auto& [text, count, prefix] : cases) EXPECT_EQ(first_code_points(text, count), prefix) << text;
}

}  // namespace
}  // namespace plumquill
