// The tray's debounce, its icon events and its menu.
#include <gtest/gtest.h>

#include "core/tray_menu.h"
#include "support/fake_desktop.h"

namespace plumquill::core {
namespace {

using namespace std::chrono_literals;
using testing::DesktopFixture;
using Clock = std::chrono::steady_clock;

// Only an accepted click moves the reference time. With clicks at 0, 500 and 1000 ms the second is
// dropped, and the third is measured from 0 and passes; measured from 500 it would fail. A click
// earlier than the reference is accepted and becomes the new one, so after 1000 and 200 the click
// at 300 is only 100 ms on and is dropped.
TEST(TrayDebounce, AcceptsOnly600MsAfterTheLastAcceptedClick) {
  struct Case {
    std::string name;
    std::vector<Clock::duration> clicks;
    std::vector<bool> accepted;
  } cases[] = {
      {"two clicks 300 ms apart", {0ms, 300ms}, {true, false}},
      {"measured from the last accepted click", {0ms, 500ms, 1000ms}, {true, false, true}},
      {"exactly 600 ms apart", {0ms, 600ms, 1200ms}, {true, true, true}},
      {"just under 600 ms", {0ms, 599'999'999ns}, {true, false}},
      {"clock went back", {1000ms, 200ms, 300ms}, {true, true, false}},
  };
  const auto origin = Clock::now();
  for (const auto& c : cases) {
    // A fresh state has no last click, which is why the first click of every case is accepted.
    TrayActivationState state;
    std::vector<bool> got;
    for (auto at : c.clicks) got.push_back(accept_tray_activation(state, origin + at));
    EXPECT_EQ(got, c.accepted) << c.name;
  }
}

class TrayTest : public ::testing::Test, public DesktopFixture {};

TEST_F(TrayTest, OnlyALeftButtonReleaseOpensAQuickNote) {
  using E = shell::TrayIconEvent;
  // One click of the tray icon can arrive as several events. Acting on the press or the double
  // click as well as the release would open more than one note.
  const E ignored[] = {
      {E::Kind::Click, shell::MouseButton::Left, shell::ButtonState::Down},
      {E::Kind::Click, shell::MouseButton::Right, shell::ButtonState::Up},
      {E::Kind::Click, shell::MouseButton::Middle, shell::ButtonState::Up},
      {E::Kind::DoubleClick, shell::MouseButton::Left, shell::ButtonState::Up},
      {E::Kind::Enter}, {E::Kind::Move}, {E::Kind::Leave},
  };
  for (const auto& e : ignored) on_tray_icon_event(app, desktop, e);
  EXPECT_FALSE(state.tray_activation.last_activation);  // nothing reached the debounce

  auto main = present("main", false);
  // If both releases passed, the first walk would show main and the second would find it visible
  // and build quick-2.
  on_tray_icon_event(app, desktop, {E::Kind::Click, shell::MouseButton::Left, shell::ButtonState::Up});
  on_tray_icon_event(app, desktop, {E::Kind::Click, shell::MouseButton::Left, shell::ButtonState::Up});
  ASSERT_TRUE(testing::eventually([&] {
    std::lock_guard g(state.window_lifecycle.lock);
    return main->visible;
  }));
  // The second click came within 600 ms: one walk only, so quick-2 was never built.
  std::this_thread::sleep_for(100ms);
  std::lock_guard g(state.window_lifecycle.lock);
  EXPECT_EQ(app.built, std::vector<std::string>{"main"});
}

TEST_F(TrayTest, MenuItemsAreNotDebounced) {
  present("main", false);
  // Two picks in a row give two walks: one shows the hidden main, the other finds it visible and
  // builds quick-2.
  on_tray_menu_event(app, desktop, "quick");
  on_tray_menu_event(app, desktop, "quick");
  ASSERT_TRUE(testing::eventually([&] {
    std::lock_guard g(state.window_lifecycle.lock);
    return app.window("main")->visible && app.window("quick-2") != nullptr;
  }));
  // Menu ids are matched with case, so "Quit" leaves the exit code unset and only "quit" ends the
  // program with 0.
  on_tray_menu_event(app, desktop, "Quit");
  EXPECT_FALSE(app.exit_code);
  on_tray_menu_event(app, desktop, "quit");
  EXPECT_EQ(app.exit_code, 0);
}

TEST_F(TrayTest, SettingsHoldTheIconTooltipAndThreeItems) {
  // Four bytes for each of 32 x 32 pixels, 4096 in all, so that the size check below sees the
  // desktop's own icon passed on whole.
  desktop.icon_rgba.assign(32 * 32 * 4, 0xff);
  auto settings = tray_settings(app, desktop);
  EXPECT_EQ(settings.id, "plumquill-tray");
  EXPECT_EQ(settings.tooltip, "토반-릴");
  EXPECT_EQ(settings.icon_rgba.size(), 32u * 32 * 4);
  ASSERT_EQ(settings.menu.size(), 3u);
  // Id and text are joined so that one comparison covers both. The ids are what on_tray_menu_event
  // receives, so they must stay in step with it.
  EXPECT_EQ(settings.menu[0].id + settings.menu[0].text, "quick빠른 메모 열기");
  EXPECT_EQ(settings.menu[1].id + settings.menu[1].text, "viewer전체 메모 열기");
  EXPECT_EQ(settings.menu[2].id + settings.menu[2].text, "quit종료");
}

}  // namespace
}  // namespace plumquill::core
