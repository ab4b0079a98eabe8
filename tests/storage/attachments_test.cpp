/*
 * Tests saving and deleting attachments, with loads to confirm what is left on disk. A save checks
 * the notes folder, the id and the data before it creates anything, then writes the .bin file and
 * after it the .json file, each through a temporary file that is renamed into place. A file that
 * already exists is kept, so tests that need a fresh write use a new id or clear the folder first.
 * Faulty system calls are in force only inside a ScopedSystemCalls scope; checks after it see the
 * real file system.
 */
#include "storage/attachments.h"

#include <unistd.h>

#include <barrier>
#include <thread>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "storage/commands.h"
#include "storage/messages.h"
#include "storage_test_support.h"

namespace plumquill::storage {
namespace {

using testing::Fault;
using testing::FaultyCalls;
using testing::names_in;
using testing::read_bytes;
using testing::write_bytes;
namespace fs = std::filesystem;

const std::string kIdText(messages::kAttachmentIdInvalid);
const std::string kSizeText(messages::kAttachmentTooLarge);
const std::string kEmptyText(messages::kAttachmentEmpty);
const std::string kDataText(messages::kAttachmentDataInvalid);

class AttachmentTest : public testing::StorageTest {
 protected:
  fs::path data_file(const std::string& id) const { return attachments() / (id + ".bin"); }
  fs::path meta_file(const std::string& id) const { return attachments() / (id + ".json"); }
  // Inserts the type without escaping, so it only suits types free of quotes, backslashes and
  // control characters. The cases that need escapes spell out their JSON instead.
  static std::string meta(std::string_view mime_type) { return R"({"mimeType":")" + std::string(mime_type) + "\"}"; }
  Status save(const std::string& id, std::string_view bytes, const std::string& mime_type = "image/png") {
    return save_local_attachment(id, mime_type, base64_encode(bytes));
  }
  std::set<std::string> temp_files() {
    std::set<std::string> temps;
    for (const auto& name : names_in(attachments()))
      if (name.ends_with(".tmp")) temps.insert(name);
    return temps;
  }
};

// An id becomes a file name, so it is limited to 1 to 200 ASCII letters, digits, hyphens and
// underscores. A dot or a slash could otherwise change which file is meant.
TEST_F(AttachmentTest, IdRuleIsTheSameForEveryCommand) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {std::string(200, 'a'), true},
      {"image-0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"file-AZ_az-09", true},
      {std::string(201, 'a'), false},
      {"", false},
      {"a.b", false},
      {".", false},
      {"a/b", false},
      {"a\\b", false},
      {"a b", false},
      {" a", false},
      {"메모", false},
      {std::string("a\0b", 3), false},
  };
  // For a valid id the order matters: the load needs the saved file, and the delete clears both
  // files so that the folder is empty at the end.
  for (const auto& [id, valid] : cases) {
    if (valid) {
      EXPECT_TRUE(save(id, "x")) << id;
      EXPECT_TRUE(load_local_attachment(id)) << id;
      EXPECT_TRUE(delete_local_attachment(id)) << id;
    } else {
      EXPECT_EQ(save(id, "x"), fail(kIdText)) << id;
      EXPECT_EQ(load_local_attachment(id), fail(kIdText)) << id;
      EXPECT_EQ(delete_local_attachment(id), fail(kIdText)) << id;
    }
  }
  EXPECT_TRUE(names_in(attachments()).empty());
}

TEST_F(AttachmentTest, MissingNotesFolderIsReportedBeforeTheId) {
  ::unsetenv("HOME");
  const auto no_folder = fail(std::string(messages::kNoUserFolder));
  // The id and the data are wrong here as well, so the result shows which check comes first.
  EXPECT_EQ(save_local_attachment("bad/id", "", "not base64"), no_folder);
  EXPECT_EQ(load_local_attachment("bad/id"), no_folder);
  EXPECT_EQ(delete_local_attachment("bad/id"), no_folder);
}

TEST_F(AttachmentTest, DataMustBeStrictBase64OfOneByteTo10MiB) {
  // Decoding accepts one spelling per value. "QR==" is refused because R is 010001: its first two
  // bits complete the byte 0x41, and the four left over are 0001 instead of zero. Line breaks, the
  // URL alphabet and missing padding are refused too.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"QQ", kDataText},   {"QR==", kDataText},        {" QQ==", kDataText},  {"QQ==\n", kDataText},
      {"-w==", kDataText}, {"_w==", kDataText},        {"Q===", kDataText},   {"data:image/png;base64,QQ==", kDataText},
      {"", kEmptyText},    {"QUJD\nREVG", kDataText},
  };
  for (const auto& [text, error] : refused) EXPECT_EQ(save_local_attachment("a", "", text), fail(error)) << text;
  // Refused data must not even create the folder. This has to be checked before the first
  // successful save below.
  EXPECT_FALSE(fs::exists(attachments()));

  ASSERT_TRUE(save_local_attachment("a", "", "QQ=="));
  EXPECT_EQ(read_bytes(data_file("a")), "A");
  ASSERT_TRUE(save_local_attachment("plus", "", "+w=="));
  // The + is 62, or 111110, and w is 48, or 110000. The first eight bits are 11111011, which is
  // 0xFB.
  EXPECT_EQ(read_bytes(data_file("plus")), "\xFB");

  EXPECT_EQ(save("too-big", std::string(kMaxAttachmentBytes + 1, 'z')), fail(kSizeText));
  EXPECT_FALSE(fs::exists(data_file("too-big")));
  ASSERT_TRUE(save("largest", std::string(kMaxAttachmentBytes, 'z')));
  EXPECT_EQ(fs::file_size(data_file("largest")), kMaxAttachmentBytes);
}

