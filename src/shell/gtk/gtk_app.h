#pragma once
// The application on GTK3 + WebKitGTK: one web context and data manager for every
// window, related web views (one web process), the embedded page's scheme.
#include <webkit2/webkit2.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/app_builder.h"
#include "shell/gtk/main_loop.h"

namespace plumquill::shell::gtk {

class GtkShellWindow;

class GtkShellApp final : public App {
 public:
  GtkShellApp(AppBuilder builder, Manifest manifest);

  // Web context, data folder and scheme; on the event-loop thread, before any window.
  Status start();
  // Runs the event loop until `exit`; returns the exit code.
  int run_loop();

  WindowHandle get_window(std::string_view label) override;
  Result<WindowHandle> build_window(const WindowConfig& config) override;
  Status emit(std::string_view event, const Json& payload) override;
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
  // Marks the messages of the embedded page's main frame (see bridge.cpp).
  const std::string& bridge_tag() const { return bridge_tag_; }
  std::vector<std::shared_ptr<GtkShellWindow>> windows();
  void forget_window(const std::string& label);
  void window_event(const WindowEvent& event);

 private:
  WebKitWebView* related_view();
  // Posts `task` unless the loop has stopped. Whatever was posted before it stopped still
  // runs (see run_loop), so no caller waits for an answer that never comes.
  bool post_while_running(std::function<void()> task);

  AppBuilder builder_;
  Manifest manifest_;
  std::string bridge_tag_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::atomic<int> exit_code_{0};
  std::mutex stop_lock_;  // held while `stopped_` turns true, and while posting a query
  std::atomic<bool> stopped_{false};
  std::mutex windows_lock_;
  std::map<std::string, std::shared_ptr<GtkShellWindow>, std::less<>> windows_;
};

}  // namespace plumquill::shell::gtk
