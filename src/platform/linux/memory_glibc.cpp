#include "platform/memory.h"

#include <malloc.h>

namespace plumquill::platform {

namespace {

// Blocks of 1 MiB and more (a store of a few hundred notes) get pages of their own, which
// go back to the system when freed.
constexpr int kOwnPagesFrom = 1 << 20;

}  // namespace

void return_large_blocks_to_the_system() {
  // glibc otherwise raises this threshold to the size of each large block freed, and then
  // serves the next ones from its heaps, which keep the pages: 20-27 MB more after a few
  // hundred saves of a 5,000-note store, never returned.
  (void)mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
}

}  // namespace plumquill::platform
