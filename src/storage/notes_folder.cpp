/*
 * Finds the notes folder from the environment at each call and hands out a subfolder only once the
 * ownership checks have passed, returning the first failure as it came.
 */
#include "storage/notes_folder.h"

#include <cstdlib>

#include "storage/files.h"
#include "storage/messages.h"

namespace plumquill::storage {

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

Result<std::filesystem::path> notes_dir() {
  auto profile = env_value("USERPROFILE");
  if (!profile) profile = env_value("HOME");
  if (!profile) return fail(std::string(messages::kNoUserFolder));
  return std::filesystem::path(*profile) / ".tovan-ril";
}

Result<std::filesystem::path> notes_subfolder(const char* name) {
  auto notes = notes_dir();
  if (!notes) return std::unexpected(notes.error());
  // The parent goes first: while others could still write to it, they could swap the subfolder
  // after its own check.
  if (auto secured = secure_folder(*notes); !secured) return std::unexpected(secured.error());
  std::filesystem::path folder = *notes / name;
  if (auto secured = secure_folder(folder); !secured) return std::unexpected(secured.error());
  return folder;
}

}  // namespace plumquill::storage
