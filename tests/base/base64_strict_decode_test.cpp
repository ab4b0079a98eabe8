/*
 * Checks the strict decoder from two sides: a fixed table of accepted and refused texts, then a
 * round trip through the encoder.
 */
#include <gtest/gtest.h>

#include "base/base64.h"

namespace plumquill {
namespace {

TEST(Base64StrictDecode, AcceptsOnlyCanonicalPaddedStandardBase64) {
  // The NUL case passes its length, 4: built from a plain literal it would end at the NUL and
  // become "QQ", refused for its missing padding instead.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xFB\xFF\xBF"},
      {"AA==", std::string(1, '\0')},
      {"QQ", std::nullopt},           // padding is required
      {"QUI", std::nullopt},
      {"Q", std::nullopt},
      {"QR==", std::nullopt},         // unused bits set: a second spelling of "A"
      {"QUJ=", std::nullopt},
      {"Q===", std::nullopt},         // a group carries at least one byte
      {"====", std::nullopt},
      {"QQ==QQ==", std::nullopt},     // "=" only at the very end
      {"Q=Q=", std::nullopt},
      {"QQ=A", std::nullopt},
      {" QQ==", std::nullopt},
      {"QQ==\n", std::nullopt},
      {"QUJD\r\nREVG", std::nullopt},
      {"-_-_", std::nullopt},          // URL-safe alphabet
      {std::string("QQ\0=", 4), std::nullopt},
      {"data:text/plain;base64,QQ==", std::nullopt},
      {"\xC3\xA9QQ=", std::nullopt},
  };
  // Empty text must give an optional holding "", which differs from nullopt.
  for (const auto& [text, expected] : cases) EXPECT_EQ(base64_decode_strict(text), expected) << text;
}

TEST(Base64StrictDecode, ReversesEncodingOfEveryByteAndLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    // Takes the tail, so length 3 gives FD FE FF; lengths 0 to 256 cover endings with no, one and
    // two "=".
    const std::string part = bytes.substr(bytes.size() - length);
    EXPECT_EQ(base64_decode_strict(base64_encode(part)), part) << length;
  }
}

}  // namespace
}  // namespace plumquill
