#include "shell/bridge_message.h"

namespace plumquill::shell {

namespace {

Result<std::string> read_text(const Json& message, const char* key) {
  const auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return fail(std::string("invalid message: `") + key + "` must be a string");
  return it->get<std::string>();
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  const auto mended = replace_lone_surrogates(text);
  auto parsed = parse_json(mended ? *mended : text);
  if (!parsed) return fail("invalid message: " + parsed.error());
  Json& message = *parsed;
  if (!message.is_object()) return fail("invalid message: not an object");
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
    return fail("invalid message: unknown kind " + dump_json(Json(*kind)));
  }
  auto name = read_text(message, name_key);
  if (!name) return fail(name.error());
  out.name = std::move(*name);
  const auto args = message.find(args_key);
  if (args != message.end())
    out.args = std::move(*args);  // a whole note store at times: moved, never copied
  else if (out.kind != BridgeMessage::Kind::Emit)
    out.args = Json::object();  // a call without arguments
  return out;
}

std::string reply_envelope(const Result<std::string>& answer) {
  if (!answer) return R"({"error":)" + dump_json(Json(answer.error())) + "}";
  return R"({"ok":)" + *answer + "}";
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

Json to_json(const PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }

Json to_json(const PhysicalSize& size) { return {{"width", size.width}, {"height", size.height}}; }

Json to_json(const std::optional<Monitor>& monitor) {
  if (!monitor) return nullptr;
  return {{"name", monitor->name},
          {"position", to_json(monitor->position)},
          {"size", to_json(monitor->size)},
          {"scaleFactor", monitor->scale_factor}};
}

}  // namespace plumquill::shell
