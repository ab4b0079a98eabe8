#include "shell/gtk/bridge.h"

#include <atomic>

#include "shell/autostart.h"
#include "shell/bridge_message.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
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

using Slot = std::shared_ptr<ReplySlot>;

Result<Json> null_or(Status status) {
  if (!status) return fail(status.error());
  return Json(nullptr);
}

template <class T>
Result<Json> json_or(Result<T> value) {
  if (!value) return fail(value.error());
  return to_json(*value);
}

void open_url(const std::string& url, Slot slot) {
  auto* holder = new Slot(std::move(slot));
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Slot> slot(static_cast<Slot*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*slot)->answer(Json(nullptr));
        } else {
          (*slot)->answer(fail(error->message));
          g_error_free(error);
        }
      },
      holder);
}

void run_shell_op(GtkShellApp& app, GtkShellWindow& window, const BridgeMessage& message, Slot slot) {
  const std::string& op = message.name;
  const Json& args = message.args;
  if (op == "currentMonitor") return slot->answer(json_or(window.current_monitor()));
  if (op == "outerPosition") return slot->answer(json_or(window.outer_position()));
  if (op == "outerSize") return slot->answer(json_or(window.outer_size()));
  if (op == "setPosition") {
    auto position = read_position_args(args);
    return slot->answer(position ? null_or(window.set_position(*position)) : fail(position.error()));
  }
  if (op == "setSize") {
    auto size = read_size_args(args);
    return slot->answer(size ? null_or(window.set_size(*size)) : fail(size.error()));
  }
  if (op == "startDragging") return slot->answer(null_or(window.start_dragging()));
  if (op == "openUrl") {
    auto url = read_url_args(args);
    if (!url) return slot->answer(fail(url.error()));
    if (!is_openable_url(*url)) return slot->answer(fail("opening this URL is not allowed: " + *url));
    return open_url(*url, std::move(slot));
  }
  if (op == "appVersion") return slot->answer(Json(app.manifest().version));
  if (op == "autostartIsEnabled") {
    auto enabled = autostart_is_enabled(app.manifest().identifier);
    return slot->answer(enabled ? Result<Json>(Json(*enabled)) : fail(enabled.error()));
  }
  if (op == "autostartEnable") return slot->answer(null_or(autostart_enable(app.manifest().identifier)));
  if (op == "autostartDisable") return slot->answer(null_or(autostart_disable(app.manifest().identifier)));
  slot->answer(fail("unknown shell operation: " + op));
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

void handle_bridge_message(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window, JSCValue* message,
                           WebKitScriptMessageReply* reply) {
  auto slot = std::make_shared<ReplySlot>(reply, jsc_value_get_context(message));
  g_autofree char* raw = jsc_value_is_string(message) ? jsc_value_to_string(message) : nullptr;
  const std::string_view text = raw ? raw : "";
  const std::string& tag = app.bridge_tag();
  const char* page = window->web_view() ? webkit_web_view_get_uri(window->web_view()) : nullptr;
  if (!raw || !text.starts_with(tag) || !page || !is_page_origin(page))
    return slot->answer(fail(std::string(kMessageRefused)));

  auto parsed = parse_bridge_message(text.substr(tag.size()));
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
      return slot->answer(null_or(app.emit(msg.name, msg.args)));
    case BridgeMessage::Kind::Shell:
      return run_shell_op(app, *window, msg, std::move(slot));
  }
}

}  // namespace plumquill::shell::gtk
