// The quick and banner walks and the window toggles, run on the fake shell.
#include <gtest/gtest.h>

#include <mutex>

#include "core/window_walks.h"
#include "core/window_registry.h"
#include "support/fake_desktop.h"

namespace plumquill::core {
namespace {

using testing::DesktopFixture;
using Calls = std::vector<std::string>;

// The full sequence for bringing a window up. Tests compare it as a whole, so a missing, extra or
// reordered step fails them.
const Calls kShownAndFocused{"show", "notify_webview_parent_moved", "set_focus", "webview_set_focus"};

class WalkTest : public ::testing::Test, public DesktopFixture {};

TEST_F(WalkTest, QuickWalkBringsUpTheFirstHiddenWindowAndAsksForInput) {
  auto main = present("main", false);
  // The functions ending in _thread do their work on the calling thread, so results can be checked
  // at once without waiting.
  open_quick_note_thread(app, desktop);
  EXPECT_TRUE(main->visible);
  EXPECT_EQ(main->calls, kShownAndFocused);
  EXPECT_EQ(event_names(), Calls{"quick-input-focus"});
}

// The walk stops at the first window that is not visible. Here that is the missing quick-2, so the
// hidden quick-3 further on is not used. No focus event is sent either, as the new window's page
// is not there yet to hear it.
TEST_F(WalkTest, QuickWalkOnlyBuildsAMissingWindowAndNeverPassesIt) {
  present("main", true);
  auto quick3 = present("quick-3", false);
  open_quick_note_thread(app, desktop);
  EXPECT_EQ(app.built.back(), "quick-2");
  EXPECT_FALSE(app.window("quick-2")->visible);  // its page shows it once loaded
  EXPECT_TRUE(app.window("quick-2")->calls.empty());
  EXPECT_TRUE(quick3->calls.empty());
  EXPECT_TRUE(app.events().empty());
}

// When nothing is free the walk falls back to its last label and focuses that window again, so a
// press always leads to an input field.
TEST_F(WalkTest, QuickWalkRefocusesQuick9WhenAllNineAreVisible) {
  for (auto label : kQuickWalk) present(std::string(label), true);
  open_quick_note_thread(app, desktop);
  EXPECT_EQ(app.window("quick-9")->calls, kShownAndFocused);
  EXPECT_TRUE(app.window("main")->calls.empty());
  EXPECT_EQ(event_names(), Calls{"quick-input-focus"});
}

TEST_F(WalkTest, QuickWalkCountsAFailedVisibilityQueryAsHidden) {
  auto main = present("main", true);
  // Main is visible, but the query fails. Counting it as hidden means that it is shown again, and
  // the press is not lost to an error.
  main->fail_on("is_visible", "gone");
  open_quick_note_thread(app, desktop);
  EXPECT_EQ(main->calls, kShownAndFocused);
}

TEST_F(WalkTest, SuccessivePressesFollowTheWalkOrder) {
  present("main", false);
  open_quick_note_thread(app, desktop);  // shows main
  open_quick_note_thread(app, desktop);  // builds quick-2
  open_quick_note_thread(app, desktop);  // finds quick-2 hidden before its page showed it
  EXPECT_TRUE(app.window("quick-2")->visible);
  open_quick_note_thread(app, desktop);  // builds quick-3
  EXPECT_EQ(app.built, (Calls{"main", "quick-2", "quick-3"}));
  // Four presses give two events, from the first and the third. The second and fourth only build a
  // window, and building sends none.
  EXPECT_EQ(event_names(), (Calls{"quick-input-focus", "quick-input-focus"}));
}

// The spare: built hidden and left alone, then shown by the walk like any hidden window.
TEST_F(WalkTest, TheSpareIsTheFirstMissingQuickWindowBuiltHidden) {
  present("main", false);
  present("quick-3", true);
  prepare_spare_window_thread(app, desktop);
  prepare_spare_window_thread(app, desktop);  // one at a time
  // quick-3 already exists, so the first gap is quick-2. The second call adds nothing because a
  // spare is still waiting.
  EXPECT_EQ(app.built, (Calls{"main", "quick-3", "quick-2"}));
  EXPECT_TRUE(app.window("quick-2")->calls.empty());
  EXPECT_EQ(spare_window_label(state.spare_window), "quick-2");
  EXPECT_TRUE(app.events().empty());

  open_quick_note_thread(app, desktop);  // main first: it is hidden
  EXPECT_TRUE(app.window("main")->visible);
  // The spare's page reports that it has loaded. The window stays hidden, but the walk may now
  // show it directly; without this report it would leave the showing to the page.
  ASSERT_TRUE(show_initialized_window(state.spare_window, *app.window("quick-2")));
  EXPECT_FALSE(app.window("quick-2")->visible);

  open_quick_note_thread(app, desktop);
  EXPECT_EQ(app.window("quick-2")->calls, kShownAndFocused);
  EXPECT_EQ(event_names(), (Calls{"quick-input-focus", "quick-input-focus"}));
  // The walk has used up the spare. Had the label stayed, the next call would take quick-2 for a
  // waiting spare and build nothing.
  EXPECT_EQ(spare_window_label(state.spare_window), std::nullopt);

  prepare_spare_window_thread(app, desktop);  // quick-3 is there: quick-4 is next
  EXPECT_EQ(app.built.back(), "quick-4");
}

TEST_F(WalkTest, APressWhileTheSpareLoadsLeavesItToItsPage) {
  present("main", true);
  prepare_spare_window_thread(app, desktop);
  auto quick2 = app.window("quick-2");
  // The spare has not reported a load, so the walk claims it without showing it. The page's own
  // request then brings it up, since it is no longer held back as the spare.
  open_quick_note_thread(app, desktop);
  EXPECT_TRUE(quick2->calls.empty());
  EXPECT_EQ(app.built, (Calls{"main", "quick-2"}));  // no second window
  ASSERT_TRUE(show_initialized_window(state.spare_window, *quick2));  // its page has loaded
  EXPECT_EQ(quick2->calls, kShownAndFocused);
}

// main is built hidden at start; shown before its page has started, it would lose the keys.
TEST_F(WalkTest, APressBeforeMainsPageHasStartedLeavesMainToItsPage) {
  // Unlike present, starting leaves main as a window whose page has not yet asked to be shown.
  auto main = starting("main");
  open_quick_note_thread(app, desktop);
  open_quick_note_thread(app, desktop);  // a second press waits for main as well
  EXPECT_TRUE(main->calls.empty());
  EXPECT_EQ(app.built, Calls{"main"});
  EXPECT_TRUE(app.events().empty());
  ASSERT_TRUE(show_initialized_window(state.spare_window, *main));  // its page has started
  EXPECT_EQ(main->calls, kShownAndFocused);

  main->visible = false;  // dismissed
  main->calls.clear();
  // The earlier request used up the waiting press. Without that, a reload would bring back a
  // window the user has dismissed.
  ASSERT_TRUE(show_initialized_window(state.spare_window, *main));  // a reload after a crash
  EXPECT_TRUE(main->calls.empty());
  open_quick_note_thread(app, desktop);  // its page has started: shown at once
  EXPECT_EQ(main->calls, kShownAndFocused);
  // Only the last press sent the event. The first two left main to its page, and showing it from
  // there sends none.
  EXPECT_EQ(event_names(), Calls{"quick-input-focus"});
}

TEST_F(WalkTest, AClosedSpareIsBuiltAgainAndAWalkBuildsItForItsPageToShow) {
  present("main", true);
  prepare_spare_window_thread(app, desktop);
  // The label is still on record, but its window is gone. The next call has to check that the
  // window exists, or no spare would ever be built again.
  ASSERT_TRUE(app.window("quick-2")->close());
  prepare_spare_window_thread(app, desktop);
  EXPECT_EQ(app.built, (Calls{"main", "quick-2", "quick-2"}));

  ASSERT_TRUE(app.window("quick-2")->close());
  open_quick_note_thread(app, desktop);  // builds it as a walk builds any missing window
  // quick-2 was the recorded spare until it was closed. The walk's new window under that label
  // must not be held back, or its page's request would leave it hidden for good.
  ASSERT_TRUE(show_initialized_window(state.spare_window, *app.window("quick-2")));
  EXPECT_EQ(app.window("quick-2")->calls, kShownAndFocused);
}

TEST_F(WalkTest, ASpareFurtherOnGivesWayToTheWindowTheWalkBuildsNext) {
  for (auto label : {"main", "quick-2", "quick-3"}) present(label, true);
  prepare_spare_window_thread(app, desktop);
  ASSERT_TRUE(show_initialized_window(state.spare_window, *app.window("quick-4")));
  open_quick_note_thread(app, desktop);  // quick-4 shown
  prepare_spare_window_thread(app, desktop);
  EXPECT_EQ(spare_window_label(state.spare_window), "quick-5");

  ASSERT_TRUE(app.window("quick-4")->close());  // dismissed
  prepare_spare_window_thread(app, desktop);
  // Closing quick-4 opens a gap before the spare. The walk would stop at that gap and build there,
  // leaving quick-5 unused, so quick-5 is closed and quick-4 becomes the spare.
  EXPECT_EQ(app.window("quick-5"), nullptr);
  EXPECT_EQ(spare_window_label(state.spare_window), "quick-4");
  EXPECT_EQ(app.built, (Calls{"main", "quick-2", "quick-3", "quick-4", "quick-5", "quick-4"}));
  EXPECT_TRUE(app.window("quick-4")->calls.empty());
}

TEST_F(WalkTest, NoSpareOnceEveryQuickWindowExistsAndNoneFromAFailedBuild) {
  for (auto label : kQuickWalk) present(std::string(label), false);
  prepare_spare_window_thread(app, desktop);
  EXPECT_EQ(app.built.size(), kQuickWalk.size());
  EXPECT_EQ(spare_window_label(state.spare_window), std::nullopt);

  ASSERT_TRUE(app.window("quick-5")->close());
  // A failed build must leave no label behind, or a window that does not exist would count as the
  // spare.
  app.build_failure = "no view";
  prepare_spare_window_thread(app, desktop);
  EXPECT_EQ(spare_window_label(state.spare_window), std::nullopt);
}

TEST_F(WalkTest, BannerWalk) {
  present("banner-1", true);
  present("banner-2", true);
  auto banner3 = present("banner-3", false);
  open_banner_thread(app, desktop);
  EXPECT_EQ(banner3->calls, kShownAndFocused);
  open_banner_thread(app, desktop);  // all three visible: banner-3 again
  // With all three visible the walk falls back to the last one, so banner-3 goes through the four
  // steps a second time.
  EXPECT_EQ(banner3->calls.size(), 2 * kShownAndFocused.size());
  EXPECT_TRUE(app.window("banner-1")->calls.empty());
  EXPECT_EQ(event_names(), (Calls{"quick-input-focus", "quick-input-focus"}));
}

TEST_F(WalkTest, ToggleClosesAVisibleViewerAfterASyncRequestAndBuildsItAfresh) {
  present("viewer", true);
  toggle_window_thread(app, desktop, "viewer");
  EXPECT_EQ(app.window("viewer"), nullptr);
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].event, "sync-request");
  EXPECT_EQ(app.events()[0].payload, nullptr);
  // The request is sent before the close. In the other order the closing window would not be among
  // the receivers, and its page could not save what it holds.
  EXPECT_EQ(app.events()[0].receivers.size(), 1u);  // the closing window heard it

