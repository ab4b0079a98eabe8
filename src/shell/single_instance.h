#pragma once
// One running instance per user: a later launch hands its command line to the running
// one and ends. A per-user lock decides; a Unix socket in a private (0700) instance
// folder carries the command line, and only a peer of the same user is heard.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace plumquill::shell {

class App;

using SecondLaunchHandler = std::function<void(App&, const std::vector<std::string>& argv)>;

// Held by the running instance for the whole run.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // From now on, hands each later launch's command line to `handler` on the event-loop
  // thread; launches taken before this are handed on first, in the order they came.
  virtual void serve(App& app, SecondLaunchHandler handler) = 0;
};

// The first process gets its guard. A later process hands `argv` to the running
// instance and gets null: it should end with exit code 0, having made nothing else.
Result<std::unique_ptr<InstanceGuard>> claim_single_instance(std::string_view identifier,
                                                             const std::vector<std::string>& argv);

}  // namespace plumquill::shell
