#pragma once
// The page bridge: every message of a window's page reaches its web view as one user
// message from the page extension (page_extension/), and is answered by its reply; every
// event reaches the page as one user message to the extension, which hands it to the page.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/engine.h"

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

// An event's payload as the pages take it: its JSON text in a sealed file (page_messages.h),
// under a number no other payload of this program has.
class SealedPayload final : public PagePayload {
 public:
  SealedPayload(int fd, std::uint64_t serial) : fd_(fd), serial_(serial) {}
  SealedPayload(const SealedPayload&) = delete;
  SealedPayload& operator=(const SealedPayload&) = delete;
  ~SealedPayload() override;
  int fd() const { return fd_; }
  std::uint64_t serial() const { return serial_; }

 private:
  int fd_;
  std::uint64_t serial_;
};

// `payload_json` (UTF-8) in a new sealed file. Any thread.
Result<PagePayloadHandle> sealed_payload(std::string_view payload_json);

// Hands the event to the page of `view`, which runs `window.__plumquill.deliver(event,
// payloadText)`; `handled`, when given, runs later, once it has or once it no longer can (the
// page or its process went away). Answers false, and never runs `handled`, when the event
// could not be sent (no file descriptor left). Event-loop thread.
bool send_page_event(WebKitWebView* view, const std::string& event, const SealedPayload& payload,
                     std::function<void()> handled);

// Answers a message that reached the script message handler: it is refused.
void refuse_script_message(JSCValue* message, WebKitScriptMessageReply* reply);

}  // namespace plumquill::shell::gtk
