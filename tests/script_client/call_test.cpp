// The call path: the web-app URL and token checks, every command's send-failure text,
// redirects, untrusted peers, stalled services, and calls running side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "fixture.h"
#include "support/closed_port.h"
#include "script_client/call.h"

namespace plumquill::script_client {
namespace {

using namespace std::chrono_literals;

// Enough for every one of the fourteen commands: each ignores the keys it doesn't read.
Json all_arguments(const std::string& url) {
  return {{"url", url},
          {"token", ScriptServiceStandIn::kToken},
          {"id", "n"},
          {"category", ""},
          {"content", "x"},
          {"tags", ""},
          {"pinned", false},
          {"archived", false},
          {"revision", 1},
          {"sortOrder", 0},
          {"imageRefs", Json::array()},
          {"textStyle", nullptr},
          {"localId", "l"},
          {"mimeType", "image/png"},
          {"name", "a.png"},
          {"dataBase64", ""},
          {"driveFileId", "d"},
          {"ids", Json::array()},
          {"categories", Json::array()}};
}

std::string send_failure_prefix(std::string_view command) {
  if (command == "upload_google_image") return "사진 업로드 실패: ";
  if (command == "upload_google_file") return "파일 업로드 실패: ";
  if (command == "get_google_image") return "사진 불러오기 실패: ";
  if (command == "get_google_file_url") return "파일 링크 요청 실패: ";
  return "Google 연결 실패: ";
}

bool checks_url(std::string_view command) { return command == "save_to_google" || command == "get_google_notes"; }

using testing::closed_port;

class CallTest : public ScriptClientTest {};

TEST_F(CallTest, WebAppUrlCheck) {
  const std::string prefix = ScriptServiceStandIn::kPrefix;  // 35 bytes
  const std::vector<std::pair<std::string, bool>> cases = {
      {prefix + "AKfycbx/exec", true},
      {prefix + "exec", true},  // the suffix shares the prefix's slash
      {prefix, false},
      {prefix + "e", false},
      {prefix + "exe", false},
      {prefix + "AKfycbx/exec/", false},
      {prefix + "AKfycbx/exect", false},
      {prefix + "AKfycbx/dev", false},
      {prefix + "AKfycbx/exec?x=1", false},
      {"http://script.google.com/macros/s/AKfycbx/exec", false},
      {"HTTPS://SCRIPT.GOOGLE.COM/MACROS/S/AKfycbx/exec", false},
      {"https://script.google.com/macros/u/0/s/AKfycbx/exec", false},
      {" " + prefix + "AKfycbx/exec", false},
      {prefix + "AKfycbx/exec ", false},
      {prefix + "AKfycbx/exec\n", false},
      {"", false},
  };
  for (const auto& [url, passes] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(check_web_app_url(url), passes);
  }
}

// The note save checks the URL, then the token (32 bytes at least after trimming);
// a refused call sends nothing.
TEST_F(CallTest, SaveChecksUrlThenToken) {
  struct Case {
    std::string name;
    std::string url;
    std::string token;
    std::string expected;  // "" when the call goes out
  };
  const std::string prefix = ScriptServiceStandIn::kPrefix;
  const std::vector<Case> cases = {
      {"bad url, short token", prefix + deployment("a") + "/exec ", "short", "웹 앱 URL 형식이 올바르지 않습니다."},
      {"31 bytes padded", url("b"), std::string(31, 'k') + std::string(9, ' '), "API 토큰을 확인하세요."},
      {"32 bytes after trimming", url("c"), "\u3000" + std::string(32, 'k') + "\n", ""},
      {"eleven syllables", url("d"), "가나다라마바사아자차카", ""},
      {"empty token", url("e"), "", "API 토큰을 확인하세요."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json arguments = all_arguments(c.url);
    arguments["token"] = c.token;
    const auto result = save_to_google(arguments);
    if (c.expected.empty()) {
      // It went out; the stand-in refuses the token itself.
      EXPECT_EQ(outcome(result), "error: API 토큰이 올바르지 않습니다.");
    } else {
      EXPECT_EQ(outcome(result), "error: " + c.expected);
    }
  }
  EXPECT_TRUE(posted("a").empty());
  EXPECT_TRUE(posted("b").empty());
  EXPECT_EQ(posted("c").size(), 1u);
  EXPECT_EQ(posted("d").size(), 1u);
  EXPECT_TRUE(posted("e").empty());
  // Only the note save and the note list check the URL; the others post to it as given.
  Json spaced = all_arguments(" " + url("f") + "\n");
  EXPECT_EQ(outcome(get_google_notes(spaced)), "error: 웹 앱 URL 형식이 올바르지 않습니다.");
  EXPECT_EQ(outcome(update_google_note(spaced)), "error: 메모를 찾을 수 없습니다.");
  EXPECT_EQ(posted("f").size(), 1u);
}

// Every command's send-failure text, for a port nobody listens on and for an empty URL.
TEST_F(CallTest, SendFailureTextsOfEveryCommand) {
  http::TestTransport refused = stand_in().transport();
  refused.connect_to = {"script.google.com:443:127.0.0.1:" + std::to_string(closed_port())};
  testing::ScopedTestTransport scoped(refused);
  const std::string target = url("refused");
  for (const ScriptCommand& command : script_commands()) {
    SCOPED_TRACE(command.name);
    const std::string prefix = send_failure_prefix(command.name);
    EXPECT_EQ(outcome(command.run(all_arguments(target))),
              "error: " + prefix + "error sending request for url (" + target + ")");
    EXPECT_EQ(outcome(command.run(all_arguments(""))),
              checks_url(command.name) ? "error: 웹 앱 URL 형식이 올바르지 않습니다." : "error: " + prefix + "builder error");
  }
  EXPECT_EQ(script_commands().size(), 14u);
}

// A peer whose certificate doesn't check out gets nothing.
TEST_F(CallTest, UntrustedPeers) {
  const std::string mismatch = "https://wrong.example/macros/s/" + deployment("mismatch") + "/exec";
  EXPECT_EQ(outcome(get_google_trash(all_arguments(mismatch))),
            "error: Google 연결 실패: error sending request for url (" + mismatch + ")");
  http::TestTransport untrusted = stand_in().transport();
  untrusted.ca_file.clear();
  testing::ScopedTestTransport scoped(untrusted);
  EXPECT_EQ(outcome(get_google_image(all_arguments(url("untrusted")))),
            "error: 사진 불러오기 실패: error sending request for url (" + url("untrusted") + ")");
  EXPECT_TRUE(stand_in().requests_to("/macros/s/" + deployment("mismatch")).empty());
  EXPECT_TRUE(posted("untrusted").empty());
}

// Ten redirects in a row reach the reply; the eleventh ends the call.
TEST_F(CallTest, RedirectChains) {
  stand_in().add_rules(path("ten"), Json::array({{{"redirects", 10}}}));
  stand_in().add_rules(path("eleven"), Json::array({{{"redirects", 11}}}));
  stand_in().add_rules(path("see-other"), Json::array({{{"redirects", 3}, {"redirectStatus", 303}}}));
  EXPECT_EQ(outcome(get_google_trash(all_arguments(url("ten")))), "ok: []");
  EXPECT_EQ(outcome(get_google_categories(all_arguments(url("see-other")))), "ok: []");
  const auto eleven = get_google_trash(all_arguments(url("eleven")));
  ASSERT_FALSE(eleven);
  EXPECT_TRUE(eleven.error().starts_with("Google 연결 실패: error following redirect for url "
                                         "(https://script.googleusercontent.com/macros/echo?user_content_key="))
      << eleven.error();
}

// A service that stalls fails within the bound: before its answer as a send failure,
// in the middle of its body as an unreadable reply.
TEST_F(CallTest, StalledServiceFailsWithinTheBound) {
  http::TestTransport quick = stand_in().transport();
  quick.stall_timeout = 3s;  // long enough that a loaded machine still sends a head in time
  testing::ScopedTestTransport scoped(quick);
  struct Case {
    Command command;
    std::string mode;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {get_google_notes, "hang", "Google 연결 실패: error sending request for url ({url})"},
      {upload_google_image, "hang", "사진 업로드 실패: error sending request for url ({url})"},
      {save_to_google, "hang", "Google 연결 실패: error sending request for url ({url})"},
      {get_google_notes, "hang-body", "서버 응답 읽기 실패: error decoding response body"},
      {save_to_google, "hang-body", "서버 응답 읽기 실패: error decoding response body"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].mode + " " + std::to_string(i));
    const std::string name = "stall-" + std::to_string(i);
    stand_in().add_rules(path(name), Json::array({{{"mode", cases[i].mode}}}));
    std::string expected = cases[i].expected;
    if (auto at = expected.find("{url}"); at != std::string::npos) expected.replace(at, 5, url(name));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(cases[i].command(all_arguments(url(name)))), "error: " + expected);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
  }
}

// Two calls in flight end independently, each when its own reply arrives.
TEST_F(CallTest, CallsInFlightFinishInTheOrderTheirRepliesArrive) {
  const std::string hold = deployment("hold");
  stand_in().add_rules(path("slow"), Json::array({{{"hold", hold}}}));
  auto slow = std::async(std::launch::async, [&] { return get_google_notes(all_arguments(url("slow"))); });
  // The slow call's request has reached the service before the fast one starts.
  for (int i = 0; i < 600 && posted("slow").empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(posted("slow").size(), 1u);
  auto fast = std::async(std::launch::async, [&] { return get_google_trash(all_arguments(url("fast"))); });
  ASSERT_EQ(fast.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(outcome(fast.get()), "ok: []");
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);
  stand_in().release(hold);
  ASSERT_EQ(slow.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(outcome(slow.get()), "ok: []");
}

}  // namespace
}  // namespace plumquill::script_client
