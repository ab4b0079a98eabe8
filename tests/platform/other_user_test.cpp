// What another user of the computer can do to the files the program keeps outside its notes
// folders (the tray icon, the launcher and autostart entries) through a folder both can
// reach: nothing. A link he puts at a name the program writes leads nowhere.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/icon_png.h"
#include "support/other_user.h"

namespace plumquill::platform {
namespace {

namespace fs = std::filesystem;
using plumquill::testing::as_other_user;
using plumquill::testing::kNoOtherUser;
using plumquill::testing::other_user;

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::vector<unsigned char> kIcon(16 * 16 * 4, 0x7f);

// A folder of the machine everyone may write to, as /tmp is, and a file of ours elsewhere
// that a link could be aimed at.
struct SharedMachine : ::testing::Test {
  void SetUp() override {
    root = fs::temp_directory_path() / ("pq-shared-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "ours");
    ::chmod((root / "ours").c_str(), 0700);
    shared = root / "shared";
    fs::create_directories(shared);
    ::chmod(root.c_str(), 0755);
    ::chmod(shared.c_str(), 01777);
    precious = root / "ours" / "precious.txt";
    std::ofstream(precious) << "the user's own words";
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root, shared, precious;
};

TEST_F(SharedMachine, TheTrayIconIsNotWrittenIntoAFolderAnotherUserMadeForIt) {
  auto other = other_user();
  if (!other) GTEST_SKIP() << kNoOtherUser;
  // He makes the program's cache folder before the user starts it, with a link at the icon's name.
  const fs::path icons = shared / "plumquill" / "tray-icons";
  ASSERT_TRUE(as_other_user(*other, [&] {
    std::error_code ec;
    fs::create_directories(icons, ec);
    return !ec && ::chmod((shared / "plumquill").c_str(), 0777) == 0 && ::chmod(icons.c_str(), 0777) == 0 &&
           ::symlink(precious.c_str(), (icons / "tray.png").c_str()) == 0;
  }));
  EXPECT_FALSE(save_icon_png(kIcon, 16, icons / "tray.png"));
  EXPECT_EQ(text_of(precious), "the user's own words");
}

TEST_F(SharedMachine, ALinkAtTheTrayIconsNameInAFolderOthersCouldWriteLeadsNowhere) {
  auto other = other_user();
  if (!other) GTEST_SKIP() << kNoOtherUser;
  // The user's own folder, left writable for everyone.
  const fs::path icons = shared / "tray-icons";
  fs::create_directories(icons);
  ::chmod(icons.c_str(), 0777);
  ASSERT_TRUE(as_other_user(*other, [&] { return ::symlink(precious.c_str(), (icons / "tray.png").c_str()) == 0; }));
  ASSERT_TRUE(save_icon_png(kIcon, 16, icons / "tray.png"));
  EXPECT_EQ(text_of(precious), "the user's own words");
  struct stat icon {};
  ASSERT_EQ(::lstat((icons / "tray.png").c_str(), &icon), 0);
  EXPECT_TRUE(S_ISREG(icon.st_mode));
  EXPECT_EQ(icon.st_uid, ::geteuid());
  EXPECT_EQ(text_of(icons / "tray.png").substr(1, 3), "PNG");
  EXPECT_EQ(fs::status(icons).permissions(), fs::perms::owner_all);
}

TEST_F(SharedMachine, LinksAtTheEntrysNameAndAtItsTemporaryNamesLeadNowhere) {
  auto other = other_user();
  if (!other) GTEST_SKIP() << kNoOtherUser;
  const fs::path applications = shared / "applications";
  fs::create_directories(applications);
  ::chmod(applications.c_str(), 0777);
  const fs::path entry = applications / "plumquill-quick-note.desktop";
  const std::string pid = std::to_string(::getpid());
  // Every name he can guess: the entry's own and temporary names after the program's id.
  ASSERT_TRUE(as_other_user(*other, [&] {
    bool planted = ::symlink(precious.c_str(), entry.c_str()) == 0;
    for (const std::string& name : {entry.filename().string() + ".tmp-" + pid,
                                    "." + entry.filename().string() + ".tmp-" + pid + "-0",
                                    "." + entry.filename().string() + ".tmp-" + pid + "-1"})
      planted = planted && ::symlink(precious.c_str(), (applications / name).c_str()) == 0;
    return planted;
  }));
  ASSERT_TRUE(write_desktop_entry(entry, "[Desktop Entry]\n"));
  EXPECT_EQ(text_of(precious), "the user's own words");
  EXPECT_EQ(text_of(entry), "[Desktop Entry]\n");
  struct stat written {};
  ASSERT_EQ(::lstat(entry.c_str(), &written), 0);
  EXPECT_TRUE(S_ISREG(written.st_mode));
}

TEST_F(SharedMachine, NoEntryIsWrittenIntoAFolderAnotherUserOwns) {
  auto other = other_user();
  if (!other) GTEST_SKIP() << kNoOtherUser;
  const fs::path autostart = shared / "autostart";
  ASSERT_TRUE(as_other_user(*other, [&] {
    std::error_code ec;
    fs::create_directories(autostart, ec);
    return !ec && ::chmod(autostart.c_str(), 0755) == 0;
  }));
  auto written = write_desktop_entry(autostart / "app.desktop", "[Desktop Entry]\n");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("다른 사용자 소유의 폴더"), std::string::npos) << written.error();
  EXPECT_FALSE(fs::exists(autostart / "app.desktop"));
}

}  // namespace
}  // namespace plumquill::platform
