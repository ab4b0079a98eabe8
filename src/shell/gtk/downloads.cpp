#include "shell/gtk/downloads.h"

#include <string_view>

#include "base/json.h"
#include "shell/download_path.h"
#include "shell/gtk/gtk_app.h"

namespace plumquill::shell::gtk {

namespace {

constexpr char kDownloadSaved[] = "plumquill://download-saved";
constexpr char kDownloadFailed[] = "plumquill://download-failed";
// WebKit writes a download under its name with this added until it is done.
constexpr std::string_view kPartSuffix = ".wkdownload";
// Set on a download whose end was told already: a failure, told once, is followed by its end.
constexpr char kToldKey[] = "plumquill-end-told";

// Tells the page that started the download how it ended, once.
void tell_end(GtkShellApp& app, WebKitDownload* download, const char* event, const std::string& text) {
  if (g_object_get_data(G_OBJECT(download), kToldKey)) return;
  g_object_set_data(G_OBJECT(download), kToldKey, GINT_TO_POINTER(1));
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (const auto& window : app.windows())
    if (view && window->web_view() == view) window->deliver(event, dump_json(Json(text)));
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer app) {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!folder) folder = g_get_home_dir();
  const auto path = free_download_path(folder, suggested ? suggested : "", kLongestFileName - kPartSuffix.size());
  if (!path) {
    tell_end(*static_cast<GtkShellApp*>(app), download, kDownloadFailed, path.error());
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer app) {
  tell_end(*static_cast<GtkShellApp*>(app), download, kDownloadFailed, error ? error->message : "");
}

// Also after a failure, which has been told by then.
void on_finished(WebKitDownload* download, gpointer app) {
  const gchar* path = webkit_download_get_destination(download);
  tell_end(*static_cast<GtkShellApp*>(app), download, kDownloadSaved, path ? path : "");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer app) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), app);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), app);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), app);
}

}  // namespace

void save_downloads_beside_existing_files(GtkShellApp& app, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &app);
}

}  // namespace plumquill::shell::gtk
