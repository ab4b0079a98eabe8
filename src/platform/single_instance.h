#pragma once
// One running instance per user: a later launch hands its command line to the running
// one and ends.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/shell.h"

namespace plumquill::platform {

using SecondLaunchHandler = std::function<void(shell::App&, const std::vector<std::string>& argv)>;

// Held by the running instance for the whole run.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // From now on, hands each later launch's command line to `handler` on the event-loop
  // thread; launches taken before this are handed on first, in the order they came.
  virtual void serve(shell::App& app, SecondLaunchHandler handler) = 0;
};

// The first process gets its guard. A later process hands `argv` to the running
// instance and gets null: it should end with exit code 0, having made nothing else.
Result<std::unique_ptr<InstanceGuard>> claim_single_instance(std::string_view identifier,
                                                             const std::vector<std::string>& argv);

}  // namespace plumquill::platform
