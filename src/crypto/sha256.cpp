#include "crypto/sha256.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace plumquill {

Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest digest{};
  unsigned int length = 0;
  // Only an exhausted allocator makes a one-shot digest fail; nothing sensible is left to answer.
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-256 digest failed");
  }
  return digest;
}

}  // namespace plumquill
