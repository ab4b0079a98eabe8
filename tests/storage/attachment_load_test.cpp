/*
 * Exercises load_local_attachment on files that a real save wrote or that the test planted itself.
 * An id maps to two files: the .bin file decides between null, an error and an object, while the
 * .json file only supplies the media type. A bad data file therefore fails the load, whereas
 * absent or unusable metadata just gives the default type.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "storage/attachments.h"
#include "storage/commands.h"
#include "storage/messages.h"
#include "storage_test_support.h"

namespace plumquill::storage {
namespace {

using testing::Fault;
using testing::FaultyCalls;
using testing::write_bytes;
namespace fs = std::filesystem;

class AttachmentLoadTest : public testing::StorageTest {
 protected:
  fs::path data_file(const std::string& id) const { return attachments() / (id + ".bin"); }
  fs::path meta_file(const std::string& id) const { return attachments() / (id + ".json"); }
  // Uses EXPECT because ASSERT needs a void function. After a failed load it returns "", which
  // matches no expected type in these tests, so the caller's comparison fails too and nothing is
  // read from an absent value.
  std::string loaded_media_type(const std::string& id) {
    auto loaded = load_local_attachment(id);
    EXPECT_TRUE(loaded.has_value() && loaded->is_object()) << id;
    return loaded && loaded->is_object() ? (*loaded)["mimeType"].get<std::string>() : "";
  }
};

TEST_F(AttachmentLoadTest, SavedAttachmentComesBackWithItsBytesAndMediaType) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
  ASSERT_TRUE(save_local_attachment("image-1", " image/webp ", base64_encode(bytes)));
  auto loaded = load_local_attachment("image-1");
  ASSERT_TRUE(loaded);
  // Comparing the dumped text also fixes the key order, mimeType before dataBase64, and shows that
  // the blanks around the type were dropped on saving.
  EXPECT_EQ(dump_json(*loaded), R"({"mimeType":"image/webp","dataBase64":")" + base64_encode(bytes) + "\"}");
}

TEST_F(AttachmentLoadTest, NoDataFileIsNullEvenWithMetadata) {
  EXPECT_EQ(load_local_attachment(std::string(200, 'a')), OrderedJson(nullptr));
  write_bytes(meta_file("meta-only"), R"({"mimeType":"image/png"})");
  EXPECT_EQ(load_local_attachment("meta-only"), OrderedJson(nullptr));
  EXPECT_FALSE(fs::exists(data_file("meta-only")));
}

TEST_F(AttachmentLoadTest, DataFileMustHoldOneByteTo10MiB) {
  const auto invalid = fail(std::string(messages::kStoredAttachmentInvalid));
  write_bytes(data_file("empty"), "");
  EXPECT_EQ(load_local_attachment("empty"), invalid);
  write_bytes(data_file("over"), std::string(kMaxAttachmentBytes + 1, 'o'));
  EXPECT_EQ(load_local_attachment("over"), invalid);
  write_bytes(data_file("largest"), std::string(kMaxAttachmentBytes, 'l'));
  auto loaded = load_local_attachment("largest");
  ASSERT_TRUE(loaded);
  // Base64 turns each started group of 3 bytes into 4 characters: 10,485,760 bytes make 3,495,254
  // groups, the last one padded, so 13,981,016 characters.
  EXPECT_EQ((*loaded)["dataBase64"].get<std::string>().size(), 13'981'016u);
}

TEST_F(AttachmentLoadTest, UnreadableDataFileFailsWithTheSystemText) {
  fs::create_directories(data_file("folder"));
  EXPECT_EQ(load_local_attachment("folder"), fail("Is a directory (os error 21)"));

  write_bytes(data_file("locked"), "bytes");
  // The file is written first, then its open is made to fail. A mode without read permission would
  // not do the same for tests run as root.
  FaultyCalls calls({{Fault::Call::open, "locked.bin", EACCES}});
  ScopedSystemCalls scoped(calls);
  EXPECT_EQ(load_local_attachment("locked"), fail("Permission denied (os error 13)"));
}

TEST_F(AttachmentLoadTest, MetadataIsReadLeniently) {
  // An empty expected value stands for kDefaultMediaType. Two rows are easy to misread: a
  // one-element array is read as the media type by position, and a value that is not blank keeps
  // its surrounding spaces, since loading does not trim. A repeated mimeType key falls back
  // instead of letting the last one win.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\"mimeType\":\"image/jpeg\"}\n", "image/jpeg"},
      {R"({"a":[1,{"b":[]}],"mimeType":"image/jpeg","c":{"mimeType":5}})", "image/jpeg"},
      {R"({"mimeType":" image/jpeg "})", " image/jpeg "},
      {R"({"mime\u0054ype":"image/gif"})", "image/gif"},
      {R"(["image/png"])", "image/png"},
      {"\t\r\n {\"mimeType\":\"text/plain\"} \t\r\n", "text/plain"},
      {R"({"mimeType":"\u00e9\ud83d\ude00"})", "\u00e9\U0001F600"},
      // Everything below falls back.
      {R"({"mimeType":""})", ""},
      {R"({"mimeType":"   "})", ""},
      {"{\"mimeType\":\"\u3000\"}", ""},
      {R"({"mimeType":null})", ""},
      {R"({"mimeType":5})", ""},
      {R"({"mimeType":["image/png"]})", ""},
      {R"({"mimeType":"image/png","mimeType":"image/gif"})", ""},
      {R"({"mimeType":"image/png","mimeType":null})", ""},
      {R"({"MimeType":"image/png"})", ""},
      {R"({})", ""},
      {R"({"mimeType":"image/png"} x)", ""},
      {R"({"mimeType":"image/png"}{})", ""},
      {"\xEF\xBB\xBF{\"mimeType\":\"image/png\"}", ""},
      {std::string("{\0\"\0m\0", 7), ""},  // UTF-16
      {"{\"mimeType\":\"image/\xff\"}", ""},
      {R"({"mimeType":"\ud800"})", ""},
      {R"([])", ""},
      {R"(["image/png","image/gif"])", ""},
      {R"([5])", ""},
      {R"("image/png")", ""},
      {R"({"mimeType":"image/png")", ""},
      {"", ""},
  };
  write_bytes(data_file("a"), "bytes");
  for (const auto& [content, expected] : cases) {
    write_bytes(meta_file("a"), content);
    EXPECT_EQ(loaded_media_type("a"), expected.empty() ? std::string(kDefaultMediaType) : expected) << content;
  }
  fs::remove(meta_file("a"));
  EXPECT_EQ(loaded_media_type("a"), kDefaultMediaType);
  // A folder under the metadata name can't be read as a file, and even that falls back instead of
  // failing the load.
  fs::create_directories(meta_file("a"));
  EXPECT_EQ(loaded_media_type("a"), kDefaultMediaType);
}

}  // namespace
}  // namespace plumquill::storage
