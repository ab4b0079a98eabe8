#pragma once
// Files the page downloads go to the user's download folder (the home folder when the
// desktop names none) under a name no existing file has. A download that can't be saved
// is told to the page that started it, as "plumquill://download-failed" with the reason.
#include <webkit2/webkit2.h>

namespace plumquill::shell::gtk {

class GtkShellApp;

void save_downloads_beside_existing_files(GtkShellApp& app, WebKitWebContext* context);

}  // namespace plumquill::shell::gtk
