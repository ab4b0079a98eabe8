// The request bodies the commands post, byte for byte as the stand-in received them.
#include <gtest/gtest.h>

#include "fixture.h"
#include "script_client/requests.h"

namespace plumquill::script_client {
namespace {

Json parse(const std::string& text) { return *parse_json(text); }

// Adds nothing but a suite name, which deployment() builds into its ids, so names like "bodies-0"
// can't meet those of another suite.
class RequestsTest : public ScriptClientTest {};

// One command of each of the eight records (and the variants of the shared ones),
// with the trimming and fixed members of each.
TEST_F(RequestsTest, BodiesOfEveryRecord) {
  const std::string token = ScriptServiceStandIn::kToken;
  // The token is sent with white space around it and expected here without, so the table also
  // checks its trimming in every row.
  const std::string T = "\"token\":\"" + token + "\"";
  struct Case {
    std::string name;
    Command command;
    std::string arguments;  // without url and token, which every case gets
    // Integers must survive exactly: 9223372036854775807 and 18446744073709551615 would both
    // change if they passed through a double. Inside textStyle, 1e2 comes back as 100.0 and object
    // keys come out sorted.
    std::string body;
  };
  // Trimming is per member: ids, category and content lose outer white space, while an image
  // reference's localId, a category's name and color, and dataBase64 stay as given. Image
  // references and categories may arrive as objects or as arrays in member order, so
  // [255,"","#000"] means slot 255, no name, color #000. Unknown keys are dropped, and an object
  // reference without kind and size gets "" and 0. The purge list drops blanks but keeps order and
  // duplicates: " a ", "", " ", "b", "a" becomes a, b, a.
  const std::vector<Case> cases = {
      {"list", get_google_notes, R"("category":" 수학 ","includeArchived":true)",
       R"({"action":"list",)" + T + R"(,"category":"수학","includeArchived":false,"archivedOnly":false})"},
      {"trash", get_google_trash, R"("category":"ignored")",
       R"({"action":"list",)" + T + R"(,"category":"","includeArchived":true,"archivedOnly":true})"},
      {"save", save_to_google,
       R"("category":"\tA\u3000","content":"\n 첫 줄\n둘째 줄 \u00a0","imageRefs":[
           {"name":"a.png","mimeType":"image/png","driveFileId":"d1","localId":" l1 ","appData":{"x":1}},
           ["l2","d2","application/pdf","b.pdf","file",2048]],
         "textStyle":{"fontSize":16,"bold":true,"color":"#302c20"})",
       R"({"action":"save",)" + T + R"(,"category":"A","content":"첫 줄\n둘째 줄","tags":"","pinned":false,)"
       R"("imageRefs":[{"localId":" l1 ","driveFileId":"d1","mimeType":"image/png","name":"a.png","kind":"","size":0},)"
       R"({"localId":"l2","driveFileId":"d2","mimeType":"application/pdf","name":"b.pdf","kind":"file","size":2048}],)"
       R"("textStyle":{"bold":true,"color":"#302c20","fontSize":16}})"},
      {"save without style", save_to_google, R"("category":"","content":"","imageRefs":[],"textStyle":null)",
       R"({"action":"save",)" + T + R"(,"category":"","content":"","tags":"","pinned":false,"imageRefs":[],"textStyle":null})"},
      {"update", update_google_note,
       R"("id":" note-1\n","category":"c","content":"x ","tags":" t1 t2 ","pinned":true,"archived":false,
         "revision":0,"sortOrder":-1734567890123,"imageRefs":[],"textStyle":[1.5,"s",{"b":null,"a":1e2}])",
       R"({"action":"save",)" + T + R"(,"id":"note-1","category":"c","content":"x","tags":"t1 t2","pinned":true,)"
       R"("archived":false,"revision":0,"sortOrder":-1734567890123,"imageRefs":[],"textStyle":[1.5,"s",{"a":100.0,"b":null}]})"},
      {"update at the i64 bounds", update_google_note,
       R"("id":"n","category":"","content":"","tags":"","pinned":false,"archived":true,
         "revision":9223372036854775807,"sortOrder":-9223372036854775808,
         "imageRefs":[["","","","","",18446744073709551615]],"textStyle":{})",
       R"({"action":"save",)" + T + R"(,"id":"n","category":"","content":"","tags":"","pinned":false,"archived":true,)"
       R"("revision":9223372036854775807,"sortOrder":-9223372036854775808,)"
       R"("imageRefs":[{"localId":"","driveFileId":"","mimeType":"","name":"","kind":"","size":18446744073709551615}],)"
       R"("textStyle":{}})"},
      {"delete", delete_google_note, R"("id":"  local-1  ")", R"({"action":"delete",)" + T + R"(,"id":"local-1"})"},
      {"restore", restore_google_note, R"("id":" ")", R"({"action":"restore",)" + T + R"(,"id":""})"},
      {"purge", purge_google_note, R"("id":"n")", R"({"action":"purge",)" + T + R"(,"id":"n"})"},
      {"purge many", purge_google_notes, R"("ids":[" a ",""," ","b","a"])",
       R"({"action":"purgeMany",)" + T + R"(,"ids":["a","b","a"]})"},
      {"purge many, all blank", purge_google_notes, R"("ids":["","\t"])",
       R"({"action":"purgeMany",)" + T + R"(,"ids":[]})"},
      {"image", get_google_image, R"("driveFileId":"\td1 ")",
       R"({"action":"getImage",)" + T + R"(,"driveFileId":"d1"})"},
      {"file link", get_google_file_url, R"("driveFileId":"d2")",
       R"({"action":"getFileUrl",)" + T + R"(,"driveFileId":"d2"})"},
      {"categories", get_google_categories, R"("categories":[])", R"({"action":"categories",)" + T + "}"},
      {"save categories", save_google_categories,
       R"("categories":[{"color":" #fff ","name":" 수학 ","slot":0,"id":9},[255,"","#000"],{"slot":1,"name":"a","color":"b"}])",
       R"({"action":"saveCategories",)" + T +
           R"(,"categories":[{"slot":0,"name":" 수학 ","color":" #fff "},{"slot":255,"name":"","color":"#000"},)"
           R"({"slot":1,"name":"a","color":"b"}]})"},
      {"save no categories", save_google_categories, R"("categories":[])",
       R"({"action":"saveCategories",)" + T + R"(,"categories":[]})"},
      {"image upload", upload_google_image,
       R"("localId":" img-1 ","mimeType":"application/octet-stream ","name":" 사진.png","dataBase64":" aGk=\n")",
       R"({"action":"uploadImage",)" + T +
           R"(,"localId":"img-1","mimeType":"application/octet-stream","name":"사진.png","dataBase64":" aGk=\n","kind":"image"})"},
      {"file upload", upload_google_file, R"("localId":"f","mimeType":"","name":"","dataBase64":"")",
       R"({"action":"uploadFile",)" + T + R"(,"localId":"f","mimeType":"","name":"","dataBase64":"","kind":"file"})"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "bodies-" + std::to_string(i);
    // The raw literal leaves \r\n as JSON escapes, so the parsed token really ends in a carriage
    // return and a line feed.
    const Json arguments =
        parse(R"({"url":")" + url(name) + R"(","token":" )" + token + R"(\r\n",)" + c.arguments + "}");
    const auto result = c.command(arguments);
    // Comparing the whole list also proves that exactly one request was posted. The command's own
    // result is printed on a mismatch but not checked.
    ASSERT_EQ(posted(name), std::vector<std::string>{c.body}) << outcome(result);
  }
}

