// Measures save_local_backup of a 10,000-note store (about 5 MB) as the command does it
// until its answer (the page's JSON text read into the backup's text, then written) against
// a plain write + fsync + rename of the backup's bytes, side by side in one run, and records
// the figure for the summary (bench/report.mjs) when BENCH_RESULTS names its file. The
// pruning that follows the answer is timed apart.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "storage/commands.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using plumquill::OrderedJson;

// Members in the page's order (JSON.stringify keeps the order they were set in).
OrderedJson note_store(int count) {
  OrderedJson notes = OrderedJson::array();
  for (int i = 0; i < count; ++i) {
    // The loop below counts bytes, not characters. A Hangul syllable takes three bytes in UTF-8
    // and the whole sentence 73, so note 0 starts at 10 bytes and stops after four sentences, at
    // 302.
    std::string content = "메모 " + std::to_string(i) + ": ";
    while (content.size() < 300) content += "오늘 할 일과 떠오른 생각을 적어 둡니다. Quick note text. ";
    // nlohmann makes an object of a braced list whose elements are all pairs starting with a
    // string, and an array of {"work", "idea"}. The empty list has to be OrderedJson::array(),
    // since {} would become null.
    notes.push_back({{"id", "note-" + std::to_string(i)},
                     {"content", content},
                     {"category", "미분류"},
                     {"tags", {"work", "idea"}},
                     {"pinned", i % 17 == 0},
                     {"archived", false},
                     {"createdAt", "2026-12-16T08:00:00.000Z"},
                     {"updatedAt", "2026-12-16T08:00:00.000Z"},
                     {"revision", i},
                     {"sortOrder", i},
                     {"imageIds", OrderedJson::array()}});
  }
  return {{"schemaVersion", 1}, {"savedAt", "2026-12-16T08:00:00.000Z"}, {"notes", notes},
          {"categories", OrderedJson::array()}};
}

// Each call writes a temporary file of its own, then renames it onto one of five targets in turn,
// so at most five finished files stay: round 7 replaces the plain-2.json of round 2.
void plain_write(const fs::path& folder, const std::string& bytes, int round) {
  const fs::path temp = folder / ("plain-" + std::to_string(round) + ".tmp");
  const fs::path target = folder / ("plain-" + std::to_string(round % 5) + ".json");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Each step runs only if those before it succeeded, and their order matters: fsync puts the
  // bytes on disk before the rename gives them their final name. A short write counts as a
  // failure.
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0 ||
      ::close(fd) != 0 || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::perror("plain write");
    std::exit(1);
  }
}

// Takes the samples by value because sorting reorders them. It needs at least one sample and
// averages nothing: of 30 it answers index 15, the 16th smallest.
double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

void record(double save, double plain) {
  const char* results = std::getenv("BENCH_RESULTS");
  if (!results) return;
  const OrderedJson row = {{"figure", "save_local_backup in process, 10,000 notes"},
                           {"value", save},
                           {"unit", "ms"},
                           {"baseline", {{"name", "plain write+fsync+rename"}, {"value", plain}}},
                           {"goal", {{"ratio", 1.5}, {"text", "<= 1.5x plain"}}}};
  // Append mode adds one line of JSON and keeps the rows already in the file.
  if (FILE* file = std::fopen(results, "a")) {
    std::fprintf(file, "%s\n", plumquill::dump_json(row).c_str());
    std::fclose(file);
  }
}

}  // namespace

int main() {
  // mkdtemp replaces the six X's in this very string, so the path is taken from it only
  // afterwards. HOME is pointed there before the first storage call.
  std::string pattern = (fs::temp_directory_path() / "pq-storage-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  fs::create_directories(root / "plain");
  ::setenv("HOME", root.c_str(), 1);
  ::unsetenv("USERPROFILE");
  ::unsetenv("LOCALAPPDATA");

  const std::string page_text = plumquill::dump_json(note_store(10'000));
  // Canonical text has each object's keys sorted, so these are the same notes in another member
  // order, the form JsonText::read produces too. Both texts are made once, outside the timed part.
  const std::string bytes = *plumquill::canonical_json(page_text);
  constexpr int kRounds = 30;
  std::vector<double> saves, plains, reads, prunes;
  for (int round = -2; round < kRounds; ++round) {  // two rounds to warm up
    const auto t0 = Clock::now();
    auto payload = plumquill::JsonText::read(page_text);
    const auto t1 = Clock::now();
    auto saved = plumquill::storage::save_local_backup(*payload);
    if (!saved) {
      std::fprintf(stderr, "save_local_backup: %s\n", saved.error().c_str());
      return 1;
    }
    const auto t2 = Clock::now();
    if (auto pruned = plumquill::storage::prune_local_backups(*saved); !pruned) {
      std::fprintf(stderr, "prune_local_backups: %s\n", pruned.error().c_str());
      return 1;
    }
    const auto t3 = Clock::now();
    // Adding 2 turns rounds -2 to 29 into 0 to 31. In C++ -2 % 5 is -2, which would give extra
    // target names.
    plain_write(root / "plain", bytes, round + 2);
    const auto t4 = Clock::now();
    // A round counts only when the backup's text equals the bytes of the plain write, or the two
    // times would be for different content.
    if (round < 0 || payload->text() != bytes) continue;
    // This span covers reading and saving together, so the read time below is a part of it, not an
    // addition.
    saves.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
    reads.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    prunes.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    plains.push_back(std::chrono::duration<double, std::milli>(t4 - t3).count());
  }
  const double save = median_ms(saves), plain = median_ms(plains);
  std::printf("storage: save_local_backup, 10000 notes (%.2f MB): median %.1f ms over %d rounds\n",
              bytes.size() / 1e6, save, kRounds);
  std::printf("storage: plain write+fsync+rename of the same bytes: median %.1f ms\n", plain);
  std::printf("storage: reading the page's text into the backup's text alone (one part of the save): median %.1f ms\n",
              median_ms(reads));
  std::printf("storage: pruning to the newest five after the answer (deleting one backup): median %.1f ms\n",
              median_ms(prunes));
  // This is the ratio of the two medians, not the median of each round's ratio: 12 ms against 10
  // ms prints 1.20.
  std::printf("storage: ratio save_local_backup / plain write: %.2f\n", save / plain);
  // A text the reader gives up on is read through a tree: the figures above would be nlohmann's.
  std::printf("storage: texts the JSON reader handed to nlohmann meanwhile: %llu\n",
              static_cast<unsigned long long>(plumquill::canonical_json_fallbacks()));
  record(save, plain);
  fs::remove_all(root);
  return 0;
}
