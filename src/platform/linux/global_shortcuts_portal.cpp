// The portal's global shortcuts over the session bus. A session is made with CreateSession
// and the program's whole list is bound to it with BindShortcuts, both answered later by a
// Response signal on a request object whose path follows from our bus name and the token
// we give; Activated and Deactivated then name the session and a shortcut's id (ours: the
// decimal shortcut id). The list is bound once the set-up step's registrations are all in;
// a list changed later is bound to a new session, the old one closed.
#include "platform/global_shortcuts_portal.h"

#include "platform/desktop_session.h"

#include <gio/gio.h>
#include <unistd.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace plumquill::platform {

namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kRequest[] = "org.freedesktop.portal.Request";
constexpr char kSession[] = "org.freedesktop.portal.Session";
// A portal that is not running yet is started by the bus; it answers well within this.
constexpr int kAskTimeoutMs = 5000;

// The trigger the program would like, as the portal names keys: "CTRL+ALT+n".
std::string trigger_text(const shell::Shortcut& shortcut) {
  std::string text;
  if (shortcut.modifiers & shell::modifier::kControl) text += "CTRL+";
  if (shortcut.modifiers & shell::modifier::kAlt) text += "ALT+";
  if (shortcut.modifiers & shell::modifier::kShift) text += "SHIFT+";
  if (shortcut.modifiers & shell::modifier::kSuper) text += "LOGO+";
  using namespace shell::key_code;
  const std::uint8_t key = shortcut.key;
  if (key >= kKeyA && key < kKeyA + 26) return text + static_cast<char>('a' + (key - kKeyA));
  if (key >= kDigit0 && key < kDigit0 + 10) return text + static_cast<char>('0' + (key - kDigit0));
  if (key >= kNumpad0 && key < kNumpad0 + 10) return text + "KP_" + static_cast<char>('0' + (key - kNumpad0));
  return text;
}

class PortalShortcuts final : public shell::GlobalShortcutService {
 public:
  PortalShortcuts(shell::App& app, shell::ShortcutHandler handler, GDBusConnection* bus)
      : app_(app), handler_(std::move(handler)), bus_(bus) {
    for (const char* member : {"Activated", "Deactivated"})
      subscriptions_.push_back(g_dbus_connection_signal_subscribe(bus_, kPortal, kShortcuts, member, kPortalPath,
                                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &on_pressed, this,
                                                                  nullptr));
  }

  ~PortalShortcuts() override {
    for (const guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, id);
    if (response_) g_dbus_connection_signal_unsubscribe(bus_, response_);
    if (bind_source_) g_source_remove(bind_source_);
    close_session();
    g_object_unref(bus_);
  }

  Status register_shortcut(const shell::Shortcut& shortcut) override {
    return shell::ask_main(app_, [&]() -> Status {
      for (const auto& held : wanted_)
        if (held.id == shortcut.id) return {};
      wanted_.push_back(shortcut);
      bind_soon();
      return {};
    });
  }

  Status unregister_all() override {
    return shell::ask_main(app_, [&]() -> Status {
      wanted_.clear();
      bind_soon();
      return {};
    });
  }

