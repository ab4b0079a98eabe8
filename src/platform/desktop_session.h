#pragma once
// What the desktop session lets the program do beside its own windows. On GNOME on
// Wayland a key pressed while a native Wayland window has the keyboard never reaches the
// program's key grabs (it runs on Xwayland), so there the program offers the user a
// shortcut in GNOME's own keyboard settings that starts it with "--open-quick"; a
// desktop without a tray host shows no tray icon.
#include <string>

#include "base/result.h"
#include "shell/app_builder.h"

namespace plumquill::platform {

// Offered on GNOME on Wayland while GNOME's settings lack the shortcut, Made once they hold
// it, NotNeeded elsewhere (on an X11 session the program's own key grabs see every key; a
// session with the portal's global shortcuts has those).
shell::DesktopSession::Shortcut desktop_shortcut_state();
// Adds the quick-note shortcut (Ctrl+Alt+N) to GNOME's custom keyboard shortcuts, running
// `program` with "--open-quick"; the user may change or remove it in GNOME's Settings.
Status make_desktop_shortcut(const std::string& program);

// Whether the session is a Wayland one (the program itself still runs on Xwayland).
bool wayland_session();

// Whether a tray shows the program's icon: a StatusNotifier host on the session bus, or a
// classic X tray on the display.
bool tray_host_present();

}  // namespace plumquill::platform
