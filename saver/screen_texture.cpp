/*
 * Renders an emulated display into a texel buffer and works out which part of it changed. Create
 * fixes the texel format, zeroes the buffer and fills the colour table; without a supported depth
 * the buffer stays empty. Draw first asks whether the picture could differ at all, and only then
 * lets DrawAs compose it row by row in m_row and copy over the texels that differ. Each copy
 * widens the row and column bounds, from which Draw sets the changed area that the caller reads
 * afterwards.
 */
#include "screen_texture.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/machine/machine_display.h"

namespace {

#if defined(__SSE2__)
// For each bitmap byte, its eight pixels as texel masks (all ones for ink),
// the leftmost (bit 7) first.
using CellMask = std::array<uint32_t, 8>;
// Built once, on first use. Bitmap byte 0x81 gives all ones in entries 0 and 7 and zeros between.
// The 16-byte alignment is needed because drawLine reads the masks through __m128i pointers; an
// entry is 32 bytes, so each one stays aligned.
const std::array<CellMask, 256>& CellMasks() {
  alignas(16) static const std::array<CellMask, 256> masks = [] {
    std::array<CellMask, 256> table{};
    for (uint32_t bits = 0; bits < 256; ++bits) {
      for (uint32_t bit = 0; bit < 8; ++bit) table[bits][bit] = (bits >> (7 - bit)) & 1 ? 0xFFFFFFFFu : 0;
    }
    return table;
  }();
  return masks;
}
#endif

// The component of a mask at a brightness in per cent.
uint32_t Component(uint32_t mask, int32_t percent) {
  // Masking the scaled value cuts off the bits that fell below the component: 0x00FF0000 at 75 per
  // cent is 0x00BF4000, kept as 0x00BF0000. A mask within the low 24 bits keeps the product inside
  // int32_t even at 90.
  const int32_t m = static_cast<int32_t>(mask);
  return static_cast<uint32_t>(m & (m * percent / 100));
}

}  // namespace

void ScreenTexture::Create(const TexelFormat& format) {
  m_format = format;
  if (format.bitDepth != 8 && format.bitDepth != 16 && format.bitDepth != 32) {
    m_format.bitDepth = 0;
  }
  m_texels.assign(m_format.bitDepth == 0 ? 0 : std::size_t{kWidth} * kHeight * m_format.bitDepth / 8,
                  0);
  // Makes the next Draw pass over its still-picture test and draw the border too.
  m_fresh = true;
  m_changed = RowBand{0, m_format.bitDepth == 0 ? 0 : kHeight};
  m_changedColumns = ColumnSpan{0, m_format.bitDepth == 0 ? 0 : kWidth};
  BuildTable();
}

void ScreenTexture::BuildTable() {
  m_table.assign(2 * kTableEntries, 0);
  if (m_format.bitDepth == 0) return;
  for (uint32_t half = 0; half < 2; ++half) {
    for (uint32_t k = 0; k < kTableEntries; ++k) {
      const int32_t percent = (k & 0x40) ? 90 : 75;
      const bool pixel = (k & 0x100) != 0;
      const bool flash = (k & 0x80) != 0;
      // In the second half a FLASH cell swaps its colours: index 0x1C7 (ink pixel, FLASH, BRIGHT,
      // ink 7, paper 0) is white at 90 per cent in half 0 and black in half 1.
      const bool ink = half == 0 ? pixel : (pixel != flash);
      const uint32_t colour = ink ? (k & 7) : ((k >> 3) & 7);
      uint32_t texel = 0;
      if (colour & 2) texel |= Component(m_format.redMask, percent);
      if (colour & 4) texel |= Component(m_format.greenMask, percent);
      if (colour & 1) texel |= Component(m_format.blueMask, percent);
      m_table[half * kTableEntries + k] = texel;
    }
  }
}

