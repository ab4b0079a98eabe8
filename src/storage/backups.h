#pragma once
// Rolling backups of the page's note store: "local-backup-{nanos}-{pid}-{n}.json" in the
// recovery folder, the time in 19 digits, the newest five kept. An older version's newest backup is taken over
// whenever the recovery folder holds no readable one. Backups the page could not take in
// are kept beside them as "unrestored-backup-{digest}.json", and the copy taken before a cloud
// synchronisation as "migration-backup.json", both outside the rotation.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace plumquill::storage {

inline constexpr std::size_t kBackupsKept = 5;

// Begins with "local-backup-" and ends with ".json", case-sensitively.
bool is_backup_file_name(std::string_view name);
// Newest first: by the time of the name's id, then by descending name bytes (stable);
// names without a time of 19 digits or fewer, or with one after `latest`, come after all
// others.
std::vector<std::filesystem::path> sort_backups_newest_first(std::vector<std::filesystem::path> paths,
                                                             unsigned __int128 latest = ~(unsigned __int128)0);
// The backup files of a folder, newest first: the user's own regular files only, links
// never followed; a name whose time lies more than a day after the clock ranks as if it
// had none. Entries of another user, links and files with a second name are set aside
// (set_aside_foreign). Empty when the folder isn't there, an error when it can't be listed.
Result<std::vector<std::filesystem::path>> list_backup_files(const std::filesystem::path& folder);

// A payload the backups accept: an object whose "notes" is an array.
bool is_valid_backup(const JsonText& value);

// Writes the payload as a new backup file in the folder, named after every backup there,
// and answers it. The file holds the payload's text as it is.
Result<std::filesystem::path> write_local_backup(const std::filesystem::path& folder, const JsonText& payload);
// The first backup of the listing that reads, parses and is valid, as its canonical text;
// none when none is.
Result<std::optional<JsonText>> find_latest_backup(const std::filesystem::path& folder);

// The notes folder's "recovery" folder, after taking over an older version's backup when
// it holds no readable one.
Result<std::filesystem::path> recovery_dir();

}  // namespace plumquill::storage
