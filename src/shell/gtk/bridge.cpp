#include "shell/gtk/bridge.h"

#include <atomic>

#include "shell/bridge_message.h"
#include "shell/gtk/clipboard_picture.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/shell_ops.h"
#include "shell/url_policy.h"

namespace plumquill::shell::gtk {

namespace {

// One answer for one message, from any thread; sent on the event-loop thread.
class ReplySlot {
 public:
  ReplySlot(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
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
    invoke_on_main([reply = reply_, context = context_, text = reply_envelope(result)] {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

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
  const tag = )JS" + dump_json(Json(tag)) +
         R"JS(;
  Object.defineProperty(prototype, "postMessage", {
    value: function postMessage(text) {
      // A refusal reaches the page as its text, the way the bridge promises it.
      return send.call(this, tag + String(text)).catch((error) => {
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
      auto emitted = app.emit(msg.name, msg.args);
      return slot->answer(emitted ? Result<Json>(Json(nullptr)) : fail(emitted.error()));
    }
    case BridgeMessage::Kind::Shell: {
      const ShellOpTarget target{*window, app.manifest().version, app.manifest().identifier,
                                 [window] { return window->start_dragging(); }, open_url, read_clipboard_picture};
      return run_shell_op(msg.name, msg.args, target, [slot](Result<Json> result) { slot->answer(std::move(result)); });
    }
  }
}

}  // namespace

void handle_bridge_message(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window, JSCValue* message,
                           WebKitScriptMessageReply* reply) {
  auto slot = std::make_shared<ReplySlot>(reply, jsc_value_get_context(message));
  std::shared_ptr<char> raw(jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr, g_free);
  const std::string_view text = raw ? raw.get() : "";
  const std::string& tag = app.bridge_tag();
  const char* page = window->web_view() ? webkit_web_view_get_uri(window->web_view()) : nullptr;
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

}  // namespace plumquill::shell::gtk
