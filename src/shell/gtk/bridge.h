#pragma once
// The page bridge: one script message handler with reply, "plumquill", per web view; large
// messages come as requests to the page's own origin instead (see bridge.cpp).
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace plumquill::shell::gtk {

class GtkShellApp;
class GtkShellWindow;

inline constexpr char kBridgeHandler[] = "plumquill";

// Installed in the top frame of the embedded page before its own script runs: marks
// that frame's messages with `tag`, which no other frame can read.
std::string bridge_script(const std::string& tag);

// Answers one message of `window`'s page through `reply`, exactly once.
void handle_bridge_message(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window, JSCValue* message,
                           WebKitScriptMessageReply* reply);

// Answers one request to kBridgePath: a large message, or the ask for its answer.
void handle_bridge_request(GtkShellApp& app, WebKitURISchemeRequest* request);

// Drops the answers kept for `view`'s page, which has gone.
void forget_answers(WebKitWebView* view);

}  // namespace plumquill::shell::gtk
