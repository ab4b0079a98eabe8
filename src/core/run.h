#pragma once
#include <string>
#include <vector>

namespace plumquill::core {

// Wires the native side together, runs the event loop until the application exits and
// answers the process's exit code: the one the application asked for, 0 for a second
// launch that handed over its command line, 101 for a fatal start-up error. Background
// tasks have ended by then.
int run(const std::vector<std::string>& argv);

}  // namespace plumquill::core
