/*
 * Checks how windows are looked up or built by label, how they are dismissed, and when a page's
 * request to be shown is granted. A fake app records builds, calls and events, while the window
 * configurations come from the real manifest, so labels and sizes are the program's own. The spare
 * state links the two sides of showing: a walk takes a label from it, and the page's request then
 * shows the window or leaves it hidden. Dismissing sends the sync request first and then hides or
 * closes, depending on whether the label is persistent. The last test pins the manifest's order
 * and count.
 */
#include "core/window_registry.h"

#include <gtest/gtest.h>

#include "manifest/manifest.h"
#include "support/fake_shell.h"

namespace plumquill::core {
namespace {

using testing::FakeApp;

class WindowRegistry : public ::testing::Test {
 protected:
  // Returns a null handle after recording the failure. Fatal assertions need a void function, so a
  // test that cannot go on without the window has to check the result itself.
  shell::WindowHandle open(const std::string& label) {
    auto window = get_or_create_window(app, configs, label);
    EXPECT_TRUE(window) << (window ? "" : window.error());
    return window ? *window : nullptr;
  }

  FakeApp app;
  std::vector<shell::WindowConfig> configs = manifest::window_configs();
  SpareWindowState spare;
};

// A persistent window is hidden when dismissed and the others are closed. The match is exact, so a
// capital letter or a trailing space makes a label non-persistent.
TEST(PersistentLabels, ExactlyTheSixThatHide) {
  for (std::string label : {"main", "quick-2", "quick-3", "banner-1", "banner-2", "banner-3"})
    EXPECT_TRUE(is_persistent_label(label)) << label;
  for (std::string label : {"Main", "quick-4", "quick-3 ", "", "viewer", "board", "unclassified", "category-1"})
    EXPECT_FALSE(is_persistent_label(label)) << label;
}

TEST_F(WindowRegistry, BuildsMissingWindowsHiddenAndReturnsExistingOnes) {
  auto first = open("viewer");
  ASSERT_TRUE(first);
  EXPECT_EQ(app.built, std::vector<std::string>{"viewer"});
  EXPECT_FALSE(app.window("viewer")->visible);
  EXPECT_EQ(app.window("viewer")->config().width, 520);

  auto again = open("viewer");
  // The same handle comes back and nothing more is built, so asking twice for a label cannot lead
  // to two windows.
  EXPECT_EQ(again, first);
  EXPECT_EQ(app.built.size(), 1u);
  EXPECT_TRUE(app.window("viewer")->calls.empty()) << "an existing window is neither shown nor focused";
}

TEST_F(WindowRegistry, UnknownLabelAndBuildFailures) {
  auto missing = get_or_create_window(app, configs, "quick-10");
  // The label is looked up before anything is built, so an unknown one fails without reaching the
  // app. A failure of the build itself is passed on with its text unchanged.
  EXPECT_EQ(missing.error(), "window config not found: quick-10");
  EXPECT_TRUE(app.built.empty());

  app.build_failure = "no display";
  EXPECT_EQ(get_or_create_window(app, configs, "board").error(), "no display");
}

TEST_F(WindowRegistry, HideWindowSyncsFirstThenHidesOrCloses) {
  struct Case {
    std::string label;
    bool closes;
  };
  for (const Case& c : std::vector<Case>{{"quick-3", false}, {"main", false}, {"banner-2", false},
                                          {"quick-4", true}, {"viewer", true}, {"board", true}, {"category-5", true}}) {
    SCOPED_TRACE(c.label);
    // A new app for each case keeps the event count at one and stops a window left by an earlier
    // case from being found again.
    FakeApp fresh;
    auto window = *get_or_create_window(fresh, configs, c.label);
    ASSERT_TRUE(hide_window(fresh, *window));
    auto events = fresh.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "sync-request");
    EXPECT_TRUE(events[0].payload.is_null());
    EXPECT_EQ(events[0].receivers, std::vector<std::string>{c.label}) << "the dismissed page hears it too";
    // A hidden window can still be found by its label and a closed one cannot, which is how the
    // two outcomes are told apart.
    EXPECT_EQ(fresh.get_window(c.label) == nullptr, c.closes);
  }
}

TEST_F(WindowRegistry, HideFailureStillSyncedAndIsReported) {
  auto window = open("quick-2");
  app.window("quick-2")->fail_on("hide", "hide refused");
  app.emit_failure = "bus down";
  // Both the event and the hide fail here. The failed event does not stop the hide, and the hide's
  // error is the one returned.
  EXPECT_EQ(hide_window(app, *window).error(), "hide refused");
  EXPECT_EQ(app.events().size(), 1u);
  hide_or_close_window(app, *window);  // ignores every failure
  EXPECT_EQ(app.events().size(), 2u);
}

TEST_F(WindowRegistry, ShowInitializedFocusesOnlyAfterAShow) {
  auto window = open("quick-2");
  ASSERT_TRUE(show_initialized_window(spare, *window));
  EXPECT_EQ(app.window("quick-2")->calls,
            (std::vector<std::string>{"show", "notify_webview_parent_moved", "set_focus", "webview_set_focus"}));

  auto other = open("banner-1");
  // When the show fails its error is returned and the focus steps are skipped, so the call list
  // ends after "show".
  app.window("banner-1")->fail_on("show", "cannot show");
  EXPECT_EQ(show_initialized_window(spare, *other).error(), "cannot show");
  EXPECT_EQ(app.window("banner-1")->calls, std::vector<std::string>{"show"});
}

// Its page asks to be shown at every load, a reload after a crash of the web process included.
TEST_F(WindowRegistry, TheSpareStaysHiddenWhenItsPageAsksToBeShown) {
  auto window = open("quick-3");
  auto other = open("quick-2");
  mark_spare_window(spare, "quick-3");
  // The first request only notes that the page has loaded. The second stands for a reload and must
  // not show the window either.
  for (int load = 0; load < 2; ++load) ASSERT_TRUE(show_initialized_window(spare, *window));
  EXPECT_TRUE(app.window("quick-3")->calls.empty());
  ASSERT_TRUE(show_initialized_window(spare, *other));
  EXPECT_TRUE(app.window("quick-2")->visible);

  // Asking for another label gives nullopt and leaves the spare in place. For the spare itself the
  // answer is whether its page has loaded, and taking it clears the record.
  EXPECT_EQ(take_spare_window(spare, "quick-2"), std::nullopt);
  EXPECT_EQ(take_spare_window(spare, "quick-3"), true);  // its page had loaded
  EXPECT_EQ(spare_window_label(spare), std::nullopt);
  ASSERT_TRUE(show_initialized_window(spare, *window));  // no longer the spare
  EXPECT_TRUE(app.window("quick-3")->visible);

  mark_spare_window(spare, "quick-4");
  EXPECT_EQ(spare_window_label(spare), "quick-4");
  // The loaded mark belongs to one spare. quick-3 had loaded, but a newly marked quick-4 starts as
  // not loaded.
  EXPECT_EQ(take_spare_window(spare, "quick-4"), false);  // still loading
}

// main's page asks at every load as well; main comes up only for a walk that waits for it.
TEST_F(WindowRegistry, MainStaysHiddenWhenItsPageAsksUnlessAWalkWaits) {
  auto main = open("main");
  auto quick2 = open("quick-2");
  mark_spare_window(spare, "quick-2");  // built after main's load, before main's page asked
  // Main is tracked apart from the spare, so taking it does not disturb quick-2. False means that
  // its page has not asked yet, and the state remembers that a walk is waiting.
  EXPECT_EQ(take_spare_window(spare, "main"), false);  // a walk now waits for main
  ASSERT_TRUE(show_initialized_window(spare, *quick2));
  EXPECT_TRUE(app.window("quick-2")->calls.empty());
  // This request meets the waiting walk and shows main. It also uses up the wait, so the two loads
  // after the hide below change nothing.
  ASSERT_TRUE(show_initialized_window(spare, *main));
  EXPECT_TRUE(app.window("main")->visible);
  EXPECT_EQ(spare_window_label(spare), "quick-2");

  ASSERT_TRUE(main->hide());
  app.window("main")->calls.clear();
  for (int load = 0; load < 2; ++load) ASSERT_TRUE(show_initialized_window(spare, *main));
  EXPECT_TRUE(app.window("main")->calls.empty());
  // True tells the walk to show main itself, and no wait is recorded. Otherwise the next reload
  // would show the window a second time.
  EXPECT_EQ(take_spare_window(spare, "main"), true);  // loaded: the walk shows it itself
  ASSERT_TRUE(show_initialized_window(spare, *main));
  EXPECT_TRUE(app.window("main")->calls.empty());
}

// Each focus step is tried on its own, and failures are not reported. The last step still runs
// after the first two fail, so the page can get the keys even when the window could not.
TEST_F(WindowRegistry, FocusStepsRunWhateverTheOthersDid) {
  auto window = open("quick-2");
  app.window("quick-2")->fail_on("notify_webview_parent_moved", "no controller");
  app.window("quick-2")->fail_on("set_focus", "no focus");
  focus_window(*window);
  EXPECT_EQ(app.window("quick-2")->calls,
            (std::vector<std::string>{"notify_webview_parent_moved", "set_focus", "webview_set_focus"}));
}

// Positions are fixed as well as the count, and "unclassified" sits between category-1 and
// category-2. Code that takes a configuration by index, as this test does, depends on that order.
TEST(Manifest, TwentyFourWindowsOnlyMainAtStart) {
  auto configs = manifest::window_configs();
  ASSERT_EQ(configs.size(), 24u);
  std::vector<std::string> labels;
  for (auto& c : configs) labels.push_back(c.label);
  EXPECT_EQ(labels[0], "main");
  EXPECT_EQ(labels[13], "board");
  EXPECT_EQ(labels[14], "category-1");
  EXPECT_EQ(labels[15], "unclassified");
  EXPECT_EQ(labels[23], "category-9");
  // Only main is created at start. The other 23 entries are descriptions from which a window is
  // built when its label is first asked for.
  for (auto& c : configs) EXPECT_EQ(c.create, c.label == "main") << c.label;
  const auto& unclassified = configs[15];
  EXPECT_EQ(unclassified.title, "미분류");
  EXPECT_EQ(unclassified.width, 420);
  EXPECT_EQ(unclassified.height, 600);
  EXPECT_FALSE(unclassified.min_width);
  EXPECT_EQ(configs[12].drag_drop_enabled, true);   // viewer
  EXPECT_EQ(configs[13].drag_drop_enabled, false);  // board
  EXPECT_EQ(manifest::default_icon_rgba().size(), 32u * 32u * 4u);
}

}  // namespace
}  // namespace plumquill::core
