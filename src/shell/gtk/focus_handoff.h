#pragma once
// Handing the keyboard focus on when a window of the program goes away. Window managers give
// no focus back to windows without a taskbar button when the focused one hides or closes, so
// the keys typed next would be lost, or go to another program's window behind ours. The
// program therefore hands the focus on itself, as hiding the active window does on desktops
// that pick the next window themselves. Event-loop thread only.
#include <gtk/gtk.h>

namespace plumquill::shell::gtk {

class GtkShellApp;

// Whether `window` has the keyboard focus now: asked just before it hides or closes.
bool has_keyboard_focus(GtkWidget* window);
// Gives the focus to the topmost visible window of the program other than `leaving` (when
// given), and to its web view (whose page then puts it where it belongs, a quick window's text box). With
// no such window nothing happens.
void hand_on_focus(GtkShellApp& app, GtkWidget* leaving);

}  // namespace plumquill::shell::gtk
