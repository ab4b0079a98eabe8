// Argument intake of the script-service commands: every kind and record, exact texts,
// and the first failing key in reading order ending the call before anything is sent.
#include <gtest/gtest.h>

#include "fixture.h"

namespace plumquill::script_client {
namespace {

// Sends faulty arguments to the script-service commands and compares the whole error text. Most
// tests are tables: a row supplies a faulty value or argument set, the command runs on it, and
// outcome turns its result into the text to compare. Tables aimed at the "args" address end by
// checking that nothing was posted there. The parsed result is dereferenced unchecked, so every
// text given to parse must be valid JSON, even where it is a wrong argument.
Json parse(const std::string& text) { return *parse_json(text); }

// A record that passes without kind and size. It stands ahead of a broken one to show that reading
// goes on to the later elements of a list.
const char* kRef = R"({"localId":"l","driveFileId":"d","mimeType":"image/png","name":"a.png"})";

class ArgumentsTest : public ScriptClientTest {
 protected:
  // A full set of keys for update_google_note, built anew on each call. A row changes one key of
  // it, so the reported error can only come from that key.
  Json update_arguments() const {
    return parse(R"({"url":")" + url("args") + R"(","token":"t","id":"n","category":"c","content":"x","tags":"",
      "pinned":false,"archived":false,"revision":1,"sortOrder":-5,"imageRefs":[],"textStyle":null})");
  }
};

// One change to the full argument set. The key is both the one replaced or removed and the one the
// error must name.
struct Case {
  std::string key;
  std::string value;  // JSON; empty removes the key
  std::string reason;
};

// Every kind of `update_google_note` (text, boolean, i64, list of ImageRef, any JSON)
// against values it refuses, with the reader's exact words.
TEST_F(ArgumentsTest, UpdateNoteRefusesEachKindWithTheReadersWords) {
  const std::string ref = kRef;
  // The number rows turn on how JSON numbers are held. 9223372036854775808 is one above the i64
  // maximum but still fits an unsigned 64-bit integer, so it is an integer with an invalid value.
  // -9223372036854775809 and 18446744073709551616 fit neither kind and become floating point,
  // which is an invalid type. 2.0 and 1e3 are floating point as well, though their values are
  // whole. textStyle has a row only for its absence, since it takes any JSON.
  const std::vector<Case> cases = {
      {"url", "", "command update_google_note missing required key url"},
      {"url", "null", "invalid type: null, expected a string"},
      {"token", "5", "invalid type: integer `5`, expected a string"},
      {"id", "1.5", "invalid type: floating point `1.5`, expected a string"},
      {"category", "true", "invalid type: boolean `true`, expected a string"},
      {"content", "[]", "invalid type: sequence, expected a string"},
      {"tags", "{}", "invalid type: map, expected a string"},
      {"tags", "", "command update_google_note missing required key tags"},
      {"pinned", "0", "invalid type: integer `0`, expected a boolean"},
      {"pinned", "1", "invalid type: integer `1`, expected a boolean"},
      {"pinned", R"("true")", R"(invalid type: string "true", expected a boolean)"},
      {"archived", "null", "invalid type: null, expected a boolean"},
      {"revision", "3.5", "invalid type: floating point `3.5`, expected i64"},
      {"revision", "2.0", "invalid type: floating point `2.0`, expected i64"},
      {"revision", "1e3", "invalid type: floating point `1000.0`, expected i64"},
      {"revision", R"("3")", R"(invalid type: string "3", expected i64)"},
      {"revision", "null", "invalid type: null, expected i64"},
      {"revision", "9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"sortOrder", "-9223372036854775809", "invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {"sortOrder", "18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected i64"},
      {"imageRefs", "null", "invalid type: null, expected a sequence"},
      {"imageRefs", "{}", "invalid type: map, expected a sequence"},
      {"imageRefs", R"("x")", R"(invalid type: string "x", expected a sequence)"},
      {"textStyle", "", "command update_google_note missing required key textStyle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.value);
    Json arguments = update_arguments();
    // A missing key and a null value are different failures: the first gives the missing-key text,
    // the second a type error.
    if (c.value.empty()) {
      arguments.erase(c.key);
    } else {
      arguments[c.key] = parse(c.value);
    }
    EXPECT_EQ(outcome(update_google_note(arguments)),
              "error: invalid args `" + c.key + "` for command `update_google_note`: " + c.reason);
  }
  // Checked once after the loop, since a request sent by any row would still be recorded here.
  EXPECT_TRUE(posted("args").empty());
}

// ImageRef read from objects (members in key order, then absent required fields in
// field order) and from arrays (fields by position), with the reader's messages.
TEST_F(ArgumentsTest, ImageRefRecords) {
  // Several rows hold two faults to fix which one wins. With driveFileId 1 and size "x",
  // driveFileId is reported because its key sorts first. With size "2048" and no name, size is
  // reported because present members are read before absent fields are looked for. LocalId does
  // not stand in for localId. kind and size may be left out of an object but may not be null, and
  // an array must hold all six elements. In [1,"d"] the wrong first element is reported before the
  // short length.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(["x"])", R"(invalid type: string "x", expected struct ImageRef)"},
      {"[5]", "invalid type: integer `5`, expected struct ImageRef"},
      {"[null]", "invalid type: null, expected struct ImageRef"},
      {R"([{"localId":"l","mimeType":"m","name":"n"}])", "missing field `driveFileId`"},
      {R"([{"driveFileId":"d","name":"n"}])", "missing field `localId`"},
      {R"([{"LocalId":"l","driveFileId":"d","mimeType":"m","name":"n"}])", "missing field `localId`"},
      {R"([{"localId":"l","driveFileId":1,"mimeType":"m","name":"n","size":"x"}])",
       "invalid type: integer `1`, expected a string"},
      {R"([{"localId":"l","driveFileId":"d","mimeType":"m","size":"2048"}])",
       R"(invalid type: string "2048", expected u64)"},
      {R"([{"localId":"l","driveFileId":"d","mimeType":"m","name":"n","kind":null}])",
       "invalid type: null, expected a string"},
      {R"([{"localId":"l","driveFileId":"d","mimeType":"m","name":"n","size":null}])",
       "invalid type: null, expected u64"},
      {R"([{"localId":"l","driveFileId":"d","mimeType":"m","name":"n","size":2048.0}])",
       "invalid type: floating point `2048.0`, expected u64"},
      {R"([{"localId":"l","driveFileId":"d","mimeType":"m","name":"n","size":2.048e3}])",
       "invalid type: floating point `2048.0`, expected u64"},
      {R"([{"localId":"l","driveFileId":"d","mimeType":"m","name":"n","size":-1}])",
       "invalid value: integer `-1`, expected u64"},
      {R"([{"localId":"l","driveFileId":"d","mimeType":"m","name":"n","size":18446744073709551616}])",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"[[]]", "invalid length 0, expected struct ImageRef with 6 elements"},
      {R"([["l","d","m"]])", "invalid length 3, expected struct ImageRef with 6 elements"},
      {R"([[1,"d"]])", "invalid type: integer `1`, expected a string"},
      {R"([["l","d","m","n","image",1,"extra"]])", "invalid length 7, expected fewer elements in array"},
      {R"([["l","d","m","n","image",-2]])", "invalid value: integer `-2`, expected u64"},
      {"[" + std::string(kRef) + "," + kRef + R"(,{"localId":"third"}])", "missing field `driveFileId`"},
  };
  for (const auto& [refs, reason] : cases) {
    SCOPED_TRACE(refs);
    Json arguments = update_arguments();
    // The full set holds an empty list here, and all keys read before it are valid, so the error
    // comes from the records alone.
    arguments["imageRefs"] = parse(refs);
    EXPECT_EQ(outcome(update_google_note(arguments)),
              "error: invalid args `imageRefs` for command `update_google_note`: " + reason);
  }
  // save_to_google reads the same record.
  const Json save = parse(R"({"url":")" + url("args") + R"(","token":"t","category":"c","content":"x",
    "imageRefs":[{"localId":"l","mimeType":"m","name":"n"}],"textStyle":null})");
  EXPECT_EQ(outcome(save_to_google(save)),
            "error: invalid args `imageRefs` for command `save_to_google`: missing field `driveFileId`");
  // Covers both commands, as both were given the same address.
  EXPECT_TRUE(posted("args").empty());
}

// The categories list: CategoryConfig objects or three-element arrays, slot a u8.
TEST_F(ArgumentsTest, CategoryConfigRecords) {
  // A slot runs from 0 to 255. 256 and -1 are integers out of range, so they are invalid values,
  // while 1.5 and "1" are invalid types. In the last row the array record passes and the object
  // after it lacks both name and color; name is reported, being the earlier field. An empty text
  // stands for an absent key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "command save_google_categories missing required key categories"},
      {"null", "invalid type: null, expected a sequence"},
      {"{}", "invalid type: map, expected a sequence"},
      {R"("a")", R"(invalid type: string "a", expected a sequence)"},
      {R"(["x"])", R"(invalid type: string "x", expected struct CategoryConfig)"},
      {R"([{"slot":256,"name":"a","color":"b"}])", "invalid value: integer `256`, expected u8"},
      {R"([{"slot":-1,"name":"a","color":"b"}])", "invalid value: integer `-1`, expected u8"},
      {R"([{"slot":1.5,"name":"a","color":"b"}])", "invalid type: floating point `1.5`, expected u8"},
      {R"([{"slot":"1","name":"a","color":"b"}])", R"(invalid type: string "1", expected u8)"},
      {R"([{"name":"a","color":"b"}])", "missing field `slot`"},
      {R"([{"slot":1,"color":"b"}])", "missing field `name`"},
      {R"([{"slot":1,"name":"a"}])", "missing field `color`"},
      {R"([{"slot":1,"name":null,"color":"b"}])", "invalid type: null, expected a string"},
      {R"([[1,"a"]])", "invalid length 2, expected struct CategoryConfig with 3 elements"},
      {R"([[1,"a","b","c"]])", "invalid length 4, expected fewer elements in array"},
      {R"([[1,"a","b"],{"slot":2}])", "missing field `name`"},
  };
  for (const auto& [categories, reason] : cases) {
    SCOPED_TRACE(categories);
    // Starts without categories, so the row with the empty text needs no removal to test the
    // missing key.
    Json arguments = parse(R"({"url":")" + url("args") + R"(","token":"t"})");
    if (!categories.empty()) arguments["categories"] = parse(categories);
    EXPECT_EQ(outcome(save_google_categories(arguments)),
              "error: invalid args `categories` for command `save_google_categories`: " + reason);
  }
  EXPECT_TRUE(posted("args").empty());
}

