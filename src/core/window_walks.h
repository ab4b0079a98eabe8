#pragma once
// Bringing windows up and putting them away from outside the page: toggling one window,
// and the quick and banner walks. Each action runs as a short task of its own and holds
// WindowLifecycleState for its whole run, so two actions never interleave.
#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "core/desktop.h"
#include "shell/shell.h"

namespace plumquill::core {

inline constexpr std::array<std::string_view, 9> kQuickWalk{"main",    "quick-2", "quick-3", "quick-4", "quick-5",
                                                            "quick-6", "quick-7", "quick-8", "quick-9"};
inline constexpr std::array<std::string_view, 3> kBannerWalk{"banner-1", "banner-2", "banner-3"};

// One of the three actions, as the shortcuts, the tray and a second launch ask for it.
struct WindowAction {
  enum class Kind { QuickWalk, BannerWalk, Toggle };
  Kind kind;
  std::string label;  // for Toggle
  bool operator==(const WindowAction&) const = default;
};

// Each starts the action's task and returns at once; a task that cannot start drops
// the action.
void start_window_action(shell::App& app, Desktop& desktop, WindowAction action);
void toggle_window(shell::App& app, Desktop& desktop, std::string label);
void open_quick_note(shell::App& app, Desktop& desktop);

// The task bodies.
void toggle_window_thread(shell::App& app, Desktop& desktop, const std::string& label);
void open_quick_note_thread(shell::App& app, Desktop& desktop);
void open_banner_thread(shell::App& app, Desktop& desktop);

// The spare: the first of quick-2 … quick-9 that is missing, built hidden with its page
// loaded, so that the walk reaching it only shows it. One at a time, none once all exist;
// a new one after the walk or when a quick window closes. Its page shares the web process
// of the pages just loaded or shown, so it is built once they have settled.
inline constexpr std::chrono::milliseconds kSpareWindowDelay{1000};
void prepare_spare_window_thread(shell::App& app, Desktop& desktop);
void prepare_spare_window_later(shell::App& app, Desktop& desktop);

// The board covers its monitor but for a margin: 16 px off the width, 68 px off the
// height (never below 0), 8 px in from the top-left corner. Physical pixels.
struct BoardFit {
  shell::PhysicalSize size;
  shell::PhysicalPosition position;
  bool operator==(const BoardFit&) const = default;
};
BoardFit board_fit(const shell::Monitor& monitor);

}  // namespace plumquill::core
