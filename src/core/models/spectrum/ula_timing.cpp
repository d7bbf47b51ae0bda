/*
 * Works out where the ULA is in a frame and how long it makes the processor wait. The setters and
 * then FinishTimings fill a timing block; ContentionTable::Build turns the finished block into one
 * delay per T-state, which ApplyIOContention looks up for port accesses. The floating bus and beam
 * functions read the block directly, and LineOffset shares a table of line offsets built at
 * compile time with the floating bus.
 */
#include "core/models/spectrum/ula_timing.h"

#include <algorithm>
#include <array>

namespace ula {

namespace {

constexpr std::array<uint16_t, kDisplayLines> MakeLineOffsets() {
  std::array<uint16_t, kDisplayLines> offsets{};
  for (uint32_t y = 0; y < kDisplayLines; ++y) {
    // Screen third, pixel row within the character, then character row: y = 100 gives 0x800 +
    // 0x400 + 0x80 = 0xC80, which DisplayLineOfAddress(0x4C80) turns back into 100.
    offsets[y] = static_cast<uint16_t>(((y & 0xC0) << 5) + ((y & 0x07) << 8) + ((y & 0x38) << 2));
  }
  return offsets;
}

constexpr auto kLineOffsets = MakeLineOffsets();

}  // namespace

uint8_t StandardContentionDelay(uint32_t positionInLine) {
  static constexpr uint8_t kPattern[8] = {6, 5, 4, 3, 2, 1, 0, 0};
  return kPattern[positionInLine & 7];
}

void Set48KTimings(SpeccyTimings& t) {
  t.clockHz = 3500000;
  t.tstatesPerFrame = 69888;
  t.tstatesPerLine = 224;
  t.linesBeforeDisplay = 64;
  t.blankedTopLines = 8;
  t.topBorderLines = 56;
  t.bottomBorderLines = 48;
  t.firstContendedTState = 14335;
  t.firstFetchTState = 14338;
}

void SetStandardGeometry(SpeccyTimings& t) {
  t.displayWidth = 256;
  t.totalWidth = 352;
  t.displayHeight = 192;
  t.leftBorder = 48;
  t.rightBorder = 48;
  t.intPulseLength = 32;
}

void FinishTimings(SpeccyTimings& t, bool lateTimings) {
  t.linesShown = t.bottomBorderLines + t.topBorderLines + t.displayHeight;
  // Adds to the values already in the block, so a second call without setting them afresh would
  // shift the window twice.
  if (lateTimings) {
    ++t.firstContendedTState;
    ++t.firstFetchTState;
  }
}

uint16_t LineOffset(uint32_t y) { return y < kDisplayLines ? kLineOffsets[y] : 0; }

uint32_t DisplayLineOfAddress(uint16_t address) {
  const uint32_t a = static_cast<uint32_t>(address - 0x4000) & 0x1FFF;
  return (a >> 11) * 64 + ((a >> 5) & 7) * 8 + ((a >> 8) & 7);
}

void ContentionTable::Build(const SpeccyTimings& t, DelayFunction delay) {
  const std::size_t length = std::size_t{t.linesBeforeDisplay + kDisplayLines} * t.tstatesPerLine;
  m_delays.assign(length, 0);
  // The old delays are already gone at this point. A frame length of 0 must stop here, as the loop
  // over base would never advance.
  if (t.tstatesPerLine == 0 || t.tstatesPerFrame == 0) return;
  // Every contended line has the same pattern: its first 128 T-states (or
  // the whole line, if shorter) from the first contended T-state on.
  const std::size_t perLine = t.tstatesPerLine;
  const std::size_t frame = t.tstatesPerFrame;
  const std::size_t span = std::min<std::size_t>(kFetchTStatesPerLine, perLine);
  uint8_t pattern[kFetchTStatesPerLine];
  for (std::size_t p = 0; p < span; ++p) pattern[p] = delay(static_cast<uint32_t>(p));
  // The table runs past the frame when the frame is shorter than it: the
  // T-states count again from 0 there.
  for (std::size_t base = 0; base < length; base += frame) {
    for (std::size_t line = 0; line < kDisplayLines; ++line) {
      const std::size_t start = std::size_t{t.firstContendedTState} + line * perLine;
      if (start >= frame) break;
      const std::size_t first = base + start;
      if (first >= length) break;
      const std::size_t count = std::min({span, frame - start, length - first});
      std::copy_n(pattern, count, m_delays.begin() + static_cast<std::ptrdiff_t>(first));
    }
  }
}

uint32_t ApplyIOContention(uint32_t T, uint16_t port, bool highByteContended, bool contendedIO,
                           const ContentionTable& table) {
  if (!contendedIO) return T + 2;
  if ((port & 1) == 0) return T + table.Delay(T) + 2;
  // Each lookup uses the T-state the previous wait led to. With the standard 48K table, T = 14335
  // goes to 14342, 14343 and then 14349; an even port from the same T gives 14343.
  if (highByteContended) {
    T += table.Delay(T) + 1;
    T += table.Delay(T) + 1;
    T += table.Delay(T);
    return T;
  }
  return T + 2;
}

std::optional<uint16_t> FloatingBusOffset(const SpeccyTimings& t, uint32_t tstate) {
  if (tstate < t.firstFetchTState || t.tstatesPerLine == 0) return std::nullopt;
  const uint32_t d = tstate - t.firstFetchTState;
  const uint32_t line = d / t.tstatesPerLine;
  if (line >= kDisplayLines) return std::nullopt;
  const uint32_t x = d % t.tstatesPerLine;
  if (x > kFetchTStatesPerLine - 1 || (x & 7) > 3) return std::nullopt;
  const uint32_t column = ((x >> 3) * 2) & 31;
  uint32_t offset = (x & 1) ? 0x1800 + (line / 8) * 32 + column : kLineOffsets[line] + column;
  if (x & 2) ++offset;
  return static_cast<uint16_t>(offset);
}

BeamPosition GetBeamPosition(const SpeccyTimings& t, uint32_t tstate) {
  if (t.tstatesPerLine == 0) return {0, 0};
  return {static_cast<int32_t>((tstate % t.tstatesPerLine) / 4),
          static_cast<int32_t>(tstate / t.tstatesPerLine) -
              static_cast<int32_t>(t.linesBeforeDisplay)};
}

}  // namespace ula
