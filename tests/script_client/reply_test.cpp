// Reading the script service's replies over real HTTP: the shared reader (here through
// `restore_google_note`), the note list's refusal of a reply without its list, and the note save
// command's own reading with its status text.
#include <gtest/gtest.h>

#include "base/base64.h"
#include "fixture.h"

namespace plumquill::script_client {
namespace {

const std::string kReadFailure = "error: 서버 응답 읽기 실패: error decoding response body";
// Takes the status code with its reason phrase, such as "404 Not Found". Just the save column
// expects this text; the other two commands report kReadFailure for the same reply.
std::string format_error(const std::string& status) { return "error: 서버 응답 형식 오류 (HTTP " + status + ")"; }

// Rows are filled by position, so the three outcomes must stay in the order shared, save, list.
// They are written as outcome() prints them, with the "ok: " or "error: " in front.
struct ReplyCase {
  std::string name;
  Json rule;           // the stand-in's raw reply
  std::string shared;  // restore_google_note
  std::string save;    // save_to_google
  std::string list;    // get_google_notes
};

Json raw(int status, const std::string& body, const std::string& content_type = "application/json") {
  return {{"status", status}, {"headers", {{"content-type", content_type}}}, {"body", body}};
}
// A rule is itself JSON, whose strings can't hold bytes such as 0xff, so these bodies travel as
// base64.
Json raw_bytes(int status, const std::string& bytes) {
  return {{"status", status}, {"bodyBase64", base64_encode(bytes)}};
}
Json mode(const std::string& name, int status = 200) { return {{"mode", name}, {"status", status}}; }

class ReplyTest : public ScriptClientTest {
 protected:
  void run(const std::vector<ReplyCase>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const auto& c = cases[i];
      SCOPED_TRACE(c.name);
      const std::string name = "reply-" + std::to_string(i);
      Json rule = c.rule;
      // One rule answers the three calls below, so this count must follow the number of calls made
      // per row.
      rule["times"] = 3;
      stand_in().add_rules(path(name), Json::array({rule}));
      const std::string token = ScriptServiceStandIn::kToken;
      EXPECT_EQ(outcome(restore_google_note({{"url", url(name)}, {"token", token}, {"id", "n"}})), c.shared);
      // The save checks URL and token before it sends, so the token must be a full-length one or
      // the reply would never be read. Tags and pinned can be left out: the save body has fixed
      // values for them.
      EXPECT_EQ(outcome(save_to_google({{"url", url(name)}, {"token", token}, {"category", ""}, {"content", "x"},
                                        {"imageRefs", Json::array()}, {"textStyle", nullptr}})),
                c.save);
      EXPECT_EQ(outcome(get_google_notes({{"url", url(name)}, {"token", token}, {"category", ""}})), c.list);
    }
  }
};

// Success counts only as the JSON value true; then data is the result and error is ignored.
// Otherwise a string error is passed on unchanged, even an empty one, and anything else gives the
// command's default text. The HTTP status has no say: success under 404 is still a success. Absent
// data and null data differ for the list alone, which refuses the first and returns null for the
// second.
TEST_F(ReplyTest, MemberRule) {
  const std::string restore_default = "error: 메모 복원에 실패했습니다.";
  const std::string save_default = "error: Google Sheets 저장에 실패했습니다.";
  const std::string list_default = "error: 메모 목록을 불러오지 못했습니다.";
  // The first row sends slot, name, color and expects color, name, slot, because objects print
  // with their keys sorted.
  const std::vector<ReplyCase> cases = {
      {"success with data", raw(200, R"({"success":true,"data":{"slot":1,"name":"a","color":"b"}})"),
       R"(ok: {"color":"b","name":"a","slot":1})", R"(ok: {"color":"b","name":"a","slot":1})",
       R"(ok: {"color":"b","name":"a","slot":1})"},
      {"success under 404", raw(404, R"({"success":true,"data":[1,2]})"), "ok: [1,2]", "ok: [1,2]", "ok: [1,2]"},
      {"failure under 500", raw(500, R"({"success":false,"error":"boom"})"), "error: boom", "error: boom",
       "error: boom"},
      {"success without data", raw(200, R"({"success":true})"), "ok: null", "ok: null", list_default},
      {"success with null data", raw(200, R"({"success":true,"data":null})"), "ok: null", "ok: null", "ok: null"},
      {"success beats error", raw(200, R"({"success":true,"data":1,"error":"x"})"), "ok: 1", "ok: 1", "ok: 1"},
      {"failure ignores data", raw(200, R"({"success":false,"data":1})"), restore_default, save_default,
       list_default},
      {"success as a string", raw(200, R"({"success":"true","error":"e"})"), "error: e", "error: e", "error: e"},
      {"success as a number", raw(200, R"({"success":1,"data":1})"), restore_default, save_default, list_default},
      {"keys differ in case", raw(200, R"({"Success":true,"Data":1,"Error":"e"})"), restore_default, save_default,
       list_default},
      {"empty error", raw(200, R"({"success":false,"error":""})"), "error: ", "error: ", "error: "},
      {"error kept as sent", raw(200, R"({"success":false,"error":" 다시 시도\n"})"), "error:  다시 시도\n",
       "error:  다시 시도\n", "error:  다시 시도\n"},
      {"error a number", raw(200, R"({"success":false,"error":5})"), restore_default, save_default, list_default},
      {"error an object", raw(200, R"({"error":{"message":"m"}})"), restore_default, save_default, list_default},
      {"error null", raw(200, R"({"success":null,"error":null})"), restore_default, save_default, list_default},
      {"an array", mode("non-object"), restore_default, save_default, list_default},
      {"a string", raw(200, R"("success")"), restore_default, save_default, list_default},
      {"a number", raw(200, "1"), restore_default, save_default, list_default},
      {"null", raw(200, "null"), restore_default, save_default, list_default},
      {"white space around", raw(200, " \r\n\t{\"success\":true,\"data\":2}\n "), "ok: 2", "ok: 2", "ok: 2"},
      {"JSON as plain text", raw(200, R"({"success":true,"data":3})", "text/plain"), "ok: 3", "ok: 3", "ok: 3"},
  };
  run(cases);
}

// Bodies that are no JSON value: the shared reader's one text, and the save command's
// text with the status and its reason phrase.
TEST_F(ReplyTest, BodiesThatAreNotJson) {
  // Unlimited recursion on this many brackets could exhaust the stack; the row using it expects an
  // ordinary read error. Its counterpart with 100 nested arrays must still be accepted, so a depth
  // limit has to lie between the two.
  const std::string deep(100000, '[');
  // Invalid UTF-8 is where the readers differ most. The save replaces bad bytes before parsing:
  // 0xff and the lone 0xc3 become one U+FFFD each, so the string reads as a, two replacements, z.
  // The shared reader refuses the same body. Outside a string the replacement is stray text after
  // the value, so the save fails there too.
  const std::vector<ReplyCase> cases = {
      {"HTML under 200", mode("html"), kReadFailure, format_error("200 OK"), kReadFailure},
      {"HTML under 404", mode("html", 404), kReadFailure, format_error("404 Not Found"), kReadFailure},
      {"HTML under 203", mode("html", 203), kReadFailure, format_error("203 Non Authoritative Information"),
       kReadFailure},
      {"HTML under 413", mode("html", 413), kReadFailure, format_error("413 Payload Too Large"), kReadFailure},
      {"HTML under 418", mode("html", 418), kReadFailure, format_error("418 I'm a teapot"), kReadFailure},
      {"HTML under 422", mode("html", 422), kReadFailure, format_error("422 Unprocessable Entity"), kReadFailure},
      {"HTML under 510", mode("html", 510), kReadFailure, format_error("510 Not Extended"), kReadFailure},
      {"HTML under 299", mode("html", 299), kReadFailure, format_error("299 <unknown status code>"), kReadFailure},
      {"empty body", mode("empty", 500), kReadFailure, format_error("500 Internal Server Error"), kReadFailure},
      {"JSON and more", raw(200, R"({"success":true} x)"), kReadFailure, format_error("200 OK"), kReadFailure},
      {"two values", raw(200, R"({"success":true}{})"), kReadFailure, format_error("200 OK"), kReadFailure},
      {"byte-order mark", mode("bom"), kReadFailure, format_error("200 OK"), kReadFailure},
      {"invalid UTF-8 in a string", raw_bytes(200, "{\"success\":true,\"data\":\"a\xff\xc3z\"}"), kReadFailure,
       "ok: \"a\xef\xbf\xbd\xef\xbf\xbdz\"", kReadFailure},
      {"invalid UTF-8 outside strings", raw_bytes(200, "{\"success\":true}\xff"), kReadFailure,
       format_error("200 OK"), kReadFailure},
      {"nesting far too deep", raw(200, "{\"success\":true,\"data\":" + deep), kReadFailure, format_error("200 OK"),
       kReadFailure},
      {"nesting within bounds", Json{{"mode", "deep"}, {"depth", 100}},
       "ok: " + std::string(100, '[') + std::string(100, ']'), "ok: " + std::string(100, '[') + std::string(100, ']'),
       "ok: " + std::string(100, '[') + std::string(100, ']')},
  };
  run(cases);
}

// A body cut short is unreadable for every command, the save command included; a body
// past the size cap reads as no JSON.
TEST_F(ReplyTest, BodiesCutShortOrTooLarge) {
  // The 64 << 20 is 67,108,864, and one more passes the cap. The save column tells the two
  // failures apart: a broken transfer gives the read failure, an oversized body the format error
  // with its status.
  const std::vector<ReplyCase> cases = {
      {"truncated", mode("truncated", 200), kReadFailure, kReadFailure, kReadFailure},
      {"over 64 MiB", {{"mode", "large"}, {"size", (64 << 20) + 1}}, kReadFailure, format_error("200 OK"),
       kReadFailure},
  };
  run(cases);
}

}  // namespace
}  // namespace plumquill::script_client
