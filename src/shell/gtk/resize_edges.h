#pragma once
// Edges and corners that resize a frameless window, as a frame's would: strips a few pixels
// inside the window's border, over its web view, show the resize cursors, and a press there
// hands the resize to the window manager, which keeps to the window's minimum size. The
// window then hears its new size as after any other resize. Event-loop thread only.
#include <gtk/gtk.h>

namespace plumquill::shell::gtk {

// `content` inside a container that lays the resize strips over it; add the container to
// the window in its place.
GtkWidget* with_resize_edges(GtkWidget* content);

}  // namespace plumquill::shell::gtk
