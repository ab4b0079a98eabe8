/*
 * Escapes text for the values of a desktop entry, refusing what cannot be written on one line, and
 * stores the finished entry. An Exec argument goes through two layers, quoting first and string
 * escaping last, because a reader undoes them in reverse.
 */
#include "platform/linux/desktop_entry.h"

#include <algorithm>

#include "storage/files.h"

namespace plumquill::platform {

namespace {

bool has_control_character(std::string_view text) {
  // As a signed char, UTF-8 bytes from 0x80 up would be negative and count as control characters.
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
  // Doubles the backslashes just added too: $ becomes \$ and then \\$, and one backslash ends up
  // as four.
  return desktop_entry_string(quoted);
}

Status write_desktop_entry(const std::filesystem::path& path, const std::string& text) {
  if (auto written = storage::replace_file(path, text); !written)
    return fail("cannot write " + path.string() + ": " + written.error());
  return {};
}

}  // namespace plumquill::platform
