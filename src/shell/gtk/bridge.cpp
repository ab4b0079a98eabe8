#include "shell/gtk/bridge.h"

#include <atomic>
#include <map>
#include <optional>

#include "base/random.h"
#include "shell/bridge_message.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/clipboard_picture.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/shell_ops.h"
#include "shell/url_policy.h"

namespace plumquill::shell::gtk {

namespace {

// Messages this long (a whole note store) travel as requests to the page's own origin:
// WebKit would turn a script message, and its answer, into script values on the event
// loop, which took hundreds of milliseconds for a note store; requests carry plain bytes.
// The message goes as its UTF-8 bytes, a piece per request, so that no request holds the
// loop long; each piece is answered with the message's ticket, the last once the message
// is in line, and the answer is then asked for with the ticket. The messages sent after a
// large one wait until it is in line, so they are still acted on in the order they were
// sent. An answer this long comes the same way: the script message gets a ticket.
constexpr std::size_t kSentAsRequest = 64 * 1024;
constexpr std::size_t kPieceBytes = 512 * 1024;

void respond_text(WebKitURISchemeRequest* request, std::string text) {
  respond(request, 200, "OK", "application/json", std::move(text));
}

// Answers too large for a script value, kept by ticket for their page to ask for; and the
// asks that came before their answer. A ticket is secret and holds only for the web view
// whose page sent the message. Event-loop thread only.
struct Answer {
  WebKitWebView* view = nullptr;
  std::optional<std::string> received;  // the message's pieces so far, until its last
  std::optional<std::string> envelope;
  WebKitURISchemeRequest* ask = nullptr;
};

std::map<std::string, Answer, std::less<>>& answers() {
  static std::map<std::string, Answer, std::less<>> answers;
  return answers;
}

std::string refusal() { return reply_envelope(fail(std::string(kMessageRefused))); }

// What the page gets instead of a large answer: the ticket to ask for it with.
std::string ticket_reply(const std::string& ticket) { return dump_json(Json{{"ticket", ticket}}); }

// A ticket for an answer still to come; empty when no secret could be drawn.
std::string new_ticket(WebKitWebView* view, std::optional<std::string> received = std::nullopt) {
  auto ticket = random_text(32);
  if (!ticket) return {};
  answers().emplace(*ticket, Answer{view, std::move(received)});
  return *ticket;
}

void answer_ticket(const std::string& ticket, std::string envelope) {
  auto entry = answers().find(ticket);
  if (entry == answers().end()) return;  // its page is gone
  if (!entry->second.ask) {
    entry->second.envelope = std::move(envelope);
    return;
  }
  WebKitURISchemeRequest* ask = entry->second.ask;
  answers().erase(entry);
  respond_text(ask, std::move(envelope));
  g_object_unref(ask);
}

void ask_for_answer(WebKitURISchemeRequest* request, std::string_view ticket) {
  auto entry = answers().find(ticket);
  if (entry == answers().end() || entry->second.view != webkit_uri_scheme_request_get_web_view(request) ||
      entry->second.received || entry->second.ask)
    return respond_text(request, refusal());
  if (entry->second.envelope) {
    std::string envelope = std::move(*entry->second.envelope);
    answers().erase(entry);
    return respond_text(request, std::move(envelope));
  }
  entry->second.ask = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
}

// One answer for one message, from any thread; `send` gets its envelope on the event-loop
// thread.
class ReplySlot {
 public:
  explicit ReplySlot(std::function<void(std::string)> send) : send_(std::move(send)) {}
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;
  // A call that nobody answered still ends the page's wait.
  ~ReplySlot() { answer(fail("the call ended without an answer")); }

  void answer(Result<Json> result) {
    answer_text(result ? Result<std::string>(dump_json(*result)) : fail(std::move(result.error())));
  }

  // `result` holds the JSON text of the answer. Both outcomes reach the page as one JSON
  // text that the page parses itself: a value WebKit carried across would lose member
  // order and `__proto__` members, and an error message would end at its first NUL.
  void answer_text(Result<std::string> result) {
    if (answered_.exchange(true)) return;
    invoke_on_main([send = std::move(send_), text = reply_envelope(result)]() mutable { send(std::move(text)); });
  }

 private:
  std::function<void(std::string)> send_;
  std::atomic<bool> answered_{false};
};

// The answer of a script message, as a string value of the page's context; a large one as
// a ticket, for the page to ask for the answer itself (see bridge_script).
std::function<void(std::string)> script_reply(WebKitWebView* view, WebKitScriptMessageReply* reply,
                                              JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  return [view, reply, context](std::string text) {
    if (text.size() >= kSentAsRequest) {
      const std::string ticket = new_ticket(view);
      if (ticket.empty()) {
        text = reply_envelope(fail("no ticket could be drawn for the answer"));
      } else {
        answer_ticket(ticket, std::move(text));
        text = ticket_reply(ticket);
      }
    }
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  };
}

// Starts the desktop's default handler for `url`; `done` gets the outcome once it has.
void open_url(const std::string& url, std::function<void(Status)> done) {
  auto* holder = new std::function<void(Status)>(std::move(done));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Status)>> done(static_cast<std::function<void(Status)>*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*done)({});
        } else {
          (*done)(fail(error->message));
          g_error_free(error);
        }
      },
      holder);
}

}  // namespace

