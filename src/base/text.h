#pragma once
// Text helpers: lossy UTF-8 decoding, UTF-16 to UTF-8, Unicode white space, ASCII case.
#include <string>
#include <string_view>
#include <vector>

namespace plumquill {

// The bytes as UTF-8 text, each invalid sequence (its maximal valid prefix, as the
// WHATWG decoder counts it) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// UTF-16 text as UTF-8, each lone surrogate replaced by U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

// Whether the bytes are valid UTF-8 (no surrogates, overlong forms or cut sequences).
bool is_valid_utf8(std::string_view bytes);

// The first `count` characters of valid UTF-8 text; a character is never split.
std::string_view first_code_points(std::string_view text, std::size_t count);

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// Valid UTF-8 text without the white space at both ends.
std::string_view trim_white_space(std::string_view text);

// The words of valid UTF-8 text: runs of white space separate them; none is empty.
std::vector<std::string_view> split_white_space(std::string_view text);

// ASCII letters lower-cased; every other byte as it is.
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);
// Equal but for the case of ASCII letters.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace plumquill
