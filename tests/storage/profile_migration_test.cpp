/*
 * Checks the move of a web view profile from a legacy folder to the current one, and the search
 * for note keys that decides whether to move. The fixture builds both profiles under a temporary
 * root and runs the migration with a fixed clock and, where wanted, one failing system call. A run
 * looks for notes in both profiles, sets a current profile without notes aside, copies the legacy
 * one and then writes a marker. The tests compare whole trees and folder listings, so a leftover
 * or a lost file shows as well as a wrong result.
 */
#include "storage/profile_migration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

// Every file under a folder with its content; links and special files as markers.
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  // Keys are paths relative to the folder, so trees of two different profiles compare equal when
  // their contents do. A missing folder makes the iterator throw, which fails the test.
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = it->path().lexically_relative(folder).string();
    // Links are asked about first because the folder and regular-file checks follow them: a link
    // to a folder would otherwise count as a folder. The iterator itself doesn't descend into
    // linked folders.
    if (it->is_symlink()) {
      tree[relative] = "<link>";
    } else if (it->is_directory()) {
      tree[relative] = "<folder>";
    } else if (it->is_regular_file()) {
      tree[relative] = read_bytes(it->path());
    } else {
      // Pipes get a marker and are never opened, as reading one without a writer would block.
      tree[relative] = "<special>";
    }
  }
  return tree;
}

class MigrationTest : public testing::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    base_ = root_ / "local";
    ::setenv("LOCALAPPDATA", base_.c_str(), 1);
    // Seconds and nanoseconds join into 1765000000123456789, the number expected in the set-aside
    // folder's name and in the marker.
    calls_.clock = timespec{1765000000, 123456789};
  }

  fs::path app_folder() const { return base_ / "com.tarnwickworks.plumquill-desktop"; }
  fs::path current() const { return app_folder() / "EBWebView"; }
  fs::path legacy() const { return base_ / "com.tarnwickworks.plumquill-v2" / "EBWebView"; }
  fs::path set_aside() const { return app_folder() / "EBWebView.pre-legacy-migration-1765000000123456789"; }
  fs::path marker() const { return app_folder() / "legacy-migration-v2.done"; }
  static fs::path leveldb(const fs::path& profile) { return profile / "Default" / "Local Storage" / "leveldb"; }

  void make_legacy_with_notes() {
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 2 control bytes, 21 for the underscore and key, the zero and 2 brackets make 26.
    write_bytes(leveldb(legacy()) / "000003.log", std::string("\x01\x02_plumquill-categories\x00[]", 26));
    write_bytes(legacy() / "Default" / "Preferences", "{}");
    write_bytes(legacy() / "Local State", "state");
  }

  // With $LOCALAPPDATA set (SetUp sets it), `data_home` goes unused.
  Status migrate(const std::optional<fs::path>& data_home = std::nullopt) {
    // The replacement calls last only as long as this local object, so faults and the fixed clock
    // are meant for the migration and not for the test's own preparation.
    ScopedSystemCalls scoped(calls_);
    return migrate_legacy_webview_profile(data_home);
  }

  fs::path base_;
  // Assigning a new FaultyCalls to set up a fault also discards the clock from SetUp. A test that
  // relies on the fixed time must set it again.
  FaultyCalls calls_;
};