std::string bridge_script(const std::string& tag) {
  return R"JS((() => {
  if (location.protocol !== "plumquill:" || location.host !== "localhost") return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.plumquill;
  if (!handler) return;
  const prototype = Object.getPrototypeOf(handler);
  const send = prototype.postMessage;
  const request = window.fetch.bind(window);
  const text = (response) => response.text();
  const tag = )JS" + dump_json(Json(tag)) +
         R"JS(;
  const address = )JS" + dump_json(Json(std::string(kPageOrigin) + std::string(kBridgePath))) +
         R"JS(;
  const large = )JS" + std::to_string(kSentAsRequest) +
         R"JS(;
  const piece = )JS" + std::to_string(kPieceBytes) +
         R"JS(;
  const answerOf = (reply) =>
    reply.startsWith('{"ticket":')
      ? request(address + "?answer=" + JSON.parse(reply).ticket).then(text)
      : reply;
  // The next piece's bytes, from `at` on: as many whole characters as fit. A surrogate pair
  // cut by the slice's end never fits (its first half alone takes three bytes), so it goes
  // whole with the next piece rather than as U+FFFD.
  const encoder = new TextEncoder();
  const encodePiece = (message, at) => {
    const bytes = new Uint8Array(piece);
    const { read, written } = encoder.encodeInto(message.slice(at, at + piece), bytes);
    return { body: bytes.subarray(0, written), end: at + read };
  };
  // Each piece is encoded while the one before it is on its way.
  const post = async (message) => {
    let ticket = null;
    let next = encodePiece(message, 0);
    for (;;) {
      const { body, end } = next;
      const last = end >= message.length;
      const query = [ticket && "ticket=" + ticket, last && "last=1"].filter(Boolean).join("&");
      const sent = request(address + "?" + query, { method: "POST", body }).then(text);
      if (!last) next = encodePiece(message, end);
      const reply = await sent;
      if (last || !reply.startsWith('{"ticket":')) return reply;
      ticket = JSON.parse(reply).ticket;
    }
  };
  // While a large message is on its way, the messages sent after it wait here, in order.
  let waiting = null;
  const inLine = () => {
    const next = waiting;
    waiting = null;
    while (next.length > 0) {
      next.shift()();
      if (waiting) return waiting.push(...next); // another large one on its way
    }
  };
  const postLarge = (message) => {
    waiting = [];
    const reply = post(message);
    reply.then(inLine, inLine);
    return reply;
  };
  const inTurn = (start) => (waiting ? new Promise((resolve) => waiting.push(() => resolve(start()))) : start());
  Object.defineProperty(prototype, "postMessage", {
    value: function postMessage(body) {
      const message = tag + String(body);
      const reply = inTurn(() => (message.length < large ? send.call(this, message) : postLarge(message)));
      // A refusal reaches the page as its text, the way the bridge promises it.
      return reply.then(answerOf).catch((error) => {
        throw error instanceof Error ? error.message : error;
      });
    },
  });
})();)JS";
}

