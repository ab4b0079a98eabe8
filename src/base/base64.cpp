/*
 * Turns bytes into base64 text and back, working on groups of 24 bits: three bytes on one side,
 * four symbols of six bits on the other. Both encoders share one routine and differ only in
 * alphabet and padding. The decoder takes just the standard alphabet and refuses every spelling
 * the padded encoder would not write, so each byte string has one accepted text.
 */
#include "base/base64.h"

#include <cstdint>

namespace plumquill {

namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to unsigned keep a byte of 0x80 or above from spreading its sign over the group.
    // "Man" gives 0x4D616E, the values 19, 22, 5 and 46, and so "TWFu".
    const std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                                std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(group >> shift) & 63]);
  }
  // One byte left over makes two symbols, two bytes make three. "M" gives 0x4D0000 and "TQ", then
  // "==" when padded.
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out.push_back(alphabet[(group >> 18) & 63]);
    out.push_back(alphabet[(group >> 12) & 63]);
    if (rest == 2) out.push_back(alphabet[(group >> 6) & 63]);
    if (pad) out.append(3 - rest, '=');
  }
  return out;
}

// The 6-bit value of a standard-alphabet symbol, or -1.
int standard_symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStandard, true); }

std::string base64url_encode_unpadded(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

std::optional<std::string> base64_decode_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // The length check above makes text.size() - 2 valid here. Only two "=" are counted; one
  // anywhere else has no symbol value and is refused in the loop.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const std::size_t symbols = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      int value = 0;
      if (k < symbols) {
        value = standard_symbol_value(text[at + k]);
        if (value < 0) return std::nullopt;
      }
      // Padding places shift in zeros, so the group is 24 bits wide in the last round too.
      group = group << 6 | std::uint32_t(value);
    }
    // "TQ==" gives 0x4D0000 and one byte, "M"; "TR==" gives 0x4D1000 and is refused below.
    const std::size_t bytes = symbols - 1;  // 4 symbols carry 3 bytes, 3 carry 2, 2 carry 1
    // The bits below the carried bytes must be zero, or the text has a second spelling.
    if (bytes < 3 && (group & ((1u << (8 * (3 - bytes))) - 1)) != 0) return std::nullopt;
    for (std::size_t k = 0; k < bytes; ++k) out.push_back(char(group >> (16 - 8 * k) & 0xFF));
  }
  return out;
}

}  // namespace plumquill
