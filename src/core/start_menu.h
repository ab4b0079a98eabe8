#pragma once
// The start-menu entry that opens a quick note: which installations get one, and its
// writing anew at every start, so a moved program gets its entry repaired. How the entry
// looks on this desktop is the shell's (shell/start_menu.h).
#include <string_view>
#include <vector>

namespace plumquill::core {

// Whether the program at `executable` gets the entry: not from a packaged-apps folder,
// with one of the program's own file names (ASCII case ignored), and not from a
// development folder (a path holding "tarnwick").
bool start_menu_entry_wanted(std::string_view executable);

// The set-up step's first action; every failure leaves the entry as it was, silently.
void ensure_start_menu_shortcut(const std::vector<unsigned char>& icon_rgba, int icon_size);

}  // namespace plumquill::core
