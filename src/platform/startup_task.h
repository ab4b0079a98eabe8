#pragma once
// A packaged installation's startup task (launch at login through the package), as the
// platform keeps it. On Linux no program runs with a package identity, so there is never
// a task to open (linux/startup_task_unpackaged.cpp).
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/result.h"

namespace plumquill::platform {

class StartupTask {
 public:
  virtual ~StartupTask() = default;
  // The system's state value of the task.
  virtual Result<std::int32_t> state() = 0;
  // Asks for the task to be enabled; answers the state afterwards.
  virtual Result<std::int32_t> request_enable() = 0;
  virtual Status disable() = 0;
};

bool has_package_identity();
// The current package's startup task with that id, or the platform's error text.
Result<std::unique_ptr<StartupTask>> open_startup_task(std::string_view id);

}  // namespace plumquill::platform
