#include "core/window_walks.h"

#include <algorithm>
#include <mutex>
#include <span>

#include "core/window_registry.h"

namespace plumquill::core {

namespace {

void show_focus_and_ask_for_input(shell::App& app, shell::Window& window) {
  (void)window.show();
  focus_window(window);
  (void)app.emit("quick-input-focus", nullptr);
}

// Brings up the first window of `order` that is hidden or missing; with all of them
// visible, the last one once more. A missing window is only built: its page shows it. The
// spare and main are hidden windows like any other, and are left to their page while that
// still loads: shown before, they would take the focus and lose the keys typed meanwhile.
void walk(shell::App& app, Desktop& desktop, std::span<const std::string_view> order) {
  std::lock_guard guard(desktop.state.window_lifecycle.lock);
  for (std::string_view label : order) {
    const auto spare = take_spare_window(desktop.state.spare_window, label);
    auto window = app.get_window(label);
    if (!window) {
      (void)get_or_create_window(app, desktop.windows, label);
      return;
    }
    if (spare && !*spare) return;
    auto visible = window->is_visible();
    if (visible && *visible) continue;
    show_focus_and_ask_for_input(app, *window);
    return;
  }
  if (auto last = app.get_window(order.back())) show_focus_and_ask_for_input(app, *last);
}

}  // namespace

BoardFit board_fit(const shell::Monitor& monitor) {
  return {{std::max(monitor.size.width - 16, 0), std::max(monitor.size.height - 68, 0)},
          {monitor.position.x + 8, monitor.position.y + 8}};
}

void toggle_window_thread(shell::App& app, Desktop& desktop, const std::string& label) {
  std::lock_guard guard(desktop.state.window_lifecycle.lock);
  const bool existed = app.get_window(label) != nullptr;
  auto window = get_or_create_window(app, desktop.windows, label);
  if (!window) return;
  shell::Window& w = **window;
  if (auto visible = w.is_visible(); visible && *visible) {
    hide_or_close_window(app, w);
    return;
  }
  const bool board = label == "board";
  if (board) {
    if (auto monitor = w.current_monitor(); monitor && *monitor) {
      const BoardFit fit = board_fit(**monitor);
      (void)w.set_size(fit.size);
      (void)w.set_position(fit.position);
    }
  }
  if (!existed) return;  // its page shows it once loaded
  (void)w.show();
  focus_window(w);
  if (board) (void)app.emit("sync-request", nullptr);
}

void open_quick_note_thread(shell::App& app, Desktop& desktop) { walk(app, desktop, kQuickWalk); }

void prepare_spare_window_thread(shell::App& app, Desktop& desktop) {
  std::lock_guard guard(desktop.state.window_lifecycle.lock);
  SpareWindowState& spare = desktop.state.spare_window;
  const auto current = spare_window_label(spare);
  // main is built at start and never closed.
  for (std::string_view label : std::span(kQuickWalk).subspan(1)) {
    const bool exists = app.get_window(label) != nullptr;
    if (label == current && exists) return;  // the walk would show it next already
    if (exists) continue;
    // A spare further on was never shown: it gives way to the window the walk builds next.
    if (current && take_spare_window(spare, *current))
      if (auto further = app.get_window(*current)) (void)further->close();
    mark_spare_window(spare, label);  // before its page can ask to be shown
    if (!get_or_create_window(app, desktop.windows, label)) (void)take_spare_window(spare, label);
    return;
  }
}

void prepare_spare_window_later(shell::App& app, Desktop& desktop) {
  (void)desktop.tasks.start_at(std::chrono::steady_clock::now() + kSpareWindowDelay,
                               [&app, &desktop] { prepare_spare_window_thread(app, desktop); });
}

void open_banner_thread(shell::App& app, Desktop& desktop) { walk(app, desktop, kBannerWalk); }

void start_window_action(shell::App& app, Desktop& desktop, WindowAction action) {
  // A task that cannot start drops the action, as every failure of a window action is.
  (void)desktop.tasks.start([&app, &desktop, action = std::move(action)] {
    switch (action.kind) {
      case WindowAction::Kind::QuickWalk:
        open_quick_note_thread(app, desktop);
        return prepare_spare_window_later(app, desktop);
      case WindowAction::Kind::BannerWalk: return open_banner_thread(app, desktop);
      case WindowAction::Kind::Toggle: return toggle_window_thread(app, desktop, action.label);
    }
  });
}

void toggle_window(shell::App& app, Desktop& desktop, std::string label) {
  start_window_action(app, desktop, {WindowAction::Kind::Toggle, std::move(label)});
}

void open_quick_note(shell::App& app, Desktop& desktop) {
  start_window_action(app, desktop, {WindowAction::Kind::QuickWalk, {}});
}

}  // namespace plumquill::core
