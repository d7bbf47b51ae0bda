#pragma once

// One mapped block of memory. Machines and paging peripherals describe what
// they map as lists of these; the machine lays them over its 64 slots of
// 1 KB each.

#include <cstdint>

#include "core/foundations/enums.h"

struct MemoryMapEntry {
  uint16_t start = 0;       // first address; a multiple of 1024
  uint16_t length = 0;      // bytes mapped; a multiple of 1024 (below 1024 maps nothing)
  uint16_t dataSize = 0;    // size of the block behind readData
  uint16_t secondSize = 0;  // the models' own block size (RAM), 0 for ROM
  const uint8_t* readData = nullptr;  // null: reads come from the unmapped page (0xFF)
  uint8_t* writeTarget = nullptr;     // null: writes go to the discard page
  ROMType romPage = ROMType::any;     // 255: not a ROM
  RAMPage ramPage = RAMPage::any;     // 255: not RAM
};
