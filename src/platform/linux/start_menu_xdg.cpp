// The start-menu entry as an XDG launcher entry, with the program's icon as a PNG file.
#include "platform/linux/start_menu_xdg.h"

#include <cstdlib>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/icon_png.h"
#include "platform/start_menu.h"
#include "platform/user_folders.h"

namespace plumquill::platform {

std::optional<StartMenuFiles> start_menu_files(const char* xdg_data_home, const char* home, int icon_size) {
  const auto base = user_data_home(xdg_data_home, home);
  if (!base) return std::nullopt;
  const std::string size = std::to_string(icon_size);
  return StartMenuFiles{*base / "applications" / kStartMenuEntryName,
                        *base / "icons" / "hicolor" / (size + "x" + size) / "apps" / "plumquill-quick-note.png"};
}

std::optional<std::string> start_menu_entry_text(std::string_view executable, const std::filesystem::path& icon) {
  auto exec = desktop_entry_exec_argument(executable);
  auto folder = desktop_entry_string(std::filesystem::path(executable).parent_path().string());
  auto icon_path = desktop_entry_string(icon.string());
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

Status write_start_menu_entry(std::string_view executable, const std::vector<unsigned char>& icon_rgba, int icon_size) {
  auto files = start_menu_files(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), icon_size);
  if (!files) return fail("neither XDG_DATA_HOME nor HOME names a folder for the launcher entry");
  auto text = start_menu_entry_text(executable, files->icon);
  if (!text) return fail("this program's path cannot be written into a launcher entry");
  if (auto icon = save_icon_png(icon_rgba, icon_size, files->icon); !icon) return icon;
  return write_desktop_entry(files->entry, *text);
}

}  // namespace plumquill::platform
