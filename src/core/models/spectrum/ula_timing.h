#pragma once

// The Sinclair ULA's timing: the per-T-state contention table, the I/O
// contention pattern, the floating bus and the display-file geometry shared
// by the Spectrum models. Everything here is pure arithmetic on a timing
// block, so the tables can be built and checked without a machine.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/models/spectrum/speccy_timings.h"

namespace ula {

inline constexpr uint32_t kDisplayLines = 192;
inline constexpr uint32_t kFetchTStatesPerLine = 128;  // 32 columns of 4 T-states

// Delays of the 16K, 48K, 128K and +2 within each group of 8 T-states of the
// display fetch: 6, 5, 4, 3, 2, 1, 0, 0.
uint8_t StandardContentionDelay(uint32_t positionInLine);

// The 48K's timing values (clock, frame, line, lines before the display,
// borders, first contended and first fetch T-states).
void Set48KTimings(SpeccyTimings& timings);
// The geometry every Spectrum shares: 256 x 192 display in a 352-pixel line,
// 48-pixel borders, an INT pulse of 32 T-states.
void SetStandardGeometry(SpeccyTimings& timings);
// Lines shown and, with late timings, the contention window one T-state later.
void FinishTimings(SpeccyTimings& timings, bool lateTimings);

// Bitmap offset from 0x4000 of display line y (0-191).
uint16_t LineOffset(uint32_t y);
// Display line (0-191) of a bitmap address 0x4000-0x57FF.
uint32_t DisplayLineOfAddress(uint16_t address);

// One delay per T-state from 0 up to the end of the last display line.
class ContentionTable {
 public:
  using DelayFunction = uint8_t (*)(uint32_t positionInLine);

  void Build(const SpeccyTimings& timings, DelayFunction delay);
  // 0 at or beyond the end of the table.
  uint8_t Delay(uint32_t tstate) const {
    return tstate < m_delays.size() ? m_delays[tstate] : 0;
  }
  std::size_t size() const { return m_delays.size(); }
  const std::vector<uint8_t>& data() const { return m_delays; }

 private:
  std::vector<uint8_t> m_delays;
};

// The ULA's part of a port access: T-states to add to `tstate` once the
// processor has added its own delay and first T-state. `highByteContended`
// says whether the port's high byte falls in a contended region;
// `contendedIO` is off on machines whose gate array does not stretch I/O.
uint32_t ApplyIOContention(uint32_t tstate, uint16_t port, bool highByteContended,
                           bool contendedIO, const ContentionTable& table);

// Offset from 0x4000 of the display byte the ULA fetches at `tstate`, or
// nothing while it fetches none (border, retrace, idle half of each group).
std::optional<uint16_t> FloatingBusOffset(const SpeccyTimings& timings, uint32_t tstate);

// The beam position of a T-state: column = (T mod line) / 4, line = T / line
// minus the lines before the display (negative above it).
struct BeamPosition {
  int32_t column;
  int32_t line;
};
BeamPosition GetBeamPosition(const SpeccyTimings& timings, uint32_t tstate);

}  // namespace ula
