#pragma once
// The start-menu entry as an XDG launcher entry in the user's applications folder that
// starts the program with "--open-quick". Its icon is the installed one by name where the
// hicolor theme has it, else the program's icon copied to the user's icon folder beside it
// (written by write_start_menu_entry, platform/start_menu.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumquill::platform {

inline constexpr std::string_view kStartMenuEntryName = "plumquill-quick-note.desktop";

struct StartMenuFiles {
  std::filesystem::path entry;  // <data>/applications/<entry name>
  std::filesystem::path icon;   // <data>/icons/hicolor/<size>x<size>/apps/plumquill-quick-note.png
};

// <data> is $XDG_DATA_HOME, else $HOME/.local/share; nothing when neither is absolute.
std::optional<StartMenuFiles> start_menu_files(const char* xdg_data_home, const char* home, int icon_size);

// Whether the hicolor theme of a system data folder ($XDG_DATA_DIRS, else /usr/local/share
// and /usr/share) holds the icon named `identifier` as installed: scalable, or at `size`.
bool installed_icon_exists(std::string_view identifier, const char* xdg_data_dirs, int size);

// The entry's text, with `icon` (a name of the icon theme or a file's path) as its icon, or
// nothing when a value cannot be written into an entry as it is (a control character such
// as a line break).
std::optional<std::string> start_menu_entry_text(std::string_view executable, std::string_view icon);

}  // namespace plumquill::platform