TEST_F(MigrationTest, ProfileHoldsNotesWhenALocalStorageFileHoldsAKey) {
  struct Case {
    // Serves as the failure text and as the profile's folder name, so it must be unique and free
    // of slashes; two equal names would mix the files of two cases.
    const char* what;
    std::map<std::string, std::string> files;  // relative to the profile
    bool has_notes;
  };
  const std::string ls = "Default/Local Storage/leveldb/";
  // Content and place decide, not the file's name: a key counts inside a .log, .ldb or MANIFEST
  // file at any depth, but not in Preferences. The revision key shares a beginning with the store
  // key and still doesn't count, nor does a key one letter short.
  const std::vector<Case> cases = {
      {"no local-storage folder", {{"Default/Preferences", "plumquill-notes-store-v1"}}, false},
      {"store key", {{ls + "000003.log", "..plumquill-notes-store-v1.."}}, true},
      {"old cache key by its beginning", {{ls + "000005.ldb", "_plumquill-notes-cache:__all__"}}, true},
      {"categories key", {{ls + "MANIFEST-000001", "plumquill-categories"}}, true},
      {"key only in a subfolder", {{ls + "a/b/deep.log", "plumquill-categories"}}, true},
      {"revision key only", {{ls + "000003.log", "plumquill-notes-store-revision-v1"}}, false},
      {"key cut short", {{ls + "000003.log", "plumquill-categorie"}}, false},
      {"empty folder", {{ls + "LOCK", ""}}, false},
  };
  for (const auto& c : cases) {
    const fs::path profile = root_ / "profiles" / c.what;
    fs::create_directories(profile);
    for (const auto& [relative, content] : c.files) write_bytes(profile / relative, content);
    EXPECT_EQ(profile_has_notes(profile), c.has_notes) << c.what;
  }
  EXPECT_FALSE(profile_has_notes(root_ / "no such profile"));
}

TEST_F(MigrationTest, NotesWalkFollowsLinksButEndsOnCyclesAndNeverWaitsOnPipes) {
  const fs::path profile = root_ / "profile";
  const fs::path folder = leveldb(profile);
  fs::create_directories(folder / "sub");
  fs::create_directory_symlink("..", folder / "sub" / "up");     // back to the local-storage folder
  fs::create_directory_symlink(folder, folder / "self");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  // No key exists yet, so no early match can end the search before it has dealt with both cycles
  // and the pipe.
  EXPECT_FALSE(profile_has_notes(profile));

  // The key now lies outside the profile and can be reached only through a link.
  write_bytes(root_ / "elsewhere" / "keys", "plumquill-notes-store-v1");
  fs::create_directory_symlink(root_ / "elsewhere", folder / "sub" / "linked");
  EXPECT_TRUE(profile_has_notes(profile));
}

TEST_F(MigrationTest, CopiesTheLegacyProfileWhenThereIsNoCurrentOne) {
  make_legacy_with_notes();
  ASSERT_TRUE(migrate());
  EXPECT_EQ(tree_of(current()), tree_of(legacy()));
  EXPECT_EQ(read_bytes(marker()),
            "migrated_at_unix_nanos=1765000000123456789\nsource=com.tarnwickworks.plumquill-v2\n");
  EXPECT_EQ(names_in(app_folder()), (std::set<std::string>{"EBWebView", "legacy-migration-v2.done"}));
  EXPECT_EQ(testing::mode_of(current()), 0700u);

  // The copy holds the keys now, so the next start does nothing.
  calls_.clock = timespec{1765000001, 0};
  // The moved clock would give a second migration away: a set-aside folder ending in
  // 1765000001000000000 would join the two names below.
  ASSERT_TRUE(migrate());
  EXPECT_EQ(names_in(app_folder()), (std::set<std::string>{"EBWebView", "legacy-migration-v2.done"}));
}

TEST_F(MigrationTest, SetsACurrentProfileWithoutNotesAsideUnderTheMigrationTime) {
  make_legacy_with_notes();
  write_bytes(current() / "Default" / "Preferences", "current settings");
  write_bytes(marker(), "an older marker, longer than the new one, to be emptied first");
  ASSERT_TRUE(migrate());
  EXPECT_EQ(tree_of(set_aside()), (std::map<std::string, std::string>{{"Default", "<folder>"},
                                                                      {"Default/Preferences", "current settings"}}));
  EXPECT_EQ(tree_of(current()), tree_of(legacy()));
  EXPECT_EQ(read_bytes(marker()),
            "migrated_at_unix_nanos=1765000000123456789\nsource=com.tarnwickworks.plumquill-v2\n");
}

