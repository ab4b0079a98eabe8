#pragma once
// The page every window shows, compiled into the program at build time
// (tools/embed_assets.cpp writes the definition from the built page).
#include <vector>

#include "shell/app_builder.h"

namespace plumquill::shell {

// One brotli stream per built file, keyed by its path with a leading "/".
std::vector<EmbeddedAsset> embedded_assets();

}  // namespace plumquill::shell
