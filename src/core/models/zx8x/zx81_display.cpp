// ZX80 and ZX81 display generation: VSYNC, the NMI generator and the
// character fetches that draw the picture.

#include <optional>
#include <string>

#include "core/models/zx8x/zx81.h"

void ZX81::SetVSync(bool on) {
  if (on) {
    if (m_vsyncActive) return;
    m_vsyncActive = true;
    firstInterruptTStates = 0;
    displayLineCounter = 0;
    return;
  }
  if (m_topLine == 0) m_topLine = kDefaultTopLine;
  m_vsyncActive = false;
}

void ZX81::SetNMIGenerator(bool on) {
  if (!IsZX80Model() && generateNMIEventId != 0) {
    if (on) {
      m_scheduler.Schedule(generateNMIEventId, m_z80.TStates + kNMIRearmDelay, false);
    } else {
      m_scheduler.Remove(generateNMIEventId);
    }
  }
  m_nmiGeneratorOn = on;
}

void ZX81::OnGenerateNMI() { m_z80.RaiseNMI(); }

uint8_t ZX81::FetchWithDisplay(uint16_t address) {
  const uint8_t byte = ReadByte(static_cast<uint16_t>(address & 0x7FFF));
  if (address < 0x8000 || (byte & 0x40)) return byte;

  // A character: the processor executes a NOP while the ULA draws it. Until
  // an interrupt after VSYNC has fixed the first line there is no picture
  // to place it in.
  if (firstInterruptTStates == 0) return 0;
  const int64_t now = static_cast<int64_t>(GetTotalTStates());
  const int64_t line = (now - static_cast<int64_t>(firstInterruptTStates)) / kLineTStates;
  // The clock went back past the first line (a cold reset keeps VSYNC's
  // times): no picture until the next VSYNC.
  if (line < 0) return 0;
  if (line < m_topLine) m_topLine = static_cast<int32_t>(line);
  const int64_t row = line - m_topLine;
  if (row < 0 || row >= 192) return 0;
  const int64_t sinceLineStart = now - static_cast<int64_t>(lastInterruptTStates);
  if (sinceLineStart < kFirstColumnTStates) return 0;
  const int64_t column = (sinceLineStart - kFirstColumnTStates) / 4;
  if (column >= 32) return 0;
  DrawCell(address, byte, static_cast<uint32_t>(row), static_cast<uint32_t>(column));
  return 0;
}

void ZX81::DrawCell(uint16_t address, uint8_t byte, uint32_t row, uint32_t column) {
  const uint32_t ulaRow = displayLineCounter & 7;
  const uint8_t code =
      static_cast<uint8_t>((byte >= 0x80 ? static_cast<uint8_t>(byte - 0x40) : byte) & 0x7F);
  uint16_t patternAddress;
  if (m_chroma && m_chroma->GetFeatureState(PeripheralFeature::character_generator)) {
    patternAddress = static_cast<uint16_t>(code * 8 + ulaRow - 0x7C00);
  } else {
    patternAddress = static_cast<uint16_t>((m_z80.I * 256 + (byte & 0x3F) * 8 + ulaRow) & 0x7FFF);
  }
  uint8_t pattern = ReadByte(patternAddress);
  if (byte & 0x80) pattern = static_cast<uint8_t>(~pattern);

  uint8_t colour = 0x38;
  if (m_chroma && m_chroma->GetFeatureState(PeripheralFeature::colour_board)) {
    std::optional<uint8_t> c;
    if (m_colourMode == ChromaColourMode::character_code) {
      c = ReadByte(static_cast<uint16_t>(0xC000 + code * 8 + ulaRow));
    } else if (m_colourMode == ChromaColourMode::attribute_file) {
      c = ReadByte(address);
    }
    if (c) {
      colour = static_cast<uint8_t>(((*c >> 1) & 0x38) | (*c & 0x07));
      if (*c & 0x88) colour |= 0x40;
    }
  }
  auto& buffer = displayBuffers[(shownDisplayBuffer ^ 1u) & 1u];
  buffer[row * 64 + column] = pattern;
  buffer[row * 64 + 32 + column] = colour;
}
