#pragma once
// The managed state start-up registers, each value behind its own lock.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cloud_login/login_state.h"
#include "core/records.h"

namespace plumquill::core {

// Held for the whole run of a window action started by a shortcut, the tray or a
// second launch, so two such actions never interleave.
struct WindowLifecycleState {
  std::mutex lock;
};

// The quick window built hidden ahead of the quick walk, until the walk reaches it. Its page
// asks to be shown once loaded, as every page does; the spare is kept hidden instead.
struct SpareWindowState {
  std::mutex lock;
  std::string label;    // empty when there is none
  bool loaded = false;  // its page has asked to be shown
};

struct TrayActivationState {
  std::mutex lock;
  std::optional<std::chrono::steady_clock::time_point> last_activation;
};

struct CategoryState {
  std::mutex lock;
  std::vector<CategoryConfig> categories;
};

struct ShortcutActionState {
  std::mutex lock;
  std::unordered_map<std::uint32_t, std::string> actions;  // shortcut id -> action
};

struct AppState {
  WindowLifecycleState window_lifecycle;
  SpareWindowState spare_window;
  TrayActivationState tray_activation;
  CategoryState categories;
  ShortcutActionState shortcut_actions;
  cloud_login::CloudLoginState cloud_login;
};

}  // namespace plumquill::core
