#pragma once
// The shell's protocol, the same for every backend: how an event reaches the pages, and how
// a page's message reaches the native side and is answered. A backend's application derives
// from AppEngine and gives it what only the backend can do (its event loop, a timer, a page's
// end of an event, the operations of the shell calls that need the desktop); it hands each
// message a page sends to accept().
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "tasks/serial_queue.h"
#include "shell/app_builder.h"
#include "shell/bridge_message.h"
#include "shell/shell.h"

namespace plumquill::shell {

// An event's payload in the form the backend's pages take, made once and handed to every
// window: after each save that is the whole note store, megabytes, for every one of them.
class PagePayload {
 public:
  virtual ~PagePayload() = default;
};
using PagePayloadHandle = std::shared_ptr<const PagePayload>;

// A window as the engine drives it: its page's end of events, and the shell operations on it
// that only the backend can do. Event-loop thread only.
class PageWindow : public Window {
 public:
  // Hands an event to the page; queued until the page has loaded. Answers whether the page
  // took it now: then `handled`, if given, runs once the page has run the event's handlers
  // (or can no longer).
  virtual bool deliver(const std::string& event, const PagePayloadHandle& payload, std::function<void()> handled) = 0;
  // A move by the title bar, begun once the pointer moves on.
  virtual Status start_dragging() = 0;
  // Names the window on the desktop (its title in window lists and switchers).
  virtual Status set_title(const std::string& title) = 0;
};

// One message of a page, as the backend received it.
struct PageMessage {
  std::shared_ptr<PageWindow> window;  // the window whose view it reached; null once closed
  const char* page_uri = nullptr;      // the address that view shows, or null
  std::span<const std::byte> text;     // the message as the page's string held it, in UTF-16 units
  std::shared_ptr<const void> holder;  // keeps `text` where it lies until the message is read
};

class AppEngine : public App {
 public:
  AppEngine(AppBuilder builder, Manifest manifest);

  const Manifest& manifest() const { return manifest_; }
  const AppBuilder& builder() const { return builder_; }

  // Every window gets the event, one page at a time, in the order events were sent.
  Status emit(std::string_view event, const Json& payload) override;
  // The same for a payload a page sent, handed on as the text it came as.
  Status emit(std::string_view event, const JsonText& payload);

  // Acts on one message of a page and answers it exactly once: `send` gets the reply
  // envelope on the event-loop thread. Event-loop thread.
  void accept(PageMessage message, std::function<void(std::string envelope)> send);

  // An action: done at once on the event-loop thread, else posted without waiting; fails
  // once the loop has stopped.
  virtual Status act(std::function<Status()> action) = 0;

 protected:
  // The windows that have a page, for an event sent to all. Any thread.
  virtual std::vector<std::shared_ptr<PageWindow>> pages() = 0;
  // `payload_json` (UTF-8 text) in the form the pages take. Any thread: made where the event
  // comes from, so copying a note store need not hold the loop.
  virtual Result<PagePayloadHandle> page_payload(std::string_view payload_json) = 0;
  // Always posted, even from the event-loop thread: runs on a later turn of the loop.
  virtual void post(std::function<void()> task) = 0;
  // Runs `fire` once on the loop after `ms` milliseconds, unless cancelled first; the id is
  // never 0. Event-loop thread.
  virtual std::uint64_t start_timer(unsigned ms, std::function<void()> fire) = 0;
  virtual void cancel_timer(std::uint64_t id) = 0;
  // Opens `url` with the desktop's default handler; `done` gets the outcome, perhaps later.
  virtual void open_url(const std::string& url, std::function<void(Status)> done) = 0;
  // The picture on the clipboard, which a page's paste does not carry: `done` gets it as
  // {"name", "mimeType", "size", "dataBase64"}, or null when there is none.
  virtual void clipboard_picture(std::function<void(Json picture)> done) = 0;

 private:
  class Reply;
  // An event on its way to one window.
  struct Delivery {
    std::weak_ptr<PageWindow> window;
    std::string event;
    PagePayloadHandle payload;
  };

  // Hands queued events on, in order, each to one page at a time.
  void deliver_queued();
  // The wait for the page just handed an event: the page's answer ends it once the page has
  // run the event, or a deadline does. deliver_queued then goes on.
  void start_delivery_wait(std::uint64_t turn);
  void end_delivery_wait(std::uint64_t turn);
  void act_on(const std::shared_ptr<PageWindow>& window, Result<BridgeMessage> parsed,
              std::shared_ptr<Reply> reply);

  AppBuilder builder_;
  Manifest manifest_;
  // Reads large page messages off the loop, in order; the count is of messages handed to it
  // and not yet acted on. Event-loop thread only.
  SerialQueue message_reader_;
  int messages_being_read_ = 0;
  // Events sent to every window, in the order sent; event-loop thread only.
  std::deque<Delivery> deliveries_;
  bool delivering_ = false;          // deliver_queued is posted, or waits for a page to run an event
  std::uint64_t delivery_turn_ = 0;  // counts the waits for a page; a stale end does nothing
  std::uint64_t delivery_timer_ = 0;  // the deadline of the current wait
};

}  // namespace plumquill::shell
