#pragma once
// SHA-256 digests, computed by OpenSSL.
#include <array>
#include <cstdint>
#include <string_view>

namespace plumquill {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);

}  // namespace plumquill
