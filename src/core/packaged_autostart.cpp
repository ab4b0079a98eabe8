#include "core/packaged_autostart.h"

namespace plumquill::core {

namespace {

constexpr const char* kNoPackage =
    "this program runs without a package identity, so it has no startup task \"TovanRilStartup\"";

}  // namespace

bool startup_task_state_enabled(std::int32_t state) {
  return state == static_cast<std::int32_t>(StartupTaskState::Enabled) ||
         state == static_cast<std::int32_t>(StartupTaskState::EnabledByPolicy);
}

bool is_packaged_app() { return false; }

Result<bool> is_packaged_autostart_enabled() { return fail(kNoPackage); }

Result<bool> set_packaged_autostart_enabled(bool) { return fail(kNoPackage); }

}  // namespace plumquill::core
