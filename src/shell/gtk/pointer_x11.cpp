// The pointer through a display connection of the reader's own, so a drag thread can
// poll it without the event loop.
#include <X11/Xlib.h>
// Xlib names its status type with a macro that would shadow ours.
#undef Status

#include <cstdlib>
#include <memory>

#include "shell/pointer.h"

namespace plumquill::shell {

namespace {

class X11Pointer final : public Pointer {
 public:
  explicit X11Pointer(Display* display) : display_(display) {}
  ~X11Pointer() override { XCloseDisplay(display_); }

  Result<PointerState> query() override {
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &window_x, &window_y,
                       &mask))
      return fail("the pointer is on another screen");
    return PointerState{{root_x, root_y}, (mask & Button1Mask) != 0};
  }

 private:
  Display* display_;
};

}  // namespace

Result<std::unique_ptr<Pointer>> open_pointer() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return fail("cannot open the X display");
  return std::make_unique<X11Pointer>(display);
}

}  // namespace plumquill::shell
