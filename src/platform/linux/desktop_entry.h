#pragma once
// XDG desktop entries, as the launcher entry and the autostart entry are written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace plumquill::platform {

// A value of the entry's string type: every backslash doubled. Nothing when the text
// holds a control character (a line break would end the value).
std::optional<std::string> desktop_entry_string(std::string_view text);

// One quoted argument of an Exec key: ", `, $ and \ get a backslash and % is doubled,
// then the string-type escaping applies. Nothing for a control character.
std::optional<std::string> desktop_entry_exec_argument(std::string_view text);

// Writes `text` at `path`, replacing any older file, as storage::replace_file writes: the
// folder is created when missing, and refused when another user owns it.
Status write_desktop_entry(const std::filesystem::path& path, const std::string& text);

}  // namespace plumquill::platform
