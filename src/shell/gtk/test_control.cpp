/*
 * Runs a small request server on the event loop: start_test_control binds the socket, on_incoming
 * wraps each client in a Connection, and read_next reads one line at a time, passes it to handle
 * and then waits for the next. Apart from a script evaluation, which WebKit finishes later, a
 * request is answered before the next line is read. A Connection has no owner but the pending read
 * and the unfinished evaluations, so it goes when the last of these does.
 */
#include "shell/gtk/test_control.h"

#include "shell/gtk/x11.h"
#include <gio/gunixsocketaddress.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "base/json.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/webkit_library.h"

// The WebKit functions only the test control calls (see webkit_library.h).
PQ_FORWARD(jsc_value_is_undefined, JSCValue*)
PQ_FORWARD(jsc_value_to_json, JSCValue*, guint)
PQ_FORWARD(webkit_web_view_call_async_javascript_function,
           WebKitWebView*, const char*, gssize, GVariant*, const char*, const char*, GCancellable*,
           GAsyncReadyCallback, gpointer)
PQ_FORWARD(webkit_web_view_call_async_javascript_function_finish, WebKitWebView*, GAsyncResult*, GError**)

namespace plumquill::shell::gtk {

namespace {

constexpr std::string_view kFlag = "--test-control=";

// Owns one reference to the socket and one to the line reader; the app is borrowed and must
// outlive every connection.
struct Connection {
  GtkShellApp* app;
  GSocketConnection* socket;
  GDataInputStream* in;
  ~Connection() {
    g_object_unref(in);
    g_object_unref(socket);
  }
};
using ConnectionRef = std::shared_ptr<Connection>;

void answer(const ConnectionRef& connection, const Json& id, Result<Json> result) {
  Json reply{{"id", id}};
  if (result)
    reply["ok"] = std::move(*result);
  else
    reply["error"] = result.error();
  const std::string line = dump_json(reply) + "\n";
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection->socket));
  // This write blocks the event loop until the client's socket has taken the whole line, and its
  // failure is ignored.
  g_output_stream_write_all(out, line.data(), line.size(), nullptr, nullptr, nullptr);
}

// Null when no listed window has the label; a request without "window" looks for an empty label.
std::shared_ptr<GtkShellWindow> find_window(GtkShellApp& app, const Json& request) {
  const std::string label = request.value("window", "");
  for (auto& window : app.windows())
    if (window->label() == label) return window;
  return nullptr;
}

// Returns while the script still runs, so later requests on the same connection may be answered
// first; the client pairs answers with requests by their id.
void evaluate(const ConnectionRef& connection, const Json& id, const Json& request) {
  auto window = find_window(*connection->app, request);
  if (!window || !window->web_view()) return answer(connection, id, fail("no such window"));
  const std::string script = request.value("script", "");
  struct Pending {
    ConnectionRef connection;
    Json id;
  };
  webkit_web_view_call_async_javascript_function(
      window->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        // Takes the Pending back from the C callback, so it is freed on each return below.
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (!value) {
          answer(pending->connection, pending->id, fail(error->message));
          g_error_free(error);
          return;
        }
        // JSON has no undefined, so a script that returns nothing leaves the text null and is
        // answered with null; `return 1 + 1` gives the text "2", which parses to the number 2.
        g_autofree char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
        g_object_unref(value);
        auto parsed = text ? parse_json(text) : Result<Json>(Json(nullptr));
        answer(pending->connection, pending->id, std::move(parsed));
      },
      new Pending{connection, id});
}

Result<Json> list_windows(GtkShellApp& app) {
  Json all = Json::array();
  for (auto& window : app.windows()) {
    // Before its widget is realized a window has no GdkWindow, and its xid is reported as 0.
    GdkWindow* gdk_window = window->widget() ? gtk_widget_get_window(window->widget()) : nullptr;
    all.push_back({{"label", window->label()},
                   {"visible", window->widget() && gtk_widget_get_visible(window->widget())},
                   {"xid", gdk_window ? static_cast<std::uint64_t>(x11_window_id(gdk_window)) : 0}});
  }
  return all;
}

// As the walk brings a window up: a window there already (the spare, hidden) is shown.
Result<Json> open_window(GtkShellApp& app, const Json& request) {
  const std::string label = request.value("window", "");
  // Looked up before anything is built, so that a label in use does not get a second window.
  if (auto existing = app.get_window(label)) {
    auto shown = existing->show();
    return shown ? Result<Json>(Json(nullptr)) : fail(shown.error());
  }
  for (const auto& config : app.manifest().windows)
    if (config.label == label) {
      auto built = app.build_window(config);
      if (!built) return fail(built.error());
      return Json(nullptr);
    }
  return fail("no configuration for window " + label);
}

