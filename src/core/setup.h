#pragma once
// The set-up step: the program's presence on the desktop, made once the hidden `main`
// exists and before the event loop handles anything else.
#include <string>
#include <vector>

#include "core/desktop.h"

namespace plumquill::core {

// Launcher entry, tray icon, the 24 default shortcuts, the second-launch listener, and a
// quick window when started with "--open-quick". Fails only when the tray icon cannot
// be built (the shortcuts are then left untouched).
Status setup_app(shell::App& app, Desktop& desktop, const std::vector<std::string>& argv);

}  // namespace plumquill::core
