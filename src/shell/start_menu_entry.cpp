/*
 * Works out where the quick-note launcher and its icon belong under the user's data folder, and
 * composes the launcher's text around a given program and icon path.
 */
#include "shell/desktop_entry.h"
#include "shell/start_menu.h"

namespace plumquill::shell {

std::optional<StartMenuFiles> start_menu_files(const char* xdg_data_home, const char* home, int icon_size) {
  std::filesystem::path base;
  // A relative or empty XDG_DATA_HOME counts as unset, as the XDG base directory rules ask, and
  // HOME takes over.
  if (xdg_data_home && std::filesystem::path(xdg_data_home).is_absolute()) {
    base = xdg_data_home;
  } else if (home && std::filesystem::path(home).is_absolute()) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  const std::string size = std::to_string(icon_size);
  // A size of 32 gives "icons/hicolor/32x32/apps".
  return StartMenuFiles{base / "applications" / kStartMenuEntryName,
                        base / "icons" / "hicolor" / (size + "x" + size) / "apps" / "plumquill-quick-note.png"};
}

std::optional<std::string> start_menu_entry_text(std::string_view executable, const std::filesystem::path& icon) {
  auto exec = desktop_entry_exec_argument(executable);
  auto folder = desktop_entry_string(std::filesystem::path(executable).parent_path().string());
  auto icon_path = desktop_entry_string(icon.string());
  // One value that can't be written gives up the whole entry, so no half-filled launcher results.
  if (!exec || !folder || !icon_path) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=토반-릴 - 빠른 메모\n"
         "Comment=토반-릴 빠른 메모 열기\n"
         "Exec=" + *exec + " --open-quick\n"
         "Path=" + *folder + "\n"
         "Icon=" + *icon_path + "\n"
         "Terminal=false\n";
}

}  // namespace plumquill::shell
