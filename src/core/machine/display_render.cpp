/*
 * Turns a machine's screen copy and its list of border colour changes into one palette index per
 * pixel. A table built once resolves ink, paper, bright and flash, and both renderers read it a
 * bitmap byte at a time. The bordered renderer also walks a T-state clock across the picture,
 * taking up each border change as the clock reaches it, and leaves its position and colour in the
 * display. IndexedPictureInputs keeps a copy of what a rendering depended on, so that a later
 * display can be compared with it and an identical picture recognised without rendering.
 */
#include "core/machine/display_render.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/foundations/velvy_log.h"

namespace display_render {

// Three bytes, red, green and blue, for each index. Within an index, bit 0 adds blue, bit 1 red,
// bit 2 green, and bit 3 selects the bright half: index 10 is bright red. Indices 0 and 8 are both
// black.
const std::array<uint8_t, kPaletteColours * 3> kPaletteRGB = {
    0x00, 0x00, 0x00,  0x00, 0x00, 0xD8,  0xD8, 0x00, 0x00,  0xD8, 0x00, 0xD8,
    0x00, 0xD8, 0x00,  0x00, 0xD8, 0xD8,  0xD8, 0xD8, 0x00,  0xD8, 0xD8, 0xD8,
    0x00, 0x00, 0x00,  0x00, 0x00, 0xFF,  0xFF, 0x00, 0x00,  0xFF, 0x00, 0xFF,
    0x00, 0xFF, 0x00,  0x00, 0xFF, 0xFF,  0xFF, 0xFF, 0x00,  0xFF, 0xFF, 0xFF,
};

namespace {

// Indexed by flash phase x 512 + pixel x 256 + attribute, so that every
// pixel costs one look-up.
using AttributeTable = std::array<uint8_t, 1024>;

AttributeTable BuildTable() {
  AttributeTable table{};
  for (uint32_t phase = 0; phase < 2; ++phase) {
    for (uint32_t pixel = 0; pixel < 2; ++pixel) {
      for (uint32_t attribute = 0; attribute < 256; ++attribute) {
        const uint8_t ink = attribute & 7;
        const uint8_t paper = (attribute >> 3) & 7;
        const bool swap = phase == 1 && (attribute & 0x80) != 0;
        // Flash exchanges the two colours by inverting the choice. Attribute 0xC2 (flash, bright,
        // paper 0, ink 2) gives a set pixel 2 + 8 = 10 in phase 0 and 0 + 8 = 8 in phase 1.
        const bool showInk = (pixel == 1) != swap;
        const uint8_t bright = (attribute & 0x40) ? 8 : 0;
        table[phase * 512 + pixel * 256 + attribute] =
            static_cast<uint8_t>((showInk ? ink : paper) + bright);
      }
    }
  }
  return table;
}

const AttributeTable& Table() {
  static const AttributeTable table = BuildTable();
  return table;
}

// The eight pixels of one bitmap byte, leftmost (bit 7) first.
inline uint8_t* EmitByte(uint8_t* out, const uint8_t* half, uint8_t bitmap, uint8_t attribute) {
  // half already selects the flash phase, so cell is the attribute's entry for a clear pixel; a
  // set bit adds 256 and lands on the entry for a set one, without a branch.
  const uint8_t* cell = half + attribute;
  for (int bit = 7; bit >= 0; --bit) *out++ = cell[((bitmap >> bit) & 1u) << 8];
  return out;
}

}  // namespace

uint8_t AttributeToIndex(bool flashPhase, bool ink, uint8_t attribute) {
  return Table()[(flashPhase ? 512u : 0u) + (ink ? 256u : 0u) + attribute];
}

}  // namespace display_render

using display_render::EmitByte;

