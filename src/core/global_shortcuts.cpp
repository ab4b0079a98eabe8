/*
 * Keeps the system's registered shortcuts and the id-to-action map in step, and turns a press into
 * a window action. Registration, from the defaults or from the page, first clears the service,
 * then fills a new map with the shortcuts it accepted and swaps that map in whole. A press travels
 * the other way: its id finds an action text, and the text becomes a walk or a window toggle, with
 * category slots checked against the current category list.
 */
#include "core/global_shortcuts.h"

#include <mutex>
#include <unordered_map>


namespace plumquill::core {

namespace {

using Map = std::unordered_map<std::uint32_t, std::string>;

constexpr std::uint32_t kCtrlAlt = shell::modifier::kControl | shell::modifier::kAlt;
constexpr std::uint32_t kCtrlSuperAlt = kCtrlAlt | shell::modifier::kSuper;

// The id is derived from the modifiers and key, so the id reported on a press finds the same entry
// in the map.
constexpr DefaultShortcut entry(std::uint32_t modifiers, std::uint8_t key, std::string_view action) {
  return {modifiers, shell::shortcut_id(modifiers, key), key, action};
}

constexpr std::string_view kCategoryActions[] = {"category-0", "category-1", "category-2", "category-3",
                                                 "category-4", "category-5", "category-6", "category-7",
                                                 "category-8", "category-9"};

// Four letter shortcuts come first, then a digit and numpad pair for each n: for n = 3 the pair
// lands at 4 + 6 = 10 and 5 + 6 = 11, both with "category-3". The last pair, n = 9, fills 22 and
// 23.
constexpr std::array<DefaultShortcut, 24> build_defaults() {
  std::array<DefaultShortcut, 24> table{
      entry(kCtrlAlt, shell::key_code::kKeyA + ('N' - 'A'), "quick"),
      entry(kCtrlAlt, shell::key_code::kKeyA + ('B' - 'A'), "banner"),
      entry(kCtrlAlt, shell::key_code::kKeyA + ('M' - 'A'), "viewer"),
      entry(kCtrlAlt, shell::key_code::kKeyA, "board"),
  };
  for (std::uint8_t n = 0; n < 10; ++n) {
    table[4 + 2 * n] = entry(kCtrlSuperAlt, shell::key_code::kDigit0 + n, kCategoryActions[n]);
    table[5 + 2 * n] = entry(kCtrlSuperAlt, shell::key_code::kNumpad0 + n, kCategoryActions[n]);
  }
  return table;
}

constexpr std::array<DefaultShortcut, 24> kDefaults = build_defaults();

void replace_map(ShortcutActionState& actions, Map map) {
  std::lock_guard guard(actions.lock);
  actions.actions = std::move(map);
}

// Returns a copy, because the map may be replaced as soon as the lock is released.
std::optional<std::string> action_of(ShortcutActionState& actions, std::uint32_t id) {
  std::lock_guard guard(actions.lock);
  auto it = actions.actions.find(id);
  if (it == actions.actions.end()) return std::nullopt;
  return it->second;
}

bool has_category_slot(CategoryState& categories, std::uint8_t slot) {
  std::lock_guard guard(categories.lock);
  for (const auto& category : categories.categories)
    if (category.slot == slot) return true;
  return false;
}

}  // namespace

const std::array<DefaultShortcut, 24>& default_shortcuts() { return kDefaults; }

void register_default_shortcuts(shell::GlobalShortcutService& service, ShortcutActionState& actions) {
  (void)service.unregister_all();
  Map map;
  for (const auto& d : kDefaults)
    if (service.register_shortcut({d.modifiers, d.key, d.id})) map[d.id] = std::string(d.action);
  replace_map(actions, std::move(map));
}

Result<Json> apply_shortcut_bindings(shell::App&, Desktop& desktop, const std::vector<ShortcutBinding>& bindings) {
  if (!desktop.shortcuts) return fail("global shortcuts are not available");
  shell::GlobalShortcutService& service = *desktop.shortcuts;
  if (auto cleared = service.unregister_all(); !cleared) return std::unexpected(cleared.error());
  // Filled aside and swapped in at the end, so a press handled meanwhile never sees a half-filled
  // map.
  Map map;
  Json failed = Json::array();
  for (const auto& binding : bindings) {
    auto shortcut = shell::parse_shortcut(binding.shortcut);
    if (!shortcut || !service.register_shortcut(*shortcut)) {
      // A text that cannot be parsed and a shortcut the service refuses are reported alike, and
      // the remaining bindings are still tried.
      failed.push_back(binding.shortcut);
      continue;
    }
    map[shortcut->id] = binding.action;
  }
  replace_map(desktop.state.shortcut_actions, std::move(map));
  return failed;
}

// For example, "category-12" gives 12, "category-+7" gives 7 and "category-category-3" gives 3,
// while "category-", "category-1a" and "category-256" give nothing.
std::optional<std::uint8_t> category_action_slot(std::string_view action) {
  constexpr std::string_view kPrefix = "category-";
  while (action.starts_with(kPrefix)) action.remove_prefix(kPrefix.size());
  if (action.starts_with('+')) action.remove_prefix(1);
  if (action.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : action) {
    if (c < '0' || c > '9') return std::nullopt;
    // The value is at most 255 before this step, so it peaks at 2559 and cannot overflow.
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<WindowAction> shortcut_action(AppState& state, std::uint32_t id) {
  using Kind = WindowAction::Kind;
  auto action = action_of(state.shortcut_actions, id);
  if (!action) return std::nullopt;
  if (*action == "quick") return WindowAction{Kind::QuickWalk, {}};
  if (*action == "board") return WindowAction{Kind::Toggle, "board"};
  if (*action == "banner") return WindowAction{Kind::BannerWalk, {}};
  if (*action == "viewer") return WindowAction{Kind::Toggle, "viewer"};
  // Must come before the general prefix test, which would look for a category with slot 0 instead.
  if (*action == "category-0") return WindowAction{Kind::Toggle, "unclassified"};
  if (!action->starts_with("category-")) return std::nullopt;
  auto slot = category_action_slot(*action);
  if (!slot || !has_category_slot(state.categories, *slot)) return std::nullopt;
  // The label is rebuilt from the parsed number, so "category-+7" toggles "category-7".
  return WindowAction{Kind::Toggle, "category-" + std::to_string(*slot)};
}

void on_global_shortcut(shell::App& app, Desktop& desktop, std::uint32_t id, shell::ShortcutState state) {
  // Without this, one keystroke would run its action at the press and again at the release.
  if (state != shell::ShortcutState::Pressed) return;
  if (auto action = shortcut_action(desktop.state, id)) start_window_action(app, desktop, std::move(*action));
}

}  // namespace plumquill::core
