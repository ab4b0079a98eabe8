// Launch at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart (else
// ~/.config/autostart)/<identifier>.desktop, starting this executable with no arguments
// while it is there.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/autostart.h"
#include "platform/linux/desktop_entry.h"
#include "platform/this_executable.h"

namespace plumquill::platform {

namespace {

// The query, enable and disable all get the path here, so they act on the same file. With
// XDG_CONFIG_HOME unset, HOME=/home/u and identifier "a.b", it is
// /home/u/.config/autostart/a.b.desktop.
Result<std::filesystem::path> entry_path(std::string_view identifier) {
  const std::string entry_name = std::string(identifier) + ".desktop";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // An empty or relative value counts as unset and falls through to HOME, since a relative one
  // would depend on the working directory.
  if (config && std::filesystem::path(config).is_absolute()) return std::filesystem::path(config) / "autostart" / entry_name;
  if (home && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / ".config" / "autostart" / entry_name;
  return fail("neither XDG_CONFIG_HOME nor HOME names a folder for the autostart entry");
}

}  // namespace

Result<bool> autostart_is_enabled(std::string_view identifier) {
  auto path = entry_path(identifier);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // Only the file's presence counts, its keys are not read. With the error_code form a missing
  // file or unreadable folder gives false instead of throwing.
  return std::filesystem::is_regular_file(*path, ec);
}

Status autostart_enable(std::string_view identifier) {
  auto path = entry_path(identifier);
  if (!path) return std::unexpected(path.error());
  auto executable = this_executable();
  if (!executable) return std::unexpected(executable.error());
  // Exec and TryExec need different escaping of the same path: /opt/50% becomes "/opt/50%%" with
  // its quotes in Exec, but stays /opt/50% in TryExec.
  auto exec = desktop_entry_exec_argument(executable->string());
  auto program = desktop_entry_string(executable->string());
  if (!exec || !program) return fail("this program's path cannot be written into an autostart entry");
  // TryExec: once the program is removed, the session starts nothing at login.
  return write_desktop_entry(*path, "[Desktop Entry]\nType=Application\nName=토반-릴\nTryExec=" + *program +
                                        "\nExec=" + *exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

Status autostart_disable(std::string_view identifier) {
  auto path = entry_path(identifier);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  // Removing a file that is not there sets no error, so disabling twice succeeds.
  std::filesystem::remove(*path, ec);
  if (ec) return fail("cannot remove " + path->string() + ": " + ec.message());
  return {};
}

}  // namespace plumquill::platform
