// plumquill-key-witness: the window in front of the program in the GNOME on Wayland tests,
// a native Wayland window (GDK_BACKEND=wayland) or an Xwayland one (GDK_BACKEND=x11) as the
// user's other programs are. It says on standard output what it is given: "focus-in",
// "focus-out", and "key <key name>" for every key press it receives, so a test knows that it
// had the keyboard before a shortcut and that none of what was typed afterwards reached it.
#include <gtk/gtk.h>
#include <stdio.h>

static gboolean on_focus(GtkWidget* widget, GdkEventFocus* event, gpointer user_data) {
  (void)widget, (void)user_data;
  printf(event->in ? "focus-in\n" : "focus-out\n");
  fflush(stdout);
  return FALSE;
}

static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer user_data) {
  (void)widget, (void)user_data;
  const char* name = gdk_keyval_name(event->keyval);
  printf("key %s\n", name ? name : "?");
  fflush(stdout);
  return TRUE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "key witness");
  gtk_window_set_default_size(GTK_WINDOW(window), 900, 600);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), NULL);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), NULL);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
