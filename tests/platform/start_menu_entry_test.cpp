// Where the launcher entry is written and what it holds.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/start_menu_xdg.h"

namespace plumquill::platform {
namespace {

TEST(StartMenuEntry, LivesInTheUsersApplicationsFolderWithItsIconBeside) {
  const auto entry = [](const char* data, const char* home) {
    auto files = start_menu_files(data, home, 32);
    return files ? std::optional(files->entry) : std::nullopt;
  };
  EXPECT_EQ(entry("/x/data", "/home/u"), "/x/data/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(entry(nullptr, "/home/u"), "/home/u/.local/share/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(entry("relative", "/home/u"), "/home/u/.local/share/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(entry(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(entry("", "rel"), std::nullopt);
  EXPECT_EQ(start_menu_files("/x/data", nullptr, 32)->icon, "/x/data/icons/hicolor/32x32/apps/plumquill-quick-note.png");
}

TEST(StartMenuEntry, StartsTheProgramWithOpenQuickWhateverItsPathHolds) {
  auto text = start_menu_entry_text("/opt/my apps/$HOME`x`/100%\\\"q\"/plumquill", "/home/u/icons/a\\b.png");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Exec=\"/opt/my apps/\\\\$HOME\\\\`x\\\\`/100%%\\\\\\\\\\\\\"q\\\\\"/plumquill\" --open-quick\n"),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find("Name=토반-릴 - 빠른 메모\n"), std::string::npos);
  EXPECT_NE(text->find("Icon=/home/u/icons/a\\\\b.png\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("Path=/opt/my apps/$HOME`x`/100%\\\\\"q\"\n"), std::string::npos) << *text;
  // A line break would end the Exec value and start a key of the path's choosing.
  EXPECT_EQ(start_menu_entry_text("/opt/a\nExec=/bin/evil/plumquill", "/i.png"), std::nullopt);
  EXPECT_EQ(start_menu_entry_text("/opt/plumquill", "/i\nExec=/bin/evil.png"), std::nullopt);
}

TEST(StartMenuEntry, IsWrittenAnewOverAnOldOne) {
  auto folder = std::filesystem::temp_directory_path() / ("pq-start-menu-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  auto path = folder / "applications" / "entry.desktop";
  ASSERT_TRUE(write_desktop_entry(path, "old"));
  ASSERT_TRUE(write_desktop_entry(path, "new"));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace plumquill::platform
