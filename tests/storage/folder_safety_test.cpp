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
#include "support/other_user.h"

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

// Another local account, while the recovery and attachments folders were open to others
// (0777, a shared group, a restore from an archive) and the notes folder traversable,
// plants a backup of its own (a time far ahead, and one just ahead of now, as a real
// writer would name it), a link to a file of the user's in place of an attachment, and an
// attachment of its own. None of it is read, and each is set aside with a message:
// whether the program narrows the folders itself or finds them narrowed already.
class PlantedFilesTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    auto user = plumquill::testing::other_user();
    if (!user) GTEST_SKIP() << plumquill::testing::kNoOtherUser;
    other_ = *user;
    for (const fs::path& folder : {root_, home_}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    write_bytes(secret(), "the user's private key");
    ASSERT_EQ(::chmod(secret().c_str(), 0600), 0);
  }

  fs::path secret() const { return root_ / "ssh" / "id_rsa"; }
  static Json mine() { return Json{{"notes", Json::array({"the user's note"})}}; }

  // The user's own backup and photo, then the folders open to others and what the other
  // account puts into them.
  void plant() {
    fs::remove_all(notes_folder());
    ASSERT_TRUE(save_local_backup(mine()));
    ASSERT_TRUE(save_local_attachment("photo", "image/png", base64_encode("the user's photo")));
    for (const fs::path& folder : {recovery(), attachments()}) ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(notes_folder().c_str(), 0755), 0);

    const auto soon = std::to_string((std::chrono::system_clock::now().time_since_epoch() + std::chrono::seconds(1)) /
                                     std::chrono::nanoseconds(1));
    const std::string theirs = R"({"notes":["their note"],"pageState":{"revision":999999,"login":"theirs"}})";
    const fs::path recovery_folder = recovery(), attachments_folder = attachments(), secret_file = secret();
    ASSERT_TRUE(plumquill::testing::as_other_user(other_, [&] {
      auto put = [](const fs::path& path, const std::string& text) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        return fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::close(fd) == 0;
      };
      return put(recovery_folder / "local-backup-9999999999999999999-99999-0.json", theirs) &&
             put(recovery_folder / ("local-backup-" + soon + "-99999-1.json"), theirs) &&
             ::symlink(secret_file.c_str(), (attachments_folder / "att-x.bin").c_str()) == 0 &&
             put(attachments_folder / "att-y.bin", "their bytes") &&
             put(attachments_folder / "att-y.json", R"({"mimeType":"text/html"})");
    }));
  }

  plumquill::testing::OtherUser other_{};
};

TEST_F(PlantedFilesTest, AnotherUsersFilesAreNeitherReadNorKeptInPlace) {
  for (const bool narrowed_before : {false, true}) {
    SCOPED_TRACE(narrowed_before ? "folders narrowed before the program looked" : "the program narrows the folders");
    plant();
    if (narrowed_before) {
      for (const fs::path& folder : {recovery(), attachments()}) ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    }

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_local_backup(), mine());
    const auto attachment_x = load_local_attachment("att-x");
    const auto attachment_y = load_local_attachment("att-y");
    const std::string said = ::testing::internal::GetCapturedStderr();

    // Nothing of theirs and nothing of the key: set aside when the folder is narrowed, or
    // refused with the message when it was found narrowed.
    for (const auto& loaded : {attachment_x, attachment_y}) {
      if (narrowed_before) {
        ASSERT_FALSE(loaded);
        EXPECT_TRUE(loaded.error().starts_with(messages::kForeignFileSetAside)) << loaded.error();
      } else {
        EXPECT_EQ(loaded, OrderedJson(nullptr));
      }
    }
    EXPECT_EQ(load_local_attachment("att-x"), OrderedJson(nullptr));
    EXPECT_EQ(load_local_attachment("photo")->at("dataBase64"), base64_encode("the user's photo"));
    EXPECT_EQ(read_bytes(secret()), "the user's private key");

    std::set<std::string> backups_left;
    for (const auto& name : names_in(recovery()))
      if (name.find("-99999-") != std::string::npos) backups_left.insert(name.substr(0, name.find("local-backup-")));
    EXPECT_EQ(backups_left, std::set<std::string>{"foreign."});
    std::set<std::string> attachments_left = {"photo.bin", "photo.json", "foreign.att-x.bin", "foreign.att-y.bin"};
    attachments_left.insert(narrowed_before ? "att-y.json" : "foreign.att-y.json");  // never read without its data
    EXPECT_EQ(names_in(attachments()), attachments_left);
    EXPECT_TRUE(fs::is_symlink(attachments() / "foreign.att-x.bin"));
    EXPECT_NE(said.find(std::string(messages::kForeignFileSetAside) + ": "), std::string::npos) << said;
    for (const char* name : {"/local-backup-9999999999999999999-99999-0.json -> ", "/att-x.bin -> ", "/att-y.bin -> "})
      EXPECT_NE(said.find(name), std::string::npos) << name << " in " << said;

    // The next backups take no planted name's place, and what they keep is the user's.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(save_local_backup(mine()));
    EXPECT_EQ(load_local_backup(), mine());
  }
}

// A name of the user's own file that has a second name elsewhere (a hard link, which
// another user can make where the system lets anyone link to a file) is not read either.
TEST_F(FolderSafetyTest, AFileWithASecondNameIsNotRead) {
  ASSERT_TRUE(save_local_attachment("a", "image/png", base64_encode("note bytes")));
  ASSERT_EQ(::link(victim().c_str(), (attachments() / "b.bin").c_str()), 0);
  const auto loaded = load_local_attachment("b");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), std::string(messages::kForeignFileSetAside) + ": " + (attachments() / "foreign.b.bin").string());
  EXPECT_EQ(read_bytes(victim()), "the other user's file");
  EXPECT_EQ(load_local_attachment("b"), OrderedJson(nullptr));
}

// A link planted at an attachment's name makes way for the attachment when it is saved,
// instead of standing in for it.
TEST_F(FolderSafetyTest, ALinkAtAnAttachmentsNameMakesWayForIt) {
  fs::create_directories(attachments());
  fs::create_symlink(victim(), attachments() / "a.bin");
  ASSERT_TRUE(save_attachment());
  EXPECT_EQ(read_bytes(attachments() / "a.bin"), "note bytes");
  EXPECT_FALSE(fs::is_symlink(attachments() / "a.bin"));
  EXPECT_TRUE(fs::is_symlink(attachments() / "foreign.a.bin"));
  expect_outside_untouched();
}

}  // namespace
}  // namespace plumquill::storage
