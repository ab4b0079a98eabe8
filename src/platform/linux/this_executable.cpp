/*
 * Finds the running program's path by reading the /proc/self/exe link; a failed read becomes an
 * error result, not an exception.
 */
#include "platform/this_executable.h"

#include <system_error>

namespace plumquill::platform {

Result<std::filesystem::path> this_executable() {
  std::error_code ec;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot find this program's file: " + ec.message());
  return executable;
}

}  // namespace plumquill::platform
