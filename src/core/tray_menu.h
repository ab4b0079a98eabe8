#pragma once
// The tray icon's settings and what its menu and its left click do.
#include <chrono>
#include <string>

#include "core/desktop.h"
#include "shell/tray.h"

namespace plumquill::core {

inline constexpr std::chrono::milliseconds kTrayDebounce{600};

// "quick" "빠른 메모 열기", "viewer" "전체 메모 열기", "quit" "종료", wired to the handlers below.
shell::TraySettings tray_settings(shell::App& app, Desktop& desktop);

void on_tray_menu_event(shell::App& app, Desktop& desktop, const std::string& item_id);
void on_tray_icon_event(shell::App& app, Desktop& desktop, const shell::TrayIconEvent& event);

// True when a left click at `now` is to act: the first one, one after the clock went
// back, or one 600 ms or more after the last accepted one (which it then becomes).
bool accept_tray_activation(TrayActivationState& state, std::chrono::steady_clock::time_point now);

}  // namespace plumquill::core
