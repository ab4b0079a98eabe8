/*
 * FakeApp holds the windows in a map by label, and each FakeWindow keeps a reference back to it so
 * that closing can take the window out of that map. The window's acting methods log the call, then
 * either return an injected failure or change public fields that tests read and set directly. The
 * app's methods lock one mutex around the map and the recorded lists; a window's fields have no
 * lock. The app must outlive any window that is still to be closed.
 */
#pragma once
// An in-memory shell for tests of the native core: windows are records of what was
// asked of them, events are recorded in order, and any operation can be made to fail.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace plumquill::testing {

class FakeApp;

class FakeWindow : public shell::Window {
 public:
  FakeWindow(FakeApp& app, shell::WindowConfig config) : app_(app), config_(std::move(config)) {}

  const std::string& label() const override { return config_.label; }
  const shell::WindowConfig& config() const { return config_; }

  Status show() override { return record("show", [&] { visible = true; }); }
  Status hide() override { return record("hide", [&] { visible = false; }); }
  Status close() override;
  Status set_focus() override { return record("set_focus", [] {}); }
  Status webview_set_focus() override { return record("webview_set_focus", [] {}); }
  Status notify_webview_parent_moved() override { return record("notify_webview_parent_moved", [] {}); }
  Status set_size(shell::PhysicalSize s) override { return record("set_size", [&] { size = s; }); }
  Status set_position(shell::PhysicalPosition p) override { return record("set_position", [&] { position = p; }); }

  // Queries consult the injected failures but add nothing to `calls`, which therefore lists only
  // requests to act.
  Result<bool> is_visible() override {
    if (auto f = failure("is_visible")) return fail(*f);
    return visible;
  }
  Result<std::optional<shell::Monitor>> current_monitor() override {
    if (auto f = failure("current_monitor")) return fail(*f);
    return monitor;
  }
  Result<shell::PhysicalPosition> outer_position() override { return position; }
  Result<shell::PhysicalSize> outer_size() override { return size; }

  // Makes the named operation fail with `text` from now on.
  void fail_on(const std::string& op, std::string text) { failures_[op] = std::move(text); }

  bool visible = false;
  // Setting this to nullopt makes current_monitor succeed with no monitor, which is a different
  // case from an injected failure.
  std::optional<shell::Monitor> monitor = shell::Monitor{"fake", {0, 0}, {1920, 1080}, 1.0};
  shell::PhysicalPosition position;
  shell::PhysicalSize size;
  std::vector<std::string> calls;  // operations in the order they were asked

 private:
  std::optional<std::string> failure(const std::string& op) {
    auto it = failures_.find(op);
    if (it == failures_.end()) return std::nullopt;
    return it->second;
  }
  template <class F>
  Status record(const std::string& op, F apply);

  FakeApp& app_;
  shell::WindowConfig config_;
  std::map<std::string, std::string> failures_;
};

class FakeApp : public shell::App {
 public:
  struct Emitted {
    std::string event;
    Json payload;
    std::vector<std::string> receivers;  // labels of the windows present at the time
  };

  shell::WindowHandle get_window(std::string_view label) override {
    std::lock_guard guard(mutex_);
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second;
  }

  // A failed build leaves both the map and `built` untouched. Building a label again replaces the
  // map entry, while the earlier window lives on only as long as someone holds its handle.
  Result<shell::WindowHandle> build_window(const shell::WindowConfig& config) override {
    std::lock_guard guard(mutex_);
    if (!build_failure.empty()) return fail(build_failure);
    auto window = std::make_shared<FakeWindow>(*this, config);
    windows_[config.label] = window;
    built.push_back(config.label);
    return window;
  }

  Status emit(std::string_view event, const Json& payload) override {
    std::lock_guard guard(mutex_);
    Emitted e{std::string(event), payload, {}};
    // Hidden windows count too, and map order sorts the labels: with "main" built before "board",
    // receivers are board, main.
    for (auto& [label, _] : windows_) e.receivers.push_back(label);
    emitted.push_back(std::move(e));
    if (!emit_failure.empty()) return fail(emit_failure);
    return {};
  }

  // Runs the task before returning, on the caller's thread. No lock is held here, so the task may
  // call back into the app; the mutex is not recursive and would deadlock otherwise.
  void run_on_main(std::function<void()> task) override { task(); }
  bool on_main_thread() const override { return true; }
  void exit(int code) override { exit_code = code; }
  void take_activation_token(std::string token) override {
    std::lock_guard guard(mutex_);
    activation_tokens.push_back(std::move(token));
  }
  std::vector<std::string> tokens() {
    std::lock_guard guard(mutex_);
    return activation_tokens;
  }

  std::shared_ptr<FakeWindow> window(const std::string& label) {
    // The downcast holds because build_window is the only place that fills the map, and it stores
    // FakeWindow objects. An unknown label stays null.
    return std::static_pointer_cast<FakeWindow>(get_window(label));
  }
  void forget(const std::string& label) {
    std::lock_guard guard(mutex_);
    windows_.erase(label);
  }
  std::vector<Emitted> events() {
    std::lock_guard guard(mutex_);
    return emitted;
  }

  std::vector<std::string> activation_tokens;  // handed over by later launches, in order
  std::string build_failure;  // non-empty: build_window fails with it
  std::string emit_failure;   // non-empty: emit fails with it (after recording)
  std::vector<std::string> built;
  std::vector<Emitted> emitted;
  std::optional<int> exit_code;

 private:
  std::mutex mutex_;
  std::map<std::string, shell::WindowHandle> windows_;
};

template <class F>
Status FakeWindow::record(const std::string& op, F apply) {
  // Logged before the failure check, so a refused request still shows: after fail_on("show", "x"),
  // show() adds "show" to `calls`, returns the error and leaves `visible` false.
  calls.push_back(op);
  if (auto f = failure(op)) return fail(*f);
  apply();
  return {};
}

inline Status FakeWindow::close() {
  calls.push_back("close");
  if (auto f = failure("close")) return fail(*f);
  visible = false;
  // Comes last because it may release the final owner and destroy this window. The definition sits
  // below FakeApp since the call needs the complete class.
  app_.forget(config_.label);
  return {};
}

}  // namespace plumquill::testing
