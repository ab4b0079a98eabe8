#pragma once
// Serving the embedded page: look-up by exact key, brotli decoding, content types.
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/app_builder.h"

namespace plumquill::shell {

// The content type of a key, from its extension ("/index.html" -> "text/html").
std::string_view content_type_for(std::string_view key);

// The asset whose key equals `key` byte for byte, or null.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view key);

// The decoded bytes of one brotli stream.
Result<std::string> decode_asset(const EmbeddedAsset& asset);

}  // namespace plumquill::shell
