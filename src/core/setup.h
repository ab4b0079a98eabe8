#pragma once
// The set-up step: the program's presence on the desktop, made before any window (the
// tray and the shortcuts are up while the web views are still being made), and the
// start actions once the hidden `main` exists.
#include <string>
#include <vector>

#include "core/desktop.h"

namespace plumquill::core {

// Launcher entry, tray icon, the 24 default shortcuts and the second-launch listener.
// Fails only when the tray icon cannot be built (the shortcuts are then left untouched).
Status setup_app(shell::App& app, Desktop& desktop);

// A quick window when started with "--open-quick"; the viewer when the desktop session
// offers a shortcut in its own settings that the user has not made yet.
void run_start_actions(shell::App& app, Desktop& desktop, const std::vector<std::string>& argv);

}  // namespace plumquill::core
