// The GTK backend's entry: builds the application, runs set-up, then the event loop on
// the calling thread, which builds the start windows.
#include <gtk/gtk.h>

#include <iostream>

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

}  // namespace

Result<int> run_app(AppBuilder builder, Manifest manifest, const std::vector<std::string>& argv) {
  gtk::claim_main_thread();
  // X11 only: under Wayland the program runs on XWayland (global key grabs, pointer
  // polling and window placement need X).
  gdk_set_allowed_backends("x11");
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
