// When the launcher entry is written, where, and what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/start_menu.h"
#include "shell/desktop_entry.h"

namespace plumquill::core {
namespace {

TEST(StartMenuEntry, IsWantedOnlyForTheProgramsOwnNamesOutsidePackagedAndDevelopmentFolders) {
  struct Case {
    std::string path;
    bool wanted;
  } cases[] = {
      {"/opt/plumquill/plumquill", true},
      {"/home/u/bin/PLUMQUILL", true},
      {"/usr/bin/Tovan-Ril", true},
      {"/usr/bin/토반-릴", true},
      {"/usr/bin/plumquill-debug", false},
      {"/usr/bin/plumquill.exe", false},
      {"/usr/bin/test_core", false},
      {"/srv/WindowsApps/plumquill", false},
      {"/src/TarnWick/build/plumquill", false},
      {"/home/tarnwickworks/plumquill", false},
      {"/opt/x/\xff\xfe", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(start_menu_entry_wanted(c.path), c.wanted) << c.path;
}

TEST(StartMenuEntry, LivesInTheUsersApplicationsFolder) {
  EXPECT_EQ(start_menu_entry_path("/x/data", "/home/u"), "/x/data/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(start_menu_entry_path(nullptr, "/home/u"), "/home/u/.local/share/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(start_menu_entry_path("relative", "/home/u"),
            "/home/u/.local/share/applications/plumquill-quick-note.desktop");
  EXPECT_EQ(start_menu_entry_path(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(start_menu_entry_path("", "rel"), std::nullopt);
}

TEST(StartMenuEntry, StartsTheProgramWithOpenQuickWhateverItsPathHolds) {
  auto text = start_menu_entry_text("/opt/my apps/$HOME`x`/100%\\\"q\"/plumquill");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("Exec=\"/opt/my apps/\\\\$HOME\\\\`x\\\\`/100%%\\\\\\\\\\\\\"q\\\\\"/plumquill\" --open-quick\n"),
            std::string::npos)
      << *text;
  EXPECT_NE(text->find("Name=토반-릴 - 빠른 메모\n"), std::string::npos);
  EXPECT_NE(text->find("Path=/opt/my apps/$HOME`x`/100%\\\\\"q\"\n"), std::string::npos) << *text;
  // A line break would end the Exec value and start a key of the path's choosing.
  EXPECT_EQ(start_menu_entry_text("/opt/a\nExec=/bin/evil/plumquill"), std::nullopt);
}

TEST(StartMenuEntry, IsWrittenAnewOverAnOldOne) {
  auto folder = std::filesystem::temp_directory_path() / ("pq-start-menu-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  auto path = folder / "applications" / "entry.desktop";
  ASSERT_TRUE(shell::write_desktop_entry(path, "old"));
  ASSERT_TRUE(shell::write_desktop_entry(path, "new"));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace plumquill::core
