#include "shell/download_path.h"

#include <string>
#include <system_error>

namespace plumquill::shell {

namespace {

std::string plain_file_name(std::string_view suggested) {
  std::string name(suggested);
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

bool taken(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::filesystem::path free_download_path(const std::filesystem::path& folder, std::string_view suggested) {
  const std::filesystem::path name(plain_file_name(suggested));
  std::filesystem::path candidate = folder / name;
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  for (int number = 2; taken(candidate); ++number)
    candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
  return candidate;
}

}  // namespace plumquill::shell
