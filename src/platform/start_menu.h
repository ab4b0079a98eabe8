#pragma once
// The start-menu entry that opens a quick note, in the form this desktop keeps: it starts
// the program at `executable` with "--open-quick" and shows the program's icon. Whether an
// installation gets one is the core's (core/start_menu.h).
#include <string_view>
#include <vector>

#include "base/result.h"

namespace plumquill::platform {

// Writes the entry and its icon (square RGBA, rows from the top) anew, so a moved program
// gets its entry repaired.
Status write_start_menu_entry(std::string_view executable, const std::vector<unsigned char>& icon_rgba, int icon_size);

}  // namespace plumquill::platform
