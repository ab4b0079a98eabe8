#include "storage/backups.h"

#include <sys/stat.h>
#include <unistd.h>

#include <regex>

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

class BackupTest : public testing::StorageTest {
 protected:
  // The backup names in the recovery folder, newest first.
  std::vector<std::string> backup_names() {
    std::vector<std::string> names;
    auto listing = list_backup_files(recovery());
    EXPECT_TRUE(listing.has_value());
    for (const auto& path : *listing) names.push_back(path.filename().string());
    return names;
  }

  std::set<std::string> temp_files() {
    std::set<std::string> temps;
    for (const auto& name : names_in(recovery()))
      if (name.ends_with(".tmp")) temps.insert(name);
    return temps;
  }

  static Json payload(int marker) { return Json{{"notes", Json::array({marker})}, {"schemaVersion", 1}}; }

  // A save as the command makes it: the backup, then, once it is on disk, the pruning.
  static Result<fs::path> save(const JsonText& payload) {
    auto written = save_local_backup(payload);
    if (written) {
      EXPECT_TRUE(prune_local_backups(*written));
    }
    return written;
  }
};

TEST(BackupNames, FilterIsExactAndCaseSensitive) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"local-backup-1765000000000000000-42-0.json", true},
      {"local-backup-.json", true},
      {"local-backup-9.json", true},
      {"Local-backup-1.json", false},
      {"local-backup-1.JSON", false},
      {"local-backup-1.json.tmp", false},
      {"local-backup-1.jsonx", false},
      {"local-backup-1.tmp", false},
      {"local-backup.json", false},
      {"xlocal-backup-1.json", false},
      {".attachment-1-2.tmp", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_backup_file_name(name), expected) << name;
}

TEST(BackupNames, NewestFirstByTimeThenBytesAndStable) {
  const std::vector<fs::path> input = {
      "/r/local-backup-1765000000000000000-7-3.json", "/a/local-backup-1.json",
      "/r/local-backup-1765000000000000100-7-4.json", "/r/local-backup-9.json",
      "/b/local-backup-1.json",                       "/r/local-backup-1.json.json",
      "/r/local-backup-1764999999999999900-8-0.json", "/r/local-backup-999999999999999900-5-0.json",
      "/r/local-backup-0999999999999999999-5-1.json", "/r/local-backup-10000000000000000000-6-0.json",
      "/r/local-backup-1765000000000000100-7-10.json",
  };
  const std::vector<fs::path> expected = {
      "/r/local-backup-1765000000000000100-7-4.json",
      "/r/local-backup-1765000000000000100-7-10.json",  // one time: by the bytes of the rest
      "/r/local-backup-1765000000000000000-7-3.json", "/r/local-backup-1764999999999999900-8-0.json",
      "/r/local-backup-0999999999999999999-5-1.json",
      "/r/local-backup-999999999999999900-5-0.json",  // written before 2001 in fewer digits: by its number
      // No time of 19 digits or fewer: after every timed name, by descending bytes.
      "/r/local-backup-9.json", "/r/local-backup-10000000000000000000-6-0.json",
      "/r/local-backup-1.json.json",  // of two names where one begins the other, the longer first
      "/a/local-backup-1.json",       "/b/local-backup-1.json",  // equal names keep their order
  };
  EXPECT_EQ(sort_backups_newest_first(input), expected);
}

TEST_F(BackupTest, PayloadWithoutNotesArrayIsRefusedBeforeAnythingIsWritten) {
  for (const char* text : {R"({"notes":{}})", R"({"notes":null})", R"({"notes":"[]"})", R"({"Notes":[]})", "{}",
                           "[]", "null", R"("notes")", R"({"a":{"notes":[]},"notes":1})",
                           R"({"a":"\"notes\":[","notes":{}})", R"({"no\"tes":[]})"}) {
    EXPECT_EQ(save(Json::parse(text)), fail(std::string(messages::kBackupNotesInvalid))) << text;
  }
  EXPECT_FALSE(fs::exists(notes_folder()));
  EXPECT_TRUE(save(Json::parse(R"({"notes":[]})")));
}

