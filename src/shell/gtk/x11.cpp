/*
 * Wraps GDK's X11 calls and one direct Xlib query, handing window ids out as plain 64-bit
 * integers.
 */
#include "shell/gtk/x11.h"

#include <gdk/gdkx.h>

namespace plumquill::shell::gtk {

guint32 x11_server_time(GdkWindow* window) { return gdk_x11_get_server_time(window); }

std::uint64_t x11_window_id(GdkWindow* window) { return gdk_x11_window_get_xid(window); }

std::vector<std::uint64_t> x11_stacking_order(GdkScreen* screen) {
  std::vector<std::uint64_t> order;
  if (GList* stack = gdk_screen_get_window_stack(screen)) {
    for (GList* item = stack; item; item = item->next) order.push_back(gdk_x11_window_get_xid(GDK_WINDOW(item->data)));
    // The caller owns both the list and a reference to each window in it.
    g_list_free_full(stack, g_object_unref);
    return order;
  }
  Display* display = gdk_x11_display_get_xdisplay(gdk_screen_get_display(screen));
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, gdk_x11_window_get_xid(gdk_screen_get_root_window(screen)), &root, &parent, &children,
                 &count)) {
    // XQueryTree lists children bottom first too, so neither path reverses; without children the
    // order stays empty.
    order.assign(children, children + count);
    if (children) XFree(children);
  }
  return order;
}

}  // namespace plumquill::shell::gtk
