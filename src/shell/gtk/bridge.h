#pragma once
// The page bridge: every message of a window's page reaches its web view as one user
// message from the page extension (page_extension/), and is answered by its reply.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace plumquill::shell::gtk {

class GtkShellApp;
class GtkShellWindow;

// The script message handler whose `postMessage` the page calls: registered so that the
// page finds it; the bridge script sends the top frame's messages through the page
// extension instead, so whatever reaches the handler itself came from another frame.
inline constexpr char kBridgeHandler[] = "plumquill";

// Installed in the top frame of the embedded page before its own script runs: takes the
// page extension's function, which only that frame is given, out of the page's reach and
// sends every message of the page through it.
std::string bridge_script();

// Answers one message of `window`'s page by its reply, exactly once.
void handle_page_message(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window,
                         WebKitUserMessage* message);

// Answers a message that reached the script message handler: it is refused.
void refuse_script_message(JSCValue* message, WebKitScriptMessageReply* reply);

}  // namespace plumquill::shell::gtk
