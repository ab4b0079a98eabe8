// The tray icon as a StatusNotifier item (libayatana-appindicator). Without a
// StatusNotifier host on the session bus the indicator falls back to a classic X tray
// icon by itself. Such an item has no plain left click (the host opens the menu); its
// secondary activation (a middle click) stands in for it and reaches the icon handler
// as a left click released. A StatusNotifier host shows the item's title as its tooltip;
// the classic icon gets the tooltip itself.
#include <libayatana-appindicator/app-indicator.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "shell/gtk/icon_png.h"
#include "shell/shell.h"
#include "shell/tray.h"

namespace plumquill::shell {

namespace {

struct Tray {
  TraySettings settings;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GtkWidget* secondary_target = nullptr;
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
  std::filesystem::path folder = std::filesystem::path(g_get_user_cache_dir()) / "plumquill" / "tray-icons";
  auto saved = gtk::save_icon_png(settings.icon_rgba, settings.icon_size, folder / (settings.id + ".png"));
  if (!saved) return fail("cannot write the tray icon: " + saved.error());
  return folder;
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

// The indicator's own fallback icon measures itself as a widget on a middle click, which
// it is not (a Gtk-CRITICAL line, and no secondary activation): that handler gives way to
// ours. The icon also gets the tooltip, which the indicator leaves unset.
GtkStatusIcon* fallback_icon(AppIndicator* indicator) {
  GtkStatusIcon* icon = APP_INDICATOR_CLASS(pq_tray_indicator_parent_class)->fallback(indicator);
  Tray* tray = reinterpret_cast<PqTrayIndicator*>(indicator)->tray;
  g_signal_handlers_disconnect_matched(icon, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                       g_signal_lookup("button-release-event", GTK_TYPE_STATUS_ICON), 0, nullptr,
                                       nullptr, indicator);
  g_signal_connect(icon, "button-release-event", G_CALLBACK(on_status_icon_release), tray);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_tooltip_text(icon, tray->settings.tooltip.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  return icon;
}

}  // namespace

void pq_tray_indicator_class_init(PqTrayIndicatorClass* klass) { APP_INDICATOR_CLASS(klass)->fallback = fallback_icon; }

void pq_tray_indicator_init(PqTrayIndicator*) {}

Status build_tray_icon(App&, TraySettings settings) {
  if (settings.menu.empty()) return fail("the tray menu has no items");
  auto folder = write_icon(settings);
  if (!folder) return std::unexpected(folder.error());

  // The tray lives as long as the process.
  auto* tray = new Tray{std::move(settings)};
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
      tray->settings.id.c_str(), "icon-theme-path", folder->c_str(), nullptr));
  if (!indicator) return fail("the tray icon cannot be created");
  indicator->tray = tray;  // before the fallback, which comes from the event loop
  tray->indicator = APP_INDICATOR(indicator);
  app_indicator_set_title(tray->indicator, tray->settings.tooltip.c_str());
  app_indicator_set_menu(tray->indicator, GTK_MENU(tray->menu));
  app_indicator_set_secondary_activate_target(tray->indicator, tray->secondary_target);
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace plumquill::shell
