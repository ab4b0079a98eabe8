#pragma once
// The local note files as the rest of the program uses them: the five commands of the
// page (run to completion on the calling thread, arguments already read) and the
// profile migration that start-up runs first.
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace plumquill::storage {

// Writes the page's note store as a new backup file and keeps the newest five.
Status save_local_backup(const JsonText& payload);
// The newest readable backup, or null when there is none.
Result<JsonText> load_local_backup();
// Keeps a backup the page could not take in beside the backups, under a name the rotation
// never lists or prunes; answers the kept file's path.
Result<std::string> set_aside_local_backup(const JsonText& payload);

// Stores an attachment's bytes and media type, each file only when it is missing.
Status save_local_attachment(const std::string& id, const std::string& mime_type, const std::string& data_base64);
// {"mimeType", "dataBase64"} in that order, or null when the attachment has no data file here.
Result<OrderedJson> load_local_attachment(const std::string& id);
Status delete_local_attachment(const std::string& id);

// Carries the web view profile of the earlier application identifier over to the current
// one when only the earlier one holds the page's data. The caller reports a failure and
// starts up anyway.
Status migrate_legacy_webview_profile();

}  // namespace plumquill::storage
