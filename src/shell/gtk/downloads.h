#pragma once
// Files the page downloads go to the user's download folder (the home folder when the
// desktop names none) under a name no existing file has. The page that started a download
// hears how it ended: "plumquill://download-saved" with the saved file's path, or
// "plumquill://download-failed" with the reason it could not be saved.
#include <webkit2/webkit2.h>

namespace plumquill::shell::gtk {

class GtkShellApp;

void save_downloads_beside_existing_files(GtkShellApp& app, WebKitWebContext* context);

}  // namespace plumquill::shell::gtk
