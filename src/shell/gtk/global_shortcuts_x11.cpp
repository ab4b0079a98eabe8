// Global shortcuts as passive key grabs on the X root window. Each combination is
// grabbed four times, with and without Caps Lock and Num Lock, so those locks never
// hide a press. A grab another client holds comes back as BadAccess, caught through
// GDK's error trap, and the registration then fails with nothing left half-grabbed.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib names its status type with a macro that would shadow ours.
#undef Status

#include <array>
#include <string>
#include <vector>

#include "shell/global_shortcuts.h"
#include "shell/shell.h"

namespace plumquill::shell {

namespace {


KeySym keysym_for(std::uint8_t key) {
  if (key >= key_code::kKeyA && key < key_code::kKeyA + 26) return XK_a + (key - key_code::kKeyA);
  if (key >= key_code::kDigit0 && key < key_code::kDigit0 + 10) return XK_0 + (key - key_code::kDigit0);
  if (key >= key_code::kNumpad0 && key < key_code::kNumpad0 + 10) return XK_KP_0 + (key - key_code::kNumpad0);
  return NoSymbol;
}

class X11GlobalShortcuts final : public GlobalShortcutService {
 public:
  X11GlobalShortcuts(App& app, ShortcutHandler handler, GdkDisplay* gdk_display)
      : app_(app), handler_(std::move(handler)), gdk_display_(gdk_display) {
    display_ = GDK_DISPLAY_XDISPLAY(gdk_display);
    root_ = DefaultRootWindow(display_);
    alt_mask_ = modifier_mask(XK_Alt_L, Mod1Mask);
    super_mask_ = modifier_mask(XK_Super_L, Mod4Mask);
    num_lock_mask_ = modifier_mask(XK_Num_Lock, Mod2Mask);
    // Holding a combination must not report a press per auto-repeat.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    gdk_window_add_filter(nullptr, &X11GlobalShortcuts::filter, this);
  }

  ~X11GlobalShortcuts() override {
    gdk_window_remove_filter(nullptr, &X11GlobalShortcuts::filter, this);
    ungrab_all();
  }

  Status register_shortcut(const Shortcut& shortcut) override {
    return ask_main(app_, [&]() -> Status { return grab(shortcut); });
  }

  Status unregister_all() override {
    return ask_main(app_, [&]() -> Status {
      ungrab_all();
      return {};
    });
  }

 private:
  struct Grab {
    Shortcut shortcut;
    KeyCode keycode;
    unsigned int mask;
    bool down = false;
  };

  unsigned int modifier_mask(KeySym keysym, unsigned int fallback) const {
    unsigned int mask = XkbKeysymToModifiers(display_, keysym);
    return mask ? mask : fallback;
  }

  unsigned int x_mask(std::uint32_t modifiers) const {
    unsigned int mask = 0;
    if (modifiers & modifier::kAlt) mask |= alt_mask_;
    if (modifiers & modifier::kControl) mask |= ControlMask;
    if (modifiers & modifier::kShift) mask |= ShiftMask;
    if (modifiers & modifier::kSuper) mask |= super_mask_;
    return mask;
  }

  std::array<unsigned int, 4> lock_variants(unsigned int mask) const {
    return {mask, mask | LockMask, mask | num_lock_mask_, mask | LockMask | num_lock_mask_};
  }

  Status grab(const Shortcut& shortcut) {
    for (const auto& g : grabs_)
      if (g.shortcut.id == shortcut.id) return {};
    const KeySym keysym = keysym_for(shortcut.key);
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
    if (keycode == 0) return fail("no key on this keyboard for key code " + std::to_string(shortcut.key));
    const unsigned int mask = x_mask(shortcut.modifiers);
    gdk_x11_display_error_trap_push(gdk_display_);
    for (unsigned int variant : lock_variants(mask))
      XGrabKey(display_, keycode, variant, root_, False, GrabModeAsync, GrabModeAsync);
    const int error = gdk_x11_display_error_trap_pop(gdk_display_);
    if (error != 0) {
      ungrab(keycode, mask);
      if (error == BadAccess) return fail("the key combination is already taken by another program");
      return fail("the key combination cannot be grabbed (X error " + std::to_string(error) + ")");
    }
    grabs_.push_back({shortcut, keycode, mask});
    return {};
  }

  void ungrab(KeyCode keycode, unsigned int mask) {
    gdk_x11_display_error_trap_push(gdk_display_);
    for (unsigned int variant : lock_variants(mask)) XUngrabKey(display_, keycode, variant, root_);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_);
    gdk_display_sync(gdk_display_);  // the server lets go before anyone else asks for the keys
  }

  void ungrab_all() {
    for (const auto& g : grabs_) ungrab(g.keycode, g.mask);
    grabs_.clear();
  }

  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11GlobalShortcuts*>(data);
    auto* event = static_cast<XEvent*>(xevent);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    if (event->xkey.window != self->root_) return GDK_FILTER_CONTINUE;
    return self->key_event(event->xkey) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
  }

  bool key_event(const XKeyEvent& key) {
    const unsigned int relevant = ShiftMask | ControlMask | alt_mask_ | super_mask_;
    const unsigned int state = key.state & relevant;
    for (auto& g : grabs_) {
      if (g.keycode != key.keycode) continue;
      // A release keeps the modifier state of its press only when the modifiers are
      // still held; match it by the key alone once the press was seen.
      if (key.type == KeyRelease) {
        if (!g.down) continue;
        g.down = false;
        handler_(g.shortcut.id, ShortcutState::Released);
        return true;
      }
      if (state != g.mask) continue;
      if (g.down) return true;  // auto-repeat of a held combination
      g.down = true;
      handler_(g.shortcut.id, ShortcutState::Pressed);
      return true;
    }
    return false;
  }

  App& app_;
  ShortcutHandler handler_;
  GdkDisplay* gdk_display_;
  Display* display_;
  ::Window root_;
  unsigned int alt_mask_ = Mod1Mask;
  unsigned int super_mask_ = Mod4Mask;
  unsigned int num_lock_mask_ = Mod2Mask;
  std::vector<Grab> grabs_;  // touched on the event-loop thread only
};

}  // namespace

Result<std::unique_ptr<GlobalShortcutService>> start_global_shortcut_service(App& app, ShortcutHandler handler) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return fail("global shortcuts need an X11 display");
  return std::make_unique<X11GlobalShortcuts>(app, std::move(handler), display);
}

}  // namespace plumquill::shell
