// The GTK backend's entry: builds the application, runs set-up, then the event loop on
// the calling thread, which builds the start windows.
#include <EGL/egl.h>
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "shell/app_builder.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/webkit_library.h"
#ifdef PLUMQUILL_TEST_CONTROL
#include "shell/gtk/test_control.h"
#endif

namespace plumquill::shell {

namespace {

constexpr guint kStartWindowsDelayMs = 300;

gboolean build_start_windows(gpointer data) {
  static_cast<gtk::GtkShellApp*>(data)->ensure_start_windows();
  return G_SOURCE_REMOVE;
}

// `name` set to `value` while `step` runs, then as it was. Only before any other thread
// runs: the environment is not safe to change beside threads that read it.
void with_variable(const char* name, const char* value, const std::function<void()>& step) {
  const char* was = g_getenv(name);
  const std::optional<std::string> before = was ? std::optional<std::string>(was) : std::nullopt;
  g_setenv(name, value, TRUE);
  step();
  if (before)
    g_setenv(name, before->c_str(), TRUE);
  else
    g_unsetenv(name);
}

// This process draws no GL: its pages are drawn without compositing (gtk_app.cpp). Yet
// GDK opens GLX with the display, and WebKit an EGL display with its first object, and
// each brings Mesa with its LLVM: some 20 MB, and the GLX one 200 ms before the tray.
// GDK reads GDK_GL once, as it parses its settings; libglvnd reads its list of EGL
// vendors once, at the first EGL call. Both happen here with GL turned off, and the
// environment is put back for the web process, which needs EGL, and for the programs
// this one launches.
void turn_off_gl() {
  with_variable("GDK_GL", "disable", [] { gtk_parse_args(nullptr, nullptr); });
  with_variable("__EGL_VENDOR_LIBRARY_FILENAMES", "", [] {
    if (void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_GLOBAL))
      if (auto query = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(dlsym(egl, "eglQueryString")))
        query(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  });
}

}  // namespace

Result<int> run_app(AppBuilder builder, Manifest manifest, const std::vector<std::string>& argv) {
  gtk::claim_main_thread();
  // X11 only: under Wayland the program runs on XWayland (global key grabs, pointer
  // polling and window placement need X).
  gdk_set_allowed_backends("x11");
  turn_off_gl();
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the X display");

  // Left alive past the loop: the caller's background tasks may still ask it things until
  // it has stopped them (they are told the loop has stopped).
  auto* app = new gtk::GtkShellApp(std::move(builder), std::move(manifest));
  if (auto started = app->start(); !started) return fail(started.error());
  // The tray and the shortcut grabs first. Making the web context and the first web view
  // holds the loop for most of start-up, while the tray still needs a few turns of it to
  // reach the panel (a StatusNotifier host, or a classic tray's embedding): the start
  // windows come a little later, or at the first action that looks a window up.
  if (app->builder().setup)
    if (auto ready = app->builder().setup(*app); !ready) {
      std::cerr << "plumquill shell: the application's set-up failed: " << ready.error() << '\n';
      return 101;
    }
  g_timeout_add_full(G_PRIORITY_LOW, kStartWindowsDelayMs, build_start_windows, app, nullptr);
#ifdef PLUMQUILL_TEST_CONTROL
  if (auto serving = gtk::start_test_control(*app, argv); !serving) {
    std::cerr << "plumquill shell: test control: " << serving.error() << '\n';
    return 101;
  }
#else
  (void)argv;
#endif
  const int code = app->run_loop();
  gtk::finish_opening_webkit();
  return code;
}

}  // namespace plumquill::shell
