// The tray icon as a StatusNotifier item (libayatana-appindicator). Without a
// StatusNotifier host on the session bus the indicator falls back to a classic X tray
// icon, which we make ourselves (fallback_icon). Such an item has no plain left click (the host opens the menu); its
// secondary activation (a middle click) stands in for it and reaches the icon handler
// as a left click released. A StatusNotifier host shows the item's title as its tooltip;
// the classic icon gets the tooltip itself.
//
// The indicator falls back only 100 ms after it has found no StatusNotifier watcher on
// the bus. We ask the bus ourselves as the tray is built and, with no watcher there,
// make the classic icon at once and hand that one over when the indicator falls back.
#include <libayatana-appindicator/app-indicator.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/linux/icon_png.h"
#include "shell/gtk/webkit_library.h"
#include "shell/shell.h"
#include "shell/tray.h"

namespace plumquill::shell {

namespace {

struct Tray {
  TraySettings settings;
  std::filesystem::path icon_file;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GtkWidget* secondary_target = nullptr;
  // The classic icon made before the indicator asked for one, until it does.
  GtkStatusIcon* early_icon = nullptr;
  bool indicator_fell_back = false;
};

struct ItemBinding {
  Tray* tray;
  std::string id;
};

void report_left_click(Tray* tray) {
  if (tray->settings.on_icon) tray->settings.on_icon({TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
}

// The indicator takes an icon by name from a theme folder: the icon goes there as a PNG.
Result<std::filesystem::path> write_icon(const TraySettings& settings) {
  const std::filesystem::path file =
      std::filesystem::path(g_get_user_cache_dir()) / "plumquill" / "tray-icons" / (settings.id + ".png");
  auto saved = platform::save_icon_png(settings.icon_rgba, settings.icon_size, file);
  if (!saved) return fail("cannot write the tray icon: " + saved.error());
  return file;
}

// The indicator serves its secondary activation by activating the target item while
// no menu shows it; an item chosen from a menu on screen is mapped.
void on_item_activate(GtkMenuItem* item, gpointer data) {
  auto* binding = static_cast<ItemBinding*>(data);
  Tray* tray = binding->tray;
  if (GTK_WIDGET(item) == tray->secondary_target && !gtk_widget_get_mapped(GTK_WIDGET(item))) {
    report_left_click(tray);
  } else if (tray->settings.on_menu) {
    tray->settings.on_menu(binding->id);
  }
}

gboolean on_status_icon_release(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_MIDDLE) report_left_click(static_cast<Tray*>(data));
  return FALSE;
}

// A left or right click on the classic icon opens the menu at the pointer.
void pop_up_menu(GtkStatusIcon*, gpointer data) {
  gtk_menu_popup_at_pointer(GTK_MENU(static_cast<Tray*>(data)->menu), nullptr);
}

void pop_up_menu_for_button(GtkStatusIcon* icon, guint, guint, gpointer data) { pop_up_menu(icon, data); }

void free_binding(gpointer data, GClosure*) { delete static_cast<ItemBinding*>(data); }

}  // namespace

// The indicator with our own classic-tray fallback.
struct PqTrayIndicator {
  AppIndicator parent;
  Tray* tray;
};
struct PqTrayIndicatorClass {
  AppIndicatorClass parent_class;
};
G_DEFINE_TYPE(PqTrayIndicator, pq_tray_indicator, APP_INDICATOR_TYPE)

namespace {

// The classic icon, made here rather than by the indicator, whose own one writes GTK
// warnings: it measures the status icon as a widget on a middle click (a Gtk-CRITICAL,
// and no secondary activation), and renaming its docked window once made re-creates it
// (a Gdk-CRITICAL about toplevel updates). Ours is named by the program class it is
// made under, takes the middle click itself, and carries the tooltip.
GtkStatusIcon* classic_icon(Tray* tray) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const std::string program_class = gdk_get_program_class();
  gdk_set_program_class(tray->settings.id.c_str());
  GtkStatusIcon* icon = gtk_status_icon_new_from_file(tray->icon_file.c_str());
  gdk_set_program_class(program_class.c_str());
  gtk_status_icon_set_title(icon, tray->settings.tooltip.c_str());
  gtk_status_icon_set_tooltip_text(icon, tray->settings.tooltip.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_signal_connect(icon, "activate", G_CALLBACK(pop_up_menu), tray);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(pop_up_menu_for_button), tray);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_status_icon_release), tray);
  return icon;
}

