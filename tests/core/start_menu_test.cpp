// Which installations get the launcher entry.
#include <gtest/gtest.h>

#include "core/start_menu.h"

namespace plumquill::core {
namespace {

// The file name must match one of the program's names in full, ignoring case, so a suffix such as
// "-debug" or ".exe" rules it out. The excluded folder names also match inside a longer name, as
// in "tarnwickworks". An empty or undecodable path gives false.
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

}  // namespace
}  // namespace plumquill::core
