#pragma once
// What start-up hands the shell: the manifest, the hooks, and the services to start.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace plumquill::shell {

struct EmbeddedAsset {
  std::string key;           // "/index.html", "/assets/index-….js"
  const unsigned char* data;  // one brotli stream
  std::size_t size;
};

struct Manifest {
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;  // in manifest order
  std::vector<EmbeddedAsset> assets;
  std::vector<unsigned char> default_icon_rgba;  // 32 x 32, RGBA, rows from the top
  int default_icon_size = 32;
};

// PageLoaded: the window's page has finished loading (again after each reload).
enum class WindowEventKind { CloseRequested, Destroyed, Focused, Moved, Resized, PageLoaded };

struct WindowEvent {
  WindowEventKind kind;
  WindowHandle window;
  // For CloseRequested: call to keep the window open.
  std::function<void()> prevent_close;
};

// Launch at login, which the page's settings switch: the desktop's own way of starting the
// program when the user logs in.
struct Autostart {
  std::function<Result<bool>()> is_enabled;
  std::function<Status()> enable;
  std::function<Status()> disable;
};

// What the desktop session offers beside the program's own windows, which the viewer tells
// the user about: whether the quick-note shortcut has to live in the desktop's own keyboard
// settings to work over every window, and whether a tray shows the program's icon.
struct DesktopSession {
  enum class Shortcut { NotNeeded, Offered, Made };
  std::function<Shortcut()> shortcut;
  // Makes that shortcut, once the user has agreed.
  std::function<Status()> make_shortcut;
  std::function<bool()> tray_shown;
};

struct AppBuilder {
  // Runs on the event-loop thread before any window exists (the tray and the shortcut
  // grabs come first); a failure ends start-up with 101.
  std::function<Status(App&)> setup;
  // Runs on the event-loop thread once the start windows exist.
  std::function<void(App&)> started;
  std::function<void(App&, const WindowEvent&)> on_window_event;
  CommandHandler on_command;
  // What the shell operations "autostartIsEnabled", "autostartEnable" and "autostartDisable" reach.
  Autostart autostart;
  // What "desktopSession" answers and "makeDesktopShortcut" does.
  DesktopSession desktop_session;
};

// Builds the application and runs its event loop on the calling (main) thread.
// Returns the exit code, or an error when the application could not be built or started.
Result<int> run_app(AppBuilder builder, Manifest manifest, const std::vector<std::string>& argv);

}  // namespace plumquill::shell