GtkStatusIcon* fallback_icon(AppIndicator* indicator) {
  Tray* tray = reinterpret_cast<PqTrayIndicator*>(indicator)->tray;
  tray->indicator_fell_back = true;
  if (tray->early_icon) return std::exchange(tray->early_icon, nullptr);
  return classic_icon(tray);
}

// WebKit's libraries are opened once the bus has answered: opening them holds the
// dynamic loader, which the bus connection needs too (its user lookup loads a library).
void on_watcher_owner(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* tray = static_cast<Tray*>(data);
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr)) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (!owned && !tray->indicator_fell_back && !tray->early_icon) tray->early_icon = classic_icon(tray);
  }  // else the indicator's own check decides
  gtk::open_webkit_in_background();
}

void on_session_bus(GObject*, GAsyncResult* result, gpointer data) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return gtk::open_webkit_in_background();
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
                         G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_watcher_owner, data);
  g_object_unref(bus);
}

// A watcher that came up before the indicator fell back takes the item: the early
// classic icon goes.
void on_connection_changed(AppIndicator*, gboolean connected, gpointer data) {
  auto* tray = static_cast<Tray*>(data);
  if (!connected || !tray->early_icon) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_visible(tray->early_icon, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_clear_object(&tray->early_icon);
}

}  // namespace

void pq_tray_indicator_class_init(PqTrayIndicatorClass* klass) { APP_INDICATOR_CLASS(klass)->fallback = fallback_icon; }

void pq_tray_indicator_init(PqTrayIndicator*) {}

Status build_tray_icon(App&, TraySettings settings) {
  if (settings.menu.empty()) return fail("the tray menu has no items");
  auto icon_file = write_icon(settings);
  if (!icon_file) return std::unexpected(icon_file.error());

  // The tray lives as long as the process.
  auto* tray = new Tray{std::move(settings), std::move(*icon_file)};
  tray->menu = gtk_menu_new();
  for (const auto& item : tray->settings.menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate), new ItemBinding{tray, item.id},
                          free_binding, GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu), widget);
    gtk_widget_show(widget);
  }
  // The first item (opening a quick note) is the one the secondary activation aims at.
  GList* items = gtk_container_get_children(GTK_CONTAINER(tray->menu));
  tray->secondary_target = GTK_WIDGET(items->data);
  g_list_free(items);

  auto* indicator = static_cast<PqTrayIndicator*>(g_object_new(
      pq_tray_indicator_get_type(), "id", tray->settings.id.c_str(), "category", "ApplicationStatus", "icon-name",
      tray->settings.id.c_str(), "icon-theme-path", tray->icon_file.parent_path().c_str(), nullptr));
  if (!indicator) return fail("the tray icon cannot be created");
  indicator->tray = tray;  // before the fallback, which comes from the event loop
  tray->indicator = APP_INDICATOR(indicator);
  app_indicator_set_title(tray->indicator, tray->settings.tooltip.c_str());
  app_indicator_set_menu(tray->indicator, GTK_MENU(tray->menu));
  app_indicator_set_secondary_activate_target(tray->indicator, tray->secondary_target);
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  g_signal_connect(tray->indicator, APP_INDICATOR_SIGNAL_CONNECTION_CHANGED, G_CALLBACK(on_connection_changed), tray);
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_session_bus, tray);
  return {};
}

}  // namespace plumquill::shell
