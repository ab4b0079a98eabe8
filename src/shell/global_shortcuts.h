#pragma once
// System-wide keyboard shortcuts. A shortcut is a modifier set and one physical key;
// its id, (modifiers << 16) | key code, is what a press reports.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"

namespace plumquill::shell {

class App;

namespace modifier {
inline constexpr std::uint32_t kAlt = 0x0001;
inline constexpr std::uint32_t kControl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0200;
inline constexpr std::uint32_t kSuper = 0x2000;
}  // namespace modifier

// Physical key codes: Digit0..9 = 5..14, KeyA..KeyZ = 19..44, Numpad0..9 = 84..93.
namespace key_code {
inline constexpr std::uint8_t kDigit0 = 5;
inline constexpr std::uint8_t kKeyA = 19;
inline constexpr std::uint8_t kNumpad0 = 84;
}  // namespace key_code

constexpr std::uint32_t shortcut_id(std::uint32_t modifiers, std::uint8_t key) { return (modifiers << 16) | key; }

struct Shortcut {
  std::uint32_t modifiers = 0;
  std::uint8_t key = 0;
  std::uint32_t id = 0;
  bool operator==(const Shortcut&) const = default;
};

constexpr Shortcut make_shortcut(std::uint32_t modifiers, std::uint8_t key) {
  return {modifiers, key, shortcut_id(modifiers, key)};
}

// "Ctrl+Alt+KeyN": modifier names (Ctrl/Control, Alt, Shift, Super) and one key name
// (KeyA..KeyZ, Digit0..9, Numpad0..9) joined by "+", names compared ignoring case.
Result<Shortcut> parse_shortcut(std::string_view text);

enum class ShortcutState { Pressed, Released };
// Called on the event-loop thread for every press and release of a registered shortcut.
using ShortcutHandler = std::function<void(std::uint32_t id, ShortcutState state)>;

class GlobalShortcutService {
 public:
  virtual ~GlobalShortcutService() = default;
  // Fails when the system refuses the combination (another program holds it).
  virtual Status register_shortcut(const Shortcut& shortcut) = 0;
  // Removes every shortcut this service registered.
  virtual Status unregister_all() = 0;
};

// The backend's service (the desktop's key grabs). Call on the event-loop thread;
// the service's own operations may be called from any thread.
Result<std::unique_ptr<GlobalShortcutService>> start_global_shortcut_service(App& app, ShortcutHandler handler);

}  // namespace plumquill::shell
