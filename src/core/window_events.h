#pragma once
// The shell's hooks for window events and for a second launch.
#include <span>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "shell/app_builder.h"

namespace plumquill::core {

// True when one argument is exactly "--open-quick" (byte for byte).
bool has_open_quick_flag(std::span<const std::string> argv);

// A close request tells every page to sync first; `main` is kept and hidden instead of
// closed, every other window closes. Once main's page has loaded, and after a quick window
// closed, a spare quick window is prepared. Other events are left to the shell.
void on_window_event(shell::App& app, Desktop& desktop, const shell::WindowEvent& event);

// A later launch with "--open-quick" opens a quick window here; without it nothing changes.
void on_second_instance(shell::App& app, Desktop& desktop, const std::vector<std::string>& argv);

}  // namespace plumquill::core
