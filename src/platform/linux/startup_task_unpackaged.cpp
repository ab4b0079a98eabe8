// The startup task where programs never run with a package identity.
#include <string>

#include "platform/startup_task.h"

namespace plumquill::platform {

bool has_package_identity() { return false; }

Result<std::unique_ptr<StartupTask>> open_startup_task(std::string_view id) {
  return fail("this program runs without a package identity, so it has no startup task \"" + std::string(id) + "\"");
}

}  // namespace plumquill::platform
