#pragma once
// Launch at login for a packaged installation, through the package's startup task
// "TovanRilStartup" (shell/startup_task.h). A Linux build never runs with a package
// identity, so the task never opens: the page, told the program is not packaged, uses
// the desktop's autostart entry instead.
#include <cstdint>

#include "base/result.h"

namespace plumquill::core {

// Startup task states as the system reports them.
enum class StartupTaskState : std::int32_t {
  Disabled = 0,
  DisabledByUser = 1,
  Enabled = 2,
  DisabledByPolicy = 3,
  EnabledByPolicy = 4,
};

// Only Enabled and EnabledByPolicy count as enabled; every other value does not.
bool startup_task_state_enabled(std::int32_t state);

bool is_packaged_app();
Result<bool> is_packaged_autostart_enabled();
Result<bool> set_packaged_autostart_enabled(bool enabled);

}  // namespace plumquill::core
