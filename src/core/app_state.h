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

// The quick windows built hidden ahead of the quick walk: main, at start, and the spare, until
// the walk reaches it. Their pages ask to be shown once loaded, as every page does; they are
// kept hidden instead, and a walk that reaches one before its page has asked leaves it to its
// page. main is kept so at every load of its page, a reload after a web-process crash included.
struct SpareWindowState {
  std::mutex lock;
  std::string label;          // the spare's; empty when there is none
  bool loaded = false;        // the spare's page has asked to be shown
  bool main_loaded = false;   // main's page has asked to be shown
  bool main_awaited = false;  // a walk reached main before that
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
