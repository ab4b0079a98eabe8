#pragma once
// The shell operations a page calls on its own window: their table, each with its
// argument reading (physical pixels) and its body. The backend only carries the message
// in and the answer back, and gives the three operations that only it can do.
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "shell/app_builder.h"
#include "shell/shell.h"

namespace plumquill::shell {

// What the operations reach: the calling window, the application's version, launch at
// login, the backend's own four and the desktop session.
struct ShellOpTarget {
  Window& window;
  const std::string& version;
  const Autostart& autostart;
  std::function<Status()> start_dragging;
  // Opens `url` with the desktop's default handler; `done` gets the outcome, perhaps later.
  std::function<void(const std::string& url, std::function<void(Status)> done)> open_url;
  // The picture on the clipboard, which a page's paste does not carry: `done` gets it as
  // {"name", "mimeType", "size", "dataBase64"}, or null when there is none.
  std::function<void(std::function<void(Json picture)> done)> clipboard_picture;
  // Names the window on the desktop (its title in window lists and switchers).
  std::function<Status(const std::string& title)> set_title;
  const DesktopSession& desktop_session;
};

using ShellOpAnswer = std::function<void(Result<Json>)>;

// Runs the operation `op` with its argument object; `answer` takes its one result,
// "unknown shell operation: …" for a name outside the table.
void run_shell_op(const std::string& op, const Json& args, const ShellOpTarget& target, ShellOpAnswer answer);

Result<PhysicalPosition> read_position_args(const Json& args);
Result<PhysicalSize> read_size_args(const Json& args);
Result<std::string> read_url_args(const Json& args);
// The title of "setTitle": a text of at most kTitleLimit bytes.
constexpr std::size_t kTitleLimit = 256;
Result<std::string> read_title_args(const Json& args);

}  // namespace plumquill::shell