void MachineDisplay::RenderScreenToIndexed(std::vector<uint8_t>& pixels) const {
  pixels.resize(256 * 192);
  // A picture that is not whole renders as paper of colour 0.
  if (screenCopy.size() < kScreenCopyBytes) {
    std::fill(pixels.begin(), pixels.end(), 0);
    return;
  }
  const uint8_t* half = display_render::Table().data() + (flashPhase ? 512 : 0);
  uint8_t* out = pixels.data();
  for (std::size_t row = 0; row < 192; ++row) {
    // Each row of the copy holds 32 bitmap bytes followed by their 32 attributes, so every pixel
    // line has attributes of its own.
    const uint8_t* line = screenCopy.data() + row * kRowBytes;
    for (std::size_t col = 0; col < 32; ++col) out = EmitByte(out, half, line[col], line[32 + col]);
  }
}

void MachineDisplay::RenderScreenWithBorderToIndexed(std::vector<uint8_t>& pixels) {
  const std::size_t width = widthWithBorder;
  const std::size_t height = heightWithBorder;
  pixels.assign(width * height, 0);
  const bool picture = screenCopy.size() >= kScreenCopyBytes;

  // With no changes in the list the colour left by the previous rendering stays, so a border set
  // once keeps its colour in later frames.
  if (!borderChanges.empty()) {
    renderIndex = 0;
    renderColour = borderChanges.front().colour & 7;
    renderTState = 0;
  }
  renderTState += static_cast<uint32_t>(firstRenderedLine * tstatesPerLine) - leftBorderWidth / 2;

  // A change takes effect from the first group of 4 T-states that contains
  // or follows it.
  const auto applyChanges = [this] {
    // The list must be in rising T-state order, since the walk never goes back. At clock 3560 a
    // change at 3563 is taken and one at 3564 waits for the next group; of several in one group
    // the last wins.
    while (renderIndex < borderChanges.size() &&
           borderChanges[renderIndex].tstate <= renderTState + 3) {
      renderColour = borderChanges[renderIndex].colour & 7;
      ++renderIndex;
    }
  };
  applyChanges();

  // 176 T-states is a 352-pixel line at 4 T-states a group of 8 pixels.
  const uint32_t lineRest = static_cast<uint32_t>(tstatesPerLine) - 176;
  const std::size_t groupsPerLine = (width + 7) / 8;
  const std::size_t leftGroups = (leftBorderWidth + 7) / 8;
  const std::size_t paperEnd = std::min<std::size_t>(leftBorderWidth + 256, width);

  uint8_t* row = pixels.data();
  std::size_t y = 0;
  // Border groups from pixel `from` up to pixel `to` of the current row.
  const auto borderGroups = [&](std::size_t from, std::size_t to) {
    for (std::size_t x = from; x < to; x += 8) {
      // A last group that is cut short is clipped to the row, so it cannot spill into the next
      // one, yet it still costs its full 4 T-states.
      std::fill_n(row + x, std::min<std::size_t>(8, width - x), renderColour);
      renderTState += 4;
      applyChanges();
    }
  };
  const auto lineEnd = [&] {
    renderTState += lineRest;
    applyChanges();
    row += width;
    ++y;
  };

  for (uint32_t i = 0; i < topBorderLines && y < height; ++i) {
    borderGroups(0, groupsPerLine * 8);
    lineEnd();
  }
  const uint8_t* half = display_render::Table().data() + (flashPhase ? 512 : 0);
  for (std::size_t line = 0; line < 192 && y < height; ++line) {
    // Whole groups are painted, so a left border that is not a multiple of 8 wide runs into the
    // paper area; the paper drawn next covers the excess.
    borderGroups(0, std::min(leftGroups * 8, width));
    if (picture && leftBorderWidth + 256 <= width) {
      const uint8_t* src = screenCopy.data() + line * kRowBytes;
      uint8_t* out = row + leftBorderWidth;
      for (std::size_t col = 0; col < 32; ++col) out = EmitByte(out, half, src[col], src[32 + col]);
    }
    // The 256 paper pixels take 128 T-states whether or not they were drawn. Changes falling
    // behind the paper are consumed here, so the right border opens with the latest colour.
    renderTState += 128;
    applyChanges();
    borderGroups(paperEnd, width);
    lineEnd();
  }
  for (uint32_t i = 0; i < bottomBorderLines && y < height; ++i) {
    borderGroups(0, groupsPerLine * 8);
    lineEnd();
  }
}

