/*
 * Finds, builds, dismisses, shows and focuses windows, and keeps the record of the spare window. A
 * walk over the windows calls take_spare_window, while a page that has loaded reports through
 * show_initialized_window. Both work on SpareWindowState under its lock, so whichever comes second
 * sees what the first one left and the window is shown by the right side.
 */
#include "core/window_registry.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

namespace plumquill::core {

namespace {

constexpr std::string_view kMainLabel = "main";

constexpr std::array<std::string_view, 6> kPersistentLabels{"main",     "quick-2",  "quick-3",
                                                            "banner-1", "banner-2", "banner-3"};

// Hides a persistent window and closes any other, after telling every page to sync.
Status dismiss(shell::App& app, shell::Window& window) {
  (void)app.emit("sync-request", nullptr);
  return is_persistent_label(window.label()) ? window.hide() : window.close();
}

}  // namespace

bool is_persistent_label(std::string_view label) {
  return std::ranges::find(kPersistentLabels, label) != kPersistentLabels.end();
}

Result<shell::WindowHandle> get_or_create_window(shell::App& app, std::span<const shell::WindowConfig> configs,
                                                 std::string_view label) {
  // Reusing a window that exists keeps a repeated request from building a second one under the
  // same label.
  if (auto existing = app.get_window(label)) return existing;
  auto entry = std::ranges::find(configs, label, &shell::WindowConfig::label);
  if (entry == configs.end()) return fail("window config not found: " + std::string(label));
  return app.build_window(*entry);
}

Status hide_window(shell::App& app, shell::Window& window) { return dismiss(app, window); }

void hide_or_close_window(shell::App& app, shell::Window& window) { (void)dismiss(app, window); }

Status show_initialized_window(SpareWindowState& spare, shell::Window& window) {
  {
    std::lock_guard guard(spare.lock);
    if (spare.label == window.label()) {
      spare.loaded = true;
      return {};
    }
    if (window.label() == kMainLabel) {
      spare.main_loaded = true;
      // Tests and clears the wait in one step: if a walk came first, main is shown now, and a
      // later report from its page does not show it again.
      if (!std::exchange(spare.main_awaited, false)) return {};
    }
  }
  // The lock is already released here, so showing and focusing do not hold up other users of the
  // spare's state.
  if (auto shown = window.show(); !shown) return shown;
  focus_window(window);
  return {};
}

void mark_spare_window(SpareWindowState& spare, std::string_view label) {
  std::lock_guard guard(spare.lock);
  spare.label = label;
  spare.loaded = false;
}

std::optional<std::string> spare_window_label(SpareWindowState& spare) {
  std::lock_guard guard(spare.lock);
  if (spare.label.empty()) return std::nullopt;
  return spare.label;
}

std::optional<bool> take_spare_window(SpareWindowState& spare, std::string_view label) {
  std::lock_guard guard(spare.lock);
  if (label == kMainLabel) {
    // If main's page is still loading, this records the wait and answers false, and the page's own
    // report then shows the window. If it has loaded, the wait is cleared and the answer is true,
    // so the caller can show main itself.
    spare.main_awaited = !spare.main_loaded;
    return spare.main_loaded;
  }
  if (spare.label.empty() || spare.label != label) return std::nullopt;
  spare.label.clear();
  return std::exchange(spare.loaded, false);
}

void focus_window(shell::Window& window) {
  (void)window.notify_webview_parent_moved();
  (void)window.set_focus();
  (void)window.webview_set_focus();
}

}  // namespace plumquill::core
