#pragma once
// File primitives of the notes folder: the system's error texts, folders created for the
// owner only, whole reads of regular files, and writes that reach their final name only
// complete and flushed to disk.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "base/result.h"

namespace plumquill::storage {

namespace fs = std::filesystem;

// The system's message for an error code and the code: "Permission denied (os error 13)".
std::string os_error_text(int error);

// Numbers backup ids and temporary attachment files, process-wide: 0 first, then 1, ...
std::uint64_t next_file_number();

// The wall clock as whole nanoseconds since 1970-01-01 00:00:00 UTC.
Result<unsigned __int128> unix_time_nanos();
std::string to_decimal(unsigned __int128 value);

// Whether something is at the path; a link counts itself, wherever it leads.
bool path_exists(const fs::path& path);

// Creates the folder and every missing parent, each new one for the owner only (0700);
// an existing folder is fine.
Status create_folders(const fs::path& folder);

// Makes sure a folder of ours is the user's alone before anything is read or written in
// it: refuses one that another user owns (the entry itself or, through a link, the folder
// it leads to) and narrows one that others may write to 0700. Whatever another user could
// have put into a folder that had to be narrowed is set aside (see set_aside_foreign). A
// missing folder is fine; it will be created for the owner only.
Status secure_folder(const fs::path& folder);

// Whether an entry (as lstat sees it) is one the program could have made in its folders:
// the user's own, no link, and, unless it is a folder, known by no other name (a hard
// link another user made to one of the user's files has the user as owner).
bool is_own_entry(const struct stat& entry);

// Moves an entry that is not the user's own out of every listing, to "foreign.{name}" in
// the same folder (or "foreign.{n}.{name}" when that is taken), without reading it or
// following it, and says so on standard error. Answers the new path.
Result<fs::path> set_aside_foreign(const fs::path& path);

// Reads a whole regular file. Other kinds are refused rather than read: a folder with
// the system's "Is a directory" text, a pipe or device without waiting on it. At most
// `max_size` + 1 bytes are read, so a caller with a limit can tell a larger file.
Result<std::string> read_regular_file(const fs::path& path,
                                      std::size_t max_size = std::numeric_limits<std::size_t>::max() - 1);

// read_regular_file for a file of the notes folders, which must be the user's own: the
// file is opened without following a link and checked on its descriptor; a link, a file
// of another user or one with a second name is not read but set aside, and the read
// fails with kForeignFileSetAside and the new path.
Result<std::string> read_own_file(const fs::path& path,
                                  std::size_t max_size = std::numeric_limits<std::size_t>::max() - 1);

// Writes all bytes, repeating interrupted and partial writes.
Status write_all(int fd, std::string_view bytes);

// Creates `temp` afresh for the owner only (0600), writes all bytes, flushes them to the
// disk and closes it. Whatever lay at that name before is removed first, and the new file
// is never opened through a link. When any step fails the temporary file is removed again.
Status write_temp_file(const fs::path& temp, std::string_view bytes);

// Renames a written temporary file to `target` (replacing a file there) and flushes the
// folder, so the new name outlives a crash. A failed rename removes the temporary file.
Status commit_temp_file(const fs::path& temp, const fs::path& target);

// Puts `bytes` at `target` for the owner only (0600), replacing what was there, for a file
// the program keeps outside the notes folders (in a folder shared with other programs):
// the folder is made when missing and secured (secure_folder) and then used through a
// descriptor checked to be that folder, the user's alone; the bytes go to a fresh name
// there that no link can stand at, and are renamed to `target` once written and flushed.
Status replace_file(const fs::path& target, std::string_view bytes);

}  // namespace plumquill::storage
