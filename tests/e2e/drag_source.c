// plumquill-e2e-drag-source: a stand-in file manager for the end-to-end tests. It shows one
// small window at the position given and offers the URIs of its command line as an XDND drag
// of "text/uri-list", as a file manager offers dragged files; xdotool's pointer presses and
// moves start and carry the drag. It prints "ready" once its window is on screen, and
// "dropped" or "refused" when a drag ends, as the drop target answered it.
//   plumquill-e2e-drag-source <x> <y> <uri>…
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static char** uris;
static gboolean refused;

static void on_drag_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info,
                             guint time, gpointer user_data) {
  (void)widget, (void)context, (void)info, (void)time, (void)user_data;
  gtk_selection_data_set_uris(data, uris);
}

static void on_drag_end(GtkWidget* widget, GdkDragContext* context, gpointer user_data) {
  (void)widget, (void)user_data;
  printf(!refused && gdk_drag_drop_succeeded(context) ? "dropped\n" : "refused\n");
  fflush(stdout);
  refused = FALSE;
}

static gboolean on_drag_failed(GtkWidget* widget, GdkDragContext* context, GtkDragResult result, gpointer user_data) {
  (void)widget, (void)context, (void)result, (void)user_data;
  refused = TRUE;
  return TRUE;  // no slide-back animation
}

static gboolean on_mapped(GtkWidget* widget, GdkEvent* event, gpointer user_data) {
  (void)widget, (void)event, (void)user_data;
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    fprintf(stderr, "usage: %s <x> <y> <uri>…\n", argv[0]);
    return 2;
  }
  uris = argv + 3;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "e2e drag source");
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));

  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  static const GtkTargetEntry targets[] = {{"text/uri-list", GTK_TARGET_OTHER_APP, 0}};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_drag_failed), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
