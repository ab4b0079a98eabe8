/*
 * Shows the desktop's file chooser without blocking: the function returns once it is shown, and
 * the response handler later answers the request with the chosen paths or a cancel, releases the
 * chooser and reports the end.
 */
#include "shell/gtk/file_chooser.h"

#include <memory>
#include <vector>

namespace plumquill::shell::gtk {

namespace {

constexpr char kTitle[] = "사진 또는 파일 첨부";

struct Pending {
  WebKitFileChooserRequest* request;
  std::function<void()> closed;
  ~Pending() { g_object_unref(request); }
};

void on_response(GtkNativeDialog* chooser, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    std::vector<const char*> paths;
    // The array only borrows the list's strings, so the list is freed after the request has been
    // given them.
    for (GSList* item = chosen; item; item = item->next) paths.push_back(static_cast<const char*>(item->data));
    // WebKit finds the end of the array by this null entry.
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(pending->request, paths.data());
    g_slist_free_full(chosen, g_free);
  } else {
    webkit_file_chooser_request_cancel(pending->request);
  }
  gtk_native_dialog_hide(chooser);
  g_object_unref(chooser);
  pending->closed();
}

}  // namespace

void run_file_chooser(GtkWindow* parent, WebKitFileChooserRequest* request, std::function<void()> closed) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(kTitle, parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), webkit_file_chooser_request_get_select_multiple(request));
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request))
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), filter);
  // The answer comes after this function has returned, so the request needs a reference of its
  // own, dropped with Pending.
  auto* pending = new Pending{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), std::move(closed)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace plumquill::shell::gtk
