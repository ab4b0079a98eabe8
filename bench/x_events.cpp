// Prints, one line each as they happen, the X events the benchmarks time against:
//   <wall ms> map <window> <WM_CLASS class> <_NET_WM_PID>   a window was mapped
//   <wall ms> active <window>                              the window manager set its active window
// Wall time is CLOCK_REALTIME in milliseconds with three decimals, the clock a benchmark
// reads with performance.timeOrigin + performance.now(). Every window created on the
// server from the start on is watched, wherever it is reparented (window-manager frames,
// a tray's socket), so a map is seen by the event itself, never by polling.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

double wall_ms() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // a window gone meanwhile

std::string window_class(Display* display, Window window) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return "-";
  std::string name = hint.res_class ? hint.res_class : "-";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return name.empty() ? "-" : name;
}

long window_property(Display* display, Window window, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long value = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32)
    value = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return value;
}

Window active_window(Display* display, Window root, Atom active) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Window value = 0;
  if (XGetWindowProperty(display, root, active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1)
    value = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return value;
}

// Watches the window and everything below it that already exists.
void watch(Display* display, Window window) {
  XSelectInput(display, window, StructureNotifyMask | SubstructureNotifyMask);
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) watch(display, children[i]);
  if (children) XFree(children);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "x_events: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(display);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  const Atom pid = XInternAtom(display, "_NET_WM_PID", False);
  watch(display, root);
  XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("%.3f ready\n", wall_ms());
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    const double at = wall_ms();
    switch (event.type) {
      case CreateNotify: {
        const Window created = event.xcreatewindow.window;
        watch(display, created);
        // Mapped before the watch began: report it now.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, created, &attributes) && attributes.map_state != IsUnmapped)
          std::printf("%.3f map 0x%lx %s %ld\n", at, created, window_class(display, created).c_str(),
                      window_property(display, created, pid));
        break;
      }
      case MapNotify:
        // Each map reaches the window itself and its parent: report it once.
        if (event.xmap.event != event.xmap.window) break;
        std::printf("%.3f map 0x%lx %s %ld\n", at, event.xmap.window,
                    window_class(display, event.xmap.window).c_str(), window_property(display, event.xmap.window, pid));
        break;
      case PropertyNotify:
        if (event.xproperty.atom != active) break;
        // Every setting counts: the same window made active again after it was hidden.
        std::printf("%.3f active 0x%lx\n", at, active_window(display, root, active));
        break;
      default:
        break;
    }
  }
}