// Bright and flash are ignored, so only the eight basic colours are counted. A copy of the wrong
// size returns 0 without logging, which a caller cannot tell from colour 0 being dominant.
uint8_t MachineDisplay::LogCanvasColourStatistics() const {
  if (screenCopy.size() != kScreenCopyBytes) return 0;
  std::array<uint64_t, 8> counts{};
  for (std::size_t row = 0; row < 192; ++row) {
    const uint8_t* line = screenCopy.data() + row * kRowBytes;
    for (std::size_t col = 0; col < 32; ++col) {
      const uint8_t attribute = line[32 + col];
      // Set bits are ink and the rest paper: bitmap 0xF0 adds 4 pixels to each of the two colours,
      // or 8 to one colour when they are equal.
      const uint32_t ink = static_cast<uint32_t>(__builtin_popcount(line[col]));
      counts[attribute & 7] += ink;
      counts[(attribute >> 3) & 7] += 8 - ink;
    }
  }
  uint8_t dominant = 0;
  for (uint8_t c = 1; c < 8; ++c) {
    // The strict comparison lets the lower colour number win a tie.
    if (counts[c] > counts[dominant]) dominant = c;
  }
  for (uint8_t c = 0; c < 8; ++c) {
    VelvyLog::Get().Log(0, "[CANV] Colour " + std::to_string(c) + (c == dominant ? " *" : "  ") +
                               " has " + std::to_string(counts[c]) + " pixels");
  }
  return dominant;
}

// Makes the same choice of size as RenderDisplayToIndexed, without rendering, so the two must be
// changed together.
void DisplayPictureSize(const MachineDisplay& display, bool includeBorder, uint32_t& width,
                        uint32_t& height) {
  if (includeBorder && display.hasBorder) {
    width = display.widthWithBorder;
    height = display.heightWithBorder;
  } else {
    width = display.widthWithoutBorder;
    height = display.heightWithoutBorder;
  }
}

void RenderDisplayToIndexed(MachineDisplay& display, std::vector<uint8_t>& pixels,
                            bool includeBorder, bool flip, uint32_t& width, uint32_t& height) {
  if (includeBorder && display.hasBorder) {
    display.RenderScreenWithBorderToIndexed(pixels);
    width = display.widthWithBorder;
    height = display.heightWithBorder;
  } else {
    display.RenderScreenToIndexed(pixels);
    width = display.widthWithoutBorder;
    height = display.heightWithoutBorder;
  }
  if (!flip || width == 0 || height < 2) return;
  // Rows are copied by the reported width and height, which therefore must not exceed the rendered
  // pixels; without a border those are always 256 x 192.
  std::vector<uint8_t> flipped(pixels.size());
  for (uint32_t i = 0; i < height; ++i) {
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{i} * width), width,
                flipped.begin() + static_cast<std::ptrdiff_t>(std::size_t{height - 1 - i} * width));
  }
  pixels.swap(flipped);
}

namespace {

// Whether any cell of the screen copy has its FLASH bit set.
bool AnyAttributeFlashes(const std::vector<uint8_t>& screen) {
  const std::size_t rows = screen.size() / MachineDisplay::kRowBytes;
  for (std::size_t row = 0; row < rows; ++row) {
    const uint8_t* attributes = screen.data() + row * MachineDisplay::kRowBytes + 32;
    // The row's attributes are gathered with OR so that bit 7 needs testing only once per row.
    uint8_t any = 0;
    for (std::size_t col = 0; col < 32; ++col) any |= attributes[col];
    if (any & 0x80) return true;
  }
  return false;
}

// Where the renderer starts the border: the colour it paints the top left
// corner with (the changes up to that corner's group, such as the frame's
// opening colour stamped at whatever T-state the frame began, all end in
// it), and the first change after that.
std::size_t BorderStart(const MachineDisplay& d, uint8_t& colour) {
  const std::vector<BorderChange>& changes = d.borderChanges;
  // Without changes the border keeps the colour the renderer painted last.
  colour = d.renderColour;
  if (changes.empty()) return 0;
  colour = changes.front().colour & 7;
  // This must stay the same corner, with the same 3 T-state allowance, as in
  // RenderScreenWithBorderToIndexed; otherwise pictures that differ could compare as equal.
  const uint32_t corner = static_cast<uint32_t>(d.firstRenderedLine * d.tstatesPerLine) - d.leftBorderWidth / 2;
  std::size_t next = 0;
  while (next < changes.size() && changes[next].tstate <= corner + 3) colour = changes[next++].colour & 7;
  return next;
}

}  // namespace