TEST_F(BackupTest, BackupIsCompactSortedUtf8OwnerOnlyAndNamedByTimePidCounter) {
  const Json sent = Json::parse(
      R"({"notes":[{"id":"n1","content":"첫 메모 \"인용\"\n둘째 줄\t/"}],"categories":[{"slot":1}],"schemaVersion":1,"savedAt":"2026-12-16T08:00:00.000Z"})");
  ASSERT_TRUE(save(sent));
  ASSERT_TRUE(save(sent));

  const auto names = backup_names();
  ASSERT_EQ(names.size(), 2u);
  const std::regex shape("local-backup-(\\d{19})-" + std::to_string(::getpid()) + "-(\\d+)\\.json");
  std::smatch newer, older;
  ASSERT_TRUE(std::regex_match(names[0], newer, shape)) << names[0];
  ASSERT_TRUE(std::regex_match(names[1], older, shape)) << names[1];
  EXPECT_EQ(std::stoull(newer[2]), std::stoull(older[2]) + 1);

  EXPECT_EQ(read_bytes(recovery() / names[0]),
            R"({"categories":[{"slot":1}],"notes":[{"content":"첫 메모 \"인용\"\n둘째 줄\t/","id":"n1"}],)"
            R"("savedAt":"2026-12-16T08:00:00.000Z","schemaVersion":1})");
  EXPECT_EQ(testing::mode_of(recovery() / names[0]), 0600u);
  EXPECT_EQ(testing::mode_of(recovery()), 0700u);
  EXPECT_EQ(testing::mode_of(notes_folder()), 0700u);
  EXPECT_EQ(load_local_backup(), sent);
}

TEST_F(BackupTest, SixSavesKeepTheNewestFive) {
  std::vector<std::string> first_names;
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(save(payload(i)));
    if (i == 1) first_names = backup_names();
  }
  const auto names = backup_names();
  EXPECT_EQ(names.size(), 5u);
  EXPECT_FALSE(fs::exists(recovery() / first_names.at(0)));
  EXPECT_EQ(load_local_backup(), payload(6));
}

