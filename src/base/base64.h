#pragma once
// Base64 of RFC 4648: the standard alphabet with "=" padding, and the URL-safe alphabet
// ("-" and "_") without padding.
#include <optional>
#include <string>
#include <string_view>

namespace plumquill {

std::string base64_encode(std::string_view bytes);
std::string base64url_encode_unpadded(std::string_view bytes);

// Decodes strict standard base64: length a multiple of four, "=" only as final padding,
// no white space or other characters, and zero unused bits in the last symbol before the
// padding. None for any other text; the empty text decodes to zero bytes.
std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace plumquill
