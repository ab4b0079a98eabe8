#pragma once
// Files the shell hands to a page where the web view hands it none: files dropped from
// another program and a picture on the clipboard. Each one reaches the page as
// {"name", "mimeType", "size", "dataBase64"}; a file over the attachment limit comes without
// its bytes ("dataBase64" null), so the page's own limits skip it in its place.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace plumquill::shell::gtk {

// The page's limit per attachment: larger files are never read.
inline constexpr std::uint64_t kMaxAttachmentBytes = 10'485'760;

Json page_file(std::string_view name, std::string_view mime_type, std::uint64_t size,
               std::optional<std::string_view> bytes);

// The local paths of a dropped URI list; none unless every URI names a file on this
// machine ("file:" without a host, or with "localhost").
std::optional<std::vector<std::string>> local_file_paths(const char* const* uris);

// Reads the regular files among `paths` off the event loop and hands their list (page_file
// entries, in order; folders and unreadable files left out) to `done` on the event loop.
void read_page_files(std::vector<std::string> paths, std::function<void(Json files)> done);

}  // namespace plumquill::shell::gtk
