// is_valid_utf8 takes the vector route wherever the processor has AVX2, so the character
// route is checked here on its own, against what each sequence is and against the vector
// route, wherever a sequence falls in and around the vector route's 32-byte blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/utf8_routes.h"

namespace plumquill {
namespace {

// Every route this machine has, by name.
std::vector<std::pair<const char*, bool (*)(std::string_view)>> routes() {
  std::vector<std::pair<const char*, bool (*)(std::string_view)>> out = {{"scalar", utf8_routes::is_valid_scalar}};
#if defined(__x86_64__)
  if (utf8_routes::have_avx2()) out.emplace_back("avx2", utf8_routes::is_valid_avx2);
#endif
  return out;
}

// Byte by byte, as the escapes of a test's text show it.
std::string shown(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char code[5];
    std::snprintf(code, sizeof code, "\\x%02x", c);
    out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : code;
  }
  return out;
}

const struct {
  const char* bytes;
  bool valid;
} kSequences[] = {
    {"a", true},
    {"\x7f", true},
    {"\xc2\x80", true}, {"\xdf\xbf", true},  // two bytes: the first and the last
    {"\xe0\xa0\x80", true}, {"\xed\x9f\xbf", true}, {"\xee\x80\x80", true}, {"\xef\xbf\xbf", true},
    {"\xf0\x90\x80\x80", true}, {"\xf3\xbf\xbf\xbf", true}, {"\xf4\x8f\xbf\xbf", true},
    {"\xea\xb0\x80\xed\x9e\xa3", true},  // 가 and 힣
    {"\xc0\x80", false}, {"\xc1\xbf", false},                          // overlong, two bytes
    {"\xe0\x80\x80", false}, {"\xe0\x9f\xbf", false},                  // overlong, three bytes
    {"\xf0\x80\x80\x80", false}, {"\xf0\x8f\xbf\xbf", false},          // overlong, four bytes
    {"\xed\xa0\x80", false}, {"\xed\xbf\xbf", false},                  // a surrogate
    {"\xf4\x90\x80\x80", false}, {"\xf5\x80\x80\x80", false},          // beyond U+10FFFF
    {"\xf8\x88\x80\x80\x80", false}, {"\xfe", false}, {"\xff", false},  // no such lead byte
    {"\x80", false}, {"\xbf", false},                                  // a stray continuation byte
    {"\xc3\xa9\xa9", false}, {"\xe2\x82\xac\x80", false}, {"\xf0\x9f\x98\x80\x80", false},  // one too many
    {"\xc2", false}, {"\xe2\x82", false}, {"\xf0\x9f\x98", false},     // cut short
    {"\xc2\xc3\xa9", false}, {"\xe2\x28\xa1", false}, {"\xf0\x9f\x28\x80", false},  // broken by another byte
};

TEST(Utf8Routes, EachSequenceIsJudgedAlikeWhereverItFalls) {
  for (const auto& [name, is_valid] : routes())
    for (const auto& sequence : kSequences)
      for (std::size_t before = 0; before <= 70; ++before)
        for (std::size_t after : {0, 1, 5, 31, 32}) {
          const std::string text = std::string(before, 'a') + sequence.bytes + std::string(after, 'b');
          EXPECT_EQ(is_valid(text), sequence.valid) << name << ": " << shown(text);
        }
}

// Texts that are mostly UTF-8, each with a few bytes changed: characters of every width
// and random bytes, so that valid and invalid texts of every kind and length come up.
TEST(Utf8Routes, RandomTextsAreJudgedAlikeByBothRoutes) {
  const auto all = routes();
  if (all.size() < 2) GTEST_SKIP() << "this processor has the scalar route only";
  std::mt19937 random(20261217);
  const auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::vector<std::string> characters = {"a", " ", "\x7f", "é", "\xdf\xbf", "한", "\xef\xbf\xbf", "\xe0\xa0\x80",
                                               "\xed\x9f\xbf", "😀", "\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80"};
  std::size_t valid = 0, invalid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t i = below(120); i > 0; --i) text += characters[below(characters.size())];
    for (std::size_t i = below(4); i > 0 && !text.empty(); --i) text[below(text.size())] = static_cast<char>(below(256));
    if (round % 10 == 0)  // now and then wholly random bytes
      for (char& c : text) c = static_cast<char>(below(256));
    const bool scalar = all[0].second(text);
    (scalar ? valid : invalid) += 1;
    for (const auto& [name, is_valid] : all) ASSERT_EQ(is_valid(text), scalar) << name << ": " << shown(text);
  }
  // Both kinds came up often enough to mean something.
  EXPECT_GT(valid, 2000u);
  EXPECT_GT(invalid, 2000u);
}

}  // namespace
}  // namespace plumquill