TEST_F(AttachmentTest, MediaTypeIsTrimmedDefaultedCutAndEscaped) {
  const std::string syllables_130 = [] {
    std::string s;
    for (int i = 0; i < 130; ++i) s += "가";
    return s;
  }();
  // The steps run in order: trim, default if empty, cut to 120 characters, escape. The cut counts
  // characters, not bytes: 130 syllables of 3 bytes each keep 120, or 360 bytes. In the
  // 121-character row the cut drops the y and leaves the space before it at the end.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"image/png", R"({"mimeType":"image/png"})"},
      {" \t\r\n", R"({"mimeType":"application/octet-stream"})"},
      {"", R"({"mimeType":"application/octet-stream"})"},
      {"\u3000 image/png\u00A0\u2028", R"({"mimeType":"image/png"})"},
      {syllables_130, meta(syllables_130.substr(0, 360))},
      {std::string(119, 'x') + " y", meta(std::string(119, 'x') + " ")},  // no second trim after the cut
      {"a\"b\\c", R"({"mimeType":"a\"b\\c"})"},
      {"line\nbreak\x01", R"({"mimeType":"line\nbreak\u0001"})"},
      {"text/plain; charset=utf-8", R"({"mimeType":"text/plain; charset=utf-8"})"},
  };
  int n = 0;
  for (const auto& [mime_type, stored] : cases) {
    // Each row needs its own id, because a second save under the same id would keep the first
    // metadata file.
    const std::string id = "m" + std::to_string(n++);
    ASSERT_TRUE(save(id, "x", mime_type)) << mime_type;
    EXPECT_EQ(read_bytes(meta_file(id)), stored) << mime_type;
  }
  // The 24 bytes are the JSON text alone, with no newline after it.
  EXPECT_EQ(read_bytes(meta_file("m0")).size(), 24u);
}

// The two files are judged separately, so a save can fill in the missing half of a pair. Saving
// other bytes under a used id succeeds but leaves the old ones, so new content needs a new id.
TEST_F(AttachmentTest, EachFileIsWrittenOnlyWhenMissing) {
  struct Case {
    const char* state;
    std::optional<std::string> data_before, meta_before;
    std::string data_after, meta_after;
  };
  const std::vector<Case> cases = {
      {"neither", {}, {}, "new", meta("image/new")},
      {"data only", "old", {}, "old", meta("image/new")},
      {"metadata only", {}, meta("image/old"), "new", meta("image/old")},
      {"both", "old", meta("image/old"), "old", meta("image/old")},
  };
  for (const auto& c : cases) {
    fs::remove_all(attachments());
    if (c.data_before) write_bytes(data_file("a"), *c.data_before);
    if (c.meta_before) write_bytes(meta_file("a"), *c.meta_before);
    ASSERT_TRUE(save("a", "new", "image/new")) << c.state;
    EXPECT_EQ(read_bytes(data_file("a")), c.data_after) << c.state;
    EXPECT_EQ(read_bytes(meta_file("a")), c.meta_after) << c.state;
    EXPECT_EQ(names_in(attachments()), (std::set<std::string>{"a.bin", "a.json"})) << c.state;
  }
}

TEST_F(AttachmentTest, FilesAreOwnerOnly) {
  ASSERT_TRUE(save("a", "bytes"));
  EXPECT_EQ(testing::mode_of(data_file("a")), 0600u);
  EXPECT_EQ(testing::mode_of(meta_file("a")), 0600u);
  EXPECT_EQ(testing::mode_of(attachments()), 0700u);
  EXPECT_EQ(testing::mode_of(notes_folder()), 0700u);
}

TEST_F(AttachmentTest, DeleteRemovesWhateverExists) {
  EXPECT_TRUE(delete_local_attachment("never-saved"));  // no folder at all
  ASSERT_TRUE(save("both", "x"));
  // Metadata without a data file must still be deleted: a missing .bin file does not end the
  // delete early.
  write_bytes(meta_file("meta-only"), meta("image/png"));
  EXPECT_TRUE(delete_local_attachment("both"));
  EXPECT_TRUE(delete_local_attachment("meta-only"));
  EXPECT_TRUE(names_in(attachments()).empty());

  // A failure other than "not there" stops at once, and the metadata file stays.
  fs::create_directories(data_file("stuck"));
  write_bytes(meta_file("stuck"), meta("image/png"));
  // The data file is removed first, and on Linux unlinking a folder gives EISDIR. Going on to the
  // metadata would leave the data without its media type.
  EXPECT_EQ(delete_local_attachment("stuck"), fail("Is a directory (os error 21)"));
  EXPECT_TRUE(fs::exists(meta_file("stuck")));
}

