#pragma once

// The 1 KB memory map shared by every machine model and by the peripherals
// that page memory in.
//
// A machine sees its 64 KiB address space as 64 slots of 1 KB. Models and
// paging peripherals describe what they map as lists of MemoryMapEntry; the
// machine turns these lists into a read table and a write table of 64
// pointers each, so that a byte is found with one lookup and one index.
// Slots nothing maps read from the process-wide unmapped page (all 0xFF) and
// write into the process-wide discard page, so every slot is always valid
// for both reads and writes and the hot paths need no test.

#include <cstdint>
#include <vector>

#include "core/foundations/enums.h"
#include "core/machine/memory_map_entry.h"

inline constexpr uint32_t kMemorySlotSize = 1024;
inline constexpr uint32_t kMemorySlotCount = 64;

using MemoryMapEntries = std::vector<MemoryMapEntry>;

// The two process-wide pages, created once (thread-safe) on first use and
// kept until the process ends. Machine's constructor makes sure they exist.
namespace memory_pages {

// 1024 bytes of 0xFF: the read source of every slot nothing maps.
const uint8_t* Unmapped();
// 1024 bytes, zero at creation: the write target of read-only and unmapped
// slots. Nothing ever reads what lands here.
uint8_t* Discard();

}  // namespace memory_pages
