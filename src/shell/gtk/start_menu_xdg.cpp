// The start-menu entry as an XDG launcher entry, with the program's icon as a PNG file.
#include <cstdlib>

#include "shell/desktop_entry.h"
#include "shell/gtk/icon_png.h"
#include "shell/start_menu.h"

namespace plumquill::shell {

Status write_start_menu_entry(std::string_view executable, const std::vector<unsigned char>& icon_rgba, int icon_size) {
  auto files = start_menu_files(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), icon_size);
  if (!files) return fail("neither XDG_DATA_HOME nor HOME names a folder for the launcher entry");
  auto text = start_menu_entry_text(executable, files->icon);
  if (!text) return fail("this program's path cannot be written into a launcher entry");
  if (auto icon = gtk::save_icon_png(icon_rgba, icon_size, files->icon); !icon) return icon;
  return write_desktop_entry(files->entry, *text);
}

}  // namespace plumquill::shell
