/*
 * Carries out the operations a page asks for by name. run_shell_op matches the name, reads any
 * arguments through the read_ functions, calls the window or the target, and turns the outcome
 * into JSON or an error for the answer callback. Bad arguments are answered before anything is
 * called on the window or the target.
 */
#include "shell/shell_ops.h"

#include <cmath>
#include <limits>

#include "shell/bridge_message.h"
#include "shell/url_policy.h"

namespace plumquill::shell {

namespace {

// Fractions are accepted and rounded, halves away from zero: 2.5 gives 3.
Result<int> read_int(const Json& args, const char* key) {
  const auto it = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || it == args.end() || !it->is_number())
    return fail(std::string("invalid args: `") + key + "` must be a number");
  // Rounded before the range check: a value just under the largest int rounds past it.
  const double value = std::round(it->get<double>());
  // 2147483647.4 rounds to 2147483647 and passes, while 2147483647.5 rounds to 2147483648 and is
  // refused. NaN would slip through both comparisons, hence isfinite; casting a value outside the
  // range would be undefined.
  if (!std::isfinite(value) || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return fail(std::string("invalid args: `") + key + "` is out of range");
  return static_cast<int>(value);
}

// An operation with nothing to report answers JSON null on success.
Result<Json> null_or(Status status) {
  if (!status) return fail(status.error());
  return Json(nullptr);
}

// A position, size or monitor in the page's shape, or the failure.
template <class T>
Result<Json> json_or(Result<T> value) {
  if (!value) return fail(value.error());
  return to_json(*value);
}

// {"shortcut": "not-needed" | "offered" | "made", "tray": shown}; a session that was not
// handed in needs nothing and shows the tray.
Json describe(const DesktopSession& session) {
  const auto shortcut = session.shortcut ? session.shortcut() : DesktopSession::Shortcut::NotNeeded;
  const char* state = shortcut == DesktopSession::Shortcut::Made      ? "made"
                      : shortcut == DesktopSession::Shortcut::Offered ? "offered"
                                                                     : "not-needed";
  return Json{{"shortcut", state}, {"tray", session.tray_shown ? session.tray_shown() : true}};
}

}  // namespace

// Every branch returns, so one call gives one answer. The target's start_dragging, open_url and
// clipboard_picture are called unchecked and must be set; set_title and make_shortcut may be
// empty, which is answered as an error.
void run_shell_op(const std::string& op, const Json& args, const ShellOpTarget& target, ShellOpAnswer answer) {
  Window& window = target.window;
  if (op == "currentMonitor") return answer(json_or(window.current_monitor()));
  if (op == "outerPosition") return answer(json_or(window.outer_position()));
  if (op == "outerSize") return answer(json_or(window.outer_size()));
  if (op == "setPosition") {
    auto position = read_position_args(args);
    return answer(position ? null_or(window.set_position(*position)) : fail(position.error()));
  }
  if (op == "setSize") {
    auto size = read_size_args(args);
    return answer(size ? null_or(window.set_size(*size)) : fail(size.error()));
  }
  if (op == "startDragging") return answer(null_or(target.start_dragging()));
  if (op == "openUrl") {
    auto url = read_url_args(args);
    if (!url) return answer(fail(url.error()));
    // The policy check comes before the backend sees the URL, since the text is the page's own.
    if (!is_openable_url(*url)) return answer(fail("opening this URL is not allowed: " + *url));
    // The outcome may come after this function has returned, so the callback holds a copy of
    // answer and no reference to args or target. The url string is local and lasts only for this
    // call.
    return target.open_url(*url, [answer](Status opened) { answer(null_or(opened)); });
  }
  if (op == "setTitle") {
    auto title = read_title_args(args);
    if (!title) return answer(fail(title.error()));
    if (!target.set_title) return answer(fail("this window cannot be retitled"));
    return answer(null_or(target.set_title(*title)));
  }
  if (op == "clipboardPicture") return target.clipboard_picture([answer](Json picture) { answer(std::move(picture)); });
  if (op == "appVersion") return answer(Json(target.version));
  if (op == "autostartIsEnabled") {
    auto enabled = target.autostart.is_enabled();
    return answer(enabled ? Result<Json>(Json(*enabled)) : fail(enabled.error()));
  }
  if (op == "autostartEnable") return answer(null_or(target.autostart.enable()));
  if (op == "autostartDisable") return answer(null_or(target.autostart.disable()));
  if (op == "desktopSession") return answer(describe(target.desktop_session));
  if (op == "makeDesktopShortcut") {
    if (!target.desktop_session.make_shortcut) return answer(fail("this desktop has no shortcut to make"));
    return answer(null_or(target.desktop_session.make_shortcut()));
  }
  // Reached only when no name above matched; the comparison is exact, including case.
  answer(fail("unknown shell operation: " + op));
}

Result<PhysicalPosition> read_position_args(const Json& args) {
  auto x = read_int(args, "x");
  if (!x) return fail(x.error());
  auto y = read_int(args, "y");
  if (!y) return fail(y.error());
  return PhysicalPosition{*x, *y};
}

Result<PhysicalSize> read_size_args(const Json& args) {
  auto width = read_int(args, "width");
  if (!width) return fail(width.error());
  auto height = read_int(args, "height");
  if (!height) return fail(height.error());
  // Checked after rounding: a width of 0.4 has become 0 and is refused, while 0.5 has become 1 and
  // passes.
  if (*width <= 0 || *height <= 0) return fail("invalid args: the size must be positive");
  return PhysicalSize{*width, *height};
}

Result<std::string> read_url_args(const Json& args) {
  const auto it = args.is_object() ? args.find("url") : args.end();
  if (!args.is_object() || it == args.end() || !it->is_string()) return fail("invalid args: `url` must be a string");
  return it->get<std::string>();
}

Result<std::string> read_title_args(const Json& args) {
  const auto it = args.is_object() ? args.find("title") : args.end();
  if (!args.is_object() || it == args.end() || !it->is_string()) return fail("invalid args: `title` must be a string");
  std::string title = it->get<std::string>();
  // The limit counts bytes, not characters: 128 two-byte characters make 256 and pass, 129 make
  // 258 and are refused. An empty title is accepted.
  if (title.size() > kTitleLimit) return fail("invalid args: `title` is longer than " + std::to_string(kTitleLimit) + " bytes");
  return title;
}

}  // namespace plumquill::shell
