#include "shell/gtk/color_chooser.h"

#include <memory>

namespace plumquill::shell::gtk {

namespace {

constexpr char kTitle[] = "색 선택";

struct Pending {
  WebKitColorChooserRequest* request;
  GtkWidget* dialog;
  std::function<void()> closed;
  ~Pending() { g_object_unref(request); }
};

// Ends the chooser once: the dialog goes, the request is answered, `closed` runs.
void end(Pending* pending, bool chosen) {
  std::unique_ptr<Pending> ending(pending);
  g_signal_handlers_disconnect_by_data(ending->dialog, ending.get());
  g_signal_handlers_disconnect_by_data(ending->request, ending.get());
  if (chosen) {
    GdkRGBA colour;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(ending->dialog), &colour);
    webkit_color_chooser_request_set_rgba(ending->request, &colour);
  }
  gtk_widget_destroy(ending->dialog);
  webkit_color_chooser_request_finish(ending->request);
  ending->closed();
}

void on_response(GtkDialog*, gint response, gpointer data) {
  end(static_cast<Pending*>(data), response == GTK_RESPONSE_OK);
}

// The page let the request go (the input went away): the chooser goes with it.
void on_finished(WebKitColorChooserRequest*, gpointer data) { end(static_cast<Pending*>(data), false); }

}  // namespace

void run_color_chooser(GtkWindow* parent, WebKitColorChooserRequest* request, std::function<void()> closed) {
  GtkWidget* dialog = gtk_color_chooser_dialog_new(kTitle, parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // Over its window, which stays above every other.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  GdkRGBA colour;
  webkit_color_chooser_request_get_rgba(request, &colour);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &colour);
  auto* pending = new Pending{static_cast<WebKitColorChooserRequest*>(g_object_ref(request)), dialog, std::move(closed)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  g_signal_connect(request, "finished", G_CALLBACK(on_finished), pending);
  gtk_widget_show(dialog);
}

}  // namespace plumquill::shell::gtk
