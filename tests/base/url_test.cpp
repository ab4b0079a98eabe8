/*
 * Checks the form codec and the query extractor against literal inputs. Encoding and decoding are
 * each tested with one dense string, while query extraction runs through a table in which one text
 * field holds either the expected query or the expected error.
 */
#include <gtest/gtest.h>

#include "base/url.h"

namespace plumquill {
namespace {

TEST(FormUrlencode, KeepsOnlyTheUnreservedFewAndWritesSpacesAsPlus) {
  // The last input character is two UTF-8 bytes and so becomes two escapes, %C3%A9. A literal plus
  // has to become %2B, because a bare plus in the output stands for a space.
  EXPECT_EQ(form_urlencode("aZ09*-._ ~!/:?=&+%é"), "aZ09*-._+%7E%21%2F%3A%3F%3D%26%2B%25%C3%A9");
}

TEST(FormUrldecode, SplitsDecodesAndKeepsOrder) {
  // Splitting comes before decoding: "c%3Dd=e=f" is cut at its first literal equals sign, giving
  // "c=d" and "e=f". Empty pieces yield no pair, a bad escape such as %zz stays as it is, and the
  // invalid byte %FF turns into U+FFFD.
  const FormPairs expected = {{"a", "1 2"}, {"b", ""}, {"c=d", "e=f"}, {"%zz", "\xEF\xBF\xBD"}, {"a", "+"}};
  EXPECT_EQ(form_urldecode("a=1+2&&b&c%3Dd=e=f&%zz=%FF&a=%2B&"), expected);
}

TEST(ParseUrlQuery, FindsTheQueryOrTheParsersError) {
  const std::string_view base = "http://127.0.0.1:53682/callback";
  struct Case {
    std::string input;
    bool with_base;
    std::string query_or_error;
    bool ok;
  };
  // A question mark after the hash belongs to the fragment, so "/#x?a=1" succeeds with an empty
  // query.
  const Case cases[] = {
      {"/callback?a=1#frag", true, "a=1", true},
      {"?a=1", true, "a=1", true},
      {"/#x?a=1", true, "", true},
      {"/path", true, "", true},
      {" \x01/x?a=1\x02 ", true, "a=1", true},  // C0 controls and spaces at the ends are dropped
      {"http:foo?x", true, "x", true},          // same scheme as the base: a relative path
      {"https://h.example:443/?q", true, "q", true},
      {"http://[::1]:8080/?q", true, "q", true},
      {"http://1.2.3.4/?q", true, "q", true},
      {"http://host:/?q", true, "q", true},
      {"mailto:someone?subject=hi", true, "subject=hi", true},
      {"/callback?a=1", false, "relative URL without a base", false},
      {"//host:99999/?a", true, "invalid port number", false},
      {"http://host:8o/", true, "invalid port number", false},
      {"https:?x", true, "empty host", false},
      {"http://user@/x", true, "empty host", false},
      {"http://1.2.3.256/", true, "invalid IPv4 address", false},
      {"http://0x100000000/", true, "invalid IPv4 address", false},
      {"http://name.1/", true, "invalid IPv4 address", false},
      {"http://[::1/", true, "invalid IPv6 address", false},
      {"http://[::g]/", true, "invalid IPv6 address", false},
      {"http://a%20b/", true, "invalid domain character", false},
      {"http://a^b/", true, "invalid domain character", false},
  };
  for (const Case& c : cases) {
    const auto query = parse_url_query(c.input, c.with_base ? std::optional(base) : std::nullopt);
    if (c.ok) {
      ASSERT_TRUE(query) << c.input << ": " << query.error();
      EXPECT_EQ(*query, c.query_or_error) << c.input;
    } else {
      ASSERT_FALSE(query) << c.input;
      EXPECT_EQ(query.error(), c.query_or_error) << c.input;
    }
  }
}

}  // namespace
}  // namespace plumquill
