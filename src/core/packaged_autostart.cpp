/*
 * Reads and switches the startup task of a packaged program through the callbacks in StartupTasks.
 * Reading and switching both open the task anew by its id, pass on the first error they meet and
 * reduce the reported state to a bool with the same test.
 */
#include "core/packaged_autostart.h"

namespace plumquill::core {

namespace {

constexpr std::string_view kStartupTaskId = "TovanRilStartup";

}  // namespace

bool startup_task_state_enabled(std::int32_t state) {
  return state == static_cast<std::int32_t>(StartupTaskState::Enabled) ||
         state == static_cast<std::int32_t>(StartupTaskState::EnabledByPolicy);
}

bool is_packaged_app(const StartupTasks& tasks) { return tasks.has_package_identity(); }

Result<bool> is_packaged_autostart_enabled(const StartupTasks& tasks) {
  auto task = tasks.open(kStartupTaskId);
  if (!task) return fail(task.error());
  auto state = (*task)->state();
  if (!state) return fail(state.error());
  return startup_task_state_enabled(*state);
}

Result<bool> set_packaged_autostart_enabled(const StartupTasks& tasks, bool enabled) {
  auto task = tasks.open(kStartupTaskId);
  if (!task) return fail(task.error());
  if (!enabled) {
    if (auto disabled = (*task)->disable(); !disabled) return fail(disabled.error());
    return false;  // the state is not read again
  }
  auto state = (*task)->request_enable();
  if (!state) return fail(state.error());
  // The answer is the state reached, not the one asked for: a request answered with DisabledByUser
  // (1) succeeds as a call yet yields false.
  return startup_task_state_enabled(*state);
}

}  // namespace plumquill::core
