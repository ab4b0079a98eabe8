// The set-up step with fake desktop services.
#include <gtest/gtest.h>

#include "core/global_shortcuts.h"
#include "core/setup.h"
#include "core/window_events.h"
#include "support/fake_desktop.h"

namespace plumquill::core {
namespace {

using testing::DesktopFixture;

// Replaces the desktop services with fakes that note their name in `steps`, so a test can check
// both which ran and in what order. They also keep what set-up handed them: the tray settings, the
// shortcut service and the press handler.
class SetupTest : public ::testing::Test, public DesktopFixture {
 protected:
  SetupTest() {
    present("main", false);
    desktop.services.ensure_start_menu_entry = [this](const std::vector<unsigned char>&, int) {
      steps.push_back("start menu");
    };
    desktop.services.build_tray = [this](shell::App&, shell::TraySettings settings) -> Status {
      steps.push_back("tray");
      tray = std::move(settings);
      // The step and the settings are recorded before the failure is returned, so a refused tray
      // still appears in `steps`.
      if (!tray_failure.empty()) return fail(tray_failure);
      return {};
    };
    desktop.services.start_shortcuts = [this](shell::App&, shell::ShortcutHandler handler)
        -> Result<std::unique_ptr<shell::GlobalShortcutService>> {
      steps.push_back("shortcuts");
      press = std::move(handler);
      auto owned = std::make_unique<testing::FakeShortcutService>();
      owned->refused = refused;
      // Ownership goes to the caller with the return below. The plain pointer is kept for looking
      // inside the fake and is valid only while the caller keeps the service alive.
      service = owned.get();
      return owned;
    };
  }

  std::vector<std::string> steps;
  std::optional<shell::TraySettings> tray;
  std::string tray_failure;
  // Copied into the service when it starts, so a test must fill it before calling `setup_app`.
  std::set<std::uint32_t> refused;
  testing::FakeShortcutService* service = nullptr;
  shell::ShortcutHandler press;
};

TEST_F(SetupTest, AStartWithoutArgumentsMakesTrayAndDefaultsAndShowsNothing) {
  ASSERT_TRUE(setup_app(app, desktop));
  EXPECT_EQ(steps, (std::vector<std::string>{"start menu", "tray", "shortcuts"}));
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->menu.size(), 3u);
  // Old registrations are cleared once, then 24 combinations are registered, each with an entry in
  // the action table.
  EXPECT_EQ(service->unregister_calls, 1);
  EXPECT_EQ(service->registered.size(), 24u);
  EXPECT_EQ(state.shortcut_actions.actions.size(), 24u);
  EXPECT_FALSE(state.tray_activation.last_activation);
  // Leaves a wrongly started walk time to show itself before the test looks for calls on `main`.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(app.window("main")->calls.empty());
}

TEST_F(SetupTest, AComboHeldElsewhereIsLeftOutSilently) {
  // One of the 24 combinations is refused, so 23 remain. Set-up still succeeds, and the refused id
  // gets no action that a press could trigger.
  refused.insert(default_shortcuts()[1].id);
  ASSERT_TRUE(setup_app(app, desktop));
  EXPECT_EQ(state.shortcut_actions.actions.size(), 23u);
  EXPECT_FALSE(state.shortcut_actions.actions.contains(default_shortcuts()[1].id));
}

// The tray's error text comes back unchanged. The shortcut service is never started, so it is
// missing from `steps` and no action is stored.
TEST_F(SetupTest, ATrayFailureEndsSetUpBeforeTheShortcuts) {
  tray_failure = "no tray";
  auto result = setup_app(app, desktop);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "no tray");
  EXPECT_EQ(steps, (std::vector<std::string>{"start menu", "tray"}));
  EXPECT_TRUE(state.shortcut_actions.actions.empty());
}

// Set-up alone must not show `main`, even with a start flag waiting. Only `run_start_actions`,
// called separately afterwards, reads the arguments and starts the walk that shows the window and
// asks for input focus.
TEST_F(SetupTest, OpenQuickShowsMainAfterTrayAndShortcuts) {
  ASSERT_TRUE(setup_app(app, desktop));
  EXPECT_FALSE(app.window("main")->visible) << "the start actions wait for the start windows";
  run_start_actions(app, desktop, {"plumquill", "--open-quick"});
  ASSERT_TRUE(testing::eventually([&] {
    std::lock_guard g(state.window_lifecycle.lock);
    return app.window("main")->visible;
  }));
  std::lock_guard g(state.window_lifecycle.lock);
  EXPECT_EQ(event_names(), std::vector<std::string>{"quick-input-focus"});
}

// Where the program's shortcuts do not reach it (GNOME on Wayland) nothing else shows that it
// runs: the viewer, which asks for the desktop's shortcut, comes up until it is made.
TEST_F(SetupTest, TheViewerComesUpWhileTheDesktopShortcutIsOffered) {
  using Shortcut = shell::DesktopSession::Shortcut;
  auto shortcut = Shortcut::NotNeeded;
  // The service reads the variable by reference, so the test can change the desktop's answer
  // between the runs.
  desktop.services.session.shortcut = [&shortcut] { return shortcut; };
  const auto viewer_built = [&] {
    std::lock_guard g(state.window_lifecycle.lock);
    return app.window("viewer") != nullptr;
  };
  // The two states that open nothing go first. Once the viewer has been built it would still be
  // found, and their checks would fail whatever those runs did.
  for (const auto state_now : {Shortcut::NotNeeded, Shortcut::Made}) {
    shortcut = state_now;
    run_start_actions(app, desktop, {"plumquill"});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(viewer_built()) << static_cast<int>(state_now);
  }
  shortcut = Shortcut::Offered;
  run_start_actions(app, desktop, {"plumquill"});
  EXPECT_TRUE(testing::eventually(viewer_built));
}

TEST_F(SetupTest, PressesReachTheActionsThroughTheServiceHandler) {
  ASSERT_TRUE(setup_app(app, desktop));
  // Calls the handler that set-up gave to the service, as a real key press would. The id leads to
  // the stored action, which shows `main` on another thread, hence the polling.
  press(default_shortcuts()[0].id, shell::ShortcutState::Pressed);  // Ctrl+Alt+N
  ASSERT_TRUE(testing::eventually([&] {
    std::lock_guard g(state.window_lifecycle.lock);
    return app.window("main")->visible;
  }));
}

// The flag may stand anywhere and more than once, and an empty argument list is simply false. A
// leading space, an attached value or a stray byte after the flag makes it a different argument.
TEST(OpenQuickFlag, ComparesWholeArgumentsByteForByte) {
  struct Case {
    std::vector<std::string> argv;
    bool flag;
  } cases[] = {
      {{"plumquill", "--open-quick"}, true},
      {{"plumquill", "-x", "--open-quick", "--open-quick"}, true},
      {{"--open-quick"}, true},  // the program's own path is looked at too
      {{"plumquill", "--OPEN-QUICK"}, false},
      {{"plumquill", "--open-quick=1"}, false},
      {{"plumquill", " --open-quick"}, false},
      {{"plumquill", "--open-quick\xff"}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_open_quick_flag(c.argv), c.flag) << ::testing::PrintToString(c.argv);
}

}  // namespace
}  // namespace plumquill::core
