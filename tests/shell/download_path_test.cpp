#include "shell/download_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace plumquill::shell {
namespace {

namespace fs = std::filesystem;

class DownloadPath : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pq-downloads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void put(const std::string& name) { std::ofstream(folder_ / name) << "mine"; }
  fs::path folder_;
};

TEST_F(DownloadPath, AFreeNameIsKept) {
  EXPECT_EQ(free_download_path(folder_, "회의록.pdf"), folder_ / "회의록.pdf");
}

TEST_F(DownloadPath, ATakenNameGetsTheNextNumberBeforeItsExtension) {
  put("회의록.pdf");
  put("회의록 (2).pdf");
  EXPECT_EQ(free_download_path(folder_, "회의록.pdf"), folder_ / "회의록 (3).pdf");
  put("README");
  EXPECT_EQ(free_download_path(folder_, "README"), folder_ / "README (2)");
}

TEST_F(DownloadPath, ADanglingLinkCountsAsTaken) {
  fs::create_symlink(folder_ / "elsewhere", folder_ / "a.txt");
  EXPECT_EQ(free_download_path(folder_, "a.txt"), folder_ / "a (2).txt");
}

TEST_F(DownloadPath, ANameNeverLeavesTheFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"../../.bashrc", ".._.._.bashrc"},
      {"a/b\\c.png", "a_b_c.png"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
  };
  for (const auto& [suggested, saved] : cases) EXPECT_EQ(free_download_path(folder_, suggested), folder_ / saved) << suggested;
}

}  // namespace
}  // namespace plumquill::shell
