#include <gtest/gtest.h>

#include "base/text.h"

namespace plumquill {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

TEST(Utf8Lossy, ReplacesEachMaximalInvalidPrefixOnce) {
  const std::string r = kReplacement;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"한글 \U0001F600", "한글 \U0001F600"},
      {"\xFF", r},
      {"a\xE2\x82", "a" + r},          // a sequence cut short is one replacement
      {"\xE2\x82" "A", r + "A"},       // the byte that breaks a sequence starts afresh
      {"\xC0\xAF", r + r},             // C0 can start nothing
      {"\xED\xA0\x80", r + r + r},     // a surrogate: ED takes no A0
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\x80\x80", r + r},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(utf8_lossy(bytes), text) << bytes;
}

TEST(WhiteSpace, FollowsTheUnicodeProperty) {
  EXPECT_EQ(trim_white_space("\u3000 \t\n token\u00A0\u2028\u0085"), "token");
  EXPECT_EQ(trim_white_space("\u200B token\u200B"), "\u200B token\u200B");  // zero width space is not white space
  EXPECT_EQ(trim_white_space(" \u2003 "), "");
  EXPECT_EQ(split_white_space("  GET\t\u2003/path  HTTP/1.1 "),
            (std::vector<std::string_view>{"GET", "/path", "HTTP/1.1"}));
}

}  // namespace
}  // namespace plumquill
