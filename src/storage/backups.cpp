#include "storage/backups.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/base64.h"
#include "base/text.h"
#include "crypto/sha256.h"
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

constexpr std::string_view kSetAsidePrefix = "unrestored-backup-";
constexpr std::string_view kMigrationBackupName = "migration-backup.json";

// A backup id's time is written with this many digits, zeros in front: nanoseconds since
// 1970 until the year 2286. With one width for every time, name order is time order; a
// clock that read before 2001 once wrote fewer digits, which still read as their number.
constexpr std::size_t kTimeDigits = 19;
constexpr unsigned __int128 kTimeLimit = [] {
  unsigned __int128 limit = 1;
  for (std::size_t i = 0; i < kTimeDigits; ++i) limit *= 10;
  return limit;
}();

// The time of a backup name's id ("local-backup-{nanos}-..."): at most kTimeDigits digits
// before the first dash. Other names, among them any longer time no clock of ours wrote,
// carry none.
std::optional<unsigned __int128> id_time(std::string_view name) {
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > kTimeDigits) return std::nullopt;
  unsigned __int128 time = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    time = time * 10 + static_cast<unsigned>(c - '0');
  }
  return time;
}

// A name may be this far ahead of the clock and still rank by its time: a computer whose
// hardware clock keeps local time runs up to 14 hours ahead until its clock is set, and
// what it wrote meanwhile is as new as it looks. A name further ahead (copied from a
// computer whose clock ran far ahead, or planted) would outrank every backup written
// after it, and every name made after it would have to follow it to the end of the width.
constexpr unsigned __int128 kAheadAllowed = static_cast<unsigned __int128>(24 * 60 * 60) * 1'000'000'000u;

// The time a name ranks by: its id's time unless that lies after `latest`.
std::optional<unsigned __int128> ranked_time(std::string_view name, unsigned __int128 latest) {
  const auto time = id_time(name);
  return time && *time <= latest ? time : std::nullopt;
}

// The latest time a name may carry to rank by it now; without a clock, any.
unsigned __int128 latest_ranked_time(unsigned __int128 now) {
  return now > ~(unsigned __int128)0 - kAheadAllowed ? ~(unsigned __int128)0 : now + kAheadAllowed;
}

std::string time_digits(unsigned __int128 time) {
  const std::string digits = to_decimal(time);
  return std::string(kTimeDigits - std::min(kTimeDigits, digits.size()), '0') + digits;
}

// The time that names a new backup: the clock, but never at or before a backup already
// there. Backups written while the clock ran ahead would otherwise outrank every later
// one, so name order stays the order of writing even after the clock is set back.
unsigned __int128 next_backup_time(const fs::path& folder, unsigned __int128 now) {
  const unsigned __int128 latest = latest_ranked_time(now);
  auto listing = list_backup_files(folder);  // its failure is pruning's to report
  if (listing)
    for (const fs::path& path : *listing)
      if (auto time = ranked_time(path.filename().native(), latest)) now = std::max(now, *time + 1);
  return std::min(now, kTimeLimit - 1);  // the width holds no later time
}

// Keeps the five newest; the backup just written stays even when names that sort before
// it crowd it out.
Status prune_backups(const fs::path& folder, const fs::path& written) {
  auto listing = list_backup_files(folder);
  if (!listing) return std::unexpected(listing.error());
  for (std::size_t i = kBackupsKept; i < listing->size(); ++i)
    if ((*listing)[i] != written) ::unlink((*listing)[i].c_str());
  return {};
}

}  // namespace

bool is_backup_file_name(std::string_view name) {
  return name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

std::vector<fs::path> sort_backups_newest_first(std::vector<fs::path> paths, unsigned __int128 latest) {
  struct Ranked {
    std::optional<unsigned __int128> time;
    fs::path path;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(paths.size());
  for (fs::path& path : paths) ranked.push_back({ranked_time(path.filename().native(), latest), std::move(path)});
  // Newest time first; names without one after every timed name; ties by descending bytes.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.time != b.time) return a.time.has_value() && (!b.time || *a.time > *b.time);
    return a.path.filename().native() > b.path.filename().native();
  });
  for (std::size_t i = 0; i < ranked.size(); ++i) paths[i] = std::move(ranked[i].path);
  return paths;
}

Result<std::vector<fs::path>> list_backup_files(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::vector<fs::path>{};
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return fail(os_error_text(errno));
  std::vector<fs::path> paths;
  std::vector<fs::path> foreign;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (!is_valid_utf8(name) || !is_backup_file_name(name)) continue;
    // Only a backup file of the user's own takes a place: no link (never followed), folder
    // or pipe, and nothing another user put here.
    struct stat entry_info {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &entry_info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!is_own_entry(entry_info)) {
      foreign.push_back(folder / name);
    } else if (S_ISREG(entry_info.st_mode)) {
      paths.push_back(folder / name);
    }
  }
  dir.reset();
  for (const fs::path& path : foreign) (void)set_aside_foreign(path);
  auto now = unix_time_nanos();
  return sort_backups_newest_first(std::move(paths), now ? latest_ranked_time(*now) : ~(unsigned __int128)0);
}

