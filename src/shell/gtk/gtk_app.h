#pragma once
// The application on GTK3 + WebKitGTK: one web context and data manager for every
// window, related web views (one web process), the embedded page's scheme.
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app_builder.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/main_loop.h"
#include "tasks/serial_queue.h"

namespace plumquill::shell::gtk {

class GtkShellApp final : public App {
 public:
  GtkShellApp(AppBuilder builder, Manifest manifest);

  // The page's data and cache folders; on the event-loop thread, before anything else.
  Status start();
  // The web context with its scheme and the views' settings, made once: by the first
  // window built, or earlier. It takes much of start-up, so the tray comes first.
  void make_web_context();
  // Runs the event loop until `exit`; returns the exit code.
  int run_loop();
  // The windows the manifest creates at start, then the builder's `started`: once, on
  // the first window looked up or when start-up gets to them, whichever comes first, so
  // an action that comes early finds `main` as it would later.
  void ensure_start_windows();

  WindowHandle get_window(std::string_view label) override;
  Result<WindowHandle> build_window(const WindowConfig& config) override;
  Status emit(std::string_view event, const Json& payload) override;
  // The same for a payload a page sent, handed on as the text it came as.
  Status emit(std::string_view event, const JsonText& payload);
  void run_on_main(std::function<void()> task) override;
  bool on_main_thread() const override;
  void exit(int code) override;

  // An action: done at once on the event-loop thread, else posted without waiting.
  Status act(std::function<Status()> action);
  // A query: answered at once on the event-loop thread, else the caller waits; once the
  // loop has stopped it fails at once.
  template <class T>
  Result<T> query(std::function<Result<T>()> question) {
    if (on_main_thread()) return question();
    auto answer = std::make_shared<std::promise<Result<T>>>();
    auto future = answer->get_future();
    if (!post_while_running([answer, question = std::move(question)] { answer->set_value(question()); }))
      return fail("the event loop has stopped");
    return future.get();
  }

  // Event-loop thread only.
  const Manifest& manifest() const { return manifest_; }
  const AppBuilder& builder() const { return builder_; }
  WebKitWebContext* web_context() const { return context_; }
  WebKitSettings* web_settings() const { return settings_; }
  // Reads large page messages off the loop, in order; the count is of messages handed
  // to it and not yet acted on.
  SerialQueue& message_reader() { return message_reader_; }
  int messages_being_read() const { return messages_being_read_; }
  void message_read_started() { ++messages_being_read_; }
  void message_read_ended() { --messages_being_read_; }
  std::vector<std::shared_ptr<GtkShellWindow>> windows();
  void forget_window(const std::string& label);
  void window_event(const WindowEvent& event);

 private:
  // A piece of an event on its way to one window.
  struct Delivery {
    std::weak_ptr<GtkShellWindow> window;
    std::string event;
    PayloadValue piece;
    bool last = true;
  };

  WebKitWebView* related_view();
  // Hands queued pieces on, in order, about a piece's worth of bytes per turn of the loop,
  // and each event whole to one page at a time.
  void deliver_queued();
  // The wait for the page just handed an event: the page's answer ends it once the page has
  // run the event, or a deadline does. deliver_queued then goes on.
  void start_delivery_wait(std::uint64_t turn);
  void end_delivery_wait(std::uint64_t turn);
  // Posts `task` unless the loop has stopped. Whatever was posted before it stopped still
  // runs (see run_loop), so no caller waits for an answer that never comes.
  bool post_while_running(std::function<void()> task);

  AppBuilder builder_;
  Manifest manifest_;
  SerialQueue message_reader_;
  int messages_being_read_ = 0;
  std::string data_folder_;
  std::string cache_folder_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::atomic<int> exit_code_{0};
  std::mutex stop_lock_;  // held while `stopped_` turns true, and while posting a query
  std::atomic<bool> stopped_{false};
  bool start_windows_begun_ = false;  // event-loop thread only
  std::atomic<bool> start_windows_built_{false};
  std::mutex windows_lock_;
  std::map<std::string, std::shared_ptr<GtkShellWindow>, std::less<>> windows_;
  // Events sent to every window, in the order sent, in pieces; event-loop thread only.
  // Handing a note store to one window holds the loop some tens of milliseconds, so it goes
  // a piece per turn of the loop and shortcuts are served in between.
  std::deque<Delivery> deliveries_;
  bool delivering_ = false;  // deliver_queued is posted, or waits for a page to run an event
  std::uint64_t delivery_turn_ = 0;  // counts the waits for a page; a stale end does nothing
  guint delivery_timer_ = 0;         // the deadline of the current wait
};

}  // namespace plumquill::shell::gtk
