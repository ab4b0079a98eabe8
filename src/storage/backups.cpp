#include "storage/backups.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/text.h"
#include "storage/commands.h"
#include "storage/files.h"
#include "storage/messages.h"
#include "storage/notes_folder.h"

namespace plumquill::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "local-backup-";
constexpr std::string_view kSuffix = ".json";

// Where an older version of the application kept its backups; only ever read.
std::optional<fs::path> older_version_dir() {
  auto local_app_data = env_value("LOCALAPPDATA");
  if (!local_app_data) return std::nullopt;
  return fs::path(*local_app_data) / "Tovan-Ril" / "data";
}

Status prune_backups(const fs::path& folder) {
  auto listing = list_backup_files(folder);
  if (!listing) return std::unexpected(listing.error());
  // Only files go; a folder bearing a backup's name stays where it is.
  for (std::size_t i = kBackupsKept; i < listing->size(); ++i) ::unlink((*listing)[i].c_str());
  return {};
}

}  // namespace

bool is_backup_file_name(std::string_view name) {
  return name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

std::vector<fs::path> sort_backups_newest_first(std::vector<fs::path> paths) {
  std::stable_sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() > b.filename().native();
  });
  return paths;
}

Result<std::vector<fs::path>> list_backup_files(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::vector<fs::path>{};
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return fail(os_error_text(errno));
  std::vector<fs::path> paths;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (is_valid_utf8(name) && is_backup_file_name(name)) paths.push_back(folder / name);
  }
  return sort_backups_newest_first(std::move(paths));
}

bool is_valid_backup(const Json& value) {
  if (!value.is_object()) return false;
  const auto notes = value.find("notes");
  return notes != value.end() && notes->is_array();
}

Status write_local_backup(const fs::path& folder, const Json& payload) {
  if (!is_valid_backup(payload)) return fail(std::string(messages::kBackupNotesInvalid));
  if (auto made = create_folders(folder); !made) return made;
  auto nanos = unix_time_nanos();
  if (!nanos) return std::unexpected(nanos.error());
  const std::uint64_t number = next_file_number();
  const std::string id = to_decimal(*nanos) + "-" + std::to_string(static_cast<std::uint32_t>(::getpid())) + "-" +
                         std::to_string(number);
  const fs::path temp = folder / (std::string(kPrefix) + id + ".tmp");
  const fs::path target = folder / (std::string(kPrefix) + id + std::string(kSuffix));
  // The text goes to the file as it is made: a large store is never held twice.
  auto text = [&payload](const ByteSink& sink) { return write_json(payload, sink, std::size_t{1} << 20); };
  if (auto written = write_temp_file(temp, text); !written) return written;
  if (auto committed = commit_temp_file(temp, target); !committed) return committed;
  return prune_backups(folder);
}

Result<std::optional<Json>> find_latest_backup(const fs::path& folder) {
  auto listing = list_backup_files(folder);
  if (!listing) return std::unexpected(listing.error());
  for (const fs::path& path : *listing) {
    auto bytes = read_regular_file(path);
    if (!bytes) continue;
    auto value = parse_json(*bytes);
    if (value && is_valid_backup(*value)) return std::optional<Json>(std::move(*value));
  }
  return std::optional<Json>();
}

Result<fs::path> recovery_dir() {
  auto notes = notes_dir();
  if (!notes) return std::unexpected(notes.error());
  fs::path recovery = *notes / "recovery";
  const auto older = older_version_dir();
  if (!older) return recovery;
  auto own = find_latest_backup(recovery);
  if (!own) return std::unexpected(own.error());
  if (*own) return recovery;
  auto inherited = find_latest_backup(*older);
  if (!inherited) return std::unexpected(inherited.error());
  if (!*inherited) return recovery;
  if (auto written = write_local_backup(recovery, **inherited); !written) return std::unexpected(written.error());
  return recovery;
}

Status save_local_backup(const Json& payload) {
  auto folder = recovery_dir();
  if (!folder) return std::unexpected(folder.error());
  return write_local_backup(*folder, payload);
}

Result<Json> load_local_backup() {
  auto folder = recovery_dir();
  if (!folder) return std::unexpected(folder.error());
  auto found = find_latest_backup(*folder);
  if (!found) return std::unexpected(found.error());
  return *found ? std::move(**found) : Json(nullptr);
}

}  // namespace plumquill::storage
