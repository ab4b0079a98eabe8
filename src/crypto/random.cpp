/*
 * Fills text from blocks of 64 random 32-bit words, skipping the words that would favour some
 * characters.
 */
#include "crypto/random.h"

#include <array>
#include <cstdint>

#include <openssl/rand.h>

namespace plumquill {

Result<std::string> random_text(std::size_t length, std::string_view alphabet) {
  if (alphabet.empty() || alphabet.size() > 256) return fail("random alphabet must hold 1 to 256 characters");
  const std::uint64_t size = alphabet.size();
  // With 62 characters this is 4294967292, so the top four of the 2^32 values are thrown away. 64
  // bits are needed because a power-of-two size gives 2^32 itself.
  const std::uint64_t accepted_below = ((std::uint64_t{1} << 32) / size) * size;
  std::string text;
  text.reserve(length);
  std::array<std::uint32_t, 64> draws{};
  while (text.size() < length) {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(draws.data()), sizeof draws) != 1) {
      return fail("secure random generator failed");
    }
    for (std::uint32_t draw : draws) {
      if (draw >= accepted_below) continue;
      text.push_back(alphabet[draw % size]);
      if (text.size() == length) break;
    }
  }
  return text;
}

}  // namespace plumquill
