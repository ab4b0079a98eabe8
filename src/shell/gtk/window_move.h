#pragma once
// Moving a window by a press in its page's title bar, as the toolkit's own header bars do.
// The page asks for the move when the primary button goes down, but its request can arrive
// late, even after the release. The move begins only once the pointer has gone past the
// desktop's drag threshold with the button still held: a plain click starts no move, so the
// window manager takes no grab, the page keeps the keyboard focus, and a late request never
// leaves the window following a released pointer. Event-loop thread only.
#include <gtk/gtk.h>

namespace plumquill::shell::gtk {

class WindowMove {
 public:
  // Follows the presses and pointer motion `view` receives inside `window`; both outlive this.
  void watch(GtkWidget* window, GtkWidget* view);
  // The page's request: a move begins once the pointer leaves the press's threshold, if the
  // primary button is held now.
  void request();

 private:
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
  // Begins the move when the pointer, at root position (x, y), is past the threshold.
  void begin_past_threshold(int x, int y, guint32 time);

  GtkWidget* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  bool held_ = false;   // the primary button went down in the view and is not up yet
  bool armed_ = false;  // the page asked for a move during this press
  int press_x_ = 0;     // root position of that press
  int press_y_ = 0;
};

}  // namespace plumquill::shell::gtk
