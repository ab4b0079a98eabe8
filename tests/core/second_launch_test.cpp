// The second-launch and window-event hooks.
#include <gtest/gtest.h>

#include "core/window_events.h"
#include "support/fake_desktop.h"

namespace plumquill::core {
namespace {

using testing::DesktopFixture;

class SecondLaunchTest : public ::testing::Test, public DesktopFixture {};

// The flag is given twice but must start one walk. That walk shows the hidden `main`; a second one
// would find it in use and build another window.
TEST_F(SecondLaunchTest, OpenQuickStartsOneQuickWalk) {
  auto main = present("main", false);
  on_second_instance(app, desktop, {"plumquill", "--open-quick", "x", "--open-quick"});
  // The walk runs on another thread, so the test polls. The lock is taken inside the check and
  // released between tries; holding it throughout would keep the walk from going on.
  ASSERT_TRUE(testing::eventually([&] {
    std::lock_guard g(state.window_lifecycle.lock);
    return main->visible;
  }));
  // An event that must not happen cannot be waited for, so the test leaves a second walk some time
  // to show itself before looking.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::lock_guard g(state.window_lifecycle.lock);
  EXPECT_EQ(app.built, std::vector<std::string>{"main"});  // a second walk would have built quick-2
}

TEST_F(SecondLaunchTest, WithoutOpenQuickNothingChanges) {
  auto main = present("main", false);
  // Neither a different case nor a value attached with `=` counts as the flag, so `main` gets no
  // call at all.
  on_second_instance(app, desktop, {"plumquill", "--OPEN-QUICK", "--open-quick=yes"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::lock_guard g(state.window_lifecycle.lock);
  EXPECT_TRUE(main->calls.empty());
  EXPECT_TRUE(app.events().empty());
}

// For `main` the close is prevented and the window hidden instead. For the other windows the hook
// leaves the close alone. Each of the three requests emits one `sync-request`, and the moved and
// focused events add none, which makes three in the end.
TEST_F(SecondLaunchTest, ACloseRequestSyncsAndKeepsOnlyMain) {
  for (std::string label : {"main", "quick-3", "board"}) {
    auto window = present(label, true);
    bool prevented = false;
    on_window_event(app, desktop, {shell::WindowEventKind::CloseRequested, window, [&] { prevented = true; }});
    EXPECT_EQ(prevented, label == "main") << label;
    EXPECT_EQ(window->visible, label != "main") << label;  // others are left for the shell to close
  }
  on_window_event(app, desktop, {shell::WindowEventKind::Moved, app.window("main"), nullptr});
  on_window_event(app, desktop, {shell::WindowEventKind::Focused, app.window("main"), nullptr});
  EXPECT_EQ(event_names(), (std::vector<std::string>{"sync-request", "sync-request", "sync-request"}));
}

TEST_F(SecondLaunchTest, ASpareFollowsMainsLoadAndAClosedQuickWindow) {
  auto main = present("main", false);
  // `built` lists every window ever built, starting with `main`. The spare after the page load
  // makes two, and its replacement makes three even though it reuses the label `quick-2`.
  const auto spare_built = [&](std::size_t count) {
    return testing::eventually([&] {
      std::lock_guard g(state.window_lifecycle.lock);
      return app.built.size() == count;
    });
  };
  on_window_event(app, desktop, {shell::WindowEventKind::PageLoaded, main, nullptr});
  ASSERT_TRUE(spare_built(2));
  EXPECT_EQ(app.built.back(), "quick-2");

  auto quick2 = app.window("quick-2");
  // The window is closed before its `Destroyed` event is sent, so the label is free again when the
  // hook looks for one.
  ASSERT_TRUE(quick2->close());
  on_window_event(app, desktop, {shell::WindowEventKind::Destroyed, quick2, nullptr});
  ASSERT_TRUE(spare_built(3));
  EXPECT_EQ(app.built.back(), "quick-2");
  // The new spare has received no call, so it was built but not shown.
  EXPECT_TRUE(app.window("quick-2")->calls.empty());
  EXPECT_TRUE(app.events().empty());
}

}  // namespace
}  // namespace plumquill::core
