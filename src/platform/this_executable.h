#pragma once
// The running program's file, which the start-menu entry and launch at login start.
#include <filesystem>

#include "base/result.h"

namespace plumquill::platform {

Result<std::filesystem::path> this_executable();

}  // namespace plumquill::platform
