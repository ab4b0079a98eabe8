#pragma once
// The web-view application shell as the native core sees it. The core talks only to
// these interfaces; a backend (GTK + WebKitGTK + X11 in shell/gtk/) implements them over
// the engine every backend shares (engine.h), and tests use a fake
// (tests/support/fake_shell.h). A second backend would be a folder beside gtk/.
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace plumquill::shell {

// One entry of the manifest's window list. Sizes are logical pixels.
struct WindowConfig {
  std::string label;
  std::string title;
  double width = 0;
  double height = 0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool create = false;
  // File drops to the shell rather than the page. The GTK backend takes files dragged from
  // other programs in every window and hands them to the page, as its web view hands none.
  bool drag_drop_enabled = false;
};

struct PhysicalPosition {
  int x = 0;
  int y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  int width = 0;
  int height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;  // physical pixels
  PhysicalSize size;          // physical pixels
  double scale_factor = 1.0;
};

// A shared reference to one window and its web view. Holding it keeps nothing open.
// Called off the event-loop thread, actions are posted and return once posted;
// queries wait for the event loop's answer.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status close() = 0;  // always posted; closes without raising a close request
  virtual Status set_focus() = 0;
  virtual Status webview_set_focus() = 0;
  // Tells the web view its parent moved so it re-reads its screen position.
  virtual Status notify_webview_parent_moved() = 0;
  virtual Status set_size(PhysicalSize size) = 0;
  virtual Status set_position(PhysicalPosition position) = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<PhysicalSize> outer_size() = 0;
};
using WindowHandle = std::shared_ptr<Window>;

// The one answer of a command call: the compact JSON text of its result, or an error text.
using CommandReply = std::function<void(Result<std::string>)>;

// A call of a native command from a page.
struct CommandCall {
  std::string name;
  // The argument object as its text; a bytes payload is kept only so it can be refused.
  std::variant<JsonText, std::string> payload;
  WindowHandle window;  // the window whose page made the call
  CommandReply reply;   // takes exactly one answer; callable from any thread
};

class App;
// Answers true when it took the call (answered or handed to a task), false to let the
// shell refuse it with "Command {name} not found".
using CommandHandler = std::function<bool(App&, CommandCall)>;

// The running application: windows by label, events, the event loop.
class App {
 public:
  virtual ~App() = default;

  virtual WindowHandle get_window(std::string_view label) = 0;
  // Builds a window (hidden) and its web view from a configuration entry.
  virtual Result<WindowHandle> build_window(const WindowConfig& config) = 0;
  // Delivers an event to the pages of every window, hidden ones and the sender included.
  virtual Status emit(std::string_view event, const Json& payload) = 0;
  // Runs `task` on the event-loop thread (at once when called there).
  virtual void run_on_main(std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;
  // Ends the event loop; the process exits with `code`.
  virtual void exit(int code) = 0;
  // A later launch's activation token, its launcher's word that the user asked for what it
  // opens: the next window brought to the front hands it to the window manager, which may
  // then give that window the keyboard over the one that has it. Event-loop thread.
  virtual void take_activation_token(std::string token) { (void)token; }
};

// Runs `question` on the app's event-loop thread and waits for its answer (at once when
// called there). The loop must be running, or the caller waits for ever.
template <class F>
auto ask_main(App& app, F question) -> decltype(question()) {
  if (app.on_main_thread()) return question();
  auto answer = std::make_shared<std::promise<decltype(question())>>();
  auto future = answer->get_future();
  app.run_on_main([answer, question = std::move(question)]() mutable { answer->set_value(question()); });
  return future.get();
}

}  // namespace plumquill::shell
