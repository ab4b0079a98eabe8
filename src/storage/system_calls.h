#pragma once
// The few system calls whose failures can't be provoked on a real disk as root (a failed
// write, flush or rename, a short write, a clock before 1970). Everything in storage
// that writes or reads the clock goes through here, so tests can inject those failures.
#include <sys/types.h>

#include <ctime>

namespace plumquill::storage {

// Each call behaves like the system call of its name: -1 and errno on failure.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int rename(const char* from, const char* to);
  virtual int realtime_clock(timespec* now);  // CLOCK_REALTIME
};

// The calls in use: the real ones unless a test installed others.
SystemCalls& system_calls();

// Puts `calls` in place for its lifetime (tests only).
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls* previous_;
};

}  // namespace plumquill::storage
