#pragma once

// The emulated picture as texels: the 352 x 296 area of screen and border
// that the display uploads to its streaming texture. The texel format is the
// display's (8, 16 or 32 bits with the colour masks of the format); every
// pixel is one lookup in a colour table of 2 x 512 entries, built once per
// format: index bits 0-2 ink (blue, red, green), 3-5 paper, 6 BRIGHT,
// 7 FLASH, 8 the pixel (1 ink); the second half has FLASH applied.

#include <cstdint>
#include <vector>

#include "core/foundations/row_band.h"

class MachineDisplay;

// The columns of texels in which two pictures differ.
struct ColumnSpan {
  uint32_t first = 0;
  uint32_t count = 0;  // 0: the pictures are the same
};

struct TexelFormat {
  uint32_t bitDepth = 0;  // 8, 16 or 32; 0 unsupported
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
};

class ScreenTexture {
 public:
  static constexpr uint32_t kWidth = 352;
  static constexpr uint32_t kHeight = 296;
  static constexpr uint32_t kTableEntries = 512;

  // Takes the format and sizes the texel buffer; a format of bit depth 0
  // leaves the buffer empty and Draw does nothing.
  void Create(const TexelFormat& format);
  // Writes the display into the texels: a Spectrum (with its timed border,
  // redrawn only when the frame's border changed or the texels are fresh)
  // or a machine without border (ZX80, ZX81, Jupiter Ace: the picture at
  // (48, 48), no FLASH).
  void Draw(const MachineDisplay& display, bool spectrum);
  // The rows of texels the last Draw changed (all of them after Create),
  // and the columns from the first texel to the last it changed in them.
  RowBand ChangedRows() const { return m_changed; }
  ColumnSpan ChangedColumns() const { return m_changedColumns; }

  const TexelFormat& GetFormat() const { return m_format; }
  const uint8_t* Texels() const { return m_texels.data(); }
  uint32_t Pitch() const { return kWidth * m_format.bitDepth / 8; }
  bool IsValid() const { return m_format.bitDepth != 0; }
  // One table entry (half 0 normal, 1 flash).
  uint32_t TableEntry(uint32_t half, uint32_t index) const {
    return m_table[half * kTableEntries + index];
  }
  // The texel at (x, y) as an unsigned value of the texel width.
  uint32_t TexelAt(uint32_t x, uint32_t y) const;

 private:
  void BuildTable();
  // Whether drawing the display would leave the texels as they are: what
  // the last Draw drew from is the same (or differs only in a FLASH phase
  // where no cell flashes), and the border is not drawn again.
  bool DrawsAsBefore(const MachineDisplay& display, bool spectrum) const;
  template <class T>
  void DrawAs(const MachineDisplay& display, bool spectrum);

  TexelFormat m_format;
  std::vector<uint32_t> m_table;
  std::vector<uint8_t> m_texels;
  std::vector<uint8_t> m_row;  // one row as Draw draws it
  RowBand m_changed;
  ColumnSpan m_changedColumns;
  uint32_t m_firstChanged = 0;  // of the rows Draw changed
  uint32_t m_lastChanged = 0;
  uint32_t m_firstColumn = 0;  // of the texels Draw changed
  uint32_t m_lastColumn = 0;
  // What the last Draw drew from.
  std::vector<uint8_t> m_drawnScreen;
  bool m_drawnFlashPhase = false;
  bool m_drawnSpectrum = false;
  uint32_t m_drawnTopBorderLines = 0;
  bool m_fresh = true;  // nothing drawn since Create: draw the border too
};
