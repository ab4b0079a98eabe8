#pragma once
// A scratch user profile per test, helpers for files, and system calls that fail on cue.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/system_calls.h"

namespace plumquill::storage::testing {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, sorted; empty when there is no folder.
inline std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

inline mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Every test gets its own empty home folder, and no variable of the real profile leaks in.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pq-storage-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    home_ = root_ / "home";
    fs::create_directories(home_);
    for (const char* name : {"USERPROFILE", "HOME", "LOCALAPPDATA", "XDG_DATA_HOME"}) {
      if (const char* value = std::getenv(name)) saved_env_[name] = value;
      ::unsetenv(name);
    }
    ::setenv("HOME", home_.c_str(), 1);
  }

  void TearDown() override {
    for (const char* name : {"USERPROFILE", "HOME", "LOCALAPPDATA", "XDG_DATA_HOME"}) {
      auto saved = saved_env_.find(name);
      if (saved != saved_env_.end()) {
        ::setenv(name, saved->second.c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path notes_folder() const { return home_ / ".tovan-ril"; }
  fs::path recovery() const { return notes_folder() / "recovery"; }
  fs::path attachments() const { return notes_folder() / "attachments"; }

  fs::path root_;
  fs::path home_;

 private:
  std::map<std::string, std::string> saved_env_;
};

// One injected failure: the first matching call (after `skip` others) fails with
// `error`; a write with error 0 accepts no bytes.
struct Fault {
  enum class Call { open, write, fsync, close, rename } call;
  std::string path_end;  // the call's path (for write, fsync and close: the file's) must end so
  int error;
  int skip = 0;
};

class FaultyCalls : public SystemCalls {
 public:
  explicit FaultyCalls(std::vector<Fault> faults = {}) : faults_(std::move(faults)) {}

  std::optional<timespec> clock;           // stands in for the wall clock when set
  std::size_t max_write = SIZE_MAX;        // longer writes are cut short
  std::vector<std::string> opened_paths;   // every path opened, in order

  int open(const char* path, int flags, mode_t mode) override {
    opened_paths.push_back(path);
    if (trips(Fault::Call::open, path)) return -1;
    const int fd = SystemCalls::open(path, flags, mode);
    if (fd >= 0) paths_[fd] = path;
    return fd;
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    if (trips(Fault::Call::write, paths_[fd])) return errno == 0 ? 0 : -1;
    return SystemCalls::write(fd, data, std::min(size, max_write));
  }
  int fsync(int fd) override { return trips(Fault::Call::fsync, paths_[fd]) ? -1 : SystemCalls::fsync(fd); }
  int close(int fd) override {
    const std::string path = paths_[fd];
    paths_.erase(fd);
    const int closed = SystemCalls::close(fd);  // a failed close still releases the file
    return trips(Fault::Call::close, path) ? -1 : closed;
  }
  int rename(const char* from, const char* to) override {
    return trips(Fault::Call::rename, from) ? -1 : SystemCalls::rename(from, to);
  }
  int realtime_clock(timespec* now) override {
    if (!clock) return SystemCalls::realtime_clock(now);
    *now = *clock;
    return 0;
  }

 private:
  bool trips(Fault::Call call, const std::string& path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->call != call || !path.ends_with(it->path_end)) continue;
      if (it->skip-- > 0) continue;
      errno = it->error;
      faults_.erase(it);
      return true;
    }
    return false;
  }

  std::vector<Fault> faults_;
  std::map<int, std::string> paths_;
};

}  // namespace plumquill::storage::testing