TEST_F(MigrationTest, CopyLeavesOutLinksAndSpecialFilesAndKeepsPermissions) {
  make_legacy_with_notes();
  write_bytes(legacy() / "Default" / "Cache" / "data_0", "cache");
  ::chmod((legacy() / "Default" / "Cache" / "data_0").c_str(), 0640);
  fs::create_symlink(legacy() / "Local State", legacy() / "Default" / "file-link");
  // This link leads to the test's root, which holds both profiles; following it would pull the
  // copy being written into itself.
  fs::create_directory_symlink(root_, legacy() / "Default" / "folder-link");
  ASSERT_EQ(::mkfifo((legacy() / "Default" / "pipe").c_str(), 0600), 0);
  ASSERT_TRUE(migrate());

  // The expected tree is the legacy one less three entries. Each erase must return 1, which proves
  // that the entry stood in the legacy profile and was left out of the copy.
  auto expected = tree_of(legacy());
  for (const char* left_out : {"Default/file-link", "Default/folder-link", "Default/pipe"})
    EXPECT_EQ(expected.erase(left_out), 1u) << left_out;
  EXPECT_EQ(tree_of(current()), expected);
  EXPECT_EQ(testing::mode_of(current() / "Default" / "Cache" / "data_0"), 0640u);
}

TEST_F(MigrationTest, NothingHappensUnlessOnlyTheLegacyProfileHoldsNotes) {
  // The current profile holds notes: whatever the legacy one holds, nothing changes.
  make_legacy_with_notes();
  write_bytes(leveldb(current()) / "000003.log", "plumquill-notes-store-v1");
  ASSERT_TRUE(migrate());
  // Neither a marker nor a set-aside folder may appear.
  EXPECT_EQ(names_in(app_folder()), std::set<std::string>{"EBWebView"});

  // No notes in the legacy profile, or no legacy profile: not even the folder is made.
  fs::remove_all(base_);
  // The key is there, but outside the local-storage folder, so this profile counts as one without
  // notes.
  write_bytes(legacy() / "Default" / "Preferences", "plumquill-notes-store-v1");
  ASSERT_TRUE(migrate());
  fs::remove_all(legacy());
  ASSERT_TRUE(migrate());
  EXPECT_FALSE(fs::exists(app_folder()));
}

TEST_F(MigrationTest, FailedCopyPutsTheCurrentProfileBack) {
  make_legacy_with_notes();
  write_bytes(legacy() / "Default" / "zz" / "fail-me", "x");
  write_bytes(current() / "Default" / "Preferences", "current settings");
  const auto before = tree_of(current());
  calls_ = FaultyCalls({{Fault::Call::open, "EBWebView/Default/zz/fail-me", EIO}});
  calls_.clock = timespec{1765000000, 123456789};

  // The message is the system's text for the error with its Linux number: EIO is 5, and the tests
  // below expect 28 for ENOSPC, 17 for EEXIST, 40 for ELOOP and 16 for EBUSY.
  EXPECT_EQ(migrate(), fail("Input/output error (os error 5)"));
  EXPECT_EQ(tree_of(current()), before);
  // A single name means that the set-aside profile got its old name back and no marker was
  // written.
  EXPECT_EQ(names_in(app_folder()), std::set<std::string>{"EBWebView"});
}

TEST_F(MigrationTest, FailedCopyWithoutCurrentProfileRemovesThePartialCopy) {
  make_legacy_with_notes();
  calls_ = FaultyCalls({{Fault::Call::write, "EBWebView/Local State", ENOSPC}});
  EXPECT_EQ(migrate(), fail("No space left on device (os error 28)"));
  EXPECT_TRUE(names_in(app_folder()).empty());
}

TEST_F(MigrationTest, RollBackRemovesOnlyWhatTheMigrationMade) {
  make_legacy_with_notes();
  fs::create_directories(app_folder());
  // A dangling link in the profile's place is no profile, and not ours to remove.
  fs::create_directory_symlink(root_ / "gone", current());
  // Following the link finds nothing, so the profile seems absent, yet a folder can't be made at a
  // name the link already takes.
  EXPECT_EQ(migrate(), fail("File exists (os error 17)"));
  EXPECT_TRUE(fs::is_symlink(current()));

  // A profile whose presence can't be told is left alone: nothing is copied over it.
  fs::remove(current());
  // The relative target names the link itself, so resolving it ends in ELOOP, which says neither
  // that a profile exists nor that it doesn't.
  fs::create_directory_symlink("EBWebView", current());
  EXPECT_EQ(migrate(), fail("Too many levels of symbolic links (os error 40)"));
  EXPECT_EQ(names_in(app_folder()), std::set<std::string>{"EBWebView"});
  EXPECT_TRUE(fs::is_symlink(current()));
}

