#pragma once
// Where a file the page downloads is saved: in the user's download folder under the name the
// page gave it, never over a file that is there already.
#include <filesystem>
#include <string_view>

namespace plumquill::shell {

// The suggested name, made a plain file name, in `folder`; when that file exists, the name
// with " (2)", " (3)" … before its extension.
std::filesystem::path free_download_path(const std::filesystem::path& folder, std::string_view suggested);

}  // namespace plumquill::shell
