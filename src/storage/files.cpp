#include "storage/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "storage/messages.h"
#include "storage/system_calls.h"

namespace plumquill::storage {

namespace {

// Write-back starts every 2 MiB: smaller pieces split the file into more extents on disk,
// which cost more to free when the file is deleted.
constexpr std::size_t kWriteBackPiece = std::size_t{2} << 20;

std::unexpected<std::string> fail_with_errno() { return fail(os_error_text(errno)); }

fs::path folder_of(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

Status flush_folder(const fs::path& folder) {
  SystemCalls& calls = system_calls();
  const int fd = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return fail_with_errno();
  if (calls.fsync(fd) != 0) {
    const int error = errno;
    calls.close(fd);
    return fail(os_error_text(error));
  }
  if (calls.close(fd) != 0) return fail_with_errno();
  return {};
}

// Reads the open regular file `fd` (described by `info`) and closes it.
Result<std::string> read_open_file(int fd, const struct stat& info, std::size_t max_size) {
  SystemCalls& calls = system_calls();
  auto finish = [&](Result<std::string> result) {
    calls.close(fd);
    return result;
  };
  if (S_ISDIR(info.st_mode)) return finish(fail(os_error_text(EISDIR)));
  if (!S_ISREG(info.st_mode)) return finish(fail(os_error_text(EINVAL)));
  const std::size_t wanted = max_size + 1;
  try {
    std::string bytes;
    bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), wanted));
    char buffer[1 << 16];
    while (bytes.size() < wanted) {
      const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, wanted - bytes.size()));
      if (got < 0) {
        if (errno == EINTR) continue;
        return finish(fail_with_errno());
      }
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return finish(std::move(bytes));
  } catch (const std::bad_alloc&) {
    return finish(fail(os_error_text(ENOMEM)));
  }
}

std::unexpected<std::string> refuse_foreign(const fs::path& path) {
  auto aside = set_aside_foreign(path);
  if (!aside) return fail(aside.error());
  return fail(std::string(messages::kForeignFileSetAside) + ": " + aside->string());
}

// The entries another user could have put into `folder` while others could write it.
void set_aside_what_others_left(const fs::path& folder) {
  std::vector<std::string> foreign;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat info {};
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !is_own_entry(info))
        foreign.emplace_back(name);
    }
  }
  // Moved once the listing is closed, so that no entry is met again under its new name.
  for (const std::string& name : foreign) (void)set_aside_foreign(folder / name);
}

}  // namespace

std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

std::uint64_t next_file_number() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1);
}

Result<unsigned __int128> unix_time_nanos() {
  timespec now{};
  if (system_calls().realtime_clock(&now) != 0) return fail_with_errno();
  if (now.tv_sec < 0) return fail(std::string(messages::kClockBeforeEpoch));
  return static_cast<unsigned __int128>(now.tv_sec) * 1'000'000'000u + static_cast<unsigned>(now.tv_nsec);
}

std::string to_decimal(unsigned __int128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + int(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

bool path_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

Status create_folders(const fs::path& folder) {
  if (folder.empty()) return {};
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  int error = errno;
  if (error == ENOENT) {
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
      if (auto made = create_folders(parent); !made) return made;
    }
    if (::mkdir(folder.c_str(), 0700) == 0) return {};
    error = errno;
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
  return fail(os_error_text(error));
}

Status secure_folder(const fs::path& folder) {
  const uid_t user = ::geteuid();
  struct stat entry {};
  if (::lstat(folder.c_str(), &entry) != 0) return errno == ENOENT ? Status{} : fail_with_errno();
  struct stat target {};
  if (::stat(folder.c_str(), &target) != 0) return fail_with_errno();
  // Anything but a folder is left to the step that uses it, which reports it as usual.
  if (!S_ISDIR(target.st_mode)) return {};
  if (entry.st_uid != user || target.st_uid != user)
    return fail(std::string(messages::kFolderOfAnotherUser) + ": " + folder.string());
  if ((target.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    if (::chmod(folder.c_str(), 0700) != 0) return fail_with_errno();
    set_aside_what_others_left(folder);
  }
  return {};
}

bool is_own_entry(const struct stat& entry) {
  if (entry.st_uid != ::geteuid() || S_ISLNK(entry.st_mode)) return false;
  return S_ISDIR(entry.st_mode) || entry.st_nlink == 1;
}

Result<fs::path> set_aside_foreign(const fs::path& path) {
  const fs::path folder = folder_of(path);
  const std::string name = path.filename().string();
  for (int n = 0; n < 100; ++n) {
    const fs::path aside = folder / ("foreign." + (n == 0 ? std::string() : std::to_string(n) + ".") + name);
    // Never over another entry: a name taken is tried with the next number.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      std::cerr << "plumquill: " << messages::kForeignFileSetAside << ": " << path.string() << " -> "
                << aside.string() << '\n';
      return aside;
    }
    if (errno != EEXIST) return fail_with_errno();
  }
  return fail(os_error_text(EEXIST));
}

Result<std::string> read_regular_file(const fs::path& path, std::size_t max_size) {
  SystemCalls& calls = system_calls();
  // Non-blocking, so that opening a pipe doesn't wait for a writer.
  const int fd = calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) return fail_with_errno();
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    calls.close(fd);
    return fail(os_error_text(error));
  }
  return read_open_file(fd, info, max_size);
}