TEST_F(MigrationTest, FailuresBeforeTheCopyChangeNothing) {
  make_legacy_with_notes();
  write_bytes(current() / "Default" / "Preferences", "current settings");
  const auto before = tree_of(current());

  // One nanosecond before the epoch: -1 second plus 999999999 nanoseconds.
  calls_.clock = timespec{-1, 999999999};
  EXPECT_EQ(migrate(), fail(std::string(messages::kClockBeforeEpoch)));
  EXPECT_EQ(tree_of(current()), before);

  // The new object also drops the negative clock, so the run gets past the time check and fails on
  // setting the profile aside.
  calls_ = FaultyCalls({{Fault::Call::rename, "EBWebView", EBUSY}});
  EXPECT_EQ(migrate(), fail("Device or resource busy (os error 16)"));
  EXPECT_EQ(tree_of(current()), before);
  EXPECT_EQ(names_in(app_folder()), std::set<std::string>{"EBWebView"});

  fs::remove_all(base_);
  make_legacy_with_notes();
  write_bytes(base_ / "com.tarnwickworks.plumquill-desktop", "a file where the folder belongs");
  EXPECT_EQ(migrate(), fail("File exists (os error 17)"));
}

TEST_F(MigrationTest, FailedMarkerKeepsTheCopyAndTheSetAsideProfile) {
  make_legacy_with_notes();
  write_bytes(current() / "Default" / "Preferences", "current settings");
  calls_ = FaultyCalls({{Fault::Call::open, "legacy-migration-v2.done", ENOSPC}});
  calls_.clock = timespec{1765000000, 123456789};
  EXPECT_EQ(migrate(), fail("No space left on device (os error 28)"));
  // A failed marker is reported but undoes nothing. The copy is complete by then and holds the
  // notes, so a later run would find them in the current profile and leave it alone.
  EXPECT_EQ(tree_of(current()), tree_of(legacy()));
  EXPECT_TRUE(fs::exists(set_aside() / "Default" / "Preferences"));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(MigrationTest, BaseFolderIsLocalAppDataElseTheDataFolder) {
  ::unsetenv("LOCALAPPDATA");
  EXPECT_EQ(migrate(std::nullopt), fail("로컬 데이터 폴더를 찾을 수 없습니다."));

  // The path helpers all start from base_, so changing it moves the legacy and current profiles to
  // the data folder.
  base_ = root_ / "data";
  make_legacy_with_notes();
  ASSERT_TRUE(migrate(base_));
  EXPECT_TRUE(fs::exists(marker()));

  // $LOCALAPPDATA comes first; an empty value counts as set, used unchanged: the folders lie
  // in the working folder.
  const fs::path cwd = root_ / "cwd";
  fs::create_directories(cwd);
  // The working folder belongs to the whole process. It is put back before the assertion on the
  // result, because a failed ASSERT leaves the test at once and later tests would start in the
  // wrong folder.
  const fs::path previous = fs::current_path();
  fs::current_path(cwd);
  ::setenv("LOCALAPPDATA", "", 1);
  write_bytes(cwd / "com.tarnwickworks.plumquill-v2" / "EBWebView" / "Default" / "Local Storage" / "leveldb" / "log",
              "plumquill-categories");
  // The data folder passed here was migrated above, so using it would succeed too; only the marker
  // under cwd shows that the empty variable won.
  const auto migrated = migrate(root_ / "data");
  fs::current_path(previous);
  ASSERT_TRUE(migrated);
  EXPECT_TRUE(fs::exists(cwd / "com.tarnwickworks.plumquill-desktop" / "legacy-migration-v2.done"));
}

}  // namespace
}  // namespace plumquill::storage
