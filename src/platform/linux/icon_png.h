#pragma once
// The program's icon (square RGBA, rows from the top) as a PNG file, for the tray and the
// launcher entry, which take their icons from files.
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace plumquill::platform {

// Replaces any older file as storage::replace_file writes: the folder is created when
// missing, and refused when another user owns it.
Status save_icon_png(const std::vector<unsigned char>& rgba, int size, const std::filesystem::path& file);

}  // namespace plumquill::platform
