#include "core/window_events.h"

#include <algorithm>

#include "core/window_walks.h"

namespace plumquill::core {

bool has_open_quick_flag(std::span<const std::string> argv) {
  return std::ranges::find(argv, std::string_view("--open-quick")) != argv.end();
}

void on_window_event(shell::App& app, const shell::WindowEvent& event) {
  if (event.kind != shell::WindowEventKind::CloseRequested) return;
  (void)app.emit("sync-request", nullptr);
  if (event.window && event.window->label() == "main") {
    if (event.prevent_close) event.prevent_close();
    (void)event.window->hide();
  }
}

void on_second_instance(shell::App& app, Desktop& desktop, const std::vector<std::string>& argv) {
  if (has_open_quick_flag(argv)) open_quick_note(app, desktop);
}

}  // namespace plumquill::core
