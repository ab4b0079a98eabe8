#pragma once
// WebKit hands a key its page left unhandled back to GTK and marks the view to let the
// next key through unread, expecting that very key to come straight back. When the page
// hid its window on that key, GTK drops the key for the unmapped window before the view
// sees it; the mark stays, and the first key typed after the window is shown again never
// reaches the page. The guard catches such a dropped key and gives it to its view, which
// clears the mark.
#include <webkit2/webkit2.h>

namespace plumquill::shell::gtk {

// Once, before any window is built.
void install_key_forwarding_guard();

// For every view: remembers the key presses it takes, so the guard tells the keys WebKit
// hands back from others that reach a hidden window.
void watch_view_keys(WebKitWebView* view);

}  // namespace plumquill::shell::gtk
