// plumquill-e2e-status-notifier-watcher: a stand-in StatusNotifier watcher for the end-to-end
// tests, as a panel with StatusNotifier support runs one. It owns the watcher's name on the
// session bus, prints "ready" once it does, and "registered <item>" for every item that
// registers with it; it answers nothing else.
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

static const char kInterface[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "</interface></node>";

static void on_call(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                    const char* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  (void)bus, (void)sender, (void)path, (void)interface, (void)method, (void)data;
  const char* item = NULL;
  g_variant_get(parameters, "(&s)", &item);
  printf("registered %s\n", item);
  fflush(stdout);
  g_dbus_method_invocation_return_value(invocation, NULL);
}

static const GDBusInterfaceVTable kCalls = {on_call, NULL, NULL, {0}};

static void on_bus(GDBusConnection* bus, const char* name, gpointer data) {
  (void)name;
  GDBusNodeInfo* node = data;
  g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &kCalls, NULL, NULL, NULL);
}

static void on_name(GDBusConnection* bus, const char* name, gpointer data) {
  (void)bus, (void)name, (void)data;
  printf("ready\n");
  fflush(stdout);
}

static void on_name_lost(GDBusConnection* bus, const char* name, gpointer data) {
  (void)bus, (void)name, (void)data;
  fprintf(stderr, "the watcher's name is taken\n");
  exit(1);
}

int main(void) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, NULL);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE, on_bus, on_name,
                 on_name_lost, node, NULL);
  g_main_loop_run(g_main_loop_new(NULL, FALSE));
  return 0;
}
