/*
 * Reacts to window events and to the command lines of later launches. A close request asks the
 * pages to sync, while main's page loading or a quick window's destruction schedules the
 * preparation of a spare, which runs later as a task.
 */
#include "core/window_events.h"

#include <algorithm>

#include "core/window_walks.h"

namespace plumquill::core {

bool has_open_quick_flag(std::span<const std::string> argv) {
  return std::ranges::find(argv, std::string_view("--open-quick")) != argv.end();
}

void on_window_event(shell::App& app, Desktop& desktop, const shell::WindowEvent& event) {
  // An event may carry no window; its label is then empty instead of being read through null.
  const std::string label = event.window ? event.window->label() : std::string();
  switch (event.kind) {
    case shell::WindowEventKind::CloseRequested:
      (void)app.emit("sync-request", nullptr);
      if (event.window && label == "main") {
        // Hiding alone would not stop the close, so main has to refuse it as well.
        if (event.prevent_close) event.prevent_close();
        (void)event.window->hide();
      }
      return;
    case shell::WindowEventKind::PageLoaded:
      if (label == "main") prepare_spare_window_later(app, desktop);
      return;
    case shell::WindowEventKind::Destroyed:
      if (std::ranges::find(kQuickWalk, label) != kQuickWalk.end()) prepare_spare_window_later(app, desktop);
      return;
    default:
      return;
  }
}

void on_second_instance(shell::App& app, Desktop& desktop, const std::vector<std::string>& argv) {
  if (has_open_quick_flag(argv)) open_quick_note(app, desktop);
}

}  // namespace plumquill::core
