#pragma once
// A note dragged out of one post-it window and dropped on another. The source page hands
// the drag over; a thread follows the pointer system-wide, tells every window which
// post-it window is under it ("native-drag-hover") and, on release, where the note was
// dropped ("native-note-drop"). A drag still running when the program ends just stops.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/desktop.h"
#include "core/records.h"
#include "shell/pointer.h"

namespace plumquill::core {

inline constexpr std::chrono::milliseconds kDragPollInterval{16};
inline constexpr int kDragStartDistance = 6;  // more than this on either axis starts the drag

struct DropTarget {
  std::string label;
  std::string name;  // the category's display name
  bool operator==(const DropTarget&) const = default;
};

// ("category-" slot, name) for each category, in list order.
std::vector<DropTarget> category_drop_targets(const std::vector<CategoryConfig>& categories);

// The first visible post-it window, "unclassified" first and then the categories in
// their order, whose outer rectangle holds the point (left/top edges in, right/bottom out).
std::optional<DropTarget> find_drop_target(shell::App& app, CategoryState& categories, shell::PhysicalPosition point);

// The command: starts the drag's task and returns at once; fails only when no task
// can be started.
Status begin_note_drag(shell::App& app, Desktop& desktop, Json note, std::string source_label);

// The task body, with its pointer.
void note_drag_thread(shell::App& app, CategoryState& categories, shell::Pointer& pointer,
                      const std::string& source_label, const Json& note);

}  // namespace plumquill::core
