/*
 * Copies the earlier identifier's web view profile to the current one's place when only the
 * earlier one is found to hold notes. The check searches the raw bytes of the local-storage files
 * for known keys. A profile already in place is first renamed aside, under a name that carries the
 * time, so that a failed copy can be undone by renaming it back. The marker file is written last,
 * after the whole tree is copied; the decision to migrate rests on the profiles' contents, not on
 * the marker.
 */
#include "storage/profile_migration.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/commands.h"
#include "storage/files.h"
#include "storage/messages.h"
#include "storage/notes_folder.h"
#include "storage/system_calls.h"

namespace plumquill::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCurrentIdentifier = "com.tarnwickworks.plumquill-desktop";
constexpr std::string_view kLegacyIdentifier = "com.tarnwickworks.plumquill-v2";
constexpr std::string_view kProfileFolder = "EBWebView";
constexpr std::string_view kSetAsidePrefix = "EBWebView.pre-legacy-migration-";
constexpr std::string_view kMarkerFile = "legacy-migration-v2.done";

// The page's local-storage keys as the web view writes them to disk.
constexpr std::array<std::string_view, 3> kNotesKeys = {"plumquill-notes-store-v1", "plumquill-notes-cache",
                                                        "plumquill-categories"};

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

// Null when the folder can't be opened, with the reason left in errno; closedir isn't called then.
Folder open_folder(const fs::path& path) { return Folder(::opendir(path.c_str()), ::closedir); }

// A plain byte search over the whole file, without parsing the store's format.
bool holds_notes_key(std::string_view bytes) {
  for (std::string_view key : kNotesKeys)
    if (bytes.find(key) != std::string_view::npos) return true;
  return false;
}

Status copy_regular_file(const fs::path& source, const fs::path& target) {
  SystemCalls& calls = system_calls();
  // Without O_NONBLOCK, a pipe put here since the listing would hold up the open; a link put here
  // makes the open fail instead of being followed.
  const int in = calls.open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
  if (in < 0) return fail(os_error_text(errno));
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    const int error = errno;
    calls.close(in);
    return fail(os_error_text(error));
  }
  if (!S_ISREG(info.st_mode)) {  // replaced since the listing: left out like any special file
    calls.close(in);
    return {};
  }
  const int out = calls.open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    calls.close(in);
    return fail(os_error_text(error));
  }
  Status copied;
  char buffer[1 << 16];
  while (copied) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) copied = fail(os_error_text(errno));
    if (got <= 0) break;
    copied = write_all(out, std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  // The mode given to open is cut by the umask and ignored for a file that already exists, so the
  // source's permission bits are set here: 0100644 & 0777 gives 0644.
  if (copied && ::fchmod(out, info.st_mode & 0777) != 0) copied = fail(os_error_text(errno));
  calls.close(in);
  // close can report a late write error; an error met earlier is the one kept.
  if (calls.close(out) != 0 && copied) copied = fail(os_error_text(errno));
  return copied;
}

}  // namespace