uint32_t ScreenTexture::TexelAt(uint32_t x, uint32_t y) const {
  if (m_format.bitDepth == 0 || x >= kWidth || y >= kHeight) return 0;
  const uint8_t* p = m_texels.data() + std::size_t{y} * Pitch() + x * (m_format.bitDepth / 8);
  switch (m_format.bitDepth) {
    case 8: return *p;
    case 16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

bool ScreenTexture::DrawsAsBefore(const MachineDisplay& display, bool spectrum) const {
  // The border is drawn again only when the frame's border changed.
  if (m_fresh || display.borderChanged || spectrum != m_drawnSpectrum ||
      display.topBorderLines != m_drawnTopBorderLines || display.screenCopy != m_drawnScreen) {
    return false;
  }
  if (!spectrum || display.flashPhase == m_drawnFlashPhase) return true;
  // A FLASH phase of its own only where some cell flashes.
  for (std::size_t at = 32; at + 32 <= m_drawnScreen.size(); at += MachineDisplay::kRowBytes) {
    uint8_t any = 0;
    // ORs the row's 32 attribute bytes, which follow its 32 bitmap bytes, so that bit 7 tells
    // whether at least one cell flashes.
    for (std::size_t col = 0; col < 32; ++col) any |= m_drawnScreen[at + col];
    if (any & 0x80) return false;
  }
  return true;
}

void ScreenTexture::Draw(const MachineDisplay& display, bool spectrum) {
  // A still picture: the texels hold it already.
  if (!m_texels.empty() && DrawsAsBefore(display, spectrum)) {
    m_changed = RowBand{};
    m_changedColumns = ColumnSpan{};
    return;
  }
  m_drawnScreen.assign(display.screenCopy.begin(), display.screenCopy.end());
  m_drawnFlashPhase = display.flashPhase;
  m_drawnSpectrum = spectrum;
  m_drawnTopBorderLines = display.topBorderLines;
  // DrawAs clears m_fresh, so its value is kept for the choice below.
  const bool fresh = m_fresh;
  // The bounds start inverted, so the first commit sets both ends by min and max; with no commit,
  // first stays above last, which is read below as no change.
  m_firstChanged = kHeight;
  m_lastChanged = 0;
  m_firstColumn = kWidth;
  m_lastColumn = 0;
  switch (m_format.bitDepth) {
    case 8: DrawAs<uint8_t>(display, spectrum); break;
    case 16: DrawAs<uint16_t>(display, spectrum); break;
    case 32: DrawAs<uint32_t>(display, spectrum); break;
    default: break;
  }
  if (fresh) {
    m_changed = RowBand{0, m_texels.empty() ? 0 : kHeight};
    m_changedColumns = ColumnSpan{0, m_texels.empty() ? 0 : kWidth};
  } else if (m_firstChanged > m_lastChanged) {
    m_changed = RowBand{};
    m_changedColumns = ColumnSpan{};
  } else {
    m_changed = RowBand{m_firstChanged, m_lastChanged - m_firstChanged + 1};
    m_changedColumns = ColumnSpan{m_firstColumn, m_lastColumn - m_firstColumn + 1};
  }
}

template <class T>
void ScreenTexture::DrawAs(const MachineDisplay& display, bool spectrum) {
  // drawLine would read past the end of a shorter copy; nothing is drawn then and m_fresh keeps
  // its value.
  if (display.screenCopy.size() < MachineDisplay::kScreenCopyBytes) return;
  T* texels = reinterpret_cast<T*>(m_texels.data());
  // Each row is drawn here first and goes into the texels only where it
  // differs from what they hold: the texels that changed are known without
  // a copy of the texels before.
  m_row.resize(std::size_t{kWidth} * sizeof(T));
  T* const drawn = reinterpret_cast<T*>(m_row.data());
  auto commit = [&](uint32_t y, uint32_t x, uint32_t count) {
    T* row = texels + std::size_t{y} * kWidth + x;
    const T* from = drawn + x;
    // This return also bounds the two scans below: with at least one texel different, neither can
    // leave the range. If texels 8 to 15 of a range at x = 48 differ, left is 8, right is 16 and
    // the changed columns are 56 to 63.
    if (std::memcmp(row, from, count * sizeof(T)) == 0) return;
    // From the first texel that differs to the last.
    uint32_t left = 0;
    while (row[left] == from[left]) ++left;
    uint32_t right = count;
    while (row[right - 1] == from[right - 1]) --right;
    std::memcpy(row + left, from + left, (right - left) * sizeof(T));
    m_firstChanged = std::min(m_firstChanged, y);
    m_lastChanged = std::max(m_lastChanged, y);
    m_firstColumn = std::min(m_firstColumn, x + left);
    m_lastColumn = std::max(m_lastColumn, x + right - 1);
  };
  const uint32_t* normal = m_table.data();
  const uint32_t* picture = spectrum && display.flashPhase ? m_table.data() + kTableEntries : normal;

  auto drawLine = [&](T* row, const uint8_t* line) {
    const uint8_t* attributes = line + 32;
    for (uint32_t cell = 0; cell < 32; ++cell) {
      const uint8_t bits = line[cell];
      const uint32_t a = attributes[cell];
#if defined(__SSE2__)
      if constexpr (sizeof(T) == 4) {
        // A cell's eight texels at once: paper, ink where its bits are set.
        const uint32_t paper = picture[a];
        const __m128i base = _mm_set1_epi32(static_cast<int>(paper));
        const __m128i other = _mm_set1_epi32(static_cast<int>(picture[a + 256] ^ paper));
        const __m128i* mask = reinterpret_cast<const __m128i*>(CellMasks()[bits].data());
        // paper ^ (mask & (paper ^ ink)) is ink where the mask is ones and paper where it is zero.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_xor_si128(base, _mm_and_si128(other, mask[0])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4), _mm_xor_si128(base, _mm_and_si128(other, mask[1])));
        row += 8;
        continue;
      }
#endif
      for (uint32_t bit = 0; bit < 8; ++bit) {
        const uint32_t ink = (bits >> (7 - bit)) & 1;
        *row++ = static_cast<T>(picture[a + 256 * ink]);
      }
    }
  };

  if (!spectrum) {
    for (uint32_t y = 0; y < 192; ++y) {
      drawLine(drawn + 48, display.screenCopy.data() + y * MachineDisplay::kRowBytes);
      // Only the 256 picture columns are committed; the texels around them keep what they hold.
      commit(48 + y, 48, 256);
    }
    m_fresh = false;
    return;
  }

  const bool border = display.borderChanged || m_fresh;
  // The border: the frame's changes replayed by T-state, a cell of 8 pixels
  // per 4 T-states.
  const std::vector<BorderChange>& changes = display.borderChanges;
  std::size_t position = 0;
  uint8_t colour = changes.empty() ? 0 : changes.front().colour;
  int64_t counter = 0;
  auto catchUp = [&] {
    // A change within a cell's 4 T-states colours the whole cell: with counter at 100, one at 103
    // counts now and one at 104 waits for the next cell. The changes have to be in ascending
    // order, as the scan stops at the first later one.
    while (position < changes.size() && changes[position].tstate <= counter + 3) {
      colour = changes[position].colour;
      ++position;
    }
  };
  auto cells = [&](T* at, uint32_t count) {
    for (uint32_t c = 0; c < count; ++c) {
      const T value = static_cast<T>(normal[256 + (colour & 7)]);
      for (uint32_t p = 0; p < 8; ++p) *at++ = value;
      counter += 4;
      catchUp();
    }
  };
  auto borderLine = [&](uint32_t y) {
    cells(drawn, 44);
    commit(y, 0, kWidth);
    // 44 cells take 176 T-states and 48 more pass before the next row, 224 in all; a picture line
    // adds up to the same, 24 + 128 + 24 + 48.
    counter += 48;
    catchUp();
  };
  if (border) {
    counter = int64_t{display.tstatesPerLine} * display.firstRenderedLine - 24;
    catchUp();
  }
  const uint32_t top = display.topBorderLines;
  uint32_t y = 0;
  if (border) {
    for (; y < top && y < kHeight; ++y) borderLine(y);
  }
  // Without a border the loop above did not run, so y has to be set here.
  y = top;
  for (uint32_t line = 0; line < 192 && y < kHeight; ++line, ++y) {
    if (border) cells(drawn, 6);
    drawLine(drawn + 48, display.screenCopy.data() + line * MachineDisplay::kRowBytes);
    if (border) {
      counter += 128;
      catchUp();
      cells(drawn + 304, 6);
      counter += 48;
      catchUp();
      commit(y, 0, kWidth);
    } else {
      // The edges of m_row were not drawn for this row, so committing the full width would copy
      // stale texels into the border.
      commit(y, 48, 256);
    }
  }
  if (border) {
    for (uint32_t line = 0; line < display.bottomBorderLines && y < kHeight; ++line, ++y) {
      borderLine(y);
    }
  }
  m_fresh = false;
}
