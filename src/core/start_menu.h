#pragma once
// The launcher entry that opens a quick note: a desktop entry in the user's applications
// folder that starts the program with "--open-quick". Written anew at every start, so a
// moved program gets its entry repaired.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumquill::core {

inline constexpr std::string_view kStartMenuEntryName = "plumquill-quick-note.desktop";

// Whether the program at `executable` gets the entry: not from a packaged-apps folder,
// with one of the program's own file names (ASCII case ignored), and not from a
// development folder (a path holding "tarnwick").
bool start_menu_entry_wanted(std::string_view executable);

// $XDG_DATA_HOME/applications/<entry>, else $HOME/.local/share/applications/<entry>.
std::optional<std::filesystem::path> start_menu_entry_path(const char* xdg_data_home, const char* home);

// The entry's text, or nothing when the path cannot be written into an entry as it is
// (a control character such as a line break).
std::optional<std::string> start_menu_entry_text(std::string_view executable);

// The set-up step's first action; every failure leaves the entry as it was, silently.
void ensure_start_menu_shortcut();

}  // namespace plumquill::core
