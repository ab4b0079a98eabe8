// resident_pages <pid>…: the memory a group of processes holds, as the distinct physical
// pages resident in any of them (a page shared by two processes, or mapped twice, counts
// once), beside the sums of their RSS and PSS for comparison. Prints one JSON object:
//   {"distinctKiB": …, "anonKiB": …, "rssSumKiB": …, "pssSumKiB": …, "processes": …,
//    "perProcess": [{"pid": …, "distinctKiB": …, "onlyKiB": …, "anonKiB": …}, …]}
// anonKiB counts the pages backed by no file (heaps, stacks, JIT code, and the copies of
// library data the loader relocated): no other program on the machine can share them.
// A process's onlyKiB are the pages no other process of the group maps: what leaving it
// out would save.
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
constexpr std::uint64_t kFileOrShared = 1ull << 61;
constexpr std::uint64_t kFrameMask = (1ull << 55) - 1;

struct Range {
  std::uint64_t start, end;
};

// One resident page of one process: its frame, the process's place among the arguments,
// and whether a file backs it.
struct Page {
  std::uint64_t frame;
  int process;
  bool anon;
  auto operator<=>(const Page&) const = default;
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

void add_pages(int pid, int process, const std::vector<Range>& ranges, std::vector<Page>& pages) {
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
        if ((entries[i] & kPresent) && (entries[i] & kFrameMask))
          pages.push_back({entries[i] & kFrameMask, process, !(entries[i] & kFileOrShared)});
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
  std::vector<Page> pages;
  for (int i = 1; i < argc; ++i) add_pages(std::atoi(argv[i]), i - 1, resident_ranges(std::atoi(argv[i]), totals), pages);
  std::sort(pages.begin(), pages.end());
  const std::uint64_t page_kib = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
  struct Counts {
    std::uint64_t distinct = 0, only = 0, anon = 0;
  };
  Counts all;
  std::vector<Counts> each(argc - 1);
  // Sorted by frame, then process: the pages of one frame are next to each other.
  for (std::size_t at = 0; at < pages.size();) {
    std::size_t end = at;
    while (end < pages.size() && pages[end].frame == pages[at].frame) ++end;
    const bool one_process = pages[at].process == pages[end - 1].process;
    ++all.distinct;
    all.anon += pages[at].anon;
    for (std::size_t i = at; i < end; ++i) {
      if (i > at && pages[i].process == pages[i - 1].process) continue;  // mapped twice in one process
      Counts& counts = each[pages[i].process];
      ++counts.distinct;
      counts.only += one_process;
      counts.anon += pages[i].anon;
    }
    at = end;
  }
  std::printf("{\"distinctKiB\": %" PRIu64 ", \"anonKiB\": %" PRIu64 ", \"rssSumKiB\": %" PRIu64
              ", \"pssSumKiB\": %" PRIu64 ", \"processes\": %d, \"perProcess\": [",
              all.distinct * page_kib, all.anon * page_kib, totals.rss_kib, totals.pss_kib, totals.processes);
  for (int i = 1; i < argc; ++i)
    std::printf("%s{\"pid\": %d, \"distinctKiB\": %" PRIu64 ", \"onlyKiB\": %" PRIu64 ", \"anonKiB\": %" PRIu64 "}",
                i > 1 ? ", " : "", std::atoi(argv[i]), each[i - 1].distinct * page_kib, each[i - 1].only * page_kib,
                each[i - 1].anon * page_kib);
  std::printf("]}\n");
  return 0;
}
