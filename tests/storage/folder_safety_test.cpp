// The notes, recovery and attachments folders are the user's alone, and a temporary file
// is always made new: nothing planted in a folder can lead note data out of it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "storage/commands.h"
#include "storage/files.h"
#include "storage/messages.h"
#include "storage_test_support.h"

namespace plumquill::storage {
namespace {

using testing::FaultyCalls;
using testing::mode_of;
using testing::names_in;
using testing::read_bytes;
using testing::write_bytes;
namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 4242;

class FolderSafetyTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's files needs root";
    write_bytes(victim(), "the other user's file");
  }
  fs::path outside() const { return root_ / "outside"; }
  fs::path victim() const { return outside() / "chosen-target"; }

  static Status save_attachment() { return save_local_attachment("a", "image/png", base64_encode("note bytes")); }
  static Result<fs::path> save_backup() { return save_local_backup(Json{{"notes", Json::array({"note"})}}); }
  void expect_outside_untouched() {
    EXPECT_EQ(read_bytes(victim()), "the other user's file");
    EXPECT_EQ(names_in(outside()), std::set<std::string>{"chosen-target"});
  }
};

TEST_F(FolderSafetyTest, AFolderAnotherUserOwnsIsRefusedAndNothingIsWrittenInIt) {
  const std::vector<fs::path> folders = {notes_folder(), recovery(), attachments()};
  for (const fs::path& folder : folders) {
    fs::remove_all(notes_folder());
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    const auto before = names_in(folder);
    const bool in_recovery = folder != attachments();
    const bool in_attachments = folder != recovery();
    const auto refused = fail(std::string(messages::kFolderOfAnotherUser) + ": " + folder.string());
    if (in_recovery) {
      EXPECT_EQ(save_backup(), refused) << folder;
      EXPECT_EQ(load_local_backup(), refused) << folder;
    }
    if (in_attachments) {
      EXPECT_EQ(save_attachment(), refused) << folder;
      EXPECT_EQ(load_local_attachment("a"), refused) << folder;
      EXPECT_EQ(delete_local_attachment("a"), refused) << folder;
    }
    EXPECT_EQ(names_in(folder), before) << folder;
    EXPECT_FALSE(fs::exists(attachments() / "a.bin")) << folder;
  }
}

TEST_F(FolderSafetyTest, ALinkInPlaceOfAFolderMustBeOursAndLeadToOurs) {
  fs::create_directories(notes_folder());
  fs::create_directories(outside() / "theirs");
  ASSERT_EQ(::chown((outside() / "theirs").c_str(), kOtherUser, kOtherUser), 0);
  fs::create_directory_symlink(outside() / "theirs", attachments());
  EXPECT_EQ(save_attachment(), fail(std::string(messages::kFolderOfAnotherUser) + ": " + attachments().string()));

  // A link another user made, even to a folder of ours.
  fs::remove(attachments());
  fs::create_directories(root_ / "mine");
  fs::create_directory_symlink(root_ / "mine", attachments());
  ASSERT_EQ(::lchown(attachments().c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(save_attachment());
  EXPECT_TRUE(names_in(root_ / "mine").empty());

  // The user's own link to the user's own folder is fine.
  ASSERT_EQ(::lchown(attachments().c_str(), 0, 0), 0);
  EXPECT_TRUE(save_attachment());
  EXPECT_EQ(names_in(root_ / "mine"), (std::set<std::string>{"a.bin", "a.json"}));
}

TEST_F(FolderSafetyTest, AFolderOthersCanWriteIsNarrowedToTheOwner) {
  for (mode_t loose : {0777, 0770, 0722, 01777}) {
    fs::remove_all(notes_folder());
    for (const fs::path& folder : {recovery(), attachments()}) {
      fs::create_directories(folder);
      ASSERT_EQ(::chmod(folder.c_str(), loose), 0);
    }
    ASSERT_EQ(::chmod(notes_folder().c_str(), loose), 0);
    ASSERT_TRUE(save_backup()) << loose;
    ASSERT_TRUE(save_attachment()) << loose;
    for (const fs::path& folder : {notes_folder(), recovery(), attachments()}) EXPECT_EQ(mode_of(folder), 0700u) << loose;
  }
  // Closed to others' writes already: left as the user set it.
  ASSERT_EQ(::chmod(attachments().c_str(), 0755), 0);
  ASSERT_TRUE(save_attachment());
  EXPECT_EQ(mode_of(attachments()), 0755u);
}

// Another user could write the folder before it was narrowed, and temporary names are
// predictable: links to the other user's chosen target and files of the other user sit
// at the names the next writes will use.
TEST_F(FolderSafetyTest, PlantedLinksAndForeignLeftoversAtTemporaryNamesChangeNothingOutside) {
  const std::string pid = std::to_string(::getpid());
  FaultyCalls calls;
  calls.clock = timespec{1'800'000'000, 0};  // fixes the backup's id
  ScopedSystemCalls scoped(calls);
  for (const fs::path& folder : {recovery(), attachments()}) {
    fs::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  }
  const std::uint64_t next = next_file_number() + 1;
  for (std::uint64_t n = next; n < next + 4; ++n) {
    const std::string number = std::to_string(n);
    fs::create_symlink(victim(), attachments() / (".attachment-" + pid + "-" + number + ".tmp"));
    fs::create_symlink(victim(), recovery() / ("local-backup-1800000000000000000-" + pid + "-" + number + ".tmp"));
  }
  const fs::path foreign = attachments() / (".attachment-" + pid + "-" + std::to_string(next + 1) + ".tmp");
  fs::remove(foreign);
  write_bytes(foreign, "left by another user");
  ASSERT_EQ(::chown(foreign.c_str(), kOtherUser, kOtherUser), 0);

  ASSERT_TRUE(save_attachment());
  ASSERT_TRUE(save_backup());

  expect_outside_untouched();
  EXPECT_EQ(read_bytes(attachments() / "a.bin"), "note bytes");
  EXPECT_EQ(read_bytes(attachments() / "a.json"), R"({"mimeType":"image/png"})");
  EXPECT_FALSE(fs::is_symlink(attachments() / "a.bin"));
  EXPECT_EQ(load_local_backup(), (Json{{"notes", Json::array({"note"})}}));
  for (const fs::path& folder : {recovery(), attachments()}) {
    EXPECT_EQ(mode_of(folder), 0700u);
    for (const auto& name : names_in(folder)) EXPECT_TRUE(name.ends_with(".tmp") || !fs::is_symlink(folder / name)) << name;
  }
}

}  // namespace
}  // namespace plumquill::storage
