#pragma once
// The application on GTK3 + WebKitGTK: one web context and data manager for every
// window, related web views (one web process), the embedded page's scheme.
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/app_builder.h"
#include "shell/engine.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/main_loop.h"

namespace plumquill::shell::gtk {

class GtkShellApp final : public AppEngine {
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
  void run_on_main(std::function<void()> task) override;
  bool on_main_thread() const override;
  void exit(int code) override;
  void take_activation_token(std::string token) override { activation_token_ = std::move(token); }
  // The token not yet handed on, emptied; event-loop thread.
  std::string pass_activation_token() { return std::exchange(activation_token_, {}); }
  Status act(std::function<Status()> action) override;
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
  WebKitWebContext* web_context() const { return context_; }
  WebKitSettings* web_settings() const { return settings_; }
  std::vector<std::shared_ptr<GtkShellWindow>> windows();
  void forget_window(const std::string& label);
  void window_event(const WindowEvent& event);

 protected:
  std::vector<std::shared_ptr<PageWindow>> pages() override;
  Result<PagePayloadHandle> page_payload(std::string_view payload_json) override;
  void post(std::function<void()> task) override;
  std::uint64_t start_timer(unsigned ms, std::function<void()> fire) override;
  void cancel_timer(std::uint64_t id) override;
  void open_url(const std::string& url, std::function<void(Status)> done) override;
  void clipboard_picture(std::function<void(Json picture)> done) override;

 private:
  WebKitWebView* related_view();
  // Posts `task` unless the loop has stopped. Whatever was posted before it stopped still
  // runs (see run_loop), so no caller waits for an answer that never comes.
  bool post_while_running(std::function<void()> task);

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
  std::string activation_token_;  // event-loop thread only
};

}  // namespace plumquill::shell::gtk
