#pragma once
// Attachment files: per id a data file "{id}.bin" with the bytes and a metadata file
// "{id}.json" with the media type, in the notes folder's "attachments" folder. Each file
// is written once and never rewritten, only deleted.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace plumquill::storage {

inline constexpr std::size_t kMaxAttachmentBytes = 10'485'760;
inline constexpr std::size_t kMaxMediaTypeChars = 120;
inline constexpr std::string_view kDefaultMediaType = "application/octet-stream";

Result<std::filesystem::path> attachments_dir();

// 1 to 200 bytes of A-Z a-z 0-9 "_" "-": an id always names a file directly in the folder.
Status check_attachment_id(std::string_view id);

// The media type as stored: white space trimmed, the default for nothing left, at most
// 120 characters.
std::string normalize_media_type(std::string_view mime_type);

// Puts the bytes at `target` unless something is there already. The file appears only
// complete: written under a temporary name in the same folder, flushed, then renamed.
Status write_file_once(const std::filesystem::path& target, std::string_view bytes);

struct LocalAttachmentMeta {
  std::string mime_type;
};

// Reads a metadata file: {"mimeType": text} (the member exactly once, other members
// skipped) or ["text"], one JSON value with white space around it at most. None for
// anything else.
std::optional<LocalAttachmentMeta> parse_local_attachment_meta(std::string_view bytes);

}  // namespace plumquill::storage
