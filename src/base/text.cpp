#include "base/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/utf8_routes.h"

namespace plumquill {

namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes taken: the whole character, or the invalid prefix to replace
  bool valid;
};

Decoded decode_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return std::uint8_t(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t needed = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2, value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3, value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {0xFFFD, 1, false};
  }
  std::size_t length = 1;
  for (; length <= needed; ++length) {
    if (at + length >= bytes.size()) return {0xFFFD, length, false};
    const std::uint8_t next = byte(at + length);
    if (next < lower || next > upper) return {0xFFFD, length, false};
    lower = 0x80, upper = 0xBF;
    value = value << 6 | (next & 0x3F);
  }
  return {value, length, true};
}

#if defined(__x86_64__)
// UTF-8 checked 32 bytes at a time with AVX2, after Keiser and Lemire's "Validating UTF-8 in
// less than one instruction per byte": each pair of a byte and the one before it is looked up
// by the first byte's high and low half and the second byte's high half in three tables of
// the faults the pair could be; a fault is real when all three name it. Three-byte and
// four-byte characters' second continuation bytes are told apart from stray ones after.
namespace avx2 {

constexpr std::uint8_t kTooShort = 1 << 0;      // a lead byte, then no continuation byte
constexpr std::uint8_t kTooLong = 1 << 1;       // an ASCII byte, then a continuation byte
constexpr std::uint8_t kOverlong3 = 1 << 2;     // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;      // F4 90..BF, F5..FF 90..BF
constexpr std::uint8_t kSurrogate = 1 << 4;     // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5;     // C0..C1, then a continuation byte
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr std::uint8_t kOverlong4 = 1 << 6;     // F0 80..8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

[[gnu::target("avx2")]] inline __m256i table(std::array<std::uint8_t, 16> t) {
  const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data()));
  return _mm256_broadcastsi128_si256(half);
}

[[gnu::target("avx2")]] inline __m256i high_halves(__m256i bytes) {
  return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// The 32 bytes that end `n` bytes before the end of `bytes`, the block `before` coming first.
template <int n>
[[gnu::target("avx2")]] inline __m256i earlier(__m256i bytes, __m256i before) {
  return _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(before, bytes, 0x21), 16 - n);
}

// The faults of the 32 bytes `bytes`, the block `before` coming first.
[[gnu::target("avx2")]] inline __m256i faults_in(__m256i bytes, __m256i before) {
  static constexpr std::array<std::uint8_t, 16> kByHigh1 = {
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
      kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,
      kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
  static constexpr std::array<std::uint8_t, 16> kByLow1 = {
      kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
      kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000};
  static constexpr std::array<std::uint8_t, 16> kByHigh2 = {
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
      kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
      kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
      kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
      kTooShort, kTooShort, kTooShort, kTooShort};
  const __m256i previous = earlier<1>(bytes, before);
  const __m256i pair_faults = _mm256_and_si256(
      _mm256_and_si256(_mm256_shuffle_epi8(table(kByHigh1), high_halves(previous)),
                       _mm256_shuffle_epi8(table(kByLow1), _mm256_and_si256(previous, _mm256_set1_epi8(0x0F)))),
      _mm256_shuffle_epi8(table(kByHigh2), high_halves(bytes)));
  // A continuation byte two after a lead of three or more bytes, or three after one of four,
  // is one where two continuations are due; anywhere else two in a row are a fault.
  const __m256i third = _mm256_subs_epu8(earlier<2>(bytes, before), _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
  const __m256i fourth = _mm256_subs_epu8(earlier<3>(bytes, before), _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
  const __m256i due = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
  return _mm256_xor_si256(pair_faults, due);
}

}  // namespace avx2
#endif

}  // namespace

namespace utf8_routes {

#if defined(__x86_64__)
bool have_avx2() { return __builtin_cpu_supports("avx2"); }

[[gnu::target("avx2")]] bool is_valid_avx2(std::string_view text) {
  using namespace avx2;
  const char* at = text.data();
  const char* const end = at + text.size();
  __m256i faults = _mm256_setzero_si256(), before = _mm256_setzero_si256();
  for (; end - at >= 32; at += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    faults = _mm256_or_si256(faults, faults_in(bytes, before));
    before = bytes;
  }
  // The rest, and at least one zero after it: a character the text ends in the middle of is
  // too short.
  alignas(32) char rest[32] = {};
  std::memcpy(rest, at, static_cast<std::size_t>(end - at));
  faults = _mm256_or_si256(faults, faults_in(_mm256_load_si256(reinterpret_cast<const __m256i*>(rest)), before));
  return _mm256_testz_si256(faults, faults);
}
#endif

bool is_valid_scalar(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode_at(bytes, at);
    if (!d.valid) return false;
    at += d.length;
  }
  return true;
}

}  // namespace utf8_routes

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode_at(bytes, at);
    if (d.valid) {
      text.append(bytes.substr(at, d.length));
    } else {
      text.append("\xEF\xBF\xBD");
    }
    at += d.length;
  }
  return text;
}

std::string utf8_from_utf16(std::u16string_view units) {
  // Written into room for the longest form (three bytes a unit), then cut to what was
  // written: a note store is megabytes.
  std::string text;
  text.resize_and_overwrite(units.size() * 3, [units](char* start, std::size_t) {
    char* out = start;
    const auto put = [&out](char32_t value) { *out++ = static_cast<char>(value); };
    for (std::size_t at = 0; at < units.size(); ++at) {
      char32_t c = units[at];
      if (c < 0x80) {
        put(c);
      } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
      } else if (c >= 0xD800 && c <= 0xDBFF && at + 1 < units.size() && units[at + 1] >= 0xDC00 &&
                 units[at + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[++at] - 0xDC00);
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      } else {
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // a lone surrogate
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      }
    }
    return static_cast<std::size_t>(out - start);
  });
  return text;
}

bool is_valid_utf8(std::string_view bytes) {
#if defined(__x86_64__)
  if (utf8_routes::have_avx2()) return utf8_routes::is_valid_avx2(bytes);
#endif
  return utf8_routes::is_valid_scalar(bytes);
}

std::string_view first_code_points(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (; at < text.size() && count > 0; --count) at += decode_at(text, at).length;
  return text.substr(0, at);
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded d = decode_at(text, begin);
    if (!is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    const Decoded d = decode_at(text, at);
    at += d.length;
    if (!is_white_space(d.code_point)) end = at;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_begin = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_at(text, at);
    if (is_white_space(d.code_point)) {
      if (word_begin != std::string_view::npos) words.push_back(text.substr(word_begin, at - word_begin));
      word_begin = std::string_view::npos;
    } else if (word_begin == std::string_view::npos) {
      word_begin = at;
    }
    at += d.length;
  }
  if (word_begin != std::string_view::npos) words.push_back(text.substr(word_begin));
  return words;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace plumquill
