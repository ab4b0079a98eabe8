// Launch at login for a packaged installation, which a Linux build never is.
#include <gtest/gtest.h>

#include "core/packaged_autostart.h"
#include "support/fake_desktop.h"

namespace plumquill::core {
namespace {

// Only 2 and 4 count as on. Every other value tried, including the negative one, counts as off.
TEST(PackagedAutostart, CountsOnlyEnabledAndEnabledByPolicy) {
  const std::pair<std::int32_t, bool> cases[] = {{0, false}, {1, false}, {2, true}, {3, false},
                                                 {4, true},  {5, false}, {-1, false}};
  for (auto [state, enabled] : cases) EXPECT_EQ(startup_task_state_enabled(state), enabled) << state;
}

// Without a package, reading the setting, turning it on and turning it off all fail, so a caller
// cannot mistake the missing package for a setting that is merely off.
TEST(PackagedAutostart, WithoutAPackageTheTaskCommandsFailWithAClearText) {
  const StartupTasks tasks = testing::unpackaged_startup_tasks();
  EXPECT_FALSE(is_packaged_app(tasks));
  for (auto result : {is_packaged_autostart_enabled(tasks), set_packaged_autostart_enabled(tasks, true),
                      set_packaged_autostart_enabled(tasks, false)}) {
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("package identity"), std::string::npos);
  }
}

}  // namespace
}  // namespace plumquill::core
