/*
 * Loads WebKitGTK with dlopen and defines C functions under its names that pass their calls on to
 * it. A forwarder asks webkit_function for the real address on its first call and keeps it in a
 * static of its own. The background thread and webkit_function both go through open_library, so
 * whichever comes first loads the library and the other waits for it or finds it open. Once a
 * background thread was started, finish_opening_webkit has to run before the program's statics are
 * destroyed.
 */
#include "shell/gtk/webkit_library.h"

#include <dlfcn.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace plumquill::shell::gtk {

namespace {

// This has to be the library whose headers are included above: the forwarders take their
// signatures from those headers, and dlsym checks no types.
constexpr char kLibrary[] = "libwebkit2gtk-4.1.so.0";

std::once_flag opened;
// Written only inside the call_once and read only after it has returned, which orders the two
// across threads without a lock.
void* library = nullptr;
// Destroying or assigning over a std::thread that is still joinable calls std::terminate. No lock
// guards it, so starting and joining must not overlap.
std::thread opener;

// Being noreturn, it lets callers use the handle or address after their null check without another
// branch.
[[noreturn]] void cannot_run(const char* what) {
  std::fprintf(stderr, "plumquill shell: WebKitGTK: %s\n", what);
  // This may run on the background thread; abort ends the whole process without running static
  // destructors, so the unjoined opener is not destroyed on the way.
  std::abort();
}

void open_library() {
  // A second caller blocks here until the first dlopen is done, so a WebKit call made while the
  // background thread is still loading waits instead of seeing a null handle.
  std::call_once(opened, [] {
    // Lazy binding and the global scope, as when it was linked.
    library = ::dlopen(kLibrary, RTLD_LAZY | RTLD_GLOBAL);
    // A failed load never leaves the call_once, so after open_library returns the handle is not
    // null.
    if (!library) cannot_run(::dlerror());
  });
}

}  // namespace

void open_webkit_in_background() {
  // A thread stays joinable after its function has ended, until it is joined, so a repeated call
  // before the join starts no second one.
  if (!opener.joinable()) opener = std::thread(open_library);
}

void finish_opening_webkit() {
  // The join also clears joinable, which makes a second call harmless and leaves the static thread
  // object fit to be destroyed.
  if (opener.joinable()) opener.join();
}

void* webkit_function(const char* name) {
  // Costs little once the library is open, and makes the background start optional: without it the
  // first forwarded call does the loading on its own thread.
  open_library();
  // A search by handle covers the library and its dependencies, which is how the jsc_ and soup_
  // names are found. A search of the global scope could find the program's own forwarder of the
  // same name, which would then call itself.
  void* function = ::dlsym(library, name);
  // Names are looked up one at a time on first use, so a function that the installed library lacks
  // ends the program when it is first called, not when the library is opened.
  if (!function) cannot_run(::dlerror());
  return function;
}

}  // namespace plumquill::shell::gtk

