/*
 * Turns shortcut text into a modifier mask and one key code, from which make_shortcut builds the
 * id that a press reports. parse_shortcut cuts the text at each "+" and tries a part as a modifier
 * first, then as a key. The first part that breaks the grammar ends the parse with an error that
 * quotes the whole text.
 */
#include "shell/global_shortcuts.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/text.h"

namespace plumquill::shell {

namespace {

std::optional<std::uint32_t> modifier_named(std::string_view name) {
  static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
      {"ctrl", modifier::kControl}, {"control", modifier::kControl}, {"alt", modifier::kAlt},
      {"shift", modifier::kShift},  {"super", modifier::kSuper},
  };
  for (auto [text, bit] : kNames)
    if (ascii_iequals(name, text)) return bit;
  return std::nullopt;
}

// A prefix ("Key", "Digit", "Numpad") followed by one character of a range.
std::optional<std::uint8_t> key_in_range(std::string_view name, std::string_view prefix, char first, char last,
                                         std::uint8_t base) {
  // The exact length rules out a bare "Key" and "KeyAB", and makes name.back() below the character
  // right after the prefix.
  if (name.size() != prefix.size() + 1 || !ascii_iequals(name.substr(0, prefix.size()), prefix))
    return std::nullopt;
  char c = name.back();
  // Letters fold to upper case so that "keyn" matches as "KeyN" does; the digit ranges need no
  // folding.
  if (c >= 'a' && c <= 'z' && first == 'A') c = static_cast<char>(c - 'a' + 'A');
  if (c < first || c > last) return std::nullopt;
  // "KeyN" gives 19 + 13 = 32, "Digit7" gives 5 + 7 = 12.
  return static_cast<std::uint8_t>(base + (c - first));
}

std::optional<std::uint8_t> key_named(std::string_view name) {
  if (auto k = key_in_range(name, "Key", 'A', 'Z', key_code::kKeyA)) return k;
  if (auto k = key_in_range(name, "Digit", '0', '9', key_code::kDigit0)) return k;
  if (auto k = key_in_range(name, "Numpad", '0', '9', key_code::kNumpad0)) return k;
  return std::nullopt;
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
  std::uint32_t modifiers = 0;
  std::optional<std::uint8_t> key;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    std::string_view token = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // Catches empty text, "Ctrl++KeyN" and a trailing "+", where start equals the text's size and
    // substr still yields an empty part.
    if (token.empty()) return fail("shortcut \"" + std::string(text) + "\" has an empty part");
    // The key must come last: "KeyN+Ctrl" and "KeyA+KeyB" both end here.
    if (key) return fail("shortcut \"" + std::string(text) + "\" has a part after its key");
    if (auto bit = modifier_named(token)) {
      modifiers |= *bit;
    } else if (auto k = key_named(token)) {
      key = k;
    } else {
      return fail("shortcut \"" + std::string(text) + "\" has an unknown part \"" + std::string(token) + "\"");
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!key) return fail("shortcut \"" + std::string(text) + "\" has no key");
  // "Ctrl+Alt+KeyN" arrives as modifiers 0x9 and key 32, so its id is 0x90020. A key without
  // modifiers is accepted too.
  return make_shortcut(modifiers, *key);
}

}  // namespace plumquill::shell
