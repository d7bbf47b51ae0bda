#pragma once

// The timing and geometry block of a Spectrum-style machine: sixteen values
// set per model. The first two (clock and frame length) are what every model
// exposes; the ZX80, ZX81 and Jupiter Ace fill the same block.

#include <cstdint>

struct SpeccyTimings {
  uint32_t clockHz = 0;                // processor clock
  uint32_t tstatesPerFrame = 0;
  uint32_t tstatesPerLine = 0;
  uint32_t linesBeforeDisplay = 0;     // lines before the first display line
  uint32_t blankedTopLines = 0;        // lines at the top that are not shown
  uint32_t topBorderLines = 0;         // top border lines shown
  uint32_t bottomBorderLines = 0;      // bottom border lines shown
  uint32_t firstContendedTState = 0;
  uint32_t firstFetchTState = 0;       // first display fetch (floating bus)
  uint32_t displayWidth = 0;           // pixels
  uint32_t totalWidth = 0;             // pixels, with both borders
  uint32_t displayHeight = 0;          // lines
  uint32_t linesShown = 0;             // bottom border + top border + display
  uint32_t leftBorder = 0;             // pixels
  uint32_t rightBorder = 0;            // pixels
  uint32_t intPulseLength = 0;         // T-states INT is held low
};

static_assert(sizeof(SpeccyTimings) == 16 * sizeof(uint32_t));
