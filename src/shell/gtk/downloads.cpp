#include "shell/gtk/downloads.h"

#include <string_view>

#include "base/json.h"
#include "shell/download_path.h"
#include "shell/gtk/gtk_app.h"

namespace plumquill::shell::gtk {

namespace {

constexpr char kDownloadFailed[] = "plumquill://download-failed";
// WebKit writes a download under its name with this added until it is done.
constexpr std::string_view kPartSuffix = ".wkdownload";
// Set on a download whose failure was told already, when it was refused a destination.
constexpr char kToldKey[] = "plumquill-failure-told";

void tell_failure(GtkShellApp& app, WebKitDownload* download, const std::string& reason) {
  g_object_set_data(G_OBJECT(download), kToldKey, GINT_TO_POINTER(1));
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (const auto& window : app.windows())
    if (view && window->web_view() == view) window->deliver(kDownloadFailed, dump_json(Json(reason)));
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer app) {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!folder) folder = g_get_home_dir();
  const auto path = free_download_path(folder, suggested ? suggested : "", kLongestFileName - kPartSuffix.size());
  if (!path) {
    tell_failure(*static_cast<GtkShellApp*>(app), download, path.error());
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer app) {
  if (g_object_get_data(G_OBJECT(download), kToldKey)) return;
  tell_failure(*static_cast<GtkShellApp*>(app), download, error ? error->message : "");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer app) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), app);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), app);
}

}  // namespace

void save_downloads_beside_existing_files(GtkShellApp& app, WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &app);
}

}  // namespace plumquill::shell::gtk
