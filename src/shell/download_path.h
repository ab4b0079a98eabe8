#pragma once
// Where a file the page downloads is saved: in the user's download folder under the name the
// page gave it, never over a file that is there already.
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace plumquill::shell {

// The longest file name, in bytes, that the folder's file system takes.
inline constexpr std::size_t kLongestFileName = 255;

// The suggested name, made a plain file name, in `folder`; when that file exists, the name
// with " (2)", " (3)" … before its extension. A name longer than `longest_name` bytes is
// cut (between characters) before its extension. Fails with a text for the user when the
// folder can't take the file: it is no folder, or it can't be looked into.
Result<std::filesystem::path> free_download_path(const std::filesystem::path& folder, std::string_view suggested,
                                                 std::size_t longest_name = kLongestFileName);

}  // namespace plumquill::shell
