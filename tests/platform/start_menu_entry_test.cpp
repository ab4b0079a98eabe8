// Where the launcher entry is written and what it holds.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/autostart.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/start_menu_xdg.h"
#include "platform/start_menu.h"
#include "platform/this_executable.h"

namespace plumquill::platform {
namespace {

// Checks where the launcher entry goes, how its text is escaped, and what a repeated write leaves
// on disk. The plain tests pass paths straight to the builders and the writer. The Desktop tests
// instead set the XDG variables to a private folder tree, run the writers, and read back the files
// those produce. SetUp therefore has to run before any writer is called, and the expected paths
// are computed from the same variables.
TEST(StartMenuEntry, LivesInTheUsersApplicationsFolderWithItsIconBeside) {
  // Keeps only the entry path, so that a refusal can be compared with nullopt just as a success is
  // compared with a path.
  const auto entry = [](const char* data, const char* home) {
    auto files = start_menu_files(data, home, 32);
    return files ? std::optional(files->entry) : std::nullopt;
  };
  EXPECT_EQ(entry("/x/data", "/home/u"), "/x/data/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(entry(nullptr, "/home/u"), "/home/u/.local/share/applications/plumquill-quick-note.desktop");
  // A relative data folder counts as unset, so the path under the home folder is used.
  EXPECT_EQ(entry("relative", "/home/u"), "/home/u/.local/share/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(entry(nullptr, nullptr), std::nullopt);
  // An empty data folder and a relative home leave no absolute base, so there is no entry at all.
  EXPECT_EQ(entry("", "rel"), std::nullopt);
  EXPECT_EQ(start_menu_files("/x/data", nullptr, 32)->icon, "/x/data/icons/hicolor/32x32/apps/plumquill-quick-note.png");
}

TEST(StartMenuEntry, StartsTheProgramWithOpenQuickWhateverItsPathHolds) {
  auto text = start_menu_entry_text("/opt/my apps/$HOME`x`/100%\\\"q\"/plumquill", "/home/u/icons/a\\b.png");
  ASSERT_TRUE(text);
  // Exec is escaped in two layers. Quoting puts a backslash before the dollar sign, backtick,
  // quote and backslash, then every backslash is doubled as in any string value. So the path's
  // backslash and quote become six backslashes and a quote, while the percent sign is doubled
  // because a single one starts a field code.
  EXPECT_NE(text->find("Exec=\"/opt/my apps/\\\\$HOME\\\\`x\\\\`/100%%\\\\\\\\\\\\\"q\\\\\"/plumquill\" --open-quick\n"),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find("Name=토반-릴 - 빠른 메모\n"), std::string::npos);
  EXPECT_NE(text->find("Icon=/home/u/icons/a\\\\b.png\n"), std::string::npos) << *text;
  // Path is the program's folder as a plain string: only the backslash is doubled, and the dollar
  // sign, backticks, percent sign and quotes stay as they are.
  EXPECT_NE(text->find("Path=/opt/my apps/$HOME`x`/100%\\\\\"q\"\n"), std::string::npos) << *text;
  // Once the program is gone, the menu shows the entry no more.
  EXPECT_NE(text->find("TryExec=/opt/my apps/$HOME`x`/100%\\\\\"q\"/plumquill\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("Categories=Utility;\n"), std::string::npos) << *text;
  // A line break would end the Exec value and start a key of the path's choosing.
  EXPECT_EQ(start_menu_entry_text("/opt/a\nExec=/bin/evil/plumquill", "/i.png"), std::nullopt);
  EXPECT_EQ(start_menu_entry_text("/opt/plumquill", "/i\nExec=/bin/evil.png"), std::nullopt);
}

TEST(StartMenuEntry, IsWrittenAnewOverAnOldOne) {
  auto folder = std::filesystem::temp_directory_path() / ("pq-start-menu-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  auto path = folder / "applications" / "entry.desktop";
  // The applications folder does not exist yet, so this first write also has to create it.
  ASSERT_TRUE(write_desktop_entry(path, "old"));
  ASSERT_TRUE(write_desktop_entry(path, "new"));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "new");
  // Exactly one file may remain, so a temporary file left behind by either write would fail here.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
  std::filesystem::remove_all(folder);
}

// A file that cannot be opened gives an empty text, so a later search fails instead of throwing.
std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A home and system data folders of its own, as the environment names them.
struct Desktop : ::testing::Test {
  void SetUp() override {
    root = std::filesystem::temp_directory_path() / ("pq-desktop-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    // Only this system folder is created. The search list names an absent folder and a relative
    // one before it, so a lookup has to get past both.
    std::filesystem::create_directories(root / "system");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ((root / "none").string() + ":relative:" + (root / "system").string()).c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // The content is not a real image, so these tests rest on the icon's name and place alone.
  void install_icon(const std::string& relative) {
    std::filesystem::create_directories((root / "system" / relative).parent_path());
    std::ofstream(root / "system" / relative) << "icon";
  }

  std::filesystem::path root;
  const std::vector<unsigned char> icon = std::vector<unsigned char>(32 * 32 * 4, 0x40);
};

TEST_F(Desktop, TheInstalledIconIsFoundInTheSystemsDataFolders) {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  EXPECT_FALSE(installed_icon_exists("app.id", dirs, 32));
  install_icon("icons/hicolor/48x48/apps/app.id.png");
  // An icon of 48 pixels does not satisfy a request for 32.
  EXPECT_FALSE(installed_icon_exists("app.id", dirs, 32));
  install_icon("icons/hicolor/32x32/apps/app.id.png");
  EXPECT_TRUE(installed_icon_exists("app.id", dirs, 32));
  EXPECT_FALSE(installed_icon_exists("other.id", dirs, 32));
  // A scalable icon counts for the requested size too, without any 32x32 file.
  install_icon("icons/hicolor/scalable/apps/other.id.svg");
  EXPECT_TRUE(installed_icon_exists("other.id", dirs, 32));
}

TEST_F(Desktop, AnInstalledProgramsLauncherNamesTheInstalledIconAndCopiesNone) {
  const auto files = start_menu_files(std::getenv("XDG_DATA_HOME"), nullptr, 32);
  ASSERT_TRUE(files);
  // Before installation the icon is copied beside the entry.
  ASSERT_TRUE(write_start_menu_entry("app.id", "/usr/bin/plumquill", icon, 32));
  EXPECT_NE(text_of(files->entry).find("Icon=" + files->icon.string() + "\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(files->icon));
  install_icon("icons/hicolor/scalable/apps/app.id.svg");
  // The second write now finds an installed icon, so the entry names it by id and the copy made by
  // the first write is removed.
  ASSERT_TRUE(write_start_menu_entry("app.id", "/usr/bin/plumquill", icon, 32));
  EXPECT_NE(text_of(files->entry).find("Icon=app.id\n"), std::string::npos) << text_of(files->entry);
  EXPECT_FALSE(std::filesystem::exists(files->icon));
}

TEST_F(Desktop, TheAutostartEntryStartsTheProgramOnlyWhileItIsThere) {
  ASSERT_TRUE(autostart_enable("app.id"));
  auto program = this_executable();
  ASSERT_TRUE(program);
  const std::string text = text_of(root / "config" / "autostart" / "app.id.desktop");
  EXPECT_NE(text.find("TryExec=" + program->string() + "\n"), std::string::npos) << text;
  // The path is expected unescaped, which holds as long as the test program's own path has no
  // character that Exec escapes.
  EXPECT_NE(text.find("Exec=\"" + program->string() + "\"\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace plumquill::platform
