/*
 * Describes the tray icon with its menu and turns their events into actions. The callbacks
 * installed by tray_settings lead to the two handlers, which exit the program or start window
 * actions; icon clicks first pass a time gate whose last accepted moment is kept in the shared
 * state.
 */
#include "core/tray_menu.h"

#include <mutex>

#include "core/window_walks.h"

namespace plumquill::core {

shell::TraySettings tray_settings(shell::App& app, Desktop& desktop) {
  shell::TraySettings settings;
  settings.id = "plumquill-tray";
  settings.icon_rgba = desktop.icon_rgba;
  settings.icon_size = desktop.icon_size;
  settings.tooltip = "토반-릴";
  settings.menu = {{"quick", "빠른 메모 열기"}, {"viewer", "전체 메모 열기"}, {"quit", "종료"}};
  // Both callbacks hold references, so `app` and `desktop` must outlive the tray that keeps these
  // settings.
  settings.on_menu = [&app, &desktop](const std::string& id) { on_tray_menu_event(app, desktop, id); };
  settings.on_icon = [&app, &desktop](const shell::TrayIconEvent& e) { on_tray_icon_event(app, desktop, e); };
  return settings;
}

void on_tray_menu_event(shell::App& app, Desktop& desktop, const std::string& item_id) {
  if (item_id == "quit") {
    app.exit(0);
  } else if (item_id == "quick") {
    open_quick_note(app, desktop);
  } else if (item_id == "viewer") {
    toggle_window(app, desktop, "viewer");
  }
}

void on_tray_icon_event(shell::App& app, Desktop& desktop, const shell::TrayIconEvent& event) {
  using shell::TrayIconEvent;
  // Acting on the release alone makes one press and release count once. Other events return here,
  // before the gate, and so cannot use up its interval.
  if (event.kind != TrayIconEvent::Kind::Click || event.button != shell::MouseButton::Left ||
      event.state != shell::ButtonState::Up)
    return;
  if (accept_tray_activation(desktop.state.tray_activation, std::chrono::steady_clock::now()))
    open_quick_note(app, desktop);
}

bool accept_tray_activation(TrayActivationState& state, std::chrono::steady_clock::time_point now) {
  std::lock_guard guard(state.lock);
  // A refused click leaves the stamp alone: after one accepted at 0 ms, a click at 500 ms is
  // refused and one at 700 ms is accepted.
  if (state.last_activation && now >= *state.last_activation && now - *state.last_activation < kTrayDebounce)
    return false;
  state.last_activation = now;
  return true;
}

}  // namespace plumquill::core
