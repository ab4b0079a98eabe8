// The GTK backend's entry: builds the application, its start windows, runs set-up and
// the event loop on the calling thread.
#include <gtk/gtk.h>

#include <iostream>

#include "shell/app_builder.h"
#include "shell/gtk/gtk_app.h"
#ifdef PLUMQUILL_TEST_CONTROL
#include "shell/gtk/test_control.h"
#endif

namespace plumquill::shell {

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

  auto set_up = [&]() -> Status {
    for (const WindowConfig& config : app->manifest().windows)
      if (config.create)
        if (auto window = app->build_window(config); !window) return fail(window.error());
    if (app->builder().setup) return app->builder().setup(*app);
    return {};
  };
  if (auto ready = set_up(); !ready) {
    std::cerr << "plumquill shell: the application's set-up failed: " << ready.error() << '\n';
    return 101;
  }
#ifdef PLUMQUILL_TEST_CONTROL
  if (auto serving = gtk::start_test_control(*app, argv); !serving) {
    std::cerr << "plumquill shell: test control: " << serving.error() << '\n';
    return 101;
  }
#else
  (void)argv;
#endif
  return app->run_loop();
}

}  // namespace plumquill::shell
