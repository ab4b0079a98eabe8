#pragma once
// The program's description of itself: identity, the 24 windows, the default icon.
// Fixed at build time; nothing here is read from a file or the environment.
#include <vector>

#include "shell/app_builder.h"

namespace plumquill::manifest {

inline constexpr const char* kVersion = "0.1.14";
inline constexpr const char* kIdentifier = "com.tarnwickworks.plumquill-desktop";

// The window configurations in manifest order.
std::vector<shell::WindowConfig> window_configs();

// The 32 x 32 RGBA image every window and the tray icon use.
std::vector<unsigned char> default_icon_rgba();

// Assembles the whole manifest around the embedded page.
shell::Manifest build_app_context(std::vector<shell::EmbeddedAsset> assets);

}  // namespace plumquill::manifest
