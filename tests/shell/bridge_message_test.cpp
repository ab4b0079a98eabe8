/*
 * Pins both directions of the bridge: a page's JSON text becomes a BridgeMessage, and an answer
 * becomes one JSON text for the page. parse_bridge_message folds the three kinds into one shape,
 * where name comes from `name`, `event` or `op`, and args from `args` or `payload`. Lone
 * surrogates are replaced on the way in, so a cut emoji does not cost the whole message. On the
 * way out reply_envelope puts a result under ok or a failure's text under error.
 */
#include "shell/bridge_message.h"

#include <gtest/gtest.h>


namespace plumquill::shell {
namespace {

TEST(BridgeMessage, ReadsTheThreeKinds) {
  auto invoke = parse_bridge_message(R"({"kind":"invoke","window":"main","name":"hide_window","args":{"a":1}})");
  ASSERT_TRUE(invoke) << invoke.error();
  EXPECT_EQ(invoke->kind, BridgeMessage::Kind::Invoke);
  EXPECT_EQ(invoke->name, "hide_window");
  EXPECT_EQ(invoke->args, Json({{"a", 1}}));

  auto emit = parse_bridge_message(R"({"kind":"emit","window":"quick-2","event":"sync-request","payload":null})");
  ASSERT_TRUE(emit) << emit.error();
  EXPECT_EQ(emit->kind, BridgeMessage::Kind::Emit);
  EXPECT_EQ(emit->name, "sync-request");
  // An explicit null payload stays null, whereas the shell call below, which has no args at all,
  // gets an empty object.
  EXPECT_TRUE(emit->args.is_null());

  auto shell = parse_bridge_message(R"({"kind":"shell","window":"main","op":"appVersion"})");
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ(shell->kind, BridgeMessage::Kind::Shell);
  EXPECT_EQ(shell->name, "appVersion");
  EXPECT_EQ(shell->args, Json::object());  // a call without arguments
}

TEST(BridgeMessage, RefusesMalformedMessages) {
  // A missing field and one of the wrong type get the same text, as the two `name` rows show.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"([1,2])", "invalid message: not an object"},
      {R"({"name":"x"})", "invalid message: `kind` must be a string"},
      {R"({"kind":"listen","event":"x"})", "invalid message: unknown kind \"listen\""},
      {R"({"kind":"invoke","args":{}})", "invalid message: `name` must be a string"},
      {R"({"kind":"invoke","name":7})", "invalid message: `name` must be a string"},
      {R"({"kind":"emit","payload":1})", "invalid message: `event` must be a string"},
      {R"({"kind":"shell"})", "invalid message: `op` must be a string"},
  };
  for (const auto& [text, error] : cases) {
    auto parsed = parse_bridge_message(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error(), error) << text;
  }
  EXPECT_FALSE(parse_bridge_message("\xEF\xBB\xBF{\"kind\":\"emit\",\"event\":\"x\"}"));  // BOM
  EXPECT_FALSE(parse_bridge_message(std::string(1000, '[') + std::string(1000, ']')));    // nesting
  EXPECT_FALSE(parse_bridge_message("{\"kind\":"));
}

// UTF-8 has no form for a lone surrogate: it becomes U+FFFD wherever it stands, and
// pairs, escaped backslashes and other escapes stay as they were.
TEST(BridgeMessage, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::pair<std::string_view, std::string> cases[] = {
      {R"("\ud83d")", fffd},
      {R"("\uDE00 cut")", fffd + " cut"},
      {R"("a\ud83d\ud83d\ude00b")", "a" + fffd + emoji + "b"},
      {R"("\ude00\ud83d")", fffd + fffd},
      {R"("\ud83d\u0041")", fffd + "A"},
      {R"("\ud83d\ude00")", emoji},
      {R"("\\ud83d")", R"(\ud83d)"},
      {R"("\\\ud83d")", "\\" + fffd},
      {R"("\"\ud83d\n")", "\"" + fffd + "\n"},
      {R"("\ud83")", ""},  // not an escape of four digits: the parser's own refusal
  };
  for (const auto& [text, content] : cases) {
    SCOPED_TRACE(text);
    auto parsed = parse_bridge_message(R"({"kind":"invoke","name":"save_local_backup","args":{"t":)" +
                                       std::string(text) + "}}");
    // Empty content marks a row that must be refused.
    if (content.empty()) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->args.parse().value()["t"], content);
  }
  // In names and keys as much as in values.
  auto named = parse_bridge_message(R"({"kind":"emit","event":"e\udc00","payload":{"\ud800":1}})");
  ASSERT_TRUE(named) << named.error();
  EXPECT_EQ(named->name, "e" + fffd);
  EXPECT_EQ(named->args, Json({{fffd, 1}}));
  // nullopt means there was nothing to replace: a proper pair, an escaped backslash and \n do not
  // count.
  EXPECT_EQ(replace_lone_surrogates(R"({"a":"\ud83d\ude00 \\ \n"})"), std::nullopt);
}

TEST(BridgeMessage, RepliesAreOneJsonTextForResultsAndErrors) {
  // A result is already JSON text and goes in as it stands, so slot stays ahead of name and color,
  // an order that dumping a Json object would sort.
  EXPECT_EQ(reply_envelope(std::string(R"({"slot":1,"name":"a","color":"b"})")),
            R"({"ok":{"slot":1,"name":"a","color":"b"}})");
  EXPECT_EQ(reply_envelope(std::string("null")), R"({"ok":null})");
  // The length of 21 carries the text past its NUL; without it the string would end after "Command
  // a".
  EXPECT_EQ(reply_envelope(fail(std::string("Command a\0b not found", 21))), R"({"error":"Command a\u0000b not found"})");
  EXPECT_EQ(reply_envelope(fail(std::string("로그인 \"따옴표\""))), R"({"error":"로그인 \"따옴표\""})");
  // A byte that is not UTF-8 is replaced, so the page still gets a readable error.
  EXPECT_EQ(reply_envelope(fail(std::string("bad \xFF byte"))), "{\"error\":\"bad \xEF\xBF\xBD byte\"}");
}

TEST(BridgeMessage, UnknownCommandText) {
  EXPECT_EQ(command_not_found("nope"), "Command nope not found");
  // The name is quoted untrimmed, hence the two spaces.
  EXPECT_EQ(command_not_found("hide_window "), "Command hide_window  not found");
}

TEST(ShellOpResults, MonitorInThePagesShape) {
  EXPECT_TRUE(to_json(std::optional<Monitor>()).is_null());
  const Monitor monitor{"DP-1", {1920, 0}, {2560, 1440}, 2.0};
  EXPECT_EQ(dump_json(to_json(std::optional<Monitor>(monitor))),
            R"({"name":"DP-1","position":{"x":1920,"y":0},"scaleFactor":2.0,"size":{"height":1440,"width":2560}})");
}

}  // namespace
}  // namespace plumquill::shell
