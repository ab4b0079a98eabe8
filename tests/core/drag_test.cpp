// A note dragged between post-it windows: hit-testing and the hover and drop events.
#include <gtest/gtest.h>

#include "core/note_drag.h"
#include "support/fake_desktop.h"

namespace plumquill::core {
namespace {

using testing::DesktopFixture;
using testing::FakePointer;

shell::PointerState at(int x, int y, bool down) { return {{x, y}, down}; }

class DragTest : public ::testing::Test, public DesktopFixture {
 protected:
  // Post-it windows side by side, 100 px wide, one row: unclassified at x 0, category-3
  // at 100, category-5 (hidden) at 200; the board covers everything.
  DragTest() {
    place("unclassified", {0, 0}, true);
    place("category-3", {100, 0}, true);
    place("category-5", {200, 0}, false);
    place("board", {0, 0}, true, {1000, 1000});
  }
  void place(const std::string& label, shell::PhysicalPosition position, bool visible,
             shell::PhysicalSize size = {100, 100}) {
    auto window = present(label, visible);
    window->position = position;
    window->size = size;
  }

  // The events of one drag, as "name:payload" texts.
  std::vector<std::string> drag(std::vector<Result<shell::PointerState>> readings) {
    // `note_drag_thread` is called directly on the test's thread, so the drag is over when it
    // returns and the events can be read without waiting. The drag starts from `category-3` each
    // time, whatever the first reading points at.
    FakePointer pointer(std::move(readings));
    note_drag_thread(app, state.categories, pointer, "category-3", Json{{"id", "local-1"}});
    std::vector<std::string> out;
    // The list holds everything the app has emitted so far, so a test with a second drag has to
    // clear it if the first one emitted anything.
    for (auto& e : app.events()) {
      if (e.event == "native-note-drop") {
        EXPECT_EQ(e.payload["note"], (Json{{"id", "local-1"}}));
        EXPECT_EQ(e.payload["sourceLabel"], "category-3");
        out.push_back("drop:" + e.payload["category"].get<std::string>());
      } else {
        out.push_back("hover:" + e.payload.get<std::string>());
      }
    }
    return out;
  }
};

using Events = std::vector<std::string>;

// The pointer moves 6 px on both axes and this still counts as a press. The next test but one
// moves 7 px on one axis and that starts a drag, so the axes are judged separately, not by the
// distance between the points.
TEST_F(DragTest, APressWithoutMovingDropsNowhere) {
  EXPECT_EQ(drag({at(150, 50, true), at(156, 44, true), at(156, 44, false)}), (Events{"hover:", "drop:"}));
}

TEST_F(DragTest, AButtonAlreadyUpEndsAtOnce) {
  EXPECT_EQ(drag({at(150, 50, false), at(150, 50, false)}), (Events{"hover:", "drop:"}));
}

// Hover events carry the window label, while the drop carries the category name. An empty hover
// always comes before the drop, so the highlighted window is cleared first.
TEST_F(DragTest, ReleaseOverACategoryWindowNamesIt) {
  EXPECT_EQ(drag({at(50, 50, true), at(57, 50, true), at(120, 50, true), at(130, 50, false)}),
            (Events{"hover:unclassified", "hover:category-3", "hover:", "drop:카테고리 3"}));
}

TEST_F(DragTest, ReleaseOverUnclassifiedOrOutsideThePostItWindows) {
  // The reading that first shows movement is also the release. The target is still announced, then
  // cleared, then dropped on.
  EXPECT_EQ(drag({at(150, 50, true), at(40, 50, false)}), (Events{"hover:unclassified", "hover:", "drop:미분류"}));
  app.emitted.clear();
  // Over the board only (and the hidden category-5): no target.
  EXPECT_EQ(drag({at(150, 50, true), at(250, 50, true), at(500, 500, false)}), (Events{"hover:", "drop:"}));
}

TEST_F(DragTest, EachHoverChangeIsEmittedOnce) {
  // The move to 160 starts the drag over `category-3`, and 161 adds nothing. The move to 50
  // changes the target to `unclassified`, 51 adds nothing, and 150 changes it back. The release
  // there emits only the clearing hover and the drop.
  EXPECT_EQ(drag({at(150, 50, true), at(160, 50, true), at(161, 50, true), at(50, 50, true), at(51, 50, true),
                  at(150, 50, true), at(150, 50, false)}),
            (Events{"hover:category-3", "hover:unclassified", "hover:category-3", "hover:", "drop:카테고리 3"}));
}

TEST_F(DragTest, AFailedReadingEndsTheDragSilently) {
  EXPECT_EQ(drag({fail("no pointer")}), Events{});
  // A reading that fails in mid-drag ends it without the clearing hover and without a drop. The
  // drag above emitted nothing, so the list needs no clearing between the two.
  EXPECT_EQ(drag({at(50, 50, true), at(120, 50, true), fail("gone")}), (Events{"hover:category-3"}));
}

TEST_F(DragTest, HitTestEdgesAndOrder) {
  // Overlapping: category-3 moved over unclassified; unclassified still wins.
  place("category-3", {50, 0}, true);
  struct Case {
    shell::PhysicalPosition point;
    std::string label;
  } cases[] = {
      {{0, 0}, "unclassified"},  {{99, 99}, "unclassified"}, {{100, 50}, "category-3"},
      {{149, 99}, "category-3"}, {{150, 50}, ""},            {{60, 100}, ""},
      {{-1, 0}, ""},
  };
  for (const auto& c : cases) {
    auto target = find_drop_target(app, state.categories, c.point);
    EXPECT_EQ(target ? target->label : "", c.label) << c.point.x << "," << c.point.y;
  }
}

TEST_F(DragTest, CategoriesAreTargetsInCategoryStateOrder) {
  place("category-2", {0, 200}, true);
  place("category-4", {0, 200}, true);
  // Both windows lie at the same place, and slot 4 wins because it is listed first, not because of
  // its number. Slots 0 and 12 show that a label is made from any slot, whether or not such a
  // window is open.
  state.categories.categories = {{4, "넷", "#fff"}, {2, "둘", "#fff"}, {0, "영", "#fff"}, {12, "열둘", "#fff"}};
  EXPECT_EQ(find_drop_target(app, state.categories, {10, 210}), (DropTarget{"category-4", "넷"}));
  EXPECT_EQ(category_drop_targets(state.categories.categories),
            (std::vector<DropTarget>{{"category-4", "넷"}, {"category-2", "둘"}, {"category-0", "영"},
                                     {"category-12", "열둘"}}));
  // A window whose visibility query fails is skipped.
  app.window("category-4")->fail_on("is_visible", "gone");
  EXPECT_EQ(find_drop_target(app, state.categories, {10, 210}), (DropTarget{"category-2", "둘"}));
}

}  // namespace
}  // namespace plumquill::core
