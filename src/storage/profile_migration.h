#pragma once
// Carrying the web view profile of the earlier application identifier over to the
// current one. The earlier profile is only ever read.
#include <filesystem>

#include "base/result.h"

namespace plumquill::storage {

// Whether some regular file under the profile's "Default/Local Storage/leveldb" holds one
// of the page's storage keys. Links to folders are followed, each folder visited once.
bool profile_has_notes(const std::filesystem::path& profile);

// Copies the tree under `source` into `target`: folders and regular files (contents and
// permission bits); links and other special files are left out. The first failure ends
// the copy, and what was copied stays.
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace plumquill::storage
