#include "platform/linux/desktop_entry.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace plumquill::platform {

namespace {

bool has_control_character(std::string_view text) {
  return std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

std::optional<std::string> desktop_entry_string(std::string_view text) {
  if (has_control_character(text)) return std::nullopt;
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> desktop_entry_exec_argument(std::string_view text) {
  if (has_control_character(text)) return std::nullopt;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return desktop_entry_string(quoted);
}

Status write_desktop_entry(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail("cannot create " + path.parent_path().string() + ": " + ec.message());
  const std::filesystem::path temporary = path.string() + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return fail("cannot write " + temporary.string());
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail("cannot write " + path.string() + ": " + ec.message());
  }
  return {};
}

}  // namespace plumquill::platform
