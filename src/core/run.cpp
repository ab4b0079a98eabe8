#include "core/run.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "core/app_state.h"
#include "core/desktop.h"
#include "core/dispatcher.h"
#include "core/setup.h"
#include "core/start_menu.h"
#include "core/window_events.h"
#include "manifest/manifest.h"
#include "platform/autostart.h"
#include "platform/desktop_session.h"
#include "platform/global_shortcuts_portal.h"
#include "platform/memory.h"
#include "platform/single_instance.h"
#include "platform/start_menu.h"
#include "platform/startup_task.h"
#include "platform/this_executable.h"
#include "platform/user_folders.h"
#include "shell/app_builder.h"
#include "shell/embedded_assets.h"
#include "storage/commands.h"

namespace plumquill::core {

namespace {

constexpr std::size_t kManifestStack = 8 * 1024 * 1024;

// Builds the manifest on a thread of its own with an 8 MiB stack and waits for it.
Result<shell::Manifest> build_manifest_on_thread() {
  struct Job {
    std::vector<shell::EmbeddedAsset> assets;
    shell::Manifest manifest;
  } job{shell::embedded_assets(), {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kManifestStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        j->manifest = manifest::build_app_context(std::move(j->assets));
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  return std::move(job.manifest);
}

// GNOME's keyboard settings for the quick-note shortcut on GNOME on Wayland, and the tray
// host on the session bus or the display.
shell::DesktopSession system_desktop_session() {
  return {
      .shortcut = platform::desktop_shortcut_state,
      .make_shortcut = []() -> Status {
        auto program = platform::this_executable();
        if (!program) return fail(program.error());
        return platform::make_desktop_shortcut(program->string());
      },
      .tray_shown = platform::tray_host_present,
  };
}

// The system's services: the global shortcuts, the backend's tray and pointer, the
// platform's launcher entry and startup tasks.
DesktopServices system_desktop_services() {
  return {
      // The desktop portal's where a Wayland session has them: the backend's key grabs see
      // only the keys its own display is given.
      .start_shortcuts =
          [](shell::App& app, shell::ShortcutHandler handler) {
            return platform::portal_shortcuts_available()
                       ? platform::start_portal_shortcuts(app, std::move(handler))
                       : shell::start_global_shortcut_service(app, std::move(handler));
          },
      .build_tray = shell::build_tray_icon,
      .open_pointer = shell::open_pointer,
      .ensure_start_menu_entry =
          [](const std::vector<unsigned char>& icon_rgba, int icon_size) {
            const auto write_entry = [](std::string_view executable, const std::vector<unsigned char>& rgba,
                                        int size) {
              return platform::write_start_menu_entry(manifest::kIdentifier, executable, rgba, size);
            };
            ensure_start_menu_shortcut({platform::this_executable, write_entry}, icon_rgba, icon_size);
          },
      .startup_tasks = {platform::has_package_identity, platform::open_startup_task},
      .session = system_desktop_session(),
  };
}

// Launch at login as the desktop keeps it, under the application's identifier.
shell::Autostart system_autostart(const std::string& identifier) {
  return {
      .is_enabled = [identifier] { return platform::autostart_is_enabled(identifier); },
      .enable = [identifier] { return platform::autostart_enable(identifier); },
      .disable = [identifier] { return platform::autostart_disable(identifier); },
  };
}

}  // namespace

int run(const std::vector<std::string>& argv) {
  platform::return_large_blocks_to_the_system();
  if (auto migrated = storage::migrate_legacy_webview_profile(
          platform::user_data_home(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
      !migrated)
    std::cerr << "legacy profile migration failed: " << migrated.error() << '\n';

  auto state = std::make_unique<AppState>();
  state->categories.categories = default_categories();

  auto manifest = build_manifest_on_thread();
  if (!manifest) {
    std::cerr << manifest.error() << '\n';
    return 101;
  }
  const std::vector<shell::WindowConfig> windows = manifest->windows;

  // A second launch hands its command line over and ends before it makes anything.
  auto guard = platform::claim_single_instance(manifest->identifier, argv);
  if (!guard) {
    std::cerr << "plumquill single-instance guard failed: " << guard.error() << '\n';
    return 101;
  }
  if (!*guard) return 0;

  Desktop desktop{*state, windows, system_desktop_services(), manifest->default_icon_rgba,
                  manifest->default_icon_size, guard->get(), nullptr};

  shell::AppBuilder builder;
  builder.setup = [&desktop](shell::App& app) { return setup_app(app, desktop); };
  builder.started = [&desktop, &argv](shell::App& app) { run_start_actions(app, desktop, argv); };
  builder.on_window_event = [&desktop](shell::App& app, const shell::WindowEvent& event) {
    on_window_event(app, desktop, event);
  };
  builder.on_command = [&desktop](shell::App& app, shell::CommandCall call) {
    return dispatch_command(desktop, app, std::move(call));
  };
  builder.autostart = system_autostart(manifest->identifier);
  builder.desktop_session = desktop.services.session;

  auto code = shell::run_app(std::move(builder), std::move(*manifest), argv);
  // Tasks still running (network commands, a sign-in waiting for the browser, a drag)
  // stop before the state they use goes.
  desktop.tasks.stop();
  if (!code) {
    std::cerr << "plumquill shell failed to start the application: " << code.error() << '\n';
    return 101;
  }
  return *code;
}

}  // namespace plumquill::core
