#pragma once
// The start-menu entry that opens a quick note: which installations get one, and its
// writing anew at every start, so a moved program gets its entry repaired. How the entry
// looks on this desktop is the platform's (platform/start_menu.h).
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace plumquill::core {

// Whether the program at `executable` gets the entry: not from a packaged-apps folder,
// with one of the program's own file names (ASCII case ignored), and not from a
// development folder (a path holding "tarnwick").
bool start_menu_entry_wanted(std::string_view executable);

// What the entry is written with: the platform's, handed in.
struct StartMenuPlatform {
  std::function<Result<std::filesystem::path>()> this_executable;
  std::function<Status(std::string_view executable, const std::vector<unsigned char>& icon_rgba, int icon_size)>
      write_entry;
};

// The set-up step's first action; every failure leaves the entry as it was, silently.
void ensure_start_menu_shortcut(const StartMenuPlatform& platform, const std::vector<unsigned char>& icon_rgba,
                                int icon_size);

}  // namespace plumquill::core
