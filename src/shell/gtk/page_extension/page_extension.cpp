// The page's end of the bridge, which WebKit loads into the web process that every
// window's page runs in. It gives the top frame of the embedded page one function,
// `__plumquillSend(text, done)`: the message goes to the window's web view as one user
// message, and `done(reply)` gets the text of the answer, or `done(null, error)` when none
// came. Both texts cross as sealed files (page_messages.h): the message as the string's
// own UTF-16 units, read where they lie; the answer as UTF-8 text. A whole note store as
// a script message was turned into script values on the program's event loop, which took
// hundreds of milliseconds, and turning it into UTF-8 here took tens. The program's events
// come the other way, each as one user message with its payload's text in a sealed file,
// and are handed to the page here. Each context menu of the page also carries the page's
// language to the window.
//
// JavaScriptCore's C interface, not its GLib one: only the C one hands over a string's
// units without converting them, and lets pages share one string.
#include <JavaScriptCore/JavaScript.h>
#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include <dlfcn.h>

#include <cerrno>
#include <set>

#include "shell/gtk/page_messages.h"
#include "shell/url_policy.h"

namespace {

using plumquill::shell::is_page_origin;
using plumquill::shell::gtk::kPageEvent;
using plumquill::shell::gtk::kPageMessage;
using plumquill::shell::gtk::kPageSendFunction;
using plumquill::shell::gtk::map_sealed_text_file;
using plumquill::shell::gtk::sealed_text_file;

bool is_page(WebKitWebPage* page) {
  const char* uri = webkit_web_page_get_uri(page);
  return uri && is_page_origin(uri);
}

// What one call waits with, kept until its answer came.
struct Call {
  WebKitWebPage* page;
  JSGlobalContextRef context;
  JSObjectRef done;
};

JSValueRef string_value(JSContextRef context, const char* utf8) {
  JSStringRef string = JSStringCreateWithUTF8CString(utf8);
  JSValueRef value = JSValueMakeString(context, string);
  JSStringRelease(string);
  return value;
}

void answer(JSContextRef context, JSObjectRef done, JSValueRef reply, const char* error) {
  const JSValueRef arguments[] = {reply ? reply : JSValueMakeNull(context),
                                  error ? string_value(context, error) : JSValueMakeNull(context)};
  JSObjectCallAsFunction(context, done, nullptr, 2, arguments, nullptr);
}

// The text of a reply or an event: the one file it carries, its last byte a NUL.
GBytes* nul_ended_text(WebKitUserMessage* message) {
  GBytes* text = map_sealed_text_file(message ? webkit_user_message_get_fd_list(message) : nullptr);
  gsize size = 0;
  const auto* bytes = text ? static_cast<const char*>(g_bytes_get_data(text, &size)) : nullptr;
  if (text && (size == 0 || bytes[size - 1] != '\0')) g_clear_pointer(&text, g_bytes_unref);
  return text;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  Call* call = static_cast<Call*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (GBytes* text = nul_ended_text(reply)) {
    const auto* utf8 = static_cast<const char*>(g_bytes_get_data(text, nullptr));
    answer(call->context, call->done, string_value(call->context, utf8), nullptr);
    g_bytes_unref(text);
  } else {
    const char* why = error ? error->message : "the native side answered without a reply text";
    answer(call->context, call->done, nullptr, why);
  }
  g_clear_error(&error);
  g_clear_object(&reply);
  JSValueUnprotect(call->context, call->done);
  JSGlobalContextRelease(call->context);
  g_object_unref(call->page);
  delete call;
}

JSValueRef send(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count, const JSValueRef arguments[],
                JSValueRef*) {
  auto* page = static_cast<WebKitWebPage*>(JSObjectGetPrivate(function));
  JSObjectRef done = count == 2 && JSValueIsObject(context, arguments[1])
                         ? JSValueToObject(context, arguments[1], nullptr)
                         : nullptr;
  if (!done || !JSObjectIsFunction(context, done)) return JSValueMakeUndefined(context);
  if (!JSValueIsString(context, arguments[0]) || !page || !is_page(page)) {
    answer(context, done, nullptr, "message refused");
    return JSValueMakeUndefined(context);
  }
  JSStringRef text = JSValueToStringCopy(context, arguments[0], nullptr);
  int fd = sealed_text_file(JSStringGetCharactersPtr(text), JSStringGetLength(text) * sizeof(JSChar), false);
  JSStringRelease(text);
  if (fd < 0) {
    answer(context, done, nullptr, g_strerror(errno));
    return JSValueMakeUndefined(context);
  }
  JSValueProtect(context, done);
  JSGlobalContextRef global = JSGlobalContextRetain(JSContextGetGlobalContext(context));
  auto* call = new Call{WEBKIT_WEB_PAGE(g_object_ref(page)), global, done};
  GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kPageMessage, nullptr, files);
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, call);
  g_object_unref(files);
  return JSValueMakeUndefined(context);
}

JSClassRef send_class() {
  static JSClassRef made = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "PlumquillSend";
    definition.callAsFunction = send;
    return JSClassCreate(&definition);
  }();
  return made;
}

// Only the top frame of each page gets the function, before any of its scripts run; the
// bridge script takes it from there (see bridge_script).
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSStringRef name = JSStringCreateWithUTF8CString(kPageSendFunction);
  JSObjectSetProperty(context, JSContextGetGlobalObject(context), name, JSObjectMake(context, send_class(), page),
                      kJSPropertyAttributeNone, nullptr);
  JSStringRelease(name);
}

