#pragma once
// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), the
// way a Wayland desktop that has it (KDE Plasma 5.27, GNOME 48) lets a program have
// shortcuts over every window: the program names its shortcuts and the keys it would like,
// the desktop asks the user and says when one is pressed.
#include <memory>

#include "base/result.h"
#include "shell/global_shortcuts.h"
#include "shell/shell.h"

namespace plumquill::platform {

// Whether the session is a Wayland one whose portal has global shortcuts; asked once.
bool portal_shortcuts_available();

// Call on the event-loop thread; presses are reported there.
Result<std::unique_ptr<shell::GlobalShortcutService>> start_portal_shortcuts(shell::App& app,
                                                                              shell::ShortcutHandler handler);

}  // namespace plumquill::platform