  toggle_window_thread(app, desktop, "viewer");
  auto rebuilt = app.window("viewer");
  ASSERT_NE(rebuilt, nullptr);
  // The closed window is not reused. The new one is built hidden and shown by its page, so the
  // toggle makes no calls on it and sends no event.
  EXPECT_TRUE(rebuilt->calls.empty());
  EXPECT_EQ(app.events().size(), 1u);
}

TEST_F(WalkTest, ToggleShowsAnExistingHiddenCategoryWindowWithoutASyncRequest) {
  auto window = present("category-4", false);
  toggle_window_thread(app, desktop, "category-4");
  EXPECT_EQ(window->calls, kShownAndFocused);
  EXPECT_TRUE(app.events().empty());
}

// quick-10 has no window configuration, so there is nothing to build, and the failure goes no
// further.
TEST_F(WalkTest, ToggleOfAnUnknownLabelDoesNothing) {
  toggle_window_thread(app, desktop, "quick-10");
  EXPECT_TRUE(app.built.empty());
  EXPECT_TRUE(app.events().empty());
}

TEST_F(WalkTest, BoardIsFittedToItsMonitorThenShownAndSynced) {
  auto board = present("board", false);
  board->monitor = shell::Monitor{"left", {-1920, 0}, {1920, 1080}, 1.0};
  toggle_window_thread(app, desktop, "board");
  // The fit takes 16 from the width and 68 from the height: 1920 - 16 = 1904 and 1080 - 68 = 1012.
  // The position is the monitor's corner plus 8, so a monitor left of the origin gives -1920 + 8 =
  // -1912.
  EXPECT_EQ(board->size, (shell::PhysicalSize{1904, 1012}));
  EXPECT_EQ(board->position, (shell::PhysicalPosition{-1912, 8}));
  // Size and position are set before the show, so the board does not appear in its old place and
  // then jump.
  EXPECT_EQ(board->calls, (Calls{"set_size", "set_position", "show", "notify_webview_parent_moved", "set_focus",
                                 "webview_set_focus"}));
  EXPECT_EQ(event_names(), Calls{"sync-request"});
}

