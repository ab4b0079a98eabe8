#pragma once
// The user's folders that hold what this program keeps on this desktop.
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"

namespace plumquill::platform {

// $XDG_DATA_HOME, else $HOME/.local/share; nothing when neither names an absolute folder.
std::optional<std::filesystem::path> user_data_home(const char* xdg_data_home, const char* home);

// Where the web views keep the pages' storage (their local storage holds the notes):
// <identifier> in the user's data folder, made for the owner only and kept so (0700); one
// another user owns is refused.
Result<std::filesystem::path> web_storage_folder(std::string_view identifier);

}  // namespace plumquill::platform
