#pragma once
// Secret random values from OpenSSL's generator, which seeds itself from the operating system
// and keeps one stream per thread.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace plumquill {

inline constexpr std::string_view kAlphanumeric =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `length` characters, each drawn uniformly from `alphabet` (at most 256 characters):
// 32-bit draws above the largest multiple of the alphabet's size are thrown away
// rather than folded in by a remainder. Fails only when the generator does.
Result<std::string> random_text(std::size_t length, std::string_view alphabet = kAlphanumeric);

}  // namespace plumquill