namespace {

using Slot = std::shared_ptr<ReplySlot>;

// Messages this long (a whole note store) are read on the app's message reader, so the
// event loop goes on meanwhile (hotkeys, other windows).
constexpr std::size_t kReadOffTheLoop = 64 * 1024;

void act_on(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window, Result<BridgeMessage> parsed,
            Slot slot) {
  if (!parsed) return slot->answer(fail(parsed.error()));
  BridgeMessage& msg = *parsed;
  switch (msg.kind) {
    case BridgeMessage::Kind::Invoke: {
      CommandReply answer = [slot](Result<std::string> result) { slot->answer_text(std::move(result)); };
      CommandCall call{msg.name, std::move(msg.args), window, answer};
      const auto& handler = app.builder().on_command;
      if (!handler || !handler(app, std::move(call))) answer(fail(command_not_found(msg.name)));
      return;
    }
    case BridgeMessage::Kind::Emit: {
      // A whole note store at times: handed on as its text, never read into a tree here.
      auto emitted = app.emit(msg.name, msg.args);
      return slot->answer(emitted ? Result<Json>(Json(nullptr)) : fail(emitted.error()));
    }
    case BridgeMessage::Kind::Shell: {
      auto args = msg.args.parse();
      if (!args) return slot->answer(fail(args.error()));
      const ShellOpTarget target{*window, app.manifest().version, app.manifest().identifier,
                                 [window] { return window->start_dragging(); }, open_url, read_clipboard_picture};
      return run_shell_op(msg.name, *args, target, [slot](Result<Json> result) { slot->answer(std::move(result)); });
    }
  }
}

// Acts on the text of one message of `window`'s page, once it is known to come from the
// page's main frame. `raw` holds the text.
void accept(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window, std::shared_ptr<const void> raw,
            std::string_view text, Slot slot) {
  const std::string& tag = app.bridge_tag();
  const char* page = window && window->web_view() ? webkit_web_view_get_uri(window->web_view()) : nullptr;
  if (!raw || !text.starts_with(tag) || !page || !is_page_origin(page))
    return slot->answer(fail(std::string(kMessageRefused)));

  const std::string_view body = text.substr(tag.size());
  // Messages are acted on in the order they came: once one is being read off the loop,
  // those behind it wait their turn there too.
  if (body.size() < kReadOffTheLoop && app.messages_being_read() == 0)
    return act_on(app, window, parse_bridge_message(body), std::move(slot));
  app.message_read_started();
  auto read = [&app, window, slot, raw, body]() {
    post_to_main([&app, window, slot, parsed = parse_bridge_message(body)]() mutable {
      app.message_read_ended();
      act_on(app, window, std::move(parsed), std::move(slot));
    });
  };
  if (auto queued = app.message_reader().post(std::move(read)); !queued) {
    app.message_read_ended();
    slot->answer(fail(queued.error()));
  }
}

std::shared_ptr<GtkShellWindow> window_of(GtkShellApp& app, WebKitWebView* view) {
  for (auto& window : app.windows())
    if (view && window->web_view() == view) return window;
  return nullptr;
}

// Adds the body of a request (WebKit hands it over from memory) to `into`.
bool read_body(WebKitURISchemeRequest* request, std::string& into) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return true;  // an empty piece
  char buffer[64 * 1024];
  gssize read = 0;
  while ((read = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0) into.append(buffer, read);
  g_object_unref(body);
  return read == 0;
}

// The value of `name` in the request's query, if it has one.
std::optional<std::string> query_value(WebKitURISchemeRequest* request, const char* name) {
  g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_QUERY, nullptr);
  const char* query = uri ? g_uri_get_query(uri) : nullptr;
  g_autoptr(GHashTable) values = query ? g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr) : nullptr;
  const char* value = values ? static_cast<const char*>(g_hash_table_lookup(values, name)) : nullptr;
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// One piece of a large message; the last one puts the message in line.
void receive_piece(GtkShellApp& app, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  std::string ticket = query_value(request, "ticket").value_or("");
  if (ticket.empty()) {
    ticket = new_ticket(view, std::string());
    if (ticket.empty()) return respond_text(request, reply_envelope(fail("no ticket could be drawn for the answer")));
  }
  auto entry = answers().find(ticket);
  if (entry == answers().end() || entry->second.view != view || !entry->second.received)
    return respond_text(request, refusal());
  if (!read_body(request, *entry->second.received)) {
    answers().erase(entry);
    return respond_text(request, reply_envelope(fail("the message could not be read")));
  }
  if (query_value(request, "last")) {
    auto text = std::make_shared<const std::string>(std::move(*entry->second.received));
    entry->second.received.reset();
    auto slot =
        std::make_shared<ReplySlot>([ticket](std::string envelope) { answer_ticket(ticket, std::move(envelope)); });
    accept(app, window_of(app, view), text, *text, std::move(slot));
  }
  respond_text(request, ticket_reply(ticket));
}

}  // namespace

void handle_bridge_message(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window, JSCValue* message,
                           WebKitScriptMessageReply* reply) {
  auto slot = std::make_shared<ReplySlot>(
      script_reply(window->web_view(), reply, jsc_value_get_context(message)));
  std::shared_ptr<char> raw(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr, g_free);
  const std::string_view text = raw ? raw.get() : "";
  accept(app, window, std::move(raw), text, std::move(slot));
}

void handle_bridge_request(GtkShellApp& app, WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (g_strcmp0(method, "GET") == 0) return ask_for_answer(request, query_value(request, "answer").value_or(""));
  if (g_strcmp0(method, "POST") == 0) return receive_piece(app, request);
  respond(request, 405, "Method Not Allowed", "text/plain", "");
}

void forget_answers(WebKitWebView* view) {
  for (auto entry = answers().begin(); entry != answers().end();) {
    if (entry->second.view != view) {
      ++entry;
      continue;
    }
    if (WebKitURISchemeRequest* ask = entry->second.ask) {
      respond_text(ask, refusal());
      g_object_unref(ask);
    }
    entry = answers().erase(entry);
  }
}

}  // namespace plumquill::shell::gtk
