#pragma once
#include <string>
#include <vector>

namespace plumquill::core {

// Wires the native side together and runs the event loop until the application exits,
// ending the process with its exit code. Returns only the exit code of a start-up that
// went no further: 0 for a second launch that handed over its command line, 101 for a
// fatal start-up error.
int run(const std::vector<std::string>& argv);

}  // namespace plumquill::core
