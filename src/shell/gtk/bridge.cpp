#include "shell/gtk/bridge.h"

#include <gio/gunixfdlist.h>

#include <atomic>
#include <optional>

#include "base/text.h"
#include "shell/bridge_message.h"
#include "shell/gtk/clipboard_picture.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/page_messages.h"
#include "shell/shell_ops.h"
#include "shell/url_policy.h"

namespace plumquill::shell::gtk {

namespace {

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
  // text that the page parses itself: a value carried across as a script value would lose
  // member order and `__proto__` members, and an error message would end at its first NUL.
  void answer_text(Result<std::string> result) {
    if (answered_.exchange(true)) return;
    invoke_on_main([send = std::move(send_), text = reply_envelope(result)]() mutable { send(std::move(text)); });
  }

 private:
  std::function<void(std::string)> send_;
  std::atomic<bool> answered_{false};
};

// The reply to a page's message: the envelope in a sealed file, as UTF-8. A reply without
// one tells the page that no answer could be handed over.
void send_reply(WebKitUserMessage* message, const std::string& envelope) {
  int fd = sealed_text_file(envelope.c_str(), envelope.size() + 1);  // with its NUL, for the page's string
  GUnixFDList* files = fd >= 0 ? g_unix_fd_list_new_from_array(&fd, 1) : g_unix_fd_list_new();
  webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(kPageMessage, nullptr, files));
  g_object_unref(files);
  g_object_unref(message);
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

std::string bridge_script() {
  return R"JS((() => {
  const send = window.)JS" + std::string(kPageSendFunction) +
         R"JS(;
  delete window.)JS" + std::string(kPageSendFunction) +
         R"JS(;
  if (location.protocol !== "plumquill:" || location.host !== "localhost") return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.plumquill;
  if (!handler) return;
  // Every message goes through the page extension to the window's view; the extension
  // calls back with the answer's text.
  Object.defineProperty(Object.getPrototypeOf(handler), "postMessage", {
    value: function postMessage(body) {
      const message = String(body);
      return new Promise((resolve, reject) => {
        if (typeof send !== "function") return reject("native bridge unavailable");
        send(message, (reply, error) => (typeof reply === "string" ? resolve(reply) : reject(String(error))));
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

void answer_emitted(const Slot& slot, const Status& emitted) {
  slot->answer(emitted ? Result<Json>(Json(nullptr)) : fail(emitted.error()));
}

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
    case BridgeMessage::Kind::Emit:
      // A whole note store at times: handed on as its text, never read into a tree here.
      return answer_emitted(slot, app.emit(msg.name, msg.args));
    case BridgeMessage::Kind::Shell: {
      auto args = msg.args.parse();
      if (!args) return slot->answer(fail(args.error()));
      const ShellOpTarget target{*window, app.manifest().version, app.builder().autostart,
                                 [window] { return window->start_dragging(); }, open_url, read_clipboard_picture,
                                 [window](const std::string& title) { return window->set_title(title); }};
      return run_shell_op(msg.name, *args, target, [slot](Result<Json> result) { slot->answer(std::move(result)); });
    }
  }
}

// A message as the page's string held it, in UTF-16 units: its UTF-8 text, then the message.
Result<BridgeMessage> read_message(std::u16string_view units) { return parse_bridge_message(utf8_from_utf16(units)); }

// Acts on one message of `window`'s page: `message` holds its UTF-16 units.
void accept(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window, std::shared_ptr<GBytes> message,
            Slot slot) {
  const char* page = window && window->web_view() ? webkit_web_view_get_uri(window->web_view()) : nullptr;
  gsize size = 0;
  const void* data = g_bytes_get_data(message.get(), &size);
  if (size % sizeof(char16_t) != 0 || !page || !is_page_origin(page))
    return slot->answer(fail(std::string(kMessageRefused)));
  const std::u16string_view units(static_cast<const char16_t*>(data), size / sizeof(char16_t));

  // Messages are acted on in the order they came: once one is being read off the loop,
  // those behind it wait their turn there too.
  if (units.size() < kReadOffTheLoop && app.messages_being_read() == 0)
    return act_on(app, window, read_message(units), std::move(slot));
  app.message_read_started();
  auto read = [&app, window, slot, message, units]() {
    auto parsed = read_message(units);
    // An event is emitted from here, so that the loop is not held while its payload is made
    // ready for the pages; its turn on the loop still comes before this message's answer.
    std::optional<Status> emitted;
    if (parsed && parsed->kind == BridgeMessage::Kind::Emit) emitted = app.emit(parsed->name, parsed->args);
    post_to_main([&app, window, slot, parsed = std::move(parsed), emitted = std::move(emitted)]() mutable {
      app.message_read_ended();
      if (emitted) return answer_emitted(slot, *emitted);
      act_on(app, window, std::move(parsed), std::move(slot));
    });
  };
  if (auto queued = app.message_reader().post(std::move(read)); !queued) {
    app.message_read_ended();
    slot->answer(fail(queued.error()));
  }
}

}  // namespace

void handle_page_message(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window,
                         WebKitUserMessage* message) {
  g_object_ref(message);
  auto slot = std::make_shared<ReplySlot>([message](const std::string& envelope) { send_reply(message, envelope); });
  GBytes* units = map_sealed_text_file(webkit_user_message_get_fd_list(message));
  if (!units) return slot->answer(fail(std::string(kMessageRefused)));
  accept(app, window, std::shared_ptr<GBytes>(units, g_bytes_unref), std::move(slot));
}

void refuse_script_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  const std::string refusal = reply_envelope(fail(std::string(kMessageRefused)));
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), refusal.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

}  // namespace plumquill::shell::gtk
