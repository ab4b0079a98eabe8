#include "shell/gtk/downloads.h"

#include "shell/download_path.h"

namespace plumquill::shell {

namespace {

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!folder) folder = g_get_home_dir();
  const auto path = free_download_path(folder, suggested ? suggested : "");
  webkit_download_set_destination(download, path.c_str());
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void save_downloads_beside_existing_files(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace plumquill::shell
