/*
 * Chooses the next window to focus by matching the program's visible windows against the X
 * stacking order, searched from the top.
 */
#include "shell/gtk/focus_handoff.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/x11.h"

namespace plumquill::shell::gtk {

bool has_keyboard_focus(GtkWidget* window) {
  return window && gtk_widget_get_visible(window) && gtk_window_is_active(GTK_WINDOW(window));
}

void hand_on_focus(GtkShellApp& app, GtkWidget* leaving) {
  std::vector<std::pair<std::uint64_t, std::shared_ptr<GtkShellWindow>>> candidates;
  for (auto& window : app.windows()) {
    GtkWidget* widget = window->widget();
    if (!widget || widget == leaving || !gtk_widget_get_visible(widget)) continue;
    // A widget not yet realized has no X window to look up in the stacking order.
    if (GdkWindow* shown = gtk_widget_get_window(widget)) candidates.emplace_back(x11_window_id(shown), window);
  }
  if (candidates.empty()) return;
  const std::vector<std::uint64_t> stack = x11_stacking_order(gdk_screen_get_default());
  // With a stack of 5, 7, 9 and candidates 5 and 7, 9 is passed over and 7 gets the focus.
  for (auto id = stack.rbegin(); id != stack.rend(); ++id)
    for (auto& [candidate, window] : candidates)
      if (candidate == *id) {
        (void)window->set_focus();
        (void)window->webview_set_focus();
        return;
      }
}

}  // namespace plumquill::shell::gtk
