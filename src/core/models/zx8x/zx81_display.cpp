// ZX80 and ZX81 display generation: VSYNC, the NMI generator and the
// character fetches that draw the picture.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/models/zx8x/zx81.h"

void ZX81::SetVSync(bool on) {
  if (on == m_vsyncActive) return;
  m_vsyncActive = on;
  const uint64_t now = GetTotalTStates();
  if (on) {
    BeginVSync(now);
  } else {
    EndVSync(now);
  }
  // The horizontal sync stops with the VSYNC and starts again after it.
  ScheduleNMIPulse(now);
}

void ZX81::SetNMIGenerator(bool on) {
  m_nmiGeneratorOn = on;
  ScheduleNMIPulse(GetTotalTStates());
}

void ZX81::ScheduleNMIPulse(uint64_t from) {
  // Only the ZX81 has the generator.
  if (generateNMIEventId == 0) return;
  if (!m_nmiGeneratorOn || m_vsyncActive) {
    m_scheduler.Remove(generateNMIEventId);
    return;
  }
  // A time of the frame, which may lie beyond its end (the scheduler
  // carries it into the next frame).
  const uint64_t pulse = NextNMIPulse(std::max(from, m_completedFrameTStates));
  m_scheduler.Schedule(generateNMIEventId, static_cast<uint32_t>(pulse - m_completedFrameTStates), false);
}

void ZX81::SetLineCounter(uint32_t value) {
  // The count goes on from now, in the picture being sent unless VSYNC is.
  displayLineCounter = value % kDisplayLines;
  lineStartTStates = GetTotalTStates();
  pictureRunning = !m_vsyncActive;
  ScheduleNMIPulse(lineStartTStates);
}

void ZX81::ApplyZ81DisplayState(std::optional<bool> vsync, std::optional<bool> nmiGenerator,
                                std::optional<uint32_t> lineCounter) {
  // A loaded state shows nothing of the picture that was being drawn: no
  // VSYNC it starts publishes one.
  if (vsync && *vsync != m_vsyncActive) {
    m_vsyncActive = *vsync;
    pictureRunning = false;
    displayLineCounter = 0;
    if (!*vsync) EndVSync(GetTotalTStates());
    ScheduleNMIPulse(GetTotalTStates());
  }
  if (nmiGenerator) SetNMIGenerator(*nmiGenerator);
  if (lineCounter) SetLineCounter(*lineCounter);
}

Z81DisplayState ZX81::GetZ81DisplayState() const {
  Z81DisplayState state;
  state.vsync = m_vsyncActive;
  state.nmiGenerator = m_nmiGeneratorOn;
  state.lineCounter = GetLineCounter();
  return state;
}

uint32_t ZX81::GetLineCounter() const {
  return static_cast<uint32_t>(std::min<uint64_t>(LineCounterAt(GetTotalTStates()), UINT32_MAX));
}

void ZX81::OnGenerateNMI() {
  // This pulse's time (the event comes at the instruction boundary at or
  // just after it), the next one a line later.
  const uint64_t now = GetTotalTStates();
  const uint64_t pulse = NextNMIPulse(now + 1) - kLineTStates;
  m_z80.RaiseNMI();
  if (m_z80.Halted && m_z80.NMIPending) {
    // The WAIT circuit: a halted processor waits until it takes the NMI
    // at a fixed time after the pulse, its acceptance ending as the line
    // begins, whatever the phase of its HALT cycles.
    const uint64_t take = pulse + kNMIBeforeLine - kNMIAcceptTStates;
    if (now < take) m_z80.TStates += static_cast<uint32_t>(take - now);
  }
  ScheduleNMIPulse(pulse + 1);
}

uint8_t ZX81::FetchWithDisplay(uint16_t address) {
  const uint8_t byte = ReadByte(static_cast<uint16_t>(address & 0x7FFF));
  if (address < 0x8000 || (byte & 0x40)) return byte;

  // A character: the processor executes a NOP while the ULA draws it.
  uint32_t offset;
  uint32_t ulaRow;
  if (!PictureCell(m_completedFrameTStates + m_z80.TStates, offset, ulaRow)) return 0;

  uint8_t pattern;
  uint8_t colour = 0x38;
  if (m_chroma) [[unlikely]] {
    DrawChromaCell(address, byte, ulaRow, pattern, colour);
  } else {
    pattern = ReadByte(PatternAddress(m_z80.IR(), byte, ulaRow));
  }
  if (byte & 0x80) pattern = static_cast<uint8_t>(~pattern);
  uint8_t* cell = DrawnBuffer() + offset;
  cell[0] = pattern;
  cell[32] = colour;
  return 0;
}

void ZX81::DrawChromaCell(uint16_t address, uint8_t byte, uint32_t ulaRow, uint8_t& pattern,
                          uint8_t& colour) const {
  if (m_chroma->IsCharacterGeneratorOn()) {
    pattern = ReadByte(Chroma81::PatternAddress(byte, ulaRow));
  } else {
    pattern = ReadByte(PatternAddress(m_z80.IR(), byte, ulaRow));
  }
  if (const std::optional<uint16_t> at = m_chroma->ColourAddress(m_colourMode, address, byte, ulaRow)) {
    colour = Chroma81::ToAttribute(ReadByte(*at));
  }
}