Result<std::string> read_own_file(const fs::path& path, std::size_t max_size) {
  SystemCalls& calls = system_calls();
  const int fd = calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd < 0) {
    const int error = errno;
    struct stat entry {};
    if (error == ELOOP && ::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) return refuse_foreign(path);
    return fail(os_error_text(error));
  }
  // Checked on what was opened, so nothing can be swapped in between the check and the read.
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    calls.close(fd);
    return fail(os_error_text(error));
  }
  if (!is_own_entry(info)) {
    calls.close(fd);
    return refuse_foreign(path);
  }
  return read_open_file(fd, info, max_size);
}

Status write_all(int fd, std::string_view bytes) {
  SystemCalls& calls = system_calls();
  while (!bytes.empty()) {
    const ssize_t written = calls.write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail_with_errno();
    }
    if (written == 0) return fail(std::string(messages::kWriteZero));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status write_temp_file(const fs::path& temp, std::string_view bytes) {
  SystemCalls& calls = system_calls();
  // A leftover (or something planted) at this name goes first; the file is then made new
  // here, so a link at the name can never lead the bytes elsewhere.
  ::unlink(temp.c_str());
  const int fd = calls.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail_with_errno();
  // A temporary file that failed holds nothing worth keeping, and left behind on a full
  // disk it would keep the disk full.
  auto give_up = [&](std::string text, bool close_first) -> Status {
    if (close_first) calls.close(fd);
    ::unlink(temp.c_str());
    return fail(std::move(text));
  };
  // The disk starts on each piece while the next is written, so the flush that follows
  // waits for less. Starting it is only a head start: when it fails, the flush still
  // writes everything and reports any error.
  for (std::size_t at = 0; at < bytes.size(); at += kWriteBackPiece) {
    const std::string_view piece = bytes.substr(at, kWriteBackPiece);
    if (auto written = write_all(fd, piece); !written) return give_up(written.error(), true);
    if (at + piece.size() < bytes.size())
      ::sync_file_range(fd, static_cast<off_t>(at), static_cast<off_t>(piece.size()), SYNC_FILE_RANGE_WRITE);
  }
  if (calls.fsync(fd) != 0) return give_up(os_error_text(errno), true);
  if (calls.close(fd) != 0) return give_up(os_error_text(errno), false);
  return {};
}

Status commit_temp_file(const fs::path& temp, const fs::path& target) {
  if (system_calls().rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(os_error_text(error));
  }
  return flush_folder(folder_of(target));
}

Status replace_file(const fs::path& target, std::string_view bytes) {
  const fs::path folder = folder_of(target);
  if (auto made = create_folders(folder); !made) return made;
  if (auto secured = secure_folder(folder); !secured) return secured;
  SystemCalls& calls = system_calls();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail_with_errno();
  // Whatever is done to the path from here on, the file goes into the folder checked here.
  struct stat info {};
  if (::fstat(dir, &info) != 0) {
    const int error = errno;
    ::close(dir);
    return fail(os_error_text(error));
  }
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(dir);
    return fail(std::string(messages::kFolderOfAnotherUser) + ": " + folder.string());
  }
  const std::string name = target.filename().string();
  const std::string temp =
      "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(next_file_number());
  const int fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    ::close(dir);
    return fail(os_error_text(error));
  }
  Status written = write_all(fd, bytes);
  if (written && calls.fsync(fd) != 0) written = fail_with_errno();
  if (calls.close(fd) != 0 && written) written = fail_with_errno();
  if (written && ::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) written = fail_with_errno();
  if (!written) ::unlinkat(dir, temp.c_str(), 0);
  if (written && ::fsync(dir) != 0) written = fail_with_errno();
  ::close(dir);
  return written;
}

}  // namespace plumquill::storage
