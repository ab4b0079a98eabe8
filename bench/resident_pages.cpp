// resident_pages <pid>…: the memory a group of processes holds, as the distinct physical
// pages resident in any of them (a page shared by two processes, or mapped twice, counts
// once), beside the sums of their RSS and PSS for comparison. Prints one JSON object:
//   {"distinctKiB": …, "rssSumKiB": …, "pssSumKiB": …, "processes": …}
// Distinct pages are read from /proc/<pid>/pagemap (frame numbers need root), only for
// the mappings smaps reports resident pages in. Unlike PSS, the count does not change
// with what other programs on the machine share with the group.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kPresent = 1ull << 63;
constexpr std::uint64_t kFrameMask = (1ull << 55) - 1;

struct Range {
  std::uint64_t start, end;
};

struct Totals {
  std::uint64_t rss_kib = 0, pss_kib = 0;
  int processes = 0;
};

// The mappings with resident pages, from smaps; adds the process's RSS and PSS to `totals`.
std::vector<Range> resident_ranges(int pid, Totals& totals) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::vector<Range> ranges;
  std::string line;
  Range current{};
  while (std::getline(smaps, line)) {
    std::uint64_t start, end, kib;
    if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " ", &start, &end) == 2 && line.find(':') > line.find(' ')) {
      current = {start, end};
    } else if (std::sscanf(line.c_str(), "Rss: %" SCNu64 " kB", &kib) == 1) {
      totals.rss_kib += kib;
      if (kib > 0) ranges.push_back(current);
    } else if (std::sscanf(line.c_str(), "Pss: %" SCNu64 " kB", &kib) == 1) {
      totals.pss_kib += kib;
    }
  }
  if (!ranges.empty()) ++totals.processes;
  return ranges;
}

void add_frames(int pid, const std::vector<Range>& ranges, std::vector<std::uint64_t>& frames) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // ended meanwhile
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  std::vector<std::uint64_t> entries(1 << 16);  // large reservations are read in parts
  for (const Range& range : ranges) {
    for (std::uint64_t at = range.start / page, end = range.end / page; at < end;) {
      const std::uint64_t count = std::min<std::uint64_t>(entries.size(), end - at);
      const ssize_t got = ::pread(fd, entries.data(), count * sizeof(std::uint64_t), at * sizeof(std::uint64_t));
      if (got <= 0) break;
      for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof(std::uint64_t)); ++i)
        if ((entries[i] & kPresent) && (entries[i] & kFrameMask)) frames.push_back(entries[i] & kFrameMask);
      at += count;
    }
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: resident_pages <pid>…\n");
    return 2;
  }
  Totals totals;
  std::vector<std::uint64_t> frames;
  for (int i = 1; i < argc; ++i) {
    const int pid = std::atoi(argv[i]);
    add_frames(pid, resident_ranges(pid, totals), frames);
  }
  std::sort(frames.begin(), frames.end());
  const auto distinct = std::unique(frames.begin(), frames.end()) - frames.begin();
  const std::uint64_t page_kib = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
  std::printf("{\"distinctKiB\": %" PRIu64 ", \"rssSumKiB\": %" PRIu64 ", \"pssSumKiB\": %" PRIu64
              ", \"processes\": %d}\n",
              static_cast<std::uint64_t>(distinct) * page_kib, totals.rss_kib, totals.pss_kib, totals.processes);
  return 0;
}
