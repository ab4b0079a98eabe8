#pragma once
// The X11 calls of the window code, kept apart: Xlib's macros (Status, None, Bool)
// would clash with our names.
#include <gdk/gdk.h>

#include <cstdint>
#include <vector>

namespace plumquill::shell::gtk {

// The X server's current time, which window managers take as a user's request time.
guint32 x11_server_time(GdkWindow* window);
std::uint64_t x11_window_id(GdkWindow* window);
// The screen's top-level windows, bottom first: the window manager's stacking order when it
// keeps one, else the X server's own (no window manager runs).
std::vector<std::uint64_t> x11_stacking_order(GdkScreen* screen);

}  // namespace plumquill::shell::gtk
