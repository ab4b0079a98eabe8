#pragma once
// What the desktop actions (walks, toggles, shortcuts, tray, drag, set-up) reach: the
// managed state, the windows' configurations, the platform services and the runner of
// every background task. One value lives for the whole run; its tasks keep a reference
// to it, and it stops them before anything of it goes.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/packaged_autostart.h"
#include "platform/single_instance.h"
#include "shell/app_builder.h"
#include "shell/global_shortcuts.h"
#include "shell/pointer.h"
#include "shell/shell.h"
#include "shell/tray.h"
#include "tasks/serial_queue.h"
#include "tasks/tasks.h"

namespace plumquill::core {

// The platform side, handed in: the program hands in the system's (core/run.cpp), tests
// their fakes.
struct DesktopServices {
  std::function<Result<std::unique_ptr<shell::GlobalShortcutService>>(shell::App&, shell::ShortcutHandler)>
      start_shortcuts;
  std::function<Status(shell::App&, shell::TraySettings)> build_tray;
  std::function<Result<std::unique_ptr<shell::Pointer>>()> open_pointer;
  std::function<void(const std::vector<unsigned char>& icon_rgba, int icon_size)> ensure_start_menu_entry;
  StartupTasks startup_tasks;
  // Whether the quick-note shortcut must live in the desktop's own settings, and the tray.
  shell::DesktopSession session;
};

struct Desktop {
  AppState& state;
  std::span<const shell::WindowConfig> windows;
  DesktopServices services;
  std::vector<unsigned char> icon_rgba;  // the default window icon, square RGBA
  int icon_size = 32;
  platform::InstanceGuard* instance = nullptr;  // the running instance's guard, when there is one
  // Set by the set-up step.
  std::unique_ptr<shell::GlobalShortcutService> shortcuts;
  // Where the storage commands run, one after the other.
  SerialQueue storage_commands;
  // Last, so it is stopped first: command tasks, window actions, the drag, sign-in expiry.
  TaskRunner tasks;
};

}  // namespace plumquill::core