// After a save every window is handed the same payload, the whole note store: megabytes of
// text, which took each page some 10 ms to turn into a string of its own. Every page runs in
// this process, on one script heap, so a large payload is made into a string once, held by a
// context of the pages' own group, and every page it goes to gets that string. It is let go
// a moment after the last page took it.
constexpr gsize kSharedFrom = 64 * 1024;
constexpr guint kForgetSharedAfterMs = 1000;

struct SharedPayload {
  guint64 serial = 0;
  JSValueRef text = nullptr;
  guint forget = 0;  // the timeout that lets it go
};
SharedPayload shared;
JSGlobalContextRef shared_holder = nullptr;

void forget_shared() {
  if (shared.forget) g_source_remove(shared.forget);
  if (shared.text) JSValueUnprotect(shared_holder, shared.text);
  shared = {};
}

// `utf8` (`size` bytes, then a NUL) as a string a script of `page` can take.
JSValueRef payload_value(JSContextRef page, guint64 serial, const char* utf8, gsize size) {
  if (size < kSharedFrom) return string_value(page, utf8);
  if (!shared.text || shared.serial != serial) {
    if (!shared_holder) shared_holder = JSGlobalContextCreateInGroup(JSContextGetGroup(page), nullptr);
    forget_shared();
    shared.text = string_value(shared_holder, utf8);
    JSValueProtect(shared_holder, shared.text);
    shared.serial = serial;
  }
  if (shared.forget) g_source_remove(shared.forget);
  shared.forget = g_timeout_add(
      kForgetSharedAfterMs,
      [](gpointer) {
        shared.forget = 0;
        forget_shared();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  return shared.text;
}

JSObjectRef object_property(JSContextRef context, JSObjectRef object, const char* name) {
  JSStringRef key = JSStringCreateWithUTF8CString(name);
  JSValueRef value = JSObjectGetProperty(context, object, key, nullptr);
  JSStringRelease(key);
  return value && JSValueIsObject(context, value) ? JSValueToObject(context, value, nullptr) : nullptr;
}

// Runs `window.__plumquill.deliver(event, payloadText)` in the page's top frame, as the page's
// own script would; what it throws stays in the page.
void deliver(WebKitWebPage* page, const char* event, guint64 serial, GBytes* payload) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSObjectRef bridge = object_property(context, JSContextGetGlobalObject(context), "__plumquill");
  JSObjectRef function = bridge ? object_property(context, bridge, "deliver") : nullptr;
  if (!function || !JSObjectIsFunction(context, function)) return;
  gsize size = 0;
  const auto* utf8 = static_cast<const char*>(g_bytes_get_data(payload, &size));
  const JSValueRef arguments[] = {string_value(context, event), payload_value(context, serial, utf8, size - 1)};
  JSObjectCallAsFunction(context, function, bridge, 2, arguments, nullptr);
}

// An event of the program (kPageEvent), for the embedded page only; the reply, which the
// program waits for before it hands the event to the next window, comes once the page's
// handlers have run.
gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kPageEvent) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GBytes* payload = nul_ended_text(message);
  if (payload && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(st)")) && is_page(page)) {
    const char* event = nullptr;
    guint64 serial = 0;
    g_variant_get(parameters, "(&st)", &event, &serial);
    deliver(page, event, serial, payload);
  }
  if (payload) g_bytes_unref(payload);
  webkit_user_message_send_reply(message, webkit_user_message_new(kPageEvent, nullptr));
  return TRUE;
}

// The context menu carries the page's language to the window (context_menu.h), which labels
// its items in it.
gboolean on_context_menu(WebKitWebPage* page, WebKitContextMenu* menu, WebKitWebHitTestResult*, gpointer) {
  if (!is_page(page)) return FALSE;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSStringRef script = JSStringCreateWithUTF8CString("document.documentElement.lang");
  JSValueRef value = JSEvaluateScript(context, script, nullptr, nullptr, 0, nullptr);
  JSStringRelease(script);
  if (!value || !JSValueIsString(context, value)) return FALSE;
  JSStringRef language = JSValueToStringCopy(context, value, nullptr);
  char text[32];
  JSStringGetUTF8CString(language, text, sizeof text);
  JSStringRelease(language);
  webkit_context_menu_set_user_data(menu, g_variant_new_string(text));
  return FALSE;  // the items are the window's to choose
}

// Every window's page shares this process and its one script heap, which collects only as
// it grows: what a closed window's page held (its notes, its rows and, through their
// wrappers, its whole document) stayed until then, and a list window opened and closed all
// day kept adding to it. A page gone has the heap collected a moment later, once WebKit has
// let go of its document: at once where JavaScriptCore exports its synchronous collection
// (it does, though its header is private), else at its own next chance.
std::set<WebKitWebPage*> live_pages;
guint collection = 0;
constexpr guint kCollectAfterMs = 500;

using Collect = void (*)(JSContextRef);

Collect full_collection() {
  static const Collect found = [] {
    void* symbol = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging");
    return symbol ? reinterpret_cast<Collect>(symbol) : &JSGarbageCollect;
  }();
  return found;
}

gboolean collect(gpointer) {
  collection = 0;
  if (live_pages.empty()) return G_SOURCE_REMOVE;
  WebKitFrame* frame = webkit_web_page_get_main_frame(*live_pages.begin());
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) full_collection()(context);
  return G_SOURCE_REMOVE;
}

void on_page_gone(gpointer, GObject* page) {
  live_pages.erase(reinterpret_cast<WebKitWebPage*>(page));
  if (!collection) collection = g_timeout_add(kCollectAfterMs, collect, nullptr);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  live_pages.insert(page);
  g_object_weak_ref(G_OBJECT(page), on_page_gone, nullptr);
  g_signal_connect(page, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
