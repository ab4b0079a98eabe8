/*
 * Follows the pointer while a note is dragged and tells the pages what lies under it and where it
 * was let go. A task polls the pointer, waits until it has moved far enough to count as a drag,
 * then matches each position against the visible category windows. Hover events carry a window
 * label, whereas the final drop event carries the category's name, or an empty text when no target
 * was hit.
 */
#include "core/note_drag.h"

#include <cstdlib>
#include <mutex>

#include "core/categories.h"

namespace plumquill::core {

namespace {

std::vector<DropTarget> drop_candidates(CategoryState& categories) {
  std::vector<DropTarget> targets{{"unclassified", "미분류"}};
  // Taken afresh at each lookup, so a category added or renamed during a drag counts from the next
  // poll.
  auto rest = category_drop_targets(category_snapshot(categories));
  targets.insert(targets.end(), rest.begin(), rest.end());
  return targets;
}

// A hidden window, or one whose state or bounds cannot be read, holds no point.
bool holds(shell::Window& window, shell::PhysicalPosition point) {
  auto visible = window.is_visible();
  if (!visible || !*visible) return false;
  auto position = window.outer_position();
  auto size = window.outer_size();
  if (!position || !size) return false;
  // 64-bit sums so a window at the far edge of the coordinate range cannot wrap.
  const long long right = static_cast<long long>(position->x) + size->width;
  const long long bottom = static_cast<long long>(position->y) + size->height;
  // The right and bottom edges are outside: a window at x = 100 with width 300 holds 399 but not
  // 400.
  return position->x <= point.x && point.x < right && position->y <= point.y && point.y < bottom;
}

void release(shell::App& app, const std::string& category, const Json& note, const std::string& source_label) {
  (void)app.emit("native-drag-hover", "");
  Json payload = Json::object();
  payload["category"] = category;
  payload["note"] = note;
  payload["sourceLabel"] = source_label;
  (void)app.emit("native-note-drop", payload);
}

}  // namespace

std::vector<DropTarget> category_drop_targets(const std::vector<CategoryConfig>& categories) {
  std::vector<DropTarget> targets;
  targets.reserve(categories.size());
  for (const auto& category : categories)
    targets.push_back({"category-" + std::to_string(category.slot), category.name});
  return targets;
}

// With overlapping windows the first in candidate order wins, whichever is in front;
// "unclassified" is tried before the categories.
std::optional<DropTarget> find_drop_target(shell::App& app, CategoryState& categories, shell::PhysicalPosition point) {
  for (auto& candidate : drop_candidates(categories)) {
    auto window = app.get_window(candidate.label);
    if (window && holds(*window, point)) return candidate;
  }
  return std::nullopt;
}

void note_drag_thread(shell::App& app, CategoryState& categories, shell::Pointer& pointer,
                      const std::string& source_label, const Json& note) {
  auto first_reading = pointer.query();
  if (!first_reading) return;
  const shell::PhysicalPosition start = first_reading->position;
  bool started = false;
  std::string last_hover;
  for (bool first = true;; first = false) {
    // The first pass skips the sleep; a stop of the task ends the drag here without a drop event.
    if (!first && !sleep_until_or_stopped(std::chrono::steady_clock::now() + kDragPollInterval)) return;
    auto reading = pointer.query();
    if (!reading) return;
    const shell::PhysicalPosition at = reading->position;
    const bool button_down = reading->left_button_down;
    // Either axis alone is enough, and once set the flag stays set, even if the pointer returns to
    // its start.
    if (std::abs(at.x - start.x) > kDragStartDistance || std::abs(at.y - start.y) > kDragStartDistance)
      started = true;
    if (!started) {
      // Let go before moving far enough: the drop is still sent, with an empty category, so the
      // page learns that the drag ended.
      if (!button_down) return release(app, "", note, source_label);
      continue;
    }
    auto target = find_drop_target(app, categories, at);
    std::string label = target ? target->label : "";
    // Sent only on a change; leaving a target sends an empty label.
    if (label != last_hover) {
      last_hover = label;
      (void)app.emit("native-drag-hover", label);
    }
    if (button_down) continue;
    return release(app, target ? target->name : "", note, source_label);
  }
}

Status begin_note_drag(shell::App& app, Desktop& desktop, Json note, std::string source_label) {
  // The note and label move into the task because it outlives this call.
  auto started = desktop.tasks.start([&app, &desktop, note = std::move(note), source_label = std::move(source_label)] {
    auto pointer = desktop.services.open_pointer();
    if (!pointer) return;  // no pointer to follow: the drag ends silently
    note_drag_thread(app, desktop.state.categories, **pointer, source_label, note);
  });
  if (!started) return fail("cannot start the drag: " + started.error());
  return {};
}

}  // namespace plumquill::core
