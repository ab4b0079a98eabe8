#pragma once
// The X11 calls of the window code, kept apart: Xlib's macros (Status, None, Bool)
// would clash with our names.
#include <gdk/gdk.h>

#include <cstdint>

namespace plumquill::shell::gtk {

// The X server's current time, which window managers take as a user's request time.
guint32 x11_server_time(GdkWindow* window);
std::uint64_t x11_window_id(GdkWindow* window);

}  // namespace plumquill::shell::gtk
