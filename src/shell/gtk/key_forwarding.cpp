#include "shell/gtk/key_forwarding.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plumquill::shell::gtk {

namespace {

constexpr char kSeenKeys[] = "plumquill-seen-keys";

// The last key presses a view took, by time and key code: enough for keys typed ahead
// while the page still works on earlier ones.
struct SeenKeys {
  std::array<std::pair<guint32, guint16>, 16> keys{};
  std::size_t next = 0;

  void add(const GdkEventKey* event) { keys[next++ % keys.size()] = {event->time, event->hardware_keycode}; }
  bool has(const GdkEventKey* event) const {
    return std::ranges::find(keys, std::pair{event->time, event->hardware_keycode}) != keys.end();
  }
};

gboolean on_view_key_press(GtkWidget* view, GdkEventKey* event, gpointer) {
  static_cast<SeenKeys*>(g_object_get_data(G_OBJECT(view), kSeenKeys))->add(event);
  return FALSE;
}

// The window's web view, inside the containers laid around it (the resize edges).
GtkWidget* window_view(GtkWidget* window) {
  GtkWidget* widget = window;
  while (GTK_IS_BIN(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
  return widget && WEBKIT_IS_WEB_VIEW(widget) ? widget : nullptr;
}

// Key snoopers see a key before GTK checks that its window is still on screen; no signal
// does. A key press for a hidden window that its view took before is WebKit's hand-back.
gint on_key_snooped(GtkWidget* grab_widget, GdkEventKey* event, gpointer) {
  if (event->type != GDK_KEY_PRESS || !event->window || gdk_window_is_viewable(event->window)) return FALSE;
  GtkWidget* view = window_view(gtk_widget_get_toplevel(grab_widget));
  auto* seen = view ? static_cast<SeenKeys*>(g_object_get_data(G_OBJECT(view), kSeenKeys)) : nullptr;
  if (!seen || !seen->has(event)) return FALSE;
  // The view passes a handed-back key on to GTK's key bindings, which have none for it.
  GTK_WIDGET_GET_CLASS(view)->key_press_event(view, event);
  return TRUE;
}

}  // namespace

void install_key_forwarding_guard() {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_key_snooper_install(on_key_snooped, nullptr);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void watch_view_keys(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), kSeenKeys, new SeenKeys, [](gpointer seen) { delete static_cast<SeenKeys*>(seen); });
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_view_key_press), nullptr);
}

}  // namespace plumquill::shell::gtk
