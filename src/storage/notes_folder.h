#pragma once
// The notes folder in the user's profile, beside which nothing else of ours is kept:
// "recovery" holds the backups, "attachments" the attachment files.
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace plumquill::storage {

// The variable's value when it is set, an empty value included.
std::optional<std::string> env_value(const char* name);

// $USERPROFILE, else $HOME, with ".tovan-ril" appended. Worked out afresh each time and
// not created here.
Result<std::filesystem::path> notes_dir();

// A folder directly in the notes folder ("recovery", "attachments"), after both were
// made sure to be the user's alone (see secure_folder). Not created here.
Result<std::filesystem::path> notes_subfolder(const char* name);

}  // namespace plumquill::storage
