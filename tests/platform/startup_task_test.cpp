// A Linux build never runs with a package identity, so it has no startup task to open.
#include <gtest/gtest.h>

#include "platform/startup_task.h"

namespace plumquill::platform {
namespace {

TEST(StartupTask, WithoutAPackageNoTaskOpensAndTheTextSaysWhy) {
  EXPECT_FALSE(has_package_identity());
  auto task = open_startup_task("TovanRilStartup");
  ASSERT_FALSE(task);
  EXPECT_NE(task.error().find("package identity"), std::string::npos) << task.error();
}

}  // namespace
}  // namespace plumquill::platform