TEST_F(AttachmentTest, WriteFileOnceLeavesAnythingAlreadyThereAndNeedsAFolder) {
  fs::create_directories(attachments() / "taken.bin");
  // Anything under the name counts as already written, even a folder, so the call succeeds without
  // touching it.
  EXPECT_TRUE(write_file_once(attachments() / "taken.bin", "bytes"));
  EXPECT_TRUE(fs::is_directory(attachments() / "taken.bin"));
  EXPECT_EQ(names_in(attachments()), std::set<std::string>{"taken.bin"});

  EXPECT_EQ(write_file_once("", "bytes"), fail(std::string(messages::kNoParentFolder)));
}

TEST_F(AttachmentTest, ConcurrentSavesOfOneIdLeaveWholeFilesAndNoTemporaryFile) {
  // Each saver repeats a single letter, so a file mixed from both or cut short equals neither
  // string.
  const std::string first(1 << 20, 'a'), second(1 << 20, 'b');
  for (int round = 0; round < 30; ++round) {
    const std::string id = "race-" + std::to_string(round);
    // The barrier holds each thread until both have arrived, so that their saves overlap as much
    // as possible.
    std::barrier start(2);
    auto saver = [&](const std::string& bytes, const std::string& mime_type) {
      start.arrive_and_wait();
      EXPECT_TRUE(save(id, bytes, mime_type));
    };
    std::thread one(saver, first, "image/a");
    std::thread two(saver, second, "image/b");
    one.join();
    two.join();
    const std::string data = read_bytes(data_file(id));
    // Data and metadata are compared separately because each file has its own winner: the bytes of
    // one saver may end up beside the media type of the other.
    EXPECT_TRUE(data == first || data == second) << id;
    const std::string stored_meta = read_bytes(meta_file(id));
    EXPECT_TRUE(stored_meta == meta("image/a") || stored_meta == meta("image/b")) << stored_meta;
  }
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(AttachmentTest, FailedWritesLeaveNoTemporaryFileAndTheNextSaveSucceeds) {
  using Call = Fault::Call;
  // Each fault names a call, the path text it applies to and the error number. With 0 the write
  // reports no error but takes no bytes, which must end in a failure and not in an endless retry.
  const std::vector<std::pair<Fault, std::string>> cases = {
      {{Call::write, ".tmp", ENOSPC}, "No space left on device (os error 28)"},
      {{Call::write, ".tmp", 0}, "failed to write whole buffer"},
      {{Call::fsync, ".tmp", EIO}, "Input/output error (os error 5)"},
      {{Call::rename, ".tmp", EXDEV}, "Invalid cross-device link (os error 18)"},
  };
  for (const auto& [fault, error] : cases) {
    fs::remove_all(attachments());
    FaultyCalls calls({fault});
    {
      ScopedSystemCalls scoped(calls);
      EXPECT_EQ(save("a", "bytes"), fail(error)) << error;
    }
    EXPECT_TRUE(names_in(attachments()).empty()) << error;  // not even a temporary file
    // The first path opened during the failed save is the temporary file. It lies in the same
    // folder as its target, since a rename can't cross file systems, and its name carries the
    // process id.
    const std::string temp = calls.opened_paths.at(0);
    EXPECT_EQ(fs::path(temp).parent_path(), attachments());
    EXPECT_TRUE(fs::path(temp).filename().string().starts_with(".attachment-" + std::to_string(::getpid()) + "-"))
        << temp;
    // The scope above has ended, so this save uses the real calls and shows that the failure left
    // nothing in its way.
    EXPECT_TRUE(save("a", "bytes")) << error;
    EXPECT_EQ(read_bytes(data_file("a")), "bytes");
  }
}

TEST_F(AttachmentTest, FailedMetadataWriteKeepsTheDataFile) {
  // The last number lets one matching call through: the rename of the data file succeeds and that
  // of the metadata fails.
  FaultyCalls calls({{Fault::Call::rename, ".tmp", EIO, 1}});
  {
    ScopedSystemCalls scoped(calls);
    EXPECT_EQ(save("a", "bytes", "image/png"), fail("Input/output error (os error 5)"));
  }
  EXPECT_EQ(names_in(attachments()), std::set<std::string>{"a.bin"});
  // The data file alone is a usable attachment: it loads with the default type, and a later save
  // under the same id can still add the metadata.
  auto loaded = load_local_attachment("a");
  ASSERT_TRUE(loaded);
  EXPECT_EQ((*loaded)["mimeType"], "application/octet-stream");
}

}  // namespace
}  // namespace plumquill::storage
