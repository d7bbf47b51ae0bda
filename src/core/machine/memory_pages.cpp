#include "core/machine/memory_map.h"

#include <cstring>
#include <mutex>

namespace memory_pages {

namespace {

struct SharedPages {
  uint8_t unmapped[kMemorySlotSize];
  uint8_t discard[kMemorySlotSize];
};

// Never freed: machines of any host on any thread may point at these pages
// until the very end of the process.
SharedPages* g_pages = nullptr;
std::once_flag g_pagesOnce;

SharedPages& Pages() {
  std::call_once(g_pagesOnce, [] {
    auto* pages = new SharedPages;
    std::memset(pages->unmapped, 0xFF, sizeof pages->unmapped);
    std::memset(pages->discard, 0x00, sizeof pages->discard);
    g_pages = pages;
  });
  return *g_pages;
}

}  // namespace

const uint8_t* Unmapped() { return Pages().unmapped; }
uint8_t* Discard() { return Pages().discard; }

}  // namespace memory_pages
