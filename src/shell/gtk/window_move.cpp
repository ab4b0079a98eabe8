#include "shell/gtk/window_move.h"

#include <cmath>

namespace plumquill::shell::gtk {

namespace {

GdkDevice* seat_pointer(GtkWidget* widget) {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

int whole(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

void WindowMove::watch(GtkWidget* window, GtkWidget* view) {
  window_ = window;
  view_ = view;
  // Ahead of the view's own handlers, which take these events; each lets them go on.
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_release), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), this);
}

void WindowMove::request() {
  if (!held_) return;
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  GdkDevice* pointer = seat_pointer(window_);
  if (!gdk_window || !pointer) return;
  // The server's word on the button, not the events seen so far: a release may be queued.
  GdkModifierType state{};
  gdk_device_get_state(pointer, gdk_window, nullptr, &state);
  if (!(state & GDK_BUTTON1_MASK)) {
    held_ = false;
    return;
  }
  armed_ = true;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  begin_past_threshold(x, y, gtk_get_current_event_time());
}

void WindowMove::begin_past_threshold(int x, int y, guint32 time) {
  if (!armed_ || !gtk_drag_check_threshold(view_, press_x_, press_y_, x, y)) return;
  armed_ = held_ = false;  // the window manager has the pointer until the release
  gtk_window_begin_move_drag(GTK_WINDOW(window_), GDK_BUTTON_PRIMARY, press_x_, press_y_, time);
}

gboolean WindowMove::on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<WindowMove*>(data);
  // A double click's extra event follows a press of its own.
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  self->held_ = true;
  self->armed_ = false;
  self->press_x_ = whole(event->x_root);
  self->press_y_ = whole(event->y_root);
  return FALSE;
}

gboolean WindowMove::on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<WindowMove*>(data);
  if (event->button == GDK_BUTTON_PRIMARY) self->held_ = self->armed_ = false;
  return FALSE;
}

gboolean WindowMove::on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<WindowMove*>(data);
  if (self->armed_ && (event->state & GDK_BUTTON1_MASK))
    self->begin_past_threshold(whole(event->x_root), whole(event->y_root), event->time);
  return FALSE;
}

}  // namespace plumquill::shell::gtk