// Texts are escaped only where JSON requires: the quotation mark, the backslash and
// the controls below U+0020; the solidus, U+007F and all non-ASCII stay plain UTF-8.
TEST(RequestEncoding, EscapesOnlyWhatJsonRequires) {
  // The space after \x7f matters: a hex escape takes in all hex digits that follow it.
  const std::string text = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f 한글 😀";
  const std::string body = encode_script_id_request({"delete", "t", text});
  EXPECT_EQ(body, R"({"action":"delete","token":"t","id":"q\"b\\s/\b\f\n\r\t\u0001\u001f)"
                  "\x7f 한글 😀\"}");
  EXPECT_EQ(parse_json(body)->at("id"), text);
}

// The categories member is left out when there is no list, and written when it is empty.
TEST(RequestEncoding, CategoriesAbsentOrEmpty) {
  EXPECT_EQ(encode_script_categories_request({"categories", "t", std::nullopt}),
            R"({"action":"categories","token":"t"})");
  // The span has to be spelled out: a bare {} would make an empty optional, the same as nullopt,
  // and the member would be left out.
  EXPECT_EQ(encode_script_categories_request({"saveCategories", "t", std::span<const CategoryConfig>()}),
            R"({"action":"saveCategories","token":"t","categories":[]})");
}

// Trimming removes exactly the White_Space characters at both ends.
TEST_F(RequestsTest, TrimsUnicodeWhiteSpaceOnly) {
  // Many of these take two or three bytes in UTF-8, so trimming has to work on whole characters
  // rather than bytes.
  const std::vector<std::string> white_space = {
      "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
      "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f",
      "\u205f", "\u3000"};
  std::string all;
  for (const auto& c : white_space) all += c;
  std::vector<std::pair<std::string, std::string>> cases;  // id sent -> id in the body
  // The copy between the letters must stay: for a tab, "\ta\tb\t" becomes "a\tb".
  for (const auto& c : white_space) cases.push_back({c + "a" + c + "b" + c, "a" + c + "b"});
  cases.push_back({all + "x" + all, "x"});
  // An id of nothing but white space is still posted, as an empty string.
  cases.push_back({all, ""});
  cases.push_back({"\u200bx\u200b", "\u200bx\u200b"});  // zero-width space is no white space
  cases.push_back({"\ufeffx\ufeff", "\ufeffx\ufeff"});  // nor is the byte-order mark
  cases.push_back({"\u180ex", "\u180ex"});              // nor the Mongolian vowel separator
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [sent, kept] = cases[i];
    SCOPED_TRACE(i);
    const std::string name = "trim-" + std::to_string(i);
    // A one-letter token is enough, since the purge posts without the length check the note save
    // makes. What the call returns doesn't matter here.
    Json arguments = {{"url", url(name)}, {"token", "t"}, {"id", sent}};
    purge_google_note(arguments);
    const auto bodies = posted(name);
    // Must stop the test on failure, because the next line reads the first body.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(parse_json(bodies[0])->at("id"), kept);
  }
}

}  // namespace
}  // namespace plumquill::script_client