// The clock ran ahead while five backups were written, then was set back: by an hour
// (a hardware clock that keeps local time, until the time is set), new backups follow the
// newest of them, strictly after it; by years, their names take no place and today's
// names rank first. Either way each save loads back and the ahead ones are pruned in turn.
TEST_F(BackupTest, BackupsWrittenAfterTheClockWasSetBackAreKeptAndLoaded) {
  const auto time_of = [](const std::string& name) { return name.substr(13, 19); };
  for (const long lead : {3'600L, 100'000'000L}) {
    SCOPED_TRACE(lead);
    fs::remove_all(recovery());
    FaultyCalls calls;
    ScopedSystemCalls scoped(calls);
    calls.clock = timespec{1'800'000'000 + lead, 0};
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(save(payload(i)));
    const auto ahead = backup_names();

    calls.clock = timespec{1'800'000'000, 0};
    for (int i = 11; i <= 15; ++i) {
      ASSERT_TRUE(save(payload(i)));
      EXPECT_EQ(load_local_backup(), payload(i));
      const auto names = backup_names();
      EXPECT_EQ(names.size(), 5u);
      if (lead == 3'600) {
        EXPECT_GT(time_of(names[0]), time_of(ahead[0]));  // after the newest, not beside it
      } else {
        EXPECT_TRUE(time_of(names[0]).starts_with("18000000000000000")) << names[0];  // today's
      }
      EXPECT_EQ(read_bytes(recovery() / names[0]), payload(i).dump());
    }
    for (const auto& name : ahead) EXPECT_FALSE(fs::exists(recovery() / name)) << name;
  }
}

TEST_F(BackupTest, ABackupIsNeverPrunedByTheSaveThatWroteIt) {
  // With the clock at the end of what a name carries, names at the last time, which a new
  // backup can't be named after: the newest five by name are all stale.
  FaultyCalls calls;
  ScopedSystemCalls scoped(calls);
  calls.clock = timespec{9'999'999'999, 999'999'900};
  for (const char* name : {"local-backup-9999999999999999999-~1.json", "local-backup-9999999999999999999-~2.json",
                           "local-backup-9999999999999999999-~3.json", "local-backup-9999999999999999999-~4.json",
                           "local-backup-9999999999999999999-~5.json"})
    write_bytes(recovery() / name, payload(0).dump());
  ASSERT_TRUE(save(payload(1)));
  const auto names = backup_names();
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(read_bytes(recovery() / names[5]), payload(1).dump());
  ASSERT_TRUE(save(payload(2)));
  EXPECT_EQ(backup_names().size(), 6u);  // the earlier new one made way
  EXPECT_EQ(read_bytes(recovery() / backup_names()[5]), payload(2).dump());
}

// A backup named by a clock that read before 2001 (fewer digits), one from a clock that ran
// far ahead (the last time a name carries), or one planted with a time past what a name
// carries, outranks no backup written after it: each save loads back, and pruning takes the
// stale one in its turn.
TEST_F(BackupTest, AStaleBackupNameNeverOutranksTheBackupsWrittenAfterIt) {
  for (const char* stale : {"local-backup-999999999999999900-77-0.json", "local-backup-9999999999999999999-77-0.json",
                            "local-backup-10000000000000000000-77-0.json",
                            "local-backup-340282366920938463463374607431768211455-77-0.json"}) {
    fs::remove_all(recovery());
    write_bytes(recovery() / stale, payload(0).dump());
    for (int i = 1; i <= 5; ++i) {
      ASSERT_TRUE(save(payload(i))) << stale;
      EXPECT_EQ(load_local_backup(), payload(i)) << stale;
      EXPECT_EQ(backup_names().size(), std::min<std::size_t>(i + 1, 5)) << stale;
    }
    EXPECT_FALSE(fs::exists(recovery() / stale)) << stale;
  }
}

// A clock before 2001 names its backups in as many digits as any other, so that the order
// of their names is the order of writing for any reader that orders by name, older
// versions of this program included.
TEST_F(BackupTest, BackupNamesOrderAsWrittenByNameAloneWhateverTheClockRead) {
  FaultyCalls calls;
  ScopedSystemCalls scoped(calls);
  std::vector<std::string> written;  // oldest first
  for (const long seconds : {5L, 999'999'999L, 1'000'000'000L, 1'800'000'000L}) {
    calls.clock = timespec{seconds, 0};
    auto path = save(payload(static_cast<int>(seconds % 1000)));
    ASSERT_TRUE(path) << seconds;
    written.push_back(path->filename().string());
  }
  const std::vector<std::string> newest_first(written.rbegin(), written.rend());
  auto by_bytes = written;
  std::sort(by_bytes.begin(), by_bytes.end(), std::greater<>());
  EXPECT_EQ(backup_names(), newest_first);
  EXPECT_EQ(by_bytes, newest_first);
  for (const auto& name : written) EXPECT_EQ(name.find('-', 13), 13u + 19) << name;
}

// Backups that today's names and an ordinary clock give load as before, and new ones keep
// that name order for any reader that orders by name.
TEST_F(BackupTest, BackupsNamedByAnEarlierWriterLoadNewestFirstAndNewOnesFollowThem) {
  write_bytes(recovery() / "local-backup-1765000000000000000-812-0.json", payload(1).dump());
  write_bytes(recovery() / "local-backup-1765000000300000000-812-1.json", payload(2).dump());
  EXPECT_EQ(load_local_backup(), payload(2));
  ASSERT_TRUE(save(payload(3)));
  EXPECT_EQ(backup_names().size(), 3u);
  EXPECT_EQ(read_bytes(recovery() / backup_names()[0]), payload(3).dump());
}

TEST_F(BackupTest, ABackupSetAsideStaysOutsideTheRotation) {
  const Json unrestored{{"notes", Json::array({"가", "나"})}, {"savedAt", "2026-01-01T00:00:00.000Z"}};
  auto kept = set_aside_local_backup(unrestored);
  ASSERT_TRUE(kept) << kept.error();
  const fs::path path(*kept);
  EXPECT_EQ(path.parent_path(), recovery());
  EXPECT_FALSE(is_backup_file_name(path.filename().string()));
  EXPECT_EQ(read_bytes(path), unrestored.dump());
  EXPECT_EQ(testing::mode_of(path), 0600u);

  EXPECT_EQ(set_aside_local_backup(unrestored), kept);  // the same notes again: still one file
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(save(payload(i)));
  EXPECT_EQ(read_bytes(path), unrestored.dump());
  EXPECT_EQ(names_in(recovery()).size(), 6u);
  EXPECT_EQ(load_local_backup(), payload(10));

  EXPECT_EQ(set_aside_local_backup(Json::array()), fail(std::string(messages::kBackupNotesInvalid)));
}

TEST_F(BackupTest, TheMigrationBackupIsOneFileForTheOwnerOutsideTheRotation) {
  const Json first{{"createdAt", "2026-01-01T00:00:00.000Z"}, {"notes", Json::array({"가"})}, {"categories", Json::array()}};
  const Json second{{"createdAt", "2026-01-02T00:00:00.000Z"}, {"notes", Json::array({"나"})}, {"categories", Json::array()}};
  auto kept = save_migration_backup(first);
  ASSERT_TRUE(kept) << kept.error();
  const fs::path path(*kept);
  EXPECT_EQ(path, recovery() / "migration-backup.json");
  EXPECT_EQ(testing::mode_of(path), 0600u);
  EXPECT_EQ(save_migration_backup(second), kept);  // each copy replaces the previous one
  EXPECT_EQ(read_bytes(path), second.dump());
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(save(payload(i)));
  EXPECT_EQ(read_bytes(path), second.dump());
  EXPECT_EQ(load_local_backup(), payload(6));
  EXPECT_EQ(names_in(recovery()).size(), 6u);

  EXPECT_EQ(save_migration_backup(Json{{"notes", "not-a-list"}}), fail(std::string(messages::kBackupNotesInvalid)));
  EXPECT_EQ(read_bytes(path), second.dump());
}

// Whatever bears a backup name but is no backup file of its own takes no place among the
// five, however new its name, and is never read, followed or deleted; a link is set aside.
TEST_F(BackupTest, OnlyRealBackupFilesTakePlacesInTheRotation) {
  const fs::path outside = root_ / "elsewhere.json";
  write_bytes(outside, payload(99).dump());
  fs::create_directories(recovery() / "local-backup-9000000000000000000-1-0.json");
  ASSERT_EQ(::mkfifo((recovery() / "local-backup-9000000000000000000-1-1.json").c_str(), 0600), 0);
  fs::create_symlink(outside, recovery() / "local-backup-9000000000000000000-1-2.json");
  fs::create_symlink(root_ / "gone.json", recovery() / "local-backup-9000000000000000000-1-3.json");
  write_bytes(recovery() / "local-backup-\xff.json", "{\"notes\":[]}");  // not valid Unicode: never listed
  write_bytes(recovery() / "local-backup-1-1-1.tmp", "partial");
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(save(payload(i)));
    EXPECT_EQ(load_local_backup(), payload(i));
  }

  EXPECT_EQ(backup_names().size(), 5u);
  for (const auto& name : backup_names())
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(recovery() / name))) << name;
  EXPECT_TRUE(fs::is_directory(recovery() / "local-backup-9000000000000000000-1-0.json"));
  EXPECT_TRUE(fs::is_fifo(recovery() / "local-backup-9000000000000000000-1-1.json"));
  // Links are none of ours: set aside, never followed.
  EXPECT_TRUE(fs::is_symlink(recovery() / "foreign.local-backup-9000000000000000000-1-2.json"));
  EXPECT_TRUE(fs::is_symlink(recovery() / "foreign.local-backup-9000000000000000000-1-3.json"));
  EXPECT_EQ(read_bytes(outside), payload(99).dump());
  EXPECT_TRUE(fs::exists(recovery() / "local-backup-\xff.json"));
  EXPECT_TRUE(fs::exists(recovery() / "local-backup-1-1-1.tmp"));
}

TEST_F(BackupTest, NewestValidBackupWins) {
  // Each case: the content of the newest file, and whether it is the one found (else the
  // older valid backup beside it is).
  const std::vector<std::pair<std::string, bool>> cases = {
      {R"({"notes":["newer"]})", true},
      {" \t\r\n{\"notes\":[\"newer\"]}\r\n \t", true},
      {R"({"notes":[]})", true},
      {R"({"notes":[],"notes":["newer"]})", true},
      {"\xEF\xBB\xBF{\"notes\":[\"newer\"]}", false},
      {R"({"notes":["newer"]} x)", false},
      {R"({"notes":["newer"]}{})", false},
      {R"({"notes":["newer"])", false},
      {R"({"notes":{"0":"newer"}})", false},
      {R"(["newer"])", false},
      {"", false},
      {"\f{\"notes\":[]}", false},
  };
  const Json older = Json::parse(R"({"notes":["older"]})");
  for (const auto& [content, newest_counts] : cases) {
    fs::remove_all(recovery());
    write_bytes(recovery() / "local-backup-2.json", content);
    write_bytes(recovery() / "local-backup-1.json", older.dump());
    auto found = find_latest_backup(recovery());
    ASSERT_TRUE(found.has_value()) << content;
    ASSERT_TRUE(found->has_value()) << content;
    EXPECT_EQ(**found, newest_counts ? parse_json(content).value() : older) << content;
  }
}

// What the page's JSON.stringify writes for a note cut inside an emoji's pair.
TEST_F(BackupTest, ALoneSurrogateEscapeReadsAsTheReplacementCharacter) {
  write_bytes(recovery() / "local-backup-1.json", R"({"notes":["older"]})");
  write_bytes(recovery() / "local-backup-2.json", R"({"notes":["a\ud83d","\udc00b","\ud83d\ude00"]})");
  EXPECT_EQ(load_local_backup(), Json::parse(R"({"notes":["a\ufffd","\ufffdb","\ud83d\ude00"]})"));
}

TEST_F(BackupTest, EntriesThatAreNotRegularFilesAreSkippedWithoutWaiting) {
  write_bytes(recovery() / "local-backup-1.json", R"({"notes":["older"]})");
  fs::create_directories(recovery() / "local-backup-3.json");
  ASSERT_EQ(::mkfifo((recovery() / "local-backup-2.json").c_str(), 0600), 0);  // no writer: reading would block
  EXPECT_EQ(load_local_backup(), Json::parse(R"({"notes":["older"]})"));
}

TEST_F(BackupTest, NothingToLoadIsNull) { EXPECT_EQ(load_local_backup(), Json(nullptr)); }

TEST_F(BackupTest, NotesFolderComesFromUserProfileThenHome) {
  const fs::path profile = root_ / "profile";
  ::setenv("USERPROFILE", profile.c_str(), 1);
  ASSERT_TRUE(save(payload(1)));
  EXPECT_EQ(names_in(profile / ".tovan-ril" / "recovery").size(), 1u);
  EXPECT_FALSE(fs::exists(notes_folder()));

  ::unsetenv("USERPROFILE");
  ::unsetenv("HOME");
  const auto no_folder = fail(std::string(messages::kNoUserFolder));
  EXPECT_EQ(save(payload(1)), no_folder);
  EXPECT_EQ(load_local_backup(), no_folder);
}

TEST_F(BackupTest, RecoveryFolderThatCantBeListedFailsBothCommands) {
  write_bytes(recovery(), "not a folder");
  EXPECT_EQ(load_local_backup(), fail("Not a directory (os error 20)"));
  EXPECT_EQ(save(payload(1)), fail("File exists (os error 17)"));
}

class TakeoverTest : public BackupTest {
 protected:
  void SetUp() override {
    BackupTest::SetUp();
    ::setenv("LOCALAPPDATA", (root_ / "appdata").c_str(), 1);
    write_bytes(older() / "local-backup-3.json", "{broken");
    write_bytes(older() / "local-backup-2.json", R"({"notes":["older-newest"],"schemaVersion":1})");
    write_bytes(older() / "local-backup-1.json", R"({"notes":["older-oldest"]})");
  }
  fs::path older() const { return root_ / "appdata" / "Tovan-Ril" / "data"; }
};

TEST_F(TakeoverTest, LoadTakesOverTheNewestValidOlderBackupOnce) {
  const std::string untouched = read_bytes(older() / "local-backup-2.json");
  EXPECT_EQ(load_local_backup(), Json::parse(R"({"notes":["older-newest"],"schemaVersion":1})"));
  const auto taken = backup_names();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_NE(taken[0], "local-backup-2.json");  // written afresh under a new id
  EXPECT_EQ(names_in(older()).size(), 3u);
  EXPECT_EQ(read_bytes(older() / "local-backup-2.json"), untouched);

  EXPECT_TRUE(load_local_backup());
  EXPECT_EQ(backup_names(), taken);
}

TEST_F(TakeoverTest, SaveTakesOverFirstThenWritesItsOwnNewerBackup) {
  ASSERT_TRUE(save(payload(7)));
  EXPECT_EQ(backup_names().size(), 2u);
  EXPECT_EQ(load_local_backup(), payload(7));
}

TEST_F(TakeoverTest, EvenARefusedPayloadTakesOverFirst) {
  EXPECT_EQ(save(Json::object()), fail(std::string(messages::kBackupNotesInvalid)));
  EXPECT_EQ(backup_names().size(), 1u);
}

TEST_F(TakeoverTest, NothingIsTakenOverWhileTheRecoveryFolderHoldsAValidBackup) {
  write_bytes(recovery() / "local-backup-1.json", R"({"notes":["own"]})");
  write_bytes(recovery() / "local-backup-2.json", R"({"notes":"not a list"})");
  EXPECT_EQ(load_local_backup(), Json::parse(R"({"notes":["own"]})"));
  EXPECT_EQ(backup_names().size(), 2u);
}

TEST_F(TakeoverTest, WithoutLocalAppDataTheOlderFolderIsNeverRead) {
  ::unsetenv("LOCALAPPDATA");
  EXPECT_EQ(load_local_backup(), Json(nullptr));
  EXPECT_FALSE(fs::exists(recovery()));
}

TEST_F(TakeoverTest, OlderFolderThatCantBeListedFailsBothCommandsAndWritesNothing) {
  fs::remove_all(older());
  write_bytes(older(), "not a folder");
  EXPECT_EQ(load_local_backup(), fail("Not a directory (os error 20)"));
  EXPECT_EQ(save(payload(1)), fail("Not a directory (os error 20)"));
  EXPECT_FALSE(fs::exists(recovery()));
}

// A failure at any step of writing a backup leaves the earlier backups whole and readable,
// and no temporary file behind: none is pruned by a save that failed, even once the new one
// has its name.
TEST_F(BackupTest, FailureAtEachWriteStepKeepsEarlierBackups) {
  using Call = Fault::Call;
  struct Case {
    const char* step;
    std::vector<Fault> faults;
    std::optional<timespec> clock;
    std::string error;
    bool new_backup_in_place;  // the rename happened before the failure
    std::size_t note_size = 5000;
  };
  const std::vector<Case> cases = {
      {"create temporary file", {{Call::open, ".tmp", EACCES}}, {}, "Permission denied (os error 13)", false},
      {"write", {{Call::write, ".tmp", ENOSPC}}, {}, "No space left on device (os error 28)", false},
      {"write after a part", {{Call::write, ".tmp", EIO, 1}}, {}, "Input/output error (os error 5)", false},
      {"write in a later piece of a large file",
       {{Call::write, ".tmp", ENOSPC, 2500}},
       {},
       "No space left on device (os error 28)",
       false,
       3'000'000},
      {"write accepting nothing", {{Call::write, ".tmp", 0}}, {}, "failed to write whole buffer", false},
      {"flush file", {{Call::fsync, ".tmp", EIO}}, {}, "Input/output error (os error 5)", false},
      {"close file", {{Call::close, ".tmp", EIO}}, {}, "Input/output error (os error 5)", false},
      {"rename", {{Call::rename, ".tmp", EXDEV}}, {}, "Invalid cross-device link (os error 18)", false},
      {"open folder to flush", {{Call::open, "recovery", EMFILE}}, {}, "Too many open files (os error 24)", true},
      {"flush folder", {{Call::fsync, "recovery", EIO}}, {}, "Input/output error (os error 5)", true},
      {"clock before 1970", {}, timespec{-1, 0}, std::string(messages::kClockBeforeEpoch), false},
  };
  for (const auto& c : cases) {
    fs::remove_all(recovery());
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(save(payload(i)));
    const auto before = backup_names();
    FaultyCalls calls(c.faults);
    calls.max_write = 1000;  // several writes per file, so "after a part" fails midway
    calls.clock = c.clock;
    {
      ScopedSystemCalls scoped(calls);
      EXPECT_EQ(save(Json{{"notes", Json::array({std::string(c.note_size, 'x')})}}), fail(c.error))
          << c.step;
    }
    EXPECT_TRUE(temp_files().empty()) << c.step;
    const auto after = backup_names();
    if (c.new_backup_in_place) {
      ASSERT_EQ(after.size(), 6u) << c.step;
      EXPECT_EQ(std::vector(after.begin() + 1, after.end()), before) << c.step;
    } else {
      EXPECT_EQ(after, before) << c.step;
    }
    EXPECT_EQ(read_bytes(recovery() / before[0]), payload(5).dump()) << c.step;
    for (const auto& name : backup_names())
      EXPECT_TRUE(is_valid_backup(parse_json(read_bytes(recovery() / name)).value_or(nullptr))) << c.step;
  }
}

// Each case: the size of the one note, and the most one write takes.
TEST_F(BackupTest, InterruptedAndShortWritesStillWriteTheWholeFile) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {100, 7},
      {5'000'000, 999'999},  // a large file, written in pieces that short writes don't divide evenly
  };
  for (const auto& [note_size, max_write] : cases) {
    FaultyCalls calls({{Fault::Call::write, ".tmp", EINTR}, {Fault::Call::write, ".tmp", EINTR, 3}});
    calls.max_write = max_write;
    const Json sent{{"notes", Json::array({std::string(note_size, 'n')})}};
    {
      ScopedSystemCalls scoped(calls);
      ASSERT_TRUE(save(sent)) << note_size;
    }
    EXPECT_EQ(load_local_backup(), sent) << note_size;
  }
}

}  // namespace
}  // namespace plumquill::storage
