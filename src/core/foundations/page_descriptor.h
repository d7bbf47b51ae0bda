#pragma once

// The key of one memory location in a particular page: a 16-bit address with
// the RAM page or ROM it lies in. At most one of the two pages is set; both
// left at 255 mean "whatever is mapped at that address" (unmapped key).

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/foundations/enums.h"

struct PageDescriptor {
  uint16_t address = 0;
  RAMPage ramPage = RAMPage::any;
  ROMType rom = ROMType::any;

  bool IsRAMPageSet() const { return ramPage != RAMPage::any; }
  bool IsROMSet() const { return rom != ROMType::any; }

  // The location as one 32-bit key (address | RAM page << 16 | ROM << 24),
  // as the step times, the debugger's events and list items carry it.
  uint32_t Packed() const {
    return static_cast<uint32_t>(address) | (static_cast<uint32_t>(ramPage) << 16) |
           (static_cast<uint32_t>(rom) << 24);
  }
  static PageDescriptor FromPacked(uint32_t packed) {
    return PageDescriptor{static_cast<uint16_t>(packed & 0xFFFF), static_cast<RAMPage>((packed >> 16) & 0xFF),
                          static_cast<ROMType>((packed >> 24) & 0xFF)};
  }

  // Compared as the whole four bytes.
  friend bool operator==(const PageDescriptor&, const PageDescriptor&) = default;
};
static_assert(sizeof(PageDescriptor) == 4, "PageDescriptor is four bytes");

template <>
struct std::hash<PageDescriptor> {
  size_t operator()(const PageDescriptor& p) const noexcept { return std::hash<uint32_t>()(p.Packed()); }
};
