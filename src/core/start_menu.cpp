/*
 * Decides from the path of the running executable whether it gets a launcher entry, and if so
 * writes the entry through the platform callbacks. An executable path that cannot be found counts
 * as not wanted.
 */
#include "core/start_menu.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "base/text.h"

namespace plumquill::core {

bool start_menu_entry_wanted(std::string_view executable) {
  static constexpr std::array<std::string_view, 3> kAcceptedNames{"토반-릴", "tovan-ril", "plumquill"};
  const std::string lowered = ascii_lower(executable);
  if (lowered.find("/windowsapps/") != std::string::npos) return false;
  const std::string name = std::filesystem::path(executable).filename().string();
  // A path ending in a slash has an empty file name.
  if (name.empty() || !is_valid_utf8(name)) return false;
  // The whole file name must match, extension included: "/opt/Tovan-Ril" lowers to "tovan-ril" and
  // passes, "tovan-ril.bin" does not.
  if (std::ranges::find(kAcceptedNames, ascii_lower(name)) == kAcceptedNames.end()) return false;
  return lowered.find("tarnwick") == std::string::npos;
}

void ensure_start_menu_shortcut(const StartMenuPlatform& platform, const std::vector<unsigned char>& icon_rgba,
                                int icon_size) {
  auto executable = platform.this_executable();
  if (!executable || !start_menu_entry_wanted(executable->string())) return;
  (void)platform.write_entry(executable->string(), icon_rgba, icon_size);
}

}  // namespace plumquill::core