bool profile_has_notes(const fs::path& profile) {
  const fs::path local_storage = profile / "Default" / "Local Storage" / "leveldb";
  struct stat info {};
  // A store that is missing or can't be examined counts as holding no notes, and folders or files
  // below it that can't be read are passed over.
  if (::stat(local_storage.c_str(), &info) != 0) return false;
  // Links may lead back up the tree; each folder (device and inode) is visited once.
  std::set<std::pair<dev_t, ino_t>> seen = {{info.st_dev, info.st_ino}};
  std::vector<fs::path> stack = {local_storage};
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    Folder listing = open_folder(folder);
    if (!listing) continue;
    while (const dirent* entry = ::readdir(listing.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      const fs::path path = folder / name;
      if (::stat(path.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        if (seen.insert({info.st_dev, info.st_ino}).second) stack.push_back(path);
      } else if (S_ISREG(info.st_mode)) {
        // Not read_own_file, which renames foreign entries: looking into a profile must change
        // nothing in it.
        auto bytes = read_regular_file(path);
        if (bytes && holds_notes_key(*bytes)) return true;
      }
    }
  }
  return false;
}

Status copy_dir_recursive(const fs::path& source, const fs::path& target) {
  if (auto made = create_folders(target); !made) return made;
  Folder listing = open_folder(source);
  if (!listing) return fail(os_error_text(errno));
  while (true) {
    // readdir answers null both at the end and on failure; only errno, cleared before the call,
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (!entry) {
      if (errno != 0) return fail(os_error_text(errno));
      return {};
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    bool is_file = entry->d_type == DT_REG;
    // Some file systems don't give the type in the listing, so it is asked for here, without
    // following a link.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(os_error_text(errno));
      is_folder = S_ISDIR(info.st_mode);
      is_file = S_ISREG(info.st_mode);
    }
    Status copied;
    if (is_folder) {
      copied = copy_dir_recursive(source / name, target / name);
    } else if (is_file) {
      copied = copy_regular_file(source / name, target / name);
    }
    // Links are neither copied nor followed; pipes, sockets and devices hold no data.
    if (!copied) return copied;
  }
}

Status migrate_legacy_webview_profile(const std::optional<fs::path>& data_home) {
  const auto local_app_data = env_value("LOCALAPPDATA");
  const auto base = local_app_data ? std::optional<fs::path>(*local_app_data) : data_home;
  if (!base) return fail(std::string(messages::kNoLocalDataFolder));
  const fs::path app_folder = *base / kCurrentIdentifier;
  const fs::path current = app_folder / kProfileFolder;
  const fs::path legacy = *base / kLegacyIdentifier / kProfileFolder;

  // Once the current profile holds notes, the run ends at the first test without looking at the
  // legacy one.
  if (profile_has_notes(current) || !profile_has_notes(legacy)) return {};
  if (auto made = create_folders(app_folder); !made) return made;
  auto nanos = unix_time_nanos();
  if (!nanos) return std::unexpected(nanos.error());
  // One number goes into both the set-aside name and the marker, so the two can be matched: 5 s
  // and 7 ns after the epoch gives "5000000007".
  const std::string migrated_at = to_decimal(*nanos);
  const fs::path set_aside = app_folder / (std::string(kSetAsidePrefix) + migrated_at);

  SystemCalls& calls = system_calls();
  bool moved_aside = false;
  struct stat info {};
  if (::stat(current.c_str(), &info) == 0) {
    if (calls.rename(current.c_str(), set_aside.c_str()) != 0) return fail(os_error_text(errno));
    moved_aside = true;
  } else if (errno != ENOENT) {
    // Neither there nor surely absent: copying over it could cost its data on roll-back.
    return fail(os_error_text(errno));
  }
  // The roll-back may remove the profile's place only when the copy made it (a dangling
  // link there is no profile, and not ours either).
  const bool copy_makes_target = ::lstat(current.c_str(), &info) != 0 && errno == ENOENT;

  if (auto copied = copy_dir_recursive(legacy, current); !copied) {
    // Removing the partial copy comes before the rename below, which can't replace a folder that
    // still has entries.
    if (copy_makes_target) {
      std::error_code ignored;
      fs::remove_all(current, ignored);
    }
    if (moved_aside) calls.rename(set_aside.c_str(), current.c_str());
    return copied;
  }

  // Reached only when the whole tree was copied. A failure from here on is reported, but the copy
  // and the set-aside profile stay.
  const std::string marker = "migrated_at_unix_nanos=" + migrated_at + "\nsource=" + std::string(kLegacyIdentifier) + "\n";
  const fs::path marker_path = app_folder / kMarkerFile;
  const int fd = calls.open(marker_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(os_error_text(errno));
  auto written = write_all(fd, marker);
  if (calls.close(fd) != 0 && written) return fail(os_error_text(errno));
  return written;
}

}  // namespace plumquill::storage
