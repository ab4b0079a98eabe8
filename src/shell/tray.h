#pragma once
// The tray icon with its menu.
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace plumquill::shell {

class App;

struct TrayMenuItem {
  std::string id;
  std::string text;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

struct TraySettings {
  std::string id;
  std::vector<unsigned char> icon_rgba;  // square, RGBA, rows from the top
  int icon_size = 32;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  std::function<void(const std::string& item_id)> on_menu;  // on the event-loop thread
  std::function<void(const TrayIconEvent&)> on_icon;         // on the event-loop thread
};

// Builds the icon on the event-loop thread; it stays until the process ends.
// Where the tray delivers no plain left click (a StatusNotifier item, whose host opens
// the menu on one), its secondary activation (a middle click, or what the host maps to
// it) is reported as a left click released.
Status build_tray_icon(App& app, TraySettings settings);

}  // namespace plumquill::shell