void IndexedPictureInputs::Keep(const MachineDisplay& display, bool includeBorder) {
  m_kept = true;
  m_border = includeBorder && display.hasBorder;
  m_flashPhase = display.flashPhase;
  m_tstatesPerLine = display.tstatesPerLine;
  m_firstRenderedLine = display.firstRenderedLine;
  m_topBorderLines = display.topBorderLines;
  m_bottomBorderLines = display.bottomBorderLines;
  m_width = m_border ? display.widthWithBorder : display.widthWithoutBorder;
  m_height = m_border ? display.heightWithBorder : display.heightWithoutBorder;
  m_leftBorderWidth = display.leftBorderWidth;
  // Changes up to the corner are folded into one colour. Two frames opening with colour 7 at
  // different T-states before the corner keep the same colour and list, and so compare as equal.
  const std::size_t next = BorderStart(display, m_borderColour);
  m_borderChanges.assign(display.borderChanges.begin() + static_cast<std::ptrdiff_t>(next),
                         display.borderChanges.end());
  m_screen.assign(display.screenCopy.begin(), display.screenCopy.end());
}

bool IndexedPictureInputs::SameGeometry(const MachineDisplay& display, bool border) const {
  if (border != m_border) return false;
  if (border) {
    return display.widthWithBorder == m_width && display.heightWithBorder == m_height &&
           display.tstatesPerLine == m_tstatesPerLine && display.firstRenderedLine == m_firstRenderedLine &&
           display.topBorderLines == m_topBorderLines && display.bottomBorderLines == m_bottomBorderLines &&
           display.leftBorderWidth == m_leftBorderWidth;
  }
  // Without a border the line timing and border sizes do not affect the picture, so a difference
  // in them is no reason to render again.
  return display.widthWithoutBorder == m_width && display.heightWithoutBorder == m_height;
}

bool IndexedPictureInputs::RendersAsKept(const MachineDisplay& display, bool includeBorder) const {
  if (!m_kept) return false;
  const bool border = includeBorder && display.hasBorder;
  if (!SameGeometry(display, border)) return false;
  // The sizes are compared first, which keeps memcmp within both buffers.
  if (display.screenCopy.size() != m_screen.size() ||
      std::memcmp(display.screenCopy.data(), m_screen.data(), m_screen.size()) != 0) {
    return false;
  }
  if (border) {
    uint8_t colour = 0;
    const std::size_t next = BorderStart(display, colour);
    const std::vector<BorderChange>& changes = display.borderChanges;
    // BorderStart never returns more than the number of changes, so the subtraction cannot wrap.
    if (colour != m_borderColour || changes.size() - next != m_borderChanges.size()) return false;
    for (std::size_t i = 0; i < m_borderChanges.size(); ++i) {
      // T-states are compared exactly, although a change moved within its group of 4 looks the
      // same; that costs a needless rendering, never a stale picture.
      if (changes[next + i].tstate != m_borderChanges[i].tstate ||
          (changes[next + i].colour & 7) != (m_borderChanges[i].colour & 7)) {
        return false;
      }
    }
  }
  // A picture that is not whole renders as colour 0 whatever its phase.
  return display.flashPhase == m_flashPhase || m_screen.size() < MachineDisplay::kScreenCopyBytes ||
         !AnyAttributeFlashes(m_screen);
}