 private:
  // A list is bound once the registrations that come one after another are all in.
  void bind_soon() {
    if (bind_source_) return;
    bind_source_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<PortalShortcuts*>(data);
          self->bind_source_ = 0;
          self->bind();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void bind() {
    close_session();
    if (wanted_.empty()) return;
    const std::string request = token("request");
    ask("CreateSession", g_variant_new("(@a{sv})", options(request, {{"session_handle_token", token("session")}})), request,
        [](PortalShortcuts* self, GVariant* results) {
          const char* handle = nullptr;
          if (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
              !g_variant_lookup(results, "session_handle", "&o", &handle))
            return;
          self->session_ = handle;
          self->bind_to_session();
        });
  }

  void bind_to_session() {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
    for (const auto& shortcut : wanted_) {
      const std::string trigger = trigger_text(shortcut);
      GVariantBuilder details;
      g_variant_builder_init(&details, G_VARIANT_TYPE("a{sv}"));
      g_variant_builder_add(&details, "{sv}", "description", g_variant_new_string(("토반-릴 " + trigger).c_str()));
      g_variant_builder_add(&details, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
      g_variant_builder_add(&list, "(sa{sv})", std::to_string(shortcut.id).c_str(), &details);
    }
    const std::string request = token("request");
    ask("BindShortcuts", g_variant_new("(oa(sa{sv})s@a{sv})", session_.c_str(), &list, "", options(request, {})), request,
        [](PortalShortcuts*, GVariant*) {});
  }

  void close_session() {
    if (session_.empty()) return;
    g_dbus_connection_call(bus_, kPortal, session_.c_str(), kSession, "Close", nullptr, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    session_.clear();
  }

  std::string token(const char* what) {
    return std::string("plumquill_") + what + "_" + std::to_string(::getpid()) + "_" + std::to_string(++tokens_);
  }

  // The options of a call: its request's handle token, and `more`.
  static GVariant* options(const std::string& request, std::vector<std::pair<const char*, std::string>> more) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "handle_token", g_variant_new_string(request.c_str()));
    for (const auto& [key, value] : more) g_variant_builder_add(&builder, "{sv}", key, g_variant_new_string(value.c_str()));
    return g_variant_builder_end(&builder);
  }

  using Answer = void (*)(PortalShortcuts*, GVariant* results);

  // Calls `method` and hands its request's successful Response to `answer`; one request at
  // a time (a new one drops the wait for the one before). The Response is listened for
  // before the call, at the path the request will have, so it cannot come first.
  void ask(const char* method, GVariant* parameters, const std::string& request, Answer answer) {
    std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without the ':'
    for (char& c : sender)
      if (c == '.') c = '_';
    const std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + request;
    if (response_) g_dbus_connection_signal_unsubscribe(bus_, response_);
    answer_ = answer;
    response_ = g_dbus_connection_signal_subscribe(bus_, kPortal, kRequest, "Response", path.c_str(), nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, &on_response, this, nullptr);
    g_dbus_connection_call(bus_, kPortal, kPortalPath, kShortcuts, method, parameters, G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, kAskTimeoutMs, nullptr, nullptr, nullptr);
  }

  static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                          gpointer data) {
    auto* self = static_cast<PortalShortcuts*>(data);
    g_dbus_connection_signal_unsubscribe(self->bus_, self->response_);
    self->response_ = 0;
    guint32 response = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    if (response == 0 && self->answer_) self->answer_(self, results);
    g_variant_unref(results);
  }

  static void on_pressed(GDBusConnection*, const char*, const char*, const char*, const char* member,
                         GVariant* parameters, gpointer data) {
    auto* self = static_cast<PortalShortcuts*>(data);
    const char* session = nullptr;
    const char* id_text = nullptr;
    guint64 timestamp = 0;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id_text, &timestamp, &options);
    std::uint32_t id = 0;
    const std::string_view text(id_text);
    const bool ours = self->session_ == session &&
                      std::from_chars(text.data(), text.data() + text.size(), id).ec == std::errc{};
    const bool pressed = std::string_view(member) == "Activated";
    const char* activation = nullptr;
    if (ours && pressed && g_variant_lookup(options, "activation_token", "&s", &activation) && *activation)
      self->app_.take_activation_token(activation);
    g_variant_unref(options);
    if (ours) self->handler_(id, pressed ? shell::ShortcutState::Pressed : shell::ShortcutState::Released);
  }

  shell::App& app_;
  shell::ShortcutHandler handler_;
  GDBusConnection* bus_;
  std::vector<guint> subscriptions_;
  // Event-loop thread only, from here on.
  std::vector<shell::Shortcut> wanted_;
  std::string session_;  // the bound session's handle, once the portal gave it
  guint response_ = 0;   // the wait for the request under way
  Answer answer_ = nullptr;
  guint bind_source_ = 0;
  unsigned tokens_ = 0;
};

}  // namespace

bool portal_shortcuts_available() {
  static const bool available = [] {
    if (!wayland_session()) return false;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, kPortal, kPortalPath, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kShortcuts, "version"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kAskTimeoutMs, nullptr, nullptr);
    return reply != nullptr;
  }();
  return available;
}

Result<std::unique_ptr<shell::GlobalShortcutService>> start_portal_shortcuts(shell::App& app,
                                                                              shell::ShortcutHandler handler) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::string text = std::string("no session bus for the portal's shortcuts: ") + error->message;
    g_error_free(error);
    return fail(text);
  }
  return std::make_unique<PortalShortcuts>(app, std::move(handler), bus);
}

}  // namespace plumquill::platform
