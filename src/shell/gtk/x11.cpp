#include "shell/gtk/x11.h"

#include <gdk/gdkx.h>

namespace plumquill::shell::gtk {

guint32 x11_server_time(GdkWindow* window) { return gdk_x11_get_server_time(window); }

std::uint64_t x11_window_id(GdkWindow* window) { return gdk_x11_window_get_xid(window); }

}  // namespace plumquill::shell::gtk
