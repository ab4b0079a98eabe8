#pragma once
// Launch at login for the unpackaged build, as the desktop keeps it, named by the
// application identifier.
#include <string_view>

#include "base/result.h"

namespace plumquill::platform {

Result<bool> autostart_is_enabled(std::string_view identifier);
Status autostart_enable(std::string_view identifier);
Status autostart_disable(std::string_view identifier);

}  // namespace plumquill::platform