bool is_valid_backup(const JsonText& value) { return value.member_is_array("notes"); }

Result<fs::path> write_local_backup(const fs::path& folder, const JsonText& payload) {
  if (!is_valid_backup(payload)) return fail(std::string(messages::kBackupNotesInvalid));
  if (auto made = create_folders(folder); !made) return std::unexpected(made.error());
  auto nanos = unix_time_nanos();
  if (!nanos) return std::unexpected(nanos.error());
  const unsigned __int128 time = next_backup_time(folder, *nanos);
  const std::uint64_t number = next_file_number();
  const std::string id = time_digits(time) + "-" + std::to_string(static_cast<std::uint32_t>(::getpid())) + "-" +
                         std::to_string(number);
  const fs::path temp = folder / (std::string(kPrefix) + id + ".tmp");
  const fs::path target = folder / (std::string(kPrefix) + id + std::string(kSuffix));
  if (auto written = write_temp_file(temp, payload.text()); !written) return std::unexpected(written.error());
  if (auto committed = commit_temp_file(temp, target); !committed) return std::unexpected(committed.error());
  return target;
}

Result<std::optional<JsonText>> find_latest_backup(const fs::path& folder) {
  auto listing = list_backup_files(folder);
  if (!listing) return std::unexpected(listing.error());
  for (const fs::path& path : *listing) {
    auto bytes = read_own_file(path);
    if (!bytes) continue;
    // The page's JSON.stringify writes a lone surrogate as its escape: read as U+FFFD, as
    // the bridge reads it, rather than losing the whole backup to one character.
    auto value = JsonText::read(*bytes, /*mend_lone_surrogates=*/true);
    if (value && is_valid_backup(*value)) return std::optional<JsonText>(std::move(*value));
  }
  return std::optional<JsonText>();
}

Result<fs::path> recovery_dir() {
  auto folder = notes_subfolder("recovery");
  if (!folder) return std::unexpected(folder.error());
  const fs::path& recovery = *folder;
  const auto older = older_version_dir();
  if (!older) return recovery;
  auto own = find_latest_backup(recovery);
  if (!own) return std::unexpected(own.error());
  if (*own) return recovery;
  auto inherited = find_latest_backup(*older);
  if (!inherited) return std::unexpected(inherited.error());
  if (!*inherited) return recovery;
  auto written = write_local_backup(recovery, **inherited);
  if (!written) return std::unexpected(written.error());
  if (auto pruned = prune_backups(recovery, *written); !pruned) return std::unexpected(pruned.error());
  return recovery;
}

Result<fs::path> save_local_backup(const JsonText& payload) {
  auto folder = recovery_dir();
  if (!folder) return std::unexpected(folder.error());
  return write_local_backup(*folder, payload);
}

Status prune_local_backups(const fs::path& written) { return prune_backups(written.parent_path(), written); }

Result<std::string> set_aside_local_backup(const JsonText& payload) {
  auto folder = recovery_dir();
  if (!folder) return std::unexpected(folder.error());
  if (!is_valid_backup(payload)) return fail(std::string(messages::kBackupNotesInvalid));
  if (auto made = create_folders(*folder); !made) return std::unexpected(made.error());
  const std::string_view text = payload.text();
  // Named by its content, so setting the same notes aside again keeps one file.
  const Sha256Digest digest = sha256(text);
  const std::string name = std::string(kSetAsidePrefix) +
                           base64url_encode_unpadded({reinterpret_cast<const char*>(digest.data()), 12});
  const fs::path target = *folder / (name + std::string(kSuffix));
  if (!path_exists(target)) {
    const fs::path temp = *folder / (name + ".tmp");
    if (auto written = write_temp_file(temp, text); !written) return std::unexpected(written.error());
    if (auto committed = commit_temp_file(temp, target); !committed) return std::unexpected(committed.error());
  }
  return target.string();
}

Result<std::string> save_migration_backup(const JsonText& payload) {
  if (!is_valid_backup(payload)) return fail(std::string(messages::kBackupNotesInvalid));
  auto folder = recovery_dir();
  if (!folder) return std::unexpected(folder.error());
  if (auto made = create_folders(*folder); !made) return std::unexpected(made.error());
  const fs::path target = *folder / std::string(kMigrationBackupName);
  const fs::path temp = *folder / (std::string(kMigrationBackupName) + ".tmp");
  if (auto written = write_temp_file(temp, payload.text()); !written) return std::unexpected(written.error());
  if (auto committed = commit_temp_file(temp, target); !committed) return std::unexpected(committed.error());
  return target.string();
}

Result<JsonText> load_local_backup() {
  auto folder = recovery_dir();
  if (!folder) return std::unexpected(folder.error());
  auto found = find_latest_backup(*folder);
  if (!found) return std::unexpected(found.error());
  return *found ? std::move(**found) : JsonText();
}

}  // namespace plumquill::storage
