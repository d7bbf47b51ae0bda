#pragma once

// The picture a Spectrum hands to the renderers once a frame is finished: the
// border colour changes of the frame timed in T-states, a line-ordered copy of
// the screen as the raster showed it, and the FLASH phase.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/machine/machine_display.h"
#include "core/models/spectrum/speccy_timings.h"
#include "core/models/spectrum/ula_timing.h"

struct SpeccyDisplay : public MachineDisplay {
  SpeccyTimings timings{};
  std::size_t highWaterLevel = 0;  // longest border list seen at a restart

  SpeccyDisplay();

  // Keeps the model's timings and derives the picture geometry from them.
  void ApplyTimings(const SpeccyTimings& t);

  // Empties the border list (remembering its length as the high-water level
  // when larger) and opens it with the colour in force.
  void RestartBorder(uint32_t tstate, uint8_t colour);
  // Appends a change unless the last entry has that colour already.
  void AddBorderChange(uint32_t tstate, uint8_t colour);
  // Frame-end bookkeeping of the uniform colour and the changed flag.
  void FinishBorder();

  // Copies the displayed screen (the 6912 bytes at 0x4000) into the line-
  // ordered copy.
  void CaptureScreen(const uint8_t* screen);
  // A write to 0x4000-0x5AFF while the beam is at `beam`: lands in the copy
  // only where the beam has not passed yet. Answers whether the copy changed.
  bool ApplyScreenWrite(uint16_t address, uint8_t value, ula::BeamPosition beam);
};

// The FLASH phase: 0 for 16 frames, then 1 for 16.
struct FlashCounter {
  uint32_t counter = 0;
  // One frame's step; answers the new phase.
  uint8_t Step() {
    const uint8_t phase = counter >= 16 ? 1 : 0;
    if (++counter == 32) counter = 0;
    return phase;
  }
};