// A new board is fitted while still hidden. Showing it and asking for a sync are left out because
// its page has not loaded.
TEST_F(WalkTest, NewBoardIsFittedButLeftForItsPageToShow) {
  toggle_window_thread(app, desktop, "board");
  auto board = app.window("board");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->calls, (Calls{"set_size", "set_position"}));
  EXPECT_EQ(board->position, (shell::PhysicalPosition{8, 8}));
  EXPECT_TRUE(app.events().empty());
}

TEST_F(WalkTest, BoardWithoutAMonitorIsShownUnfitted) {
  auto board = present("board", false);
  board->monitor = std::nullopt;
  toggle_window_thread(app, desktop, "board");
  // Starting with "show" means that neither size nor position was touched. A missing monitor skips
  // the fit but does not keep the board from opening.
  EXPECT_EQ(board->calls.front(), "show");
}

// Case c would give 10 - 16 = -6 and 60 - 68 = -8, and both become 0. Its scale of 2 changes
// nothing, so the margins are in physical pixels. Cases d and e sit on the edge: 68 - 68 is
// exactly 0, and 67 - 68 is held at 0.
TEST(BoardFit, KeepsAMarginAndNeverGoesBelowZero) {
  struct Case {
    shell::Monitor monitor;
    BoardFit fit;
  } cases[] = {
      {{"a", {0, 0}, {1920, 1080}, 1}, {{1904, 1012}, {8, 8}}},
      {{"b", {-1920, 0}, {1920, 1080}, 1}, {{1904, 1012}, {-1912, 8}}},
      {{"c", {100, -50}, {10, 60}, 2}, {{0, 0}, {108, -42}}},
      {{"d", {0, 0}, {16, 68}, 1}, {{0, 0}, {8, 8}}},
      {{"e", {0, 0}, {800, 67}, 1}, {{784, 0}, {8, 8}}},
  };
  for (const auto& c : cases) EXPECT_EQ(board_fit(c.monitor), c.fit) << c.monitor.name;
}

// The started thread waits for an action under way and then acts on what it left.
TEST_F(WalkTest, StartedActionsWaitForTheLifecycleLock) {
  auto main = present("main", false);
  {
    // Held in an inner scope so that it is released before the wait below. Kept any longer, the
    // started threads could not go on and the wait would fail.
    std::unique_lock held(state.window_lifecycle.lock);
    open_quick_note(app, desktop);
    toggle_window(app, desktop, "viewer");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(main->calls.empty());
    EXPECT_EQ(app.built.size(), 1u);
  }
  // The two actions run on threads of their own and may finish in either order, so the condition
  // asks for both results at once.
  ASSERT_TRUE(testing::eventually([&] {
    std::lock_guard g(state.window_lifecycle.lock);
    return main->visible && app.window("viewer") != nullptr;
  }));
}

}  // namespace
}  // namespace plumquill::core
