// The tray icon as a StatusNotifier item (libayatana-appindicator). Without a
// StatusNotifier host on the session bus the indicator falls back to a classic X tray
// icon by itself. Such an item has no plain left click (the host opens the menu); its
// secondary activation (a middle click) stands in for it and reaches the icon handler
// as a left click released.
#include <libayatana-appindicator/app-indicator.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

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
  const int size = settings.icon_size;
  if (size <= 0 || settings.icon_rgba.size() != static_cast<std::size_t>(size) * size * 4)
    return fail("the tray icon is not a square RGBA image");
  std::filesystem::path folder = std::filesystem::path(g_get_user_cache_dir()) / "plumquill" / "tray-icons";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("cannot create " + folder.string() + ": " + ec.message());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(settings.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size,
                                               size * 4, nullptr, nullptr);
  GError* error = nullptr;
  const std::filesystem::path file = folder / (settings.id + ".png");
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot write the tray icon: " + text);
  }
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

// The classic-tray fallback loses the indicator's middle click (it measures the status
// icon as if it were a widget), so the release is caught on its way to the icon.
gboolean catch_middle_click(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  if (count < 2) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  auto* event = static_cast<GdkEventButton*>(g_value_get_boxed(&values[1]));
  if (event && event->button == GDK_BUTTON_MIDDLE &&
      g_strcmp0(G_OBJECT_TYPE_NAME(gtk_widget_get_toplevel(widget)), "GtkTrayIcon") == 0)
    report_left_click(static_cast<Tray*>(data));
  return TRUE;  // stay hooked
}

void free_binding(gpointer data, GClosure*) { delete static_cast<ItemBinding*>(data); }

}  // namespace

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
  g_signal_add_emission_hook(g_signal_lookup("button-release-event", GTK_TYPE_WIDGET), 0, catch_middle_click, tray,
                             nullptr);

  tray->indicator = app_indicator_new_with_path(tray->settings.id.c_str(), tray->settings.id.c_str(),
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder->c_str());
  if (!tray->indicator) return fail("the tray icon cannot be created");
  app_indicator_set_title(tray->indicator, tray->settings.tooltip.c_str());
  app_indicator_set_menu(tray->indicator, GTK_MENU(tray->menu));
  app_indicator_set_secondary_activate_target(tray->indicator, tray->secondary_target);
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace plumquill::shell
