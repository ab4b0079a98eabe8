#pragma once
// Launch at login for the unpackaged build (an XDG autostart entry on Linux).
#include "base/result.h"

namespace plumquill::shell {

Result<bool> autostart_is_enabled();
Status autostart_enable();
Status autostart_disable();

}  // namespace plumquill::shell
