// The commands against the stand-in's service: a note's life from creation to purge,
// attachments and categories, every answer arriving through the Apps Script redirect.
#include <gtest/gtest.h>

#include "fixture.h"

namespace plumquill::script_client {
namespace {

class ServiceTest : public ScriptClientTest {
 protected:
  Json with(Json arguments) const {
    arguments["url"] = url("store");
    arguments["token"] = std::string(ScriptServiceStandIn::kToken) + "\n";
    return arguments;
  }
  Json ok(Command command, Json arguments) const {
    auto result = command(with(std::move(arguments)));
    EXPECT_TRUE(result) << result.error();
    return result ? *result : Json();
  }
  Json update(const Json& note, const std::string& content, std::int64_t revision, bool archived = false) const {
    return with({{"id", note["id"]}, {"category", note["category"]}, {"content", content}, {"tags", ""},
                 {"pinned", false}, {"archived", archived}, {"revision", revision}, {"sortOrder", -1},
                 {"imageRefs", note["imageRefs"]}, {"textStyle", note["textStyle"]}});
  }
};

TEST_F(ServiceTest, NoteLifeCycle) {
  const Json style = {{"fontSize", 18}, {"bold", false}, {"color", "#302c20"}};
  const Json note = ok(save_to_google, {{"category", " 수학 "}, {"content", "  적분 연습\n"},
                                        {"imageRefs", Json::array()}, {"textStyle", style}});
  EXPECT_EQ(note["content"], "적분 연습");
  EXPECT_EQ(note["category"], "수학");
  EXPECT_EQ(note["revision"], 1);
  EXPECT_EQ(note["textStyle"], style);

  EXPECT_EQ(ok(get_google_notes, {{"category", "수학"}}).size(), 1u);
  EXPECT_EQ(ok(get_google_notes, {{"category", " "}}).size(), 1u);  // blank asks for every category
  EXPECT_EQ(ok(get_google_notes, {{"category", "국어"}}), Json::array());

  const Json updated = ok(update_google_note, update(note, "적분 연습 2", 1));
  EXPECT_EQ(updated["revision"], 2);
  // An edit made from the older revision is refused with the service's own text.
  const auto stale = update_google_note(update(note, "다른 기기", 1));
  ASSERT_FALSE(stale);
  EXPECT_NE(stale.error().find("다른 기기에서 이 메모가 먼저 수정되었습니다"), std::string::npos) << stale.error();

  EXPECT_EQ(ok(delete_google_note, {{"id", note["id"]}}), nullptr);
  EXPECT_EQ(ok(get_google_notes, {{"category", ""}}), Json::array());
  const Json trash = ok(get_google_trash, Json::object());
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_EQ(trash[0]["id"], note["id"]);
  const Json restored = ok(restore_google_note, {{"id", note["id"]}});
  EXPECT_EQ(restored["archived"], false);
  EXPECT_EQ(restored["content"], "적분 연습 2");

  const Json second = ok(save_to_google, {{"category", ""}, {"content", "b"}, {"imageRefs", Json::array()},
                                          {"textStyle", nullptr}});
  EXPECT_EQ(ok(purge_google_note, {{"id", note["id"]}}), nullptr);
  EXPECT_EQ(ok(purge_google_notes, {{"ids", {second["id"], " ", "missing"}}}), nullptr);
  EXPECT_EQ(stand_in().state(deployment("store"))["notes"], Json::array());

  // The service's failure texts come through unchanged.
  EXPECT_EQ(outcome(restore_google_note(with({{"id", "gone"}}))), "error: 메모를 찾을 수 없습니다.");

  // The token travelled in the request bodies only: in no URL and no header, on
  // either host.
  for (const Json& request : stand_in().requests()) {
    EXPECT_EQ(request["path"].get<std::string>().find(ScriptServiceStandIn::kToken), std::string::npos);
    EXPECT_EQ(dump_json(request["rawHeaders"]).find(ScriptServiceStandIn::kToken), std::string::npos);
  }
}

TEST_F(ServiceTest, AttachmentsAndCategories) {
  const Json image = ok(upload_google_image, {{"localId", " img-1 "}, {"mimeType", "image/png"}, {"name", "a.png"},
                                              {"dataBase64", "aGVsbG8="}});
  EXPECT_EQ(image, Json({{"localId", "img-1"}, {"driveFileId", "drive-1"}, {"mimeType", "image/png"},
                         {"name", "a.png"}, {"kind", "image"}, {"size", 5}}));
  const Json file = ok(upload_google_file, {{"localId", "f-1"}, {"mimeType", "application/pdf"}, {"name", "b.pdf"},
                                            {"dataBase64", ""}});
  EXPECT_EQ(file["kind"], "file");
  EXPECT_EQ(ok(get_google_image, {{"driveFileId", image["driveFileId"]}}),
            Json({{"dataBase64", "aGVsbG8="}, {"mimeType", "image/png"}}));
  EXPECT_EQ(ok(get_google_file_url, {{"driveFileId", file["driveFileId"]}}),
            Json({{"url", "https://drive.google.com/file/d/drive-2/view"}}));

  // A note saved with the uploaded reference keeps it, normalised to its six fields.
  Json ref = image;
  ref["appData"] = {{"x", 1}};
  const Json note = ok(save_to_google, {{"category", ""}, {"content", "사진"}, {"imageRefs", {ref}},
                                        {"textStyle", nullptr}});
  EXPECT_EQ(note["imageRefs"], Json::array({image}));

  EXPECT_EQ(ok(get_google_categories, Json::object()), Json::array());
  const Json categories = {{{"slot", 1}, {"name", "해야할 일"}, {"color", "#cfe9ff"}}, {2, "수학", "#e3e7ff"}};
  const Json saved = ok(save_google_categories, {{"categories", categories}});
  const std::string as_page_sees_it =
      R"([{"color":"#cfe9ff","name":"해야할 일","slot":1},{"color":"#e3e7ff","name":"수학","slot":2}])";
  EXPECT_EQ(dump_json(saved), as_page_sees_it);
  EXPECT_EQ(dump_json(ok(get_google_categories, Json::object())), as_page_sees_it);
}

// The service refuses a wrong token with its own text; only the note save checks
// the token's length itself.
TEST_F(ServiceTest, TokenIsJudgedByTheService) {
  const Json wrong = {{"url", url("store")}, {"token", "   "}, {"category", ""}};
  EXPECT_EQ(outcome(get_google_notes(wrong)), "error: API 토큰이 올바르지 않습니다.");
  EXPECT_EQ(parse_json(posted("store").at(0))->at("token"), "");
}

}  // namespace
}  // namespace plumquill::script_client
