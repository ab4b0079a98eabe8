#pragma once
// The local note files as the rest of the program uses them: the commands of the page
// and the pruning that follows a save (run to completion on the calling thread, arguments
// already read), and the profile migration that start-up runs first.
#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace plumquill::storage {

// Writes the page's note store as a new backup file, on disk for good when this returns;
// answers the file, for prune_local_backups to keep.
Result<std::filesystem::path> save_local_backup(const JsonText& payload);
// Keeps the newest five backups and `written`, deleting the others. A save is done without
// it, so it runs after the save's answer: deleting a backup of 5 MB takes milliseconds.
Status prune_local_backups(const std::filesystem::path& written);
// The newest readable backup, or null when there is none.
Result<JsonText> load_local_backup();
// Keeps a backup the page could not take in beside the backups, under a name the rotation
// never lists or prunes; answers the kept file's path.
Result<std::string> set_aside_local_backup(const JsonText& payload);

// Writes the copy of the notes taken before a cloud synchronisation as the recovery folder's
// "migration-backup.json", replacing the previous copy; answers the file's path.
Result<std::string> save_migration_backup(const JsonText& payload);

// Stores an attachment's bytes and media type, each file only when it is missing.
Status save_local_attachment(const std::string& id, const std::string& mime_type, const std::string& data_base64);
// {"mimeType", "dataBase64"} in that order, or null when the attachment has no data file here.
Result<OrderedJson> load_local_attachment(const std::string& id);
Status delete_local_attachment(const std::string& id);

// Carries the web view profile of the earlier application identifier over to the current
// one when only the earlier one holds the page's data. The profiles lie in $LOCALAPPDATA where
// an older version ran, else in `data_home`, the user's data folder where the web view keeps
// its storage. The caller reports a failure and starts up anyway.
Status migrate_legacy_webview_profile(const std::optional<std::filesystem::path>& data_home);

}  // namespace plumquill::storage