// With one type given, PQ_FORWARD_ARITY counts 1, so this line becomes
// jsc_value_get_context(JSCValue* p1), which calls real(p1); a line with only a name counts 0 and
// takes no parameters. The count works up to nine parameters. The return type comes from the
// header's declaration, so webkit2.h must be included first, and parameter types that differ from
// it do not compile. A function with C variadic arguments cannot be forwarded this way.
PQ_FORWARD(jsc_value_get_context, JSCValue*)
PQ_FORWARD(jsc_value_new_string, JSCContext*, const char*)
PQ_FORWARD(soup_message_headers_new, SoupMessageHeadersType)
PQ_FORWARD(soup_message_headers_replace, SoupMessageHeaders*, const char*, const char*)
PQ_FORWARD(webkit_color_chooser_request_finish, WebKitColorChooserRequest*)
PQ_FORWARD(webkit_color_chooser_request_get_rgba, WebKitColorChooserRequest*, GdkRGBA*)
PQ_FORWARD(webkit_color_chooser_request_set_rgba, WebKitColorChooserRequest*, const GdkRGBA*)
PQ_FORWARD(webkit_context_menu_append, WebKitContextMenu*, WebKitContextMenuItem*)
PQ_FORWARD(webkit_context_menu_get_items, WebKitContextMenu*)
PQ_FORWARD(webkit_context_menu_get_user_data, WebKitContextMenu*)
PQ_FORWARD(webkit_context_menu_item_get_gaction, WebKitContextMenuItem*)
PQ_FORWARD(webkit_context_menu_item_get_stock_action, WebKitContextMenuItem*)
PQ_FORWARD(webkit_context_menu_item_get_type)
PQ_FORWARD(webkit_context_menu_item_is_separator, WebKitContextMenuItem*)
PQ_FORWARD(webkit_context_menu_item_new_from_stock_action_with_label, WebKitContextMenuAction, const gchar*)
PQ_FORWARD(webkit_context_menu_item_new_separator)
PQ_FORWARD(webkit_context_menu_remove_all, WebKitContextMenu*)
PQ_FORWARD(webkit_download_cancel, WebKitDownload*)
PQ_FORWARD(webkit_download_get_destination, WebKitDownload*)
PQ_FORWARD(webkit_download_get_web_view, WebKitDownload*)
PQ_FORWARD(webkit_download_set_destination, WebKitDownload*, const gchar*)
PQ_FORWARD(webkit_feature_get_identifier, WebKitFeature*)
PQ_FORWARD(webkit_feature_list_get, WebKitFeatureList*, gsize)
PQ_FORWARD(webkit_feature_list_get_length, WebKitFeatureList*)
PQ_FORWARD(webkit_feature_list_unref, WebKitFeatureList*)
PQ_FORWARD(webkit_file_chooser_request_cancel, WebKitFileChooserRequest*)
PQ_FORWARD(webkit_file_chooser_request_get_mime_types_filter, WebKitFileChooserRequest*)
PQ_FORWARD(webkit_file_chooser_request_get_select_multiple, WebKitFileChooserRequest*)
PQ_FORWARD(webkit_file_chooser_request_get_type)
PQ_FORWARD(webkit_file_chooser_request_select_files, WebKitFileChooserRequest*, const gchar* const*)
PQ_FORWARD(webkit_navigation_action_get_navigation_type, WebKitNavigationAction*)
PQ_FORWARD(webkit_navigation_action_get_request, WebKitNavigationAction*)
PQ_FORWARD(webkit_navigation_policy_decision_get_navigation_action, WebKitNavigationPolicyDecision*)
PQ_FORWARD(webkit_navigation_policy_decision_get_type)
PQ_FORWARD(webkit_policy_decision_download, WebKitPolicyDecision*)
PQ_FORWARD(webkit_policy_decision_ignore, WebKitPolicyDecision*)
PQ_FORWARD(webkit_policy_decision_use, WebKitPolicyDecision*)
PQ_FORWARD(webkit_script_message_reply_return_value, WebKitScriptMessageReply*, JSCValue*)
PQ_FORWARD(webkit_security_manager_register_uri_scheme_as_cors_enabled, WebKitSecurityManager*, const gchar*)
PQ_FORWARD(webkit_security_manager_register_uri_scheme_as_secure, WebKitSecurityManager*, const gchar*)
PQ_FORWARD(webkit_settings_get_all_features)
PQ_FORWARD(webkit_settings_new)
PQ_FORWARD(webkit_settings_set_enable_developer_extras, WebKitSettings*, gboolean)
PQ_FORWARD(webkit_settings_set_enable_page_cache, WebKitSettings*, gboolean)
PQ_FORWARD(webkit_settings_set_feature_enabled, WebKitSettings*, WebKitFeature*, gboolean)
PQ_FORWARD(webkit_settings_set_hardware_acceleration_policy, WebKitSettings*, WebKitHardwareAccelerationPolicy)
PQ_FORWARD(webkit_settings_set_javascript_can_open_windows_automatically, WebKitSettings*, gboolean)
PQ_FORWARD(webkit_uri_request_get_uri, WebKitURIRequest*)
PQ_FORWARD(webkit_uri_scheme_request_finish_error, WebKitURISchemeRequest*, GError*)
PQ_FORWARD(webkit_uri_scheme_request_finish_with_response, WebKitURISchemeRequest*, WebKitURISchemeResponse*)
PQ_FORWARD(webkit_uri_scheme_request_get_path, WebKitURISchemeRequest*)
PQ_FORWARD(webkit_uri_scheme_request_get_type)
PQ_FORWARD(webkit_uri_scheme_request_get_uri, WebKitURISchemeRequest*)
PQ_FORWARD(webkit_uri_scheme_response_new, GInputStream*, gint64)
PQ_FORWARD(webkit_uri_scheme_response_set_content_type, WebKitURISchemeResponse*, const gchar*)
PQ_FORWARD(webkit_uri_scheme_response_set_http_headers, WebKitURISchemeResponse*, SoupMessageHeaders*)
PQ_FORWARD(webkit_uri_scheme_response_set_status, WebKitURISchemeResponse*, guint, const gchar*)
PQ_FORWARD(webkit_user_content_manager_add_script, WebKitUserContentManager*, WebKitUserScript*)
PQ_FORWARD(webkit_user_content_manager_new)
PQ_FORWARD(webkit_user_content_manager_register_script_message_handler_with_reply,
           WebKitUserContentManager*, const char*, const char*)
PQ_FORWARD(webkit_user_script_new,
           const gchar*, WebKitUserContentInjectedFrames, WebKitUserScriptInjectionTime, const gchar* const*,
           const gchar* const*)
PQ_FORWARD(webkit_user_message_get_fd_list, WebKitUserMessage*)
PQ_FORWARD(webkit_user_message_get_name, WebKitUserMessage*)
PQ_FORWARD(webkit_user_message_new_with_fd_list, const char*, GVariant*, GUnixFDList*)
PQ_FORWARD(webkit_user_message_send_reply, WebKitUserMessage*, WebKitUserMessage*)
PQ_FORWARD(webkit_user_script_unref, WebKitUserScript*)
PQ_FORWARD(webkit_web_context_get_security_manager, WebKitWebContext*)
PQ_FORWARD(webkit_web_context_new_with_website_data_manager, WebKitWebsiteDataManager*)
PQ_FORWARD(webkit_web_context_register_uri_scheme,
           WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify)
PQ_FORWARD(webkit_web_context_set_cache_model, WebKitWebContext*, WebKitCacheModel)
PQ_FORWARD(webkit_web_context_set_web_extensions_directory, WebKitWebContext*, const gchar*)
PQ_FORWARD(webkit_web_view_get_type)
PQ_FORWARD(webkit_web_view_get_uri, WebKitWebView*)
PQ_FORWARD(webkit_web_view_load_uri, WebKitWebView*, const gchar*)
PQ_FORWARD(webkit_web_view_send_message_to_page, WebKitWebView*, WebKitUserMessage*, GCancellable*, GAsyncReadyCallback,
           gpointer)
PQ_FORWARD(webkit_web_view_send_message_to_page_finish, WebKitWebView*, GAsyncResult*, GError**)
PQ_FORWARD(webkit_website_data_manager_get_type)
