#pragma once
// Files the page downloads go to the user's download folder (the home folder when the
// desktop names none) under a name no existing file has.
#include <webkit2/webkit2.h>

namespace plumquill::shell {

void save_downloads_beside_existing_files(WebKitWebContext* context);

}  // namespace plumquill::shell
