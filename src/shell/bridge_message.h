#pragma once
// The page's messages to the native side: one JSON object per call, with "kind"
// "invoke" (name, args), "emit" (event, payload) or "shell" (op, args).
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "shell/shell.h"

namespace plumquill::shell {

// The answer to a message from anywhere but the main frame of the embedded page.
inline constexpr std::string_view kMessageRefused = "message refused";

struct BridgeMessage {
  enum class Kind { Invoke, Emit, Shell };
  Kind kind = Kind::Invoke;
  std::string name;  // the command, the event or the shell operation
  JsonText args;     // the argument object, or the event's payload (null when it has none)
};

// A lone UTF-16 surrogate in a text (a cut emoji, which JSON.stringify writes as
// "\ud83d") arrives as U+FFFD: UTF-8 has no form for it, and the call goes on.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

// What the page's call resolves with: the JSON text {"ok":<result>} or {"error":"<text>"},
// `result` being the compact JSON text of the answer. The page parses it itself, so
// members keep the order the native side wrote and an error keeps every character.
std::string reply_envelope(const Result<std::string>& answer);

// "Command {name} not found": a command that no handler took.
std::string command_not_found(std::string_view name);

// Positions, sizes and monitors as the page reads them, in physical pixels.
Json to_json(const PhysicalPosition& position);
Json to_json(const PhysicalSize& size);
Json to_json(const std::optional<Monitor>& monitor);

}  // namespace plumquill::shell
