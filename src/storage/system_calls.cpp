/*
 * Routes storage's system calls through one process-wide pointer, where null stands for the real
 * calls; each call of system_calls answers whichever object is installed at that moment.
 */
#include "storage/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace plumquill::storage {

namespace {

SystemCalls& real_calls() {
  static SystemCalls calls;
  return calls;
}

std::atomic<SystemCalls*> current_calls{nullptr};

}  // namespace

int SystemCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t SystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::rename(const char* from, const char* to) { return std::rename(from, to); }
int SystemCalls::realtime_clock(timespec* now) { return ::clock_gettime(CLOCK_REALTIME, now); }

SystemCalls& system_calls() {
  SystemCalls* calls = current_calls.load();
  return calls ? *calls : real_calls();
}

// exchange hands back the object being replaced, so scopes can nest; they must end in reverse
// order, or the store would bring back the wrong one.
ScopedSystemCalls::ScopedSystemCalls(SystemCalls& calls) : previous_(current_calls.exchange(&calls)) {}
ScopedSystemCalls::~ScopedSystemCalls() { current_calls.store(previous_); }

}  // namespace plumquill::storage
