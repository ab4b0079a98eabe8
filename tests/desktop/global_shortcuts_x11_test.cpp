// Global shortcuts on a real X server: key grabs with the lock variants, one press per
// key-down, and a combination another client holds.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "desktop/x_server.h"
#include "shell/global_shortcuts.h"
#include "support/fake_shell.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef Status

namespace plumquill::shell {
namespace {

const auto* const x_server = ::testing::AddGlobalTestEnvironment(new testing::XServerEnvironment);

// Another X client: it types through XTest and can hold grabs of its own.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() { XCloseDisplay(display_); }

  void key(KeySym keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down, CurrentTime);
    XSync(display_, False);
  }
  // Presses the keys in order and lets them go in reverse.
  void chord(std::initializer_list<KeySym> keys) {
    for (KeySym k : keys) key(k, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) key(*it, false);
  }
  bool grab(KeySym keysym, unsigned int mask) {
    failed_ = false;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
      failed_ = true;
      return 0;
    });
    XGrabKey(display_, XKeysymToKeycode(display_, keysym), mask, DefaultRootWindow(display_), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return !failed_;
  }
  void ungrab_all() {
    XUngrabKey(display_, AnyKey, AnyModifier, DefaultRootWindow(display_));
    XSync(display_, False);
  }

 private:
  static inline bool failed_ = false;
  Display* display_;
};

struct Report {
  std::uint32_t id;
  ShortcutState state;
  bool operator==(const Report&) const = default;
};

class X11ShortcutTest : public ::testing::Test {
 protected:
  X11ShortcutTest() {
    auto started = start_global_shortcut_service(app, [this](std::uint32_t id, ShortcutState state) {
      reports.push_back({id, state});
    });
    EXPECT_TRUE(started) << started.error();
    service = std::move(*started);
  }
  ~X11ShortcutTest() override { other.ungrab_all(); }

  bool reported(std::size_t count) {
    return testing::loop_until([&] { return reports.size() >= count; });
  }

  testing::FakeApp app;
  std::vector<Report> reports;
  std::unique_ptr<GlobalShortcutService> service;
  OtherClient other;
};

const Shortcut kCtrlAltN = *parse_shortcut("Ctrl+Alt+KeyN");

TEST_F(X11ShortcutTest, APressAndItsReleaseAreReportedOnceEach) {
  ASSERT_TRUE(service->register_shortcut(kCtrlAltN));
  other.key(XK_Control_L, true);
  other.key(XK_Alt_L, true);
  // A held key repeats its press; only the first one counts.
  for (int i = 0; i < 5; ++i) other.key(XK_n, true);
  other.key(XK_n, false);
  other.key(XK_Alt_L, false);
  other.key(XK_Control_L, false);
  ASSERT_TRUE(reported(2));
  testing::loop_for(std::chrono::milliseconds(100));
  EXPECT_EQ(reports, (std::vector<Report>{{kCtrlAltN.id, ShortcutState::Pressed}, {kCtrlAltN.id, ShortcutState::Released}}));
}

TEST_F(X11ShortcutTest, CapsLockAndNumLockDoNotHideAPress) {
  const Shortcut numpad = *parse_shortcut("Ctrl+Super+Alt+Numpad3");
  ASSERT_TRUE(service->register_shortcut(kCtrlAltN));
  ASSERT_TRUE(service->register_shortcut(numpad));
  other.chord({XK_Caps_Lock});
  other.chord({XK_Control_L, XK_Alt_L, XK_n});
  other.chord({XK_Caps_Lock});
  other.chord({XK_Num_Lock});
  other.chord({XK_Control_L, XK_Super_L, XK_Alt_L, XK_KP_3});
  other.chord({XK_Num_Lock});
  ASSERT_TRUE(reported(4));
  EXPECT_EQ(reports[0], (Report{kCtrlAltN.id, ShortcutState::Pressed}));
  EXPECT_EQ(reports[2], (Report{numpad.id, ShortcutState::Pressed}));
}

TEST_F(X11ShortcutTest, OtherCombinationsAndUnregisteredOnesStayWithTheFocusedClient) {
  ASSERT_TRUE(service->register_shortcut(kCtrlAltN));
  other.chord({XK_Control_L, XK_Shift_L, XK_Alt_L, XK_n});  // one modifier more
  other.chord({XK_Control_L, XK_n});
  ASSERT_TRUE(service->unregister_all());
  other.chord({XK_Control_L, XK_Alt_L, XK_n});
  testing::loop_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(reports.empty());
  // The released combination is free for other programs again.
  EXPECT_TRUE(other.grab(XK_n, ControlMask | Mod1Mask));
}

TEST_F(X11ShortcutTest, ACombinationAnotherClientHoldsIsRefusedAndNothingIsLeftGrabbed) {
  // The other client holds only the Caps Lock variant; the registration must still
  // fail as a whole and give back the variants it did get.
  ASSERT_TRUE(other.grab(XK_b, ControlMask | Mod1Mask | LockMask));
  auto refused = service->register_shortcut(*parse_shortcut("Ctrl+Alt+KeyB"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the key combination is already taken by another program");
  EXPECT_TRUE(other.grab(XK_b, ControlMask | Mod1Mask));
  EXPECT_TRUE(service->register_shortcut(kCtrlAltN));
}

}  // namespace
}  // namespace plumquill::shell
