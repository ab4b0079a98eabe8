/*
 * Hands the whole argument list, program name first, to core::run.
 */
#include <string>
#include <vector>

#include "core/run.h"

int main(int argc, char** argv) {
  return plumquill::core::run(std::vector<std::string>(argv, argv + argc));
}
