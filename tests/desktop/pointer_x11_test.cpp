// The pointer read through X, as the drag thread polls it.
#include <gtest/gtest.h>

#include "desktop/x_server.h"
#include "shell/pointer.h"

// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Status

namespace plumquill::shell {
namespace {

TEST(X11Pointer, ReadsThePositionAndTheLeftButtonTogether) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  auto pointer = open_pointer();
  ASSERT_TRUE(pointer) << pointer.error();

  XTestFakeMotionEvent(display, 0, 321, 123, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  auto pressed = (*pointer)->query();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->position, (PhysicalPosition{321, 123}));
  EXPECT_TRUE(pressed->left_button_down);

  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XTestFakeButtonEvent(display, 3, True, CurrentTime);  // another button is not the left one
  XSync(display, False);
  auto released = (*pointer)->query();
  ASSERT_TRUE(released);
  EXPECT_FALSE(released->left_button_down);
  XTestFakeButtonEvent(display, 3, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace plumquill::shell