// A tick on the event loop at high priority: the longest wait between two ticks is the
// longest time the loop was kept from its other work.
struct LoopWatch {
  // Both fields are in microseconds of the monotonic clock.
  gint64 last_tick = 0;
  gint64 longest_gap = 0;
};

// Ticks at 10000 and 22500 leave a gap of 12500, unless a longer one is already held.
gboolean loop_tick(gpointer data) {
  auto* watch = static_cast<LoopWatch*>(data);
  const gint64 now = g_get_monotonic_time();
  watch->longest_gap = std::max(watch->longest_gap, now - watch->last_tick);
  watch->last_tick = now;
  return G_SOURCE_CONTINUE;
}

Result<Json> loop_gap() {
  static LoopWatch* watch = nullptr;
  if (!watch) {
    // Starting at the present time keeps the first gap from being counted from zero on the clock.
    // The watch is never freed, as its timer goes on using it.
    watch = new LoopWatch{g_get_monotonic_time(), 0};
    g_timeout_add_full(G_PRIORITY_HIGH, 2, loop_tick, watch, nullptr);
  }
  // An extra tick by hand counts the wait still running since the timer's last one.
  loop_tick(watch);
  // Reading also resets the gap, so each answer covers only the time since the one before: 12500
  // microseconds become 12.5.
  return Json(static_cast<double>(std::exchange(watch->longest_gap, 0)) / 1000.0);
}

void handle(const ConnectionRef& connection, std::string_view line) {
  auto request = parse_json(line);
  // No id can be read here, so the answer carries null; the connection stays open for further
  // lines.
  if (!request || !request->is_object()) return answer(connection, nullptr, fail("bad request"));
  const Json id = request->value("id", Json(nullptr));
  const std::string op = request->value("op", "");
  GtkShellApp& app = *connection->app;
  if (op == "eval") return evaluate(connection, id, *request);
  if (op == "windows") return answer(connection, id, list_windows(app));
  if (op == "open") return answer(connection, id, open_window(app, *request));
  if (op == "show" || op == "hide") {
    auto window = find_window(app, *request);
    if (!window) return answer(connection, id, fail("no such window"));
    auto done = op == "show" ? window->show() : window->hide();
    return answer(connection, id, done ? Result<Json>(Json(nullptr)) : fail(done.error()));
  }
  if (op == "loop_gap") return answer(connection, id, loop_gap());
  if (op == "exit") {
    // Answered first, because the write is finished when answer returns and the client has its
    // reply before the program starts to end.
    answer(connection, id, Json(nullptr));
    return app.exit(request->value("code", 0));
  }
  answer(connection, id, fail("unknown op " + op));
}

void read_next(ConnectionRef connection) {
  // Fetched before the call, whose last argument moves the connection away.
  GDataInputStream* in = connection->in;
  g_data_input_stream_read_line_async(
      in, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* stream, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ConnectionRef> connection(static_cast<ConnectionRef*>(data));
        gsize length = 0;
        g_autofree char* line =
            g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(stream), result, &length, nullptr);
        // Also null after a read error or on text that is not UTF-8; with no new read started,
        // this read's hold on the connection ends.
        if (!line) return;  // closed
        handle(*connection, std::string_view(line, length));
        read_next(*connection);
      },
      new ConnectionRef(std::move(connection)));
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer data) {
  auto connection = std::make_shared<Connection>();
  connection->app = static_cast<GtkShellApp*>(data);
  // The signal only lends the socket, so a reference of our own keeps it open after this handler
  // returns.
  connection->socket = G_SOCKET_CONNECTION(g_object_ref(socket));
  connection->in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  read_next(std::move(connection));
  return TRUE;
}

}  // namespace

Status start_test_control(GtkShellApp& app, const std::vector<std::string>& argv) {
  std::string path;
  // The last such flag wins: `--test-control=/tmp/t.sock` leaves `/tmp/t.sock`, and an empty path
  // counts as no flag.
  for (const auto& arg : argv)
    if (arg.starts_with(kFlag)) path = arg.substr(kFlag.size());
  if (path.empty()) return {};
  GSocketService* service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(path.c_str());
  GError* error = nullptr;
  const gboolean bound = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  g_object_unref(address);
  if (!bound) {
    std::string text = error->message;
    g_error_free(error);
    return fail("cannot listen on " + path + ": " + text);
  }
  // The handler gets a bare pointer to the app, which has to stay alive as long as the service can
  // accept clients.
  g_signal_connect(service, "incoming", G_CALLBACK(on_incoming), &app);
  g_socket_service_start(service);
  return {};
}

}  // namespace plumquill::shell::gtk
