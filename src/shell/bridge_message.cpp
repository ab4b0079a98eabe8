/*
 * Translates between the page's message text and the shell's types. An incoming message is split
 * into members, its kind selects which keys hold the name and the arguments, and the arguments
 * stay as unparsed text. In the other direction, answers are wrapped in an ok or error envelope,
 * and window geometry becomes JSON.
 */
#include "shell/bridge_message.h"

namespace plumquill::shell {

namespace {

using Members = std::vector<std::pair<std::string, JsonText>>;

// The first member of that name wins if it is repeated. The pointer refers into members, so it
// must not outlive that list.
const JsonText* find(const Members& members, std::string_view key) {
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

Result<std::string> read_text(const Members& message, const char* key) {
  const JsonText* member = find(message, key);
  // Looking at the first character avoids parsing a large object or array just to reject it. The
  // empty error is a placeholder that the message below replaces.
  auto value = member && member->text().starts_with('"') ? member->parse() : fail("");
  if (!value) return fail(std::string("invalid message: `") + key + "` must be a string");
  return value->get<std::string>();
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  // Read as text: the arguments (a whole note store at times) become a tree only where a
  // command asks for one.
  auto parsed = JsonText::read(text, /*mend_lone_surrogates=*/true);
  if (!parsed) return fail("invalid message: " + parsed.error());
  if (!parsed->is_object()) return fail("invalid message: not an object");
  const Members message = parsed->members();
  auto kind = read_text(message, "kind");
  if (!kind) return fail(kind.error());

  BridgeMessage out;
  const char* name_key = nullptr;
  const char* args_key = nullptr;
  if (*kind == "invoke") {
    out.kind = BridgeMessage::Kind::Invoke;
    name_key = "name";
    args_key = "args";
  } else if (*kind == "emit") {
    out.kind = BridgeMessage::Kind::Emit;
    name_key = "event";
    args_key = "payload";
  } else if (*kind == "shell") {
    out.kind = BridgeMessage::Kind::Shell;
    name_key = "op";
    args_key = "args";
  } else {
    // Dumping the kind as JSON quotes it and escapes its control characters, so whatever the page
    // sent stays readable on one line.
    return fail("invalid message: unknown kind " + dump_json(Json(*kind)));
  }
  auto name = read_text(message, name_key);
  if (!name) return fail(name.error());
  out.name = std::move(*name);
  // Arguments that are present are passed on whatever their type, an explicit null included. The
  // empty object stands in only when the key is absent from an invoke or shell message; an emit
  // without a payload leaves args as constructed.
  if (const JsonText* args = find(message, args_key))
    out.args = *args;
  else if (out.kind != BridgeMessage::Kind::Emit)
    out.args = JsonText(Json::object());  // a call without arguments
  return out;
}

std::string reply_envelope(const Result<std::string>& answer) {
  if (!answer) return R"({"error":)" + dump_json(Json(answer.error())) + "}";
  // The answer is spliced in unescaped, so it must already be JSON text: 5 gives {"ok":5}, while a
  // bare word would break the envelope. The error above is plain text and is therefore encoded
  // first.
  return R"({"ok":)" + *answer + "}";
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

Json to_json(const PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }

Json to_json(const PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

Json to_json(const std::optional<Monitor>& monitor) {
  // No monitor is an ordinary answer and reaches the page as null, not as an error.
  if (!monitor) return nullptr;
  return {{"name", monitor->name},
          {"position", to_json(monitor->position)},
          {"size", to_json(monitor->size)},
          {"scaleFactor", monitor->scale_factor}};
}

}  // namespace plumquill::shell
