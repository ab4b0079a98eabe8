// The start-menu entry as an XDG launcher entry, with the installed icon or the program's
// icon as a PNG file.
#include "platform/linux/start_menu_xdg.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/icon_png.h"
#include "platform/start_menu.h"
#include "platform/user_folders.h"

namespace plumquill::platform {

// The size names the theme folder: with xdg_data_home unset, home "/home/u" and size 48, the icon
// becomes /home/u/.local/share/icons/hicolor/48x48/apps/plumquill-quick-note.png. Nothing is
// created here.
std::optional<StartMenuFiles> start_menu_files(const char* xdg_data_home, const char* home, int icon_size) {
  const auto base = user_data_home(xdg_data_home, home);
  if (!base) return std::nullopt;
  const std::string size = std::to_string(icon_size);
  return StartMenuFiles{*base / "applications" / kStartMenuEntryName,
                        *base / "icons" / "hicolor" / (size + "x" + size) / "apps" / "plumquill-quick-note.png"};
}

bool installed_icon_exists(std::string_view identifier, const char* xdg_data_dirs, int size) {
  // An empty value counts as unset, as a null one does, and falls back to the two default folders.
  const std::string dirs = xdg_data_dirs && *xdg_data_dirs ? xdg_data_dirs : "/usr/local/share:/usr/share";
  const std::string id(identifier);
  const std::string sized = std::to_string(size) + "x" + std::to_string(size);
  std::size_t at = 0;
  while (at <= dirs.size()) {
    // A missing colon gives npos, which min turns into the end of the string. For "/a:/b" the
    // passes take [0,2) and [3,5); at then becomes 6, past the size of 5, and the loop ends.
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::filesystem::path base(dirs.substr(at, colon - at));
    at = colon + 1;
    // This also drops the empty pieces that doubled or trailing colons leave. The position has
    // already moved on, so continue cannot loop forever.
    if (!base.is_absolute()) continue;
    const std::filesystem::path theme = base / "icons" / "hicolor";
    std::error_code ec;
    // The error code keeps a folder that cannot be read from throwing; it counts as not holding
    // the icon, and the search goes on.
    if (std::filesystem::is_regular_file(theme / "scalable" / "apps" / (id + ".svg"), ec) ||
        std::filesystem::is_regular_file(theme / sized / "apps" / (id + ".png"), ec))
      return true;
  }
  return false;
}

std::optional<std::string> start_menu_entry_text(std::string_view executable, std::string_view icon) {
  // The program's path is encoded twice because an Exec argument has quoting rules of its own,
  // while TryExec takes a plain string value. All four values are checked before any text is
  // built, so no partial entry comes out.
  auto exec = desktop_entry_exec_argument(executable);
  auto program = desktop_entry_string(executable);
  auto folder = desktop_entry_string(std::filesystem::path(executable).parent_path().string());
  auto icon_value = desktop_entry_string(icon);
  if (!exec || !program || !folder || !icon_value) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=토반-릴 - 빠른 메모\n"
         "Comment=토반-릴 빠른 메모 열기\n"
         "TryExec=" + *program + "\n"
         "Exec=" + *exec + " --open-quick\n"
         "Path=" + *folder + "\n"
         "Icon=" + *icon_value + "\n"
         "Terminal=false\n"
         "Categories=Utility;\n";
}

Status write_start_menu_entry(std::string_view identifier, std::string_view executable,
                              const std::vector<unsigned char>& icon_rgba, int icon_size) {
  auto files = start_menu_files(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), icon_size);
  if (!files) return fail("neither XDG_DATA_HOME nor HOME names a folder for the launcher entry");
  // This is settled before the text is built, since it decides whether the entry names the icon by
  // identifier or by the path of the user's copy.
  const bool installed = installed_icon_exists(identifier, std::getenv("XDG_DATA_DIRS"), icon_size);
  auto text = start_menu_entry_text(executable, installed ? std::string(identifier) : files->icon.string());
  if (!text) return fail("this program's path cannot be written into a launcher entry");
  if (!installed) {
    // The icon goes first, so a failure here leaves the entry untouched and no new entry points at
    // an icon that was not written.
    if (auto icon = save_icon_png(icon_rgba, icon_size, files->icon); !icon) return icon;
  }
  // The entry is replaced before the copied icon is removed, because the previous entry may still
  // name that file. If this write fails, the copy stays in place.
  if (auto written = write_desktop_entry(files->entry, *text); !written) return written;
  // The copy an earlier start made before the program was installed is no longer used.
  if (installed && ::unlink(files->icon.c_str()) != 0 && errno != ENOENT)
    return fail("cannot remove " + files->icon.string() + ": " + std::strerror(errno));
  return {};
}

}  // namespace plumquill::platform
