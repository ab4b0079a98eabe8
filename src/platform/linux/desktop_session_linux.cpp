// GNOME's custom keyboard shortcuts live in GSettings, as its Settings app keeps them: a
// list of paths in the media-keys schema, each path holding a name, a command line and an
// accelerator; its settings daemon runs the command when the keys are pressed, whatever
// window has the keyboard. The program keeps its shortcut at a path of its own, so it
// neither takes a number GNOME's Settings would give nor touches the user's shortcuts.
#include "platform/desktop_session.h"

#include "platform/global_shortcuts_portal.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <X11/Xlib.h>
// Xlib names its status type with a macro that would shadow ours.
#undef Status

namespace plumquill::platform {

namespace {

constexpr char kMediaKeysSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
constexpr char kShortcutSchema[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr char kShortcutList[] = "custom-keybindings";
constexpr char kShortcutPath[] = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/plumquill-quick/";
constexpr char kShortcutName[] = "토반-릴 빠른 메모";
constexpr char kShortcutKeys[] = "<Control><Alt>n";

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// XDG_CURRENT_DESKTOP is a colon-separated list ("ubuntu:GNOME").
bool desktop_is(std::string_view wanted) {
  std::string_view desktops = env("XDG_CURRENT_DESKTOP");
  while (!desktops.empty()) {
    const auto colon = desktops.find(':');
    if (desktops.substr(0, colon) == wanted) return true;
    if (colon == std::string_view::npos) break;
    desktops.remove_prefix(colon + 1);
  }
  return false;
}

bool schema_installed(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
  if (!schema) return false;
  g_settings_schema_unref(schema);
  return true;
}

// GNOME from 48 has the portal's shortcuts, which the program then takes.
bool gnome_shortcuts_reachable() {
  return wayland_session() && desktop_is("GNOME") && !portal_shortcuts_available() && schema_installed(kMediaKeysSchema) &&
         schema_installed(kShortcutSchema);
}

bool listed(GSettings* media_keys) {
  g_auto(GStrv) paths = g_settings_get_strv(media_keys, kShortcutList);
  return g_strv_contains(paths, kShortcutPath);
}

}  // namespace

bool wayland_session() { return env("XDG_SESSION_TYPE") == "wayland" || !env("WAYLAND_DISPLAY").empty(); }

shell::DesktopSession::Shortcut desktop_shortcut_state() {
  using Shortcut = shell::DesktopSession::Shortcut;
  if (!gnome_shortcuts_reachable()) return Shortcut::NotNeeded;
  g_autoptr(GSettings) media_keys = g_settings_new(kMediaKeysSchema);
  return listed(media_keys) ? Shortcut::Made : Shortcut::Offered;
}

Status make_desktop_shortcut(const std::string& program) {
  if (!gnome_shortcuts_reachable()) return fail("이 데스크톱에는 만들 단축키가 없습니다");
  g_autoptr(GSettings) shortcut = g_settings_new_with_path(kShortcutSchema, kShortcutPath);
  g_autofree char* quoted = g_shell_quote(program.c_str());
  const std::string command = std::string(quoted) + " --open-quick";
  // The entry first, then its path in the list: the settings daemon reads a listed entry
  // whole.
  const bool written = g_settings_set_string(shortcut, "name", kShortcutName) &&
                       g_settings_set_string(shortcut, "command", command.c_str()) &&
                       g_settings_set_string(shortcut, "binding", kShortcutKeys);
  g_autoptr(GSettings) media_keys = g_settings_new(kMediaKeysSchema);
  bool added = written;
  if (written && !listed(media_keys)) {
    g_auto(GStrv) paths = g_settings_get_strv(media_keys, kShortcutList);
    g_autoptr(GStrvBuilder) builder = g_strv_builder_new();
    g_strv_builder_addv(builder, const_cast<const char**>(paths));
    g_strv_builder_add(builder, kShortcutPath);
    g_auto(GStrv) longer = g_strv_builder_end(builder);
    added = g_settings_set_strv(media_keys, kShortcutList, longer);
  }
  g_settings_sync();  // on disk before the answer, so the settings daemon has it too
  if (!added) return fail("GNOME 설정에 단축키를 쓸 수 없습니다");
  return {};
}

bool tray_host_present() {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus) {
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    if (reply) {
      g_autoptr(GVariant) value = nullptr;
      g_variant_get(reply, "(v)", &value);
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value)) return true;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
  const bool owned = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != 0;
  XCloseDisplay(display);
  return owned;
}

}  // namespace plumquill::platform
