#pragma once
#include <string>
#include <vector>

namespace plumquill::core {

// Wires the native side together and runs the event loop; returns the exit code.
int run(const std::vector<std::string>& argv);

}  // namespace plumquill::core
