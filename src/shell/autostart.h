#pragma once
// Launch at login for the unpackaged build (an XDG autostart entry on Linux), named by
// the application identifier.
#include <string_view>

#include "base/result.h"

namespace plumquill::shell {

Result<bool> autostart_is_enabled(std::string_view identifier);
Status autostart_enable(std::string_view identifier);
Status autostart_disable(std::string_view identifier);

}  // namespace plumquill::shell
