#pragma once
// Fakes of the desktop services and a Desktop over a FakeApp, for tests of the window
// actions, shortcuts, tray and drag.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/desktop.h"
#include "core/window_registry.h"
#include "support/fake_shell.h"

namespace plumquill::testing {

// The 24 window labels of the manifest, in its order, as minimal configurations.
inline std::vector<shell::WindowConfig> desktop_window_configs() {
  std::vector<std::string> labels{"main"};
  for (int i = 2; i <= 9; ++i) labels.push_back("quick-" + std::to_string(i));
  for (int i = 1; i <= 3; ++i) labels.push_back("banner-" + std::to_string(i));
  labels.insert(labels.end(), {"viewer", "board", "category-1", "unclassified"});
  for (int i = 2; i <= 9; ++i) labels.push_back("category-" + std::to_string(i));
  std::vector<shell::WindowConfig> configs;
  for (auto& label : labels) configs.push_back({.label = label, .title = "토반-릴", .width = 400, .height = 300});
  return configs;
}

// Polls `done` until it holds; a generous bound keeps a loaded machine from failing it.
inline bool eventually(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20)) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class FakeShortcutService : public shell::GlobalShortcutService {
 public:
  Status register_shortcut(const shell::Shortcut& shortcut) override {
    std::lock_guard guard(mutex);
    if (refused.contains(shortcut.id)) return fail("the key combination is already taken by another program");
    registered.push_back(shortcut);
    return {};
  }
  Status unregister_all() override {
    std::lock_guard guard(mutex);
    ++unregister_calls;
    if (!unregister_failure.empty()) return fail(unregister_failure);
    registered.clear();
    return {};
  }

  std::mutex mutex;
  std::set<std::uint32_t> refused;
  std::string unregister_failure;
  std::vector<shell::Shortcut> registered;
  int unregister_calls = 0;
};

// Plays back a list of readings; past the end, every reading fails.
class FakePointer : public shell::Pointer {
 public:
  explicit FakePointer(std::vector<Result<shell::PointerState>> readings) : readings_(readings.begin(), readings.end()) {}
  Result<shell::PointerState> query() override {
    if (readings_.empty()) return fail("no more readings");
    auto next = readings_.front();
    readings_.pop_front();
    return next;
  }

 private:
  std::deque<Result<shell::PointerState>> readings_;
};

// The startup tasks of a program that runs without a package identity, as on Linux.
inline core::StartupTasks unpackaged_startup_tasks() {
  return {
      .has_package_identity = [] { return false; },
      .open = [](std::string_view id) -> Result<std::unique_ptr<platform::StartupTask>> {
        return fail("this program runs without a package identity, so it has no startup task \"" + std::string(id) +
                    "\"");
      },
  };
}

struct DesktopFixture {
  FakeApp app;
  core::AppState state;
  std::vector<shell::WindowConfig> configs = desktop_window_configs();
  core::Desktop desktop{state, configs};

  DesktopFixture() { state.categories.categories = default_categories(); }

  // A window built hidden whose page has not yet started.
  std::shared_ptr<FakeWindow> starting(const std::string& label) {
    for (auto& config : configs)
      if (config.label == label) {
        (void)app.build_window(config);
        return app.window(label);
      }
    return nullptr;
  }

  // A window that exists, visible or hidden, its page started (main's has asked to be shown).
  std::shared_ptr<FakeWindow> present(const std::string& label, bool visible) {
    auto window = starting(label);
    if (!window) return nullptr;
    if (label == "main") (void)core::show_initialized_window(state.spare_window, *window);
    window->visible = visible;
    return window;
  }

  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (auto& e : app.events()) names.push_back(e.event);
    return names;
  }
};

}  // namespace plumquill::testing
