/*
 * Exercises the choice of a path for a downloaded file, against a real temporary folder.
 * free_download_path turns the suggested name into a single file name, shortens it to 255 bytes,
 * and numbers it when the folder already has that name. The tests use put to occupy names and
 * saved_at to turn either outcome into a path that one comparison can check.
 */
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
    // The test's name is part of the folder's, so different tests do not share one.
    folder_ = fs::temp_directory_path() / ("pq-downloads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an aborted run would count as taken and shift the expected numbers.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void put(const std::string& name) { std::ofstream(folder_ / name) << "mine"; }
  // Where the file goes, or the failure's text behind "failed: ".
  fs::path saved_at(const fs::path& folder, std::string_view suggested) {
    auto path = free_download_path(folder, suggested);
    return path ? *path : fs::path("failed: " + path.error());
  }
  fs::path folder_;
};

TEST_F(DownloadPath, AFreeNameIsKept) {
  EXPECT_EQ(saved_at(folder_, "회의록.pdf"), folder_ / "회의록.pdf");
}

TEST_F(DownloadPath, ATakenNameGetsTheNextNumberBeforeItsExtension) {
  // Numbering starts at 2 and goes on past taken numbers, so with the plain name and (2) present
  // the answer is (3).
  put("회의록.pdf");
  put("회의록 (2).pdf");
  EXPECT_EQ(saved_at(folder_, "회의록.pdf"), folder_ / "회의록 (3).pdf");
  put("README");
  EXPECT_EQ(saved_at(folder_, "README"), folder_ / "README (2)");
}

TEST_F(DownloadPath, ADanglingLinkCountsAsTaken) {
  // The link's target does not exist, so a check that follows links would call the name free, and
  // writing there would create the target instead.
  fs::create_symlink(folder_ / "elsewhere", folder_ / "a.txt");
  EXPECT_EQ(saved_at(folder_, "a.txt"), folder_ / "a (2).txt");
}

TEST_F(DownloadPath, ANameNeverLeavesTheFolder) {
  // Separators turn into underscores, leaving one name. Three rows give a plain "download" in the
  // same folder, which works because choosing a path creates no file.
  const std::pair<const char*, const char*> cases[] = {
      {"../../.bashrc", ".._.._.bashrc"},
      {"a/b\\c.png", "a_b_c.png"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
  };
  for (const auto& [suggested, saved] : cases) EXPECT_EQ(saved_at(folder_, suggested), folder_ / saved) << suggested;
}

// A name longer than a file name can be is cut between characters before its extension,
// and so is a name that only its number makes too long; none of them ever waits.
TEST_F(DownloadPath, ANameTooLongIsCutBeforeItsExtensionBetweenCharacters) {
  const std::string hangul_300 = [] {
    std::string text;
    while (text.size() < 300) text += "가";  // three bytes each
    return text;
  }();
  const std::string a_251(251, 'a');
  struct Case {
    std::string suggested;
    std::string first;   // saved as, when the folder is empty
    std::string second;  // when that one is taken
  };
  // For the first row, 255 bytes less 4 for ".pdf" leave 251, which hold 83 characters of three
  // bytes, or 249. The number takes 4 more, leaving 247, or 82 characters and 246 bytes. In the
  // last row the extension is itself too long to keep, so the whole name is cut and the number
  // goes at the end.
  const Case cases[] = {
      {hangul_300 + ".pdf", hangul_300.substr(0, 249) + ".pdf", hangul_300.substr(0, 246) + " (2).pdf"},
      {a_251 + ".txt", a_251 + ".txt", a_251.substr(0, 247) + " (2).txt"},
      {std::string(400, 'b'), std::string(255, 'b'), std::string(251, 'b') + " (2)"},
      {"x." + std::string(300, 'e'), "x." + std::string(253, 'e'), "x." + std::string(249, 'e') + " (2)"},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    const fs::path first = saved_at(folder_, c.suggested);
    EXPECT_EQ(first, folder_ / c.first) << c.suggested.size();
    // Occupies the name just given, so that the second call has to add a number.
    put(first.filename().string());
    EXPECT_EQ(saved_at(folder_, c.suggested), folder_ / c.second) << c.suggested.size();
  }
}

TEST_F(DownloadPath, AFolderThatCannotTakeTheFileFailsWithAText) {
  put("Downloads");
  const fs::path file = folder_ / "Downloads";
  EXPECT_EQ(saved_at(file, "a.txt"),
            fs::path("failed: 다운로드한 파일을 저장할 수 없습니다: " + file.string() + ": Not a directory"));
  EXPECT_EQ(saved_at(folder_ / "missing", "a.txt"),
            fs::path("failed: 다운로드한 파일을 저장할 수 없습니다: " + (folder_ / "missing").string() +
                     ": No such file or directory"));
  // A link is judged by what it leads to, here a regular file.
  fs::create_symlink(file, folder_ / "link");
  EXPECT_EQ(saved_at(folder_ / "link", "a.txt"),
            fs::path("failed: 다운로드한 파일을 저장할 수 없습니다: " + (folder_ / "link").string() + ": Not a directory"));
}

}  // namespace
}  // namespace plumquill::shell
