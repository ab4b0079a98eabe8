#pragma once
// The application's global shortcuts: the 24 built-in bindings, the press handler that
// maps a shortcut id to its action, and putting the page's bindings into force.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/desktop.h"
#include "core/records.h"
#include "core/window_walks.h"
#include "shell/global_shortcuts.h"

namespace plumquill::core {

struct DefaultShortcut {
  std::uint32_t modifiers;
  std::uint32_t id;
  std::uint8_t key;
  std::string_view action;
};

// Ctrl+Alt+N/B/M/A, then Ctrl+Super+Alt with Digit0..9 and Numpad0..9 for the categories.
const std::array<DefaultShortcut, 24>& default_shortcuts();

// Unregisters everything, registers the defaults the system accepts and maps those.
// Nothing is reported.
void register_default_shortcuts(shell::GlobalShortcutService& service, ShortcutActionState& actions);

// The command: puts `bindings` in place of every registered shortcut. Answers the
// list of shortcut texts that did not take effect, or the service's error when the old
// shortcuts cannot be unregistered (the map is then left as it was).
Result<Json> apply_shortcut_bindings(shell::App& app, Desktop& desktop, const std::vector<ShortcutBinding>& bindings);

// The handler the shortcut service calls: a press runs its action, a release nothing.
void on_global_shortcut(shell::App& app, Desktop& desktop, std::uint32_t id, shell::ShortcutState state);

// What a press of the shortcut `id` does now: nothing for an id not mapped, an action
// that matches nothing, or a category slot CategoryState lacks.
std::optional<WindowAction> shortcut_action(AppState& state, std::uint32_t id);

// "category-" repeated, then an unsigned 8-bit decimal with an optional "+".
std::optional<std::uint8_t> category_action_slot(std::string_view action);

}  // namespace plumquill::core
