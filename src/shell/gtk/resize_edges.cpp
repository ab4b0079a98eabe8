#include "shell/gtk/resize_edges.h"

namespace plumquill::shell::gtk {

namespace {

constexpr int kThickness = 4;     // how far inside the border a strip reaches
constexpr int kCornerLength = 14;  // how far along the border a corner reaches from it

// One strip: the window edge it moves, where it lies, and its size (-1 along a whole side).
struct Strip {
  GdkWindowEdge edge;
  GtkAlign horizontal;
  GtkAlign vertical;
  int width;
  int height;
  const char* cursor;
};

// The sides first, then each corner as two short strips along its two sides, laid over them.
constexpr Strip kStrips[] = {
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, kThickness, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, kThickness, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, kThickness, -1, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, kThickness, -1, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, kCornerLength, kThickness, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, kThickness, kCornerLength, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, kCornerLength, kThickness, "ne-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, kThickness, kCornerLength, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, kCornerLength, kThickness, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, kThickness, kCornerLength, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, kCornerLength, kThickness, "se-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, kThickness, kCornerLength, "se-resize"},
};

// The overlay gives each strip a window of its own, which takes the strip's cursor.
void on_realize(GtkWidget* widget, gpointer strip) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkCursor* cursor =
      gdk_cursor_new_from_name(gdk_window_get_display(window), static_cast<const Strip*>(strip)->cursor);
  gdk_window_set_cursor(window, cursor);
  if (cursor) g_object_unref(cursor);
}

gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer strip) {
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(widget));
  if (gtk_window_is_maximized(window)) return FALSE;
  gtk_window_begin_resize_drag(window, static_cast<const Strip*>(strip)->edge, event->button,
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

}  // namespace

GtkWidget* with_resize_edges(GtkWidget* content) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  for (const Strip& strip : kStrips) {
    GtkWidget* area = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(area), FALSE);
    gtk_widget_set_halign(area, strip.horizontal);
    gtk_widget_set_valign(area, strip.vertical);
    gtk_widget_set_size_request(area, strip.width, strip.height);
    auto* data = const_cast<Strip*>(&strip);
    g_signal_connect(area, "realize", G_CALLBACK(on_realize), data);
    g_signal_connect(area, "button-press-event", G_CALLBACK(on_press), data);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), area);
    gtk_widget_show(area);
  }
  gtk_widget_show(overlay);
  return overlay;
}

}  // namespace plumquill::shell::gtk
