/*
 * Looks up embedded page files, names their content type and unpacks them. The three functions
 * share no state: a key leads to an asset through find_asset, decode_asset expands its bytes, and
 * content_type_for works from the key alone. Decoding starts afresh on each call, since no result
 * is kept.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace plumquill::shell {

std::string_view content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  const auto slash = key.rfind('/');
  const auto dot = key.rfind('.');
  // A dot counts only after the last slash: in "/v1.2/readme" the dot belongs to a folder, so the
  // key gets the fallback type. The match is case-sensitive, so ".PNG" falls back too.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view extension = key.substr(dot);
    for (const auto& [ext, type] : kTypes)
      if (ext == extension) return type;
  }
  return "application/octet-stream";
}

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view key) {
  // The pointer refers into the caller's span and is valid only as long as those assets stay in
  // place.
  const auto it = std::ranges::find_if(assets, [key](const EmbeddedAsset& a) { return a.key == key; });
  return it == assets.end() ? nullptr : &*it;
}

Result<std::string> decode_asset(const EmbeddedAsset& asset) {
  // The deleter releases the decoder on every return path below, errors included.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return fail("brotli decoder could not be created");
  std::string out;
  const uint8_t* next_in = asset.data;
  size_t avail_in = asset.size;
  std::array<uint8_t, 64 * 1024> chunk;
  for (;;) {
    // Output starts over at the front of the chunk on each pass, while next_in and avail_in carry
    // on where the decoder stopped. An asset of 150,000 decoded bytes thus takes at least three
    // passes.
    uint8_t* next_out = chunk.data();
    size_t avail_out = chunk.size();
    const BrotliDecoderResult rc =
        BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Appending comes before the result is examined, because the call that reports success can
    // also deliver the last bytes.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - avail_out);
    if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
      if (avail_in != 0) return fail("asset " + asset.key + ": data after the end of the brotli stream");
      return out;
    }
    if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The decoder was given the whole input at the start, so a request for more means the stream
    // was cut short.
    if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return fail("asset " + asset.key + ": truncated brotli stream");
    return fail("asset " + asset.key + ": " +
                BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
  }
}

}  // namespace plumquill::shell
