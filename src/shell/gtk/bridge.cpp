/*
 * Carries messages between the pages and the engine, with the text in sealed files whose
 * descriptors travel on WebKit user messages. A page's call enters through bridge_script's
 * postMessage, reaches handle_page_message by way of the page extension, and goes on to the
 * engine's accept, whose answer returns through send_reply. In the other direction sealed_payload
 * writes an event's text once and send_page_event hands each window a duplicate descriptor of it.
 */
#include "shell/gtk/bridge.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "shell/bridge_message.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/page_messages.h"

namespace plumquill::shell::gtk {

namespace {

// The reply to a page's message: the envelope in a sealed file, as UTF-8. A reply without
// one tells the page that no answer could be handed over.
void send_reply(WebKitUserMessage* message, const std::string& envelope) {
  int fd = sealed_text_file(envelope.data(), envelope.size(), true);  // with a NUL, for the page's string
  // The list takes ownership of the descriptor, so it is not closed here. When the file could not
  // be made, an empty list still goes out and the page's wait ends.
  GUnixFDList* files = fd >= 0 ? g_unix_fd_list_new_from_array(&fd, 1) : g_unix_fd_list_new();
  webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(kPageMessage, nullptr, files));
  g_object_unref(files);
  // Drops the reference that handle_page_message took, so this must run once per message.
  g_object_unref(message);
}

}  // namespace

// Duplicates already sent to pages stay open, as each is a descriptor of its own.
SealedPayload::~SealedPayload() { ::close(fd_); }

Result<PagePayloadHandle> sealed_payload(std::string_view payload_json) {
  // Atomic because payloads are made on whichever thread emits. The first payload gets serial 1,
  // and every window receives that same number with it.
  static std::atomic<std::uint64_t> last_serial{0};
  const int fd = sealed_text_file(payload_json.data(), payload_json.size(), true);
  if (fd < 0) return fail(std::string(std::strerror(errno)));
  return std::make_shared<SealedPayload>(fd, ++last_serial);
}

bool send_page_event(WebKitWebView* view, const std::string& event, const SealedPayload& payload,
                     std::function<void()> handled) {
  // The message's list owns its descriptor; the payload keeps its own for the next window.
  const int fd = ::dup(payload.fd());
  // False makes the engine go on to the next delivery without waiting; `handled` is then never
  // called.
  if (fd < 0) return false;
  GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kPageEvent, g_variant_new("(st)", event.c_str(), static_cast<guint64>(payload.serial())), files);
  g_object_unref(files);
  // WebKit always finishes the send: with the page's reply, or with an error when the page
  // or its process went away or the extension did not take the event.
  const GAsyncReadyCallback finished = [](GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the heap copy made for the send below, so it is freed on success and on error
    // alike.
    const std::unique_ptr<std::function<void()>> handled(static_cast<std::function<void()>*>(data));
    GError* error = nullptr;
    if (WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error))
      g_object_unref(reply);
    g_clear_error(&error);
    // Runs after a failed send too, otherwise the engine would sit out its full deadline for a
    // page that is gone.
    if (*handled) (*handled)();
  };
  webkit_web_view_send_message_to_page(view, message, nullptr, finished, new std::function<void()>(std::move(handled)));
  return true;
}

// The script keeps the extension's send function in a closure and deletes its global name before
// checking the address, so a page from elsewhere loses the name and gains no bridge. The promise
// resolves with the envelope's text even when that envelope holds an error; it rejects when no
// text came back or there is no send function.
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

void handle_page_message(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window,
                         WebKitUserMessage* message) {
  // The answer may come on a later turn of the loop, after WebKit has let go of the message.
  g_object_ref(message);
  auto send = [message](const std::string& envelope) { send_reply(message, envelope); };
  GBytes* units = map_sealed_text_file(webkit_user_message_get_fd_list(message));
  if (!units) return send(reply_envelope(fail(std::string(kMessageRefused))));
  gsize size = 0;
  const void* data = g_bytes_get_data(units, &size);
  // The address is taken from the view, not from anything the message says. A closed window leaves
  // it null, which accept refuses.
  const char* page = window && window->web_view() ? webkit_web_view_get_uri(window->web_view()) : nullptr;
  // The shared pointer keeps the mapping in place while a long message is read on another thread,
  // and unmaps it with its last copy.
  app.accept({window, page, {static_cast<const std::byte*>(data), size}, std::shared_ptr<GBytes>(units, g_bytes_unref)},
             std::move(send));
}

// Answers a script message that came by WebKit's own handler instead of the extension. The refusal
// is returned as an ordinary value, so the caller gets the same envelope form as from any other
// call.
void refuse_script_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  const std::string refusal = reply_envelope(fail(std::string(kMessageRefused)));
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), refusal.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

}  // namespace plumquill::shell::gtk
