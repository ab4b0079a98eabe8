/*
 * Works out the user's data folder from two environment values and prepares a private folder
 * inside it. The choice is a pure function of its arguments, so the start-menu code shares it;
 * only web_storage_folder reads the environment and touches the disk.
 */
#include "platform/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "storage/files.h"

namespace plumquill::platform {

std::optional<std::filesystem::path> user_data_home(const char* xdg_data_home, const char* home) {
  // An unset, empty or relative value is passed over in favour of home.
  if (xdg_data_home && std::filesystem::path(xdg_data_home).is_absolute()) return std::filesystem::path(xdg_data_home);
  if (home && std::filesystem::path(home).is_absolute()) return std::filesystem::path(home) / ".local" / "share";
  return std::nullopt;
}

Result<std::filesystem::path> web_storage_folder(std::string_view identifier) {
  const auto data = user_data_home(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!data) return fail("neither XDG_DATA_HOME nor HOME names a folder for the pages' storage");
  const std::filesystem::path folder = *data / identifier;
  const auto cannot = [&folder](const std::string& why) { return fail("cannot create the folder " + folder.string() + ": " + why); };
  if (auto made = storage::create_folders(folder); !made) return cannot(made.error());
  if (auto secured = storage::secure_folder(folder); !secured) return std::unexpected(secured.error());
  // chmod sets the exact mode whatever the umask, and also narrows a folder that already existed
  // with wider rights.
  if (::chmod(folder.c_str(), 0700) != 0) return cannot(storage::os_error_text(errno));
  return folder;
}

}  // namespace plumquill::platform
