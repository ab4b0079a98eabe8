#pragma once
// Windows by label: look-up, on-demand creation from the manifest, dismissal, focus.
#include <optional>
#include <span>
#include <string_view>

#include "core/app_state.h"
#include "shell/shell.h"

namespace plumquill::core {

// main, quick-2, quick-3 and banner-1..3 are hidden when dismissed; all others close.
bool is_persistent_label(std::string_view label);

// The window with `label`, built hidden from its configuration entry when missing.
Result<shell::WindowHandle> get_or_create_window(shell::App& app, std::span<const shell::WindowConfig> configs,
                                                 std::string_view label);

// The page's own dismissal: emits "sync-request", then hides or closes the window.
Status hide_window(shell::App& app, shell::Window& window);
// The same for window actions that have no caller to answer; every failure is ignored.
void hide_or_close_window(shell::App& app, shell::Window& window);
// Shows a window whose page has loaded, then focuses it; the spare and main stay hidden for
// the walk to show, unless a walk reached main before.
Status show_initialized_window(SpareWindowState& spare, shell::Window& window);

// Marks `label` as the spare, its page not yet loaded.
void mark_spare_window(SpareWindowState& spare, std::string_view label);
// The spare's label, when there is one.
std::optional<std::string> spare_window_label(SpareWindowState& spare);
// Ends the spare's mark when it is `label`'s: whether its page had loaded, or nullopt when
// `label` was not the spare. main is never let go: for main, whether its page had loaded;
// before then, its page shows it once loaded.
std::optional<bool> take_spare_window(SpareWindowState& spare, std::string_view label);
// Parent-moved notice, window focus, web view focus: each step runs whatever the others did.
void focus_window(shell::Window& window);

}  // namespace plumquill::core
