#include "core/setup.h"

#include "core/global_shortcuts.h"
#include "core/tray_menu.h"
#include "core/window_events.h"
#include "core/window_walks.h"

namespace plumquill::core {

Status setup_app(shell::App& app, Desktop& desktop) {
  desktop.services.ensure_start_menu_entry(desktop.icon_rgba, desktop.icon_size);

  if (auto tray = desktop.services.build_tray(app, tray_settings(app, desktop)); !tray) return tray;

  auto service = desktop.services.start_shortcuts(app, [&app, &desktop](std::uint32_t id, shell::ShortcutState s) {
    on_global_shortcut(app, desktop, id, s);
  });
  // Without the service no shortcut works, and nothing says so: the tray still does.
  if (service) {
    desktop.shortcuts = std::move(*service);
    register_default_shortcuts(*desktop.shortcuts, desktop.state.shortcut_actions);
  }

  if (desktop.instance)
    desktop.instance->serve(app, [&desktop](shell::App& a, const std::vector<std::string>& args) {
      on_second_instance(a, desktop, args);
    });
  return {};
}

void run_start_actions(shell::App& app, Desktop& desktop, const std::vector<std::string>& argv) {
  if (has_open_quick_flag(argv)) open_quick_note(app, desktop);
  // Where the program's own shortcuts do not reach it, the viewer asks the user whether to
  // put the quick-note shortcut into the desktop's settings; until then nothing else shows
  // that the program runs.
  const auto& session = desktop.services.session;
  if (session.shortcut && session.shortcut() == shell::DesktopSession::Shortcut::Offered)
    toggle_window(app, desktop, "viewer");
}

}  // namespace plumquill::core