// A list of texts is refused as a whole for one wrong element, even when a good one comes before
// it.
TEST_F(ArgumentsTest, ListOfTexts) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", "invalid type: null, expected a sequence"},
      {R"("a")", R"(invalid type: string "a", expected a sequence)"},
      {R"(["a",1])", "invalid type: integer `1`, expected a string"},
      {R"(["a",null])", "invalid type: null, expected a string"},
  };
  for (const auto& [ids, reason] : cases) {
    SCOPED_TRACE(ids);
    // The row's text is pasted in as raw JSON, so a string in it must bring its own quotes.
    const Json arguments = parse(R"({"url":")" + url("args") + R"(","token":"t","ids":)" + ids + "}");
    EXPECT_EQ(outcome(purge_google_notes(arguments)),
              "error: invalid args `ids` for command `purge_google_notes`: " + reason);
  }
  EXPECT_TRUE(posted("args").empty());
}

// Only the first failing key in reading order is reported; keys are exact.
TEST_F(ArgumentsTest, FirstFailingKeyInReadingOrder) {
  // Holds the command together with its name, because the error repeats the name and it cannot be
  // had from the function. The arguments are the complete JSON text, not a change to a valid set.
  struct OrderCase {
    Command command;
    std::string name;
    std::string arguments;
    // The key that must be reported, though later keys may be missing or wrong too.
    std::string key;
    std::string reason;
  };
  // The first three rows move the fault along the reading order. With only a bad revision, url is
  // reported; with all keys before pinned present, pinned is; once pinned is there, revision is
  // reported ahead of the absent sortOrder, imageRefs and textStyle. Arguments that are null or an
  // array count as having no keys, so url is missing. The last row has an odd url and token, yet
  // the absent textStyle is reported, so all keys are read before the content of those two is
  // judged.
  const std::vector<OrderCase> cases = {
      {update_google_note, "update_google_note", R"({"revision":3.5})", "url",
       "command update_google_note missing required key url"},
      {update_google_note, "update_google_note",
       R"({"url":"u","token":"t","id":"i","category":"c","content":"x","tags":"","archived":false,"revision":3.5})",
       "pinned", "command update_google_note missing required key pinned"},
      {update_google_note, "update_google_note",
       R"({"url":"u","token":"t","id":"i","category":"c","content":"x","tags":"","pinned":true,"archived":false,
           "revision":3.5})",
       "revision", "invalid type: floating point `3.5`, expected i64"},
      {upload_google_image, "upload_google_image", R"({"url":"u","token":"t","mimeType":"m","name":"n"})", "localId",
       "command upload_google_image missing required key localId"},
      {delete_google_note, "delete_google_note", R"({"url":"u"})", "token",
       "command delete_google_note missing required key token"},
      {get_google_image, "get_google_image", R"({"url":"u","token":"t","driveFileId":7})", "driveFileId",
       "invalid type: integer `7`, expected a string"},
      {get_google_trash, "get_google_trash", R"({"URL":"u","token":"t"})", "url",
       "command get_google_trash missing required key url"},
      {save_google_categories, "save_google_categories", R"({"token":"t","categories":null})", "url",
       "command save_google_categories missing required key url"},
      {get_google_notes, "get_google_notes", "null", "url", "command get_google_notes missing required key url"},
      {get_google_categories, "get_google_categories", R"(["u","t"])", "url",
       "command get_google_categories missing required key url"},
      {save_to_google, "save_to_google",
       R"({"url":"bad","token":"short","category":"c","content":"x","imageRefs":[]})", "textStyle",
       "command save_to_google missing required key textStyle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.arguments);
    // These rows use made-up addresses, not the one the other tables watch, so the error text
    // alone shows where the call ended.
    EXPECT_EQ(outcome(c.command(parse(c.arguments))),
              "error: invalid args `" + c.key + "` for command `" + c.name + "`: " + c.reason);
  }
}

}  // namespace
}  // namespace plumquill::script_client
