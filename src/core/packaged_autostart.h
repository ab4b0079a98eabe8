#pragma once
// Launch at login for a packaged installation, through the package's startup task
// "TovanRilStartup" (platform/startup_task.h). A Linux build never runs with a package
// identity, so the task never opens: the page, told the program is not packaged, uses
// the desktop's autostart entry instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "platform/startup_task.h"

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

// The platform's startup tasks, handed in.
struct StartupTasks {
  std::function<bool()> has_package_identity;
  std::function<Result<std::unique_ptr<platform::StartupTask>>(std::string_view id)> open;
};

bool is_packaged_app(const StartupTasks& tasks);
Result<bool> is_packaged_autostart_enabled(const StartupTasks& tasks);
Result<bool> set_packaged_autostart_enabled(const StartupTasks& tasks, bool enabled);

}  // namespace plumquill::core
