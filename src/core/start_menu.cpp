#include "core/start_menu.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

#include "base/text.h"
#include "shell/desktop_entry.h"

namespace plumquill::core {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

bool start_menu_entry_wanted(std::string_view executable) {
  static constexpr std::array<std::string_view, 3> kAcceptedNames{"토반-릴", "tovan-ril", "plumquill"};
  const std::string lowered = ascii_lower(executable);
  if (lowered.find("/windowsapps/") != std::string::npos) return false;
  const std::string name = std::filesystem::path(executable).filename().string();
  if (name.empty() || !is_valid_utf8(name)) return false;
  if (std::ranges::find(kAcceptedNames, ascii_lower(name)) == kAcceptedNames.end()) return false;
  return lowered.find("tarnwick") == std::string::npos;
}

std::optional<std::filesystem::path> start_menu_entry_path(const char* xdg_data_home, const char* home) {
  std::filesystem::path base;
  if (xdg_data_home && std::filesystem::path(xdg_data_home).is_absolute()) {
    base = xdg_data_home;
  } else if (home && std::filesystem::path(home).is_absolute()) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return base / "applications" / kStartMenuEntryName;
}

std::optional<std::string> start_menu_entry_text(std::string_view executable) {
  auto exec = shell::desktop_entry_exec_argument(executable);
  auto folder = shell::desktop_entry_string(std::filesystem::path(executable).parent_path().string());
  if (!exec || !folder) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=토반-릴 - 빠른 메모\n"
         "Comment=토반-릴 빠른 메모 열기\n"
         "Exec=" + *exec + " --open-quick\n"
         "Path=" + *folder + "\n"
         "Terminal=false\n";
}

void ensure_start_menu_shortcut() {
  std::error_code ec;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !start_menu_entry_wanted(executable.string())) return;
  auto path = start_menu_entry_path(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  auto text = start_menu_entry_text(executable.string());
  if (!path || !text) return;
  (void)shell::write_desktop_entry(*path, *text);
}

}  // namespace plumquill::core
