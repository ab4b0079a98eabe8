#pragma once
// The start-menu entry that opens a quick note, in the form this desktop keeps: it starts
// the program at `executable` with "--open-quick" and shows the program's icon. Whether an
// installation gets one is the core's (core/start_menu.h).
#include <string_view>
#include <vector>

#include "base/result.h"

namespace plumquill::platform {

// Writes the entry anew, so a moved program gets its entry repaired. Its icon is the one
// installed under the application's `identifier` where the desktop has it, else `icon_rgba`
// (square, rows from the top) written beside the entry.
Status write_start_menu_entry(std::string_view identifier, std::string_view executable,
                              const std::vector<unsigned char>& icon_rgba, int icon_size);

}  // namespace plumquill::platform
