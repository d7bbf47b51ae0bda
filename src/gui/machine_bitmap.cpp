/*
 * Turns a machine's display record into 0x00RRGGBB pixels in a shared buffer. Both renderers size
 * the buffer through Prepare, then draw each screen byte by looking up its two colours in one
 * table and choosing between them with a mask. The bordered one also follows the beam: it takes
 * the recorded colour changes in T-state order while it writes the border from left to right and
 * top to bottom.
 */
#include "machine_bitmap.h"

#include <cstring>

namespace {

// Flash swaps ink and paper in phase 1 only, so entries without attribute bit 7 are the same in
// both phases. For attribute 0x42 and a set pixel the colour is 2 and the level 0xFF, giving the
// bytes 0, 0, 0xFF, 0 at offset (256 + 66) * 4 = 1288.
std::array<uint8_t, 4096> BuildColourTable() {
  std::array<uint8_t, 4096> table{};
  for (uint32_t phase = 0; phase < 2; ++phase) {
    for (uint32_t bit = 0; bit < 2; ++bit) {
      for (uint32_t attr = 0; attr < 256; ++attr) {
        const bool flash = (attr & 0x80) != 0;
        const bool ink = (bit ^ (phase & (flash ? 1u : 0u))) != 0;
        const uint32_t colour = ink ? (attr & 7) : ((attr >> 3) & 7);
        const uint8_t level = (attr & 0x40) ? 0xFF : 0xD8;
        const uint32_t at = (phase * 512 + bit * 256 + attr) * 4;
        table[at + 0] = (colour & 1) ? level : 0;  // blue
        table[at + 1] = (colour & 4) ? level : 0;  // green
        table[at + 2] = (colour & 2) ? level : 0;  // red
        table[at + 3] = 0;
      }
    }
  }
  return table;
}

// For each pixel byte, a mask word per pixel (all ones where it is set),
// leftmost first.
struct PixelMasks {
  uint32_t mask[256][8];
};

const PixelMasks& Masks() {
  static const PixelMasks masks = [] {
    PixelMasks m{};
    for (int byte = 0; byte < 256; ++byte) {
      for (int i = 0; i < 8; ++i) m.mask[byte][i] = (byte & (0x80 >> i)) != 0 ? 0xFFFFFFFFu : 0u;
    }
    return m;
  }();
  return masks;
}

// Draws one screen byte as 8 pixels at `p`: the two colours of its cell
// looked up once, each pixel one of them by its mask.
inline void DrawScreenByte(uint32_t* p, const uint32_t* table, const PixelMasks& masks, uint32_t phaseBase,
                           uint8_t pixels, uint8_t attribute) {
  const uint32_t paper = table[phaseBase + attribute];
  // The XOR of both colours turns one into the other: an all-ones mask gives the set pixel's
  // colour, a zero mask leaves the paper. Pixels 0x81 change p[0] and p[7] only.
  const uint32_t change = paper ^ table[phaseBase + 256 + attribute];
  const uint32_t* mask = masks.mask[pixels];
  for (int i = 0; i < 8; ++i) p[i] = paper ^ (change & mask[i]);
}

// The replay of the border colour changes along the beam.
struct BorderBeam {
  MachineDisplay& d;
  // Takes the changes due up to and including `bound`, so the last of several wins. The cursor
  // only moves forward, so the changes must be in rising T-state order.
  void AdvanceTo(uint64_t bound) {
    while (d.renderIndex < d.borderChanges.size() &&
           d.borderChanges[d.renderIndex].tstate <= bound) {
      d.renderColour = d.borderChanges[d.renderIndex].colour;
      ++d.renderIndex;
    }
  }
};

}  // namespace

const std::array<uint8_t, 4096>& MachineBitmap::ColourTable() {
  static const std::array<uint8_t, 4096> table = BuildColourTable();
  return table;
}

const std::array<uint32_t, 1024>& MachineBitmap::PixelTable() {
  static const std::array<uint32_t, 1024> table = [] {
    const auto& bytes = ColourTable();
    std::array<uint32_t, 1024> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<uint32_t>(bytes[i * 4 + 2]) << 16 |
                  static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 | bytes[i * 4];
    }
    return pixels;
  }();
  return table;
}

bool MachineBitmap::Prepare(uint32_t width, uint32_t height) {
  // A picture of the same size is drawn over in place, which is what lets RenderWithBorder leave
  // an unchanged border alone.
  if (image && image->width == width && image->height == height) return false;
  auto fresh = std::make_shared<PixelImage>();
  fresh->width = width;
  fresh->height = height;
  fresh->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  image = std::move(fresh);
  // The new buffer is all zero and has no border yet; 255 differs from the colours 0 to 7, so the
  // next bordered conversion draws one.
  lastBorderColour = 255;
  return true;
}

void MachineBitmap::RenderScreen(const MachineDisplay& display) {
  const uint32_t width = display.widthWithoutBorder;
  const uint32_t lines = display.heightWithoutBorder;
  Prepare(width, lines);
  // Rounds up to whole bytes, so 256 pixels give 32. A width of 250 also gives 32, which would
  // need 256 pixels, and is refused below; the width must be a multiple of 8.
  const uint32_t bytes = ((width - 1) >> 3) + 1;
  // Geometry that would draw outside the picture or read past the copy is
  // skipped (no machine makes one).
  if (width == 0 || bytes > 32 || width < bytes * 8 ||
      static_cast<std::size_t>(lines) * MachineDisplay::kRowBytes > display.screenCopy.size()) {
    return;
  }
  const auto& table = PixelTable();
  const PixelMasks& masks = Masks();
  const uint32_t phaseBase = display.flashPhase ? 512 : 0;
  for (uint32_t row = 0; row < lines; ++row) {
    const uint8_t* src = &display.screenCopy[row * MachineDisplay::kRowBytes];
    uint32_t* dst = &image->pixels[static_cast<std::size_t>(row) * width];
    for (uint32_t i = 0; i < bytes; ++i) {
      DrawScreenByte(dst + i * 8, table.data(), masks, phaseBase, src[i], src[i + 32]);
    }
  }
}

void MachineBitmap::RenderWithBorder(MachineDisplay& d) {
  const uint32_t W = d.widthWithBorder;
  const uint32_t H = d.heightWithBorder;
  Prepare(W, H);
  const uint32_t L = d.leftBorderWidth;
  const uint32_t T = d.topBorderLines;
  const uint32_t S = d.heightWithoutBorder;
  if (W == 0 || L + 256 > W || T + S > H ||
      static_cast<std::size_t>(S) * MachineDisplay::kRowBytes > d.screenCopy.size()) {
    return;
  }
  const uint64_t P = static_cast<uint32_t>(d.tstatesPerLine);
  // The part of a line beyond 176 T-states. A row of 352 pixels is 44 groups of 4 T-states, 176 in
  // all, so adding E at its end moves pos on by exactly P; with P = 224, E is 48.
  const uint64_t E = P > 176 ? P - 176 : 0;
  const auto& table = PixelTable();
  const PixelMasks& masks = Masks();
  const uint32_t phaseBase = d.flashPhase ? 512 : 0;
  const bool redraw = d.borderChanged || d.uniformBorderColour != lastBorderColour;

  BorderBeam beam{d};
  uint64_t pos = 0;
  uint32_t x = 0;
  uint32_t* row = nullptr;
  // Draws 8 border pixels for 4 T-states. When a group starts, the changes up to pos + 3 have been
  // taken, so its own T-states count; p + 7 prepares the next group the same way. The test on x
  // cuts the last group at the picture's edge.
  const auto group = [&] {
    const uint32_t colour = table[256u + (d.renderColour & 7)];
    for (int i = 0; i < 8 && x < W; ++i, ++x) row[x] = colour;
    const uint64_t p = pos;
    pos += 4;
    beam.AdvanceTo(p + 7);
  };
  const auto endOfLine = [&] {
    const uint64_t p = pos;
    pos += E;
    beam.AdvanceTo(p + E + 3);
  };
  if (redraw) {
    // The replay starts with the first recorded colour even before that change is due. With no
    // changes recorded, the whole border takes the renderColour already in the record.
    if (!d.borderChanges.empty()) {
      d.renderIndex = 0;
      d.renderColour = d.borderChanges[0].colour;
    }
    pos = static_cast<uint64_t>(static_cast<uint32_t>(d.firstRenderedLine)) * P;
    pos = pos >= L / 2 ? pos - L / 2 : 0;
    beam.AdvanceTo(pos + 3);
  }
  const uint32_t groups = ((W - 1) >> 3) + 1;
  if (redraw) {
    for (uint32_t r = 0; r < T; ++r) {
      row = &image->pixels[static_cast<std::size_t>(r) * W];
      x = 0;
      for (uint32_t g = 0; g < groups; ++g) group();
      endOfLine();
    }
  }
  for (uint32_t line = 0; line < S; ++line) {
    row = &image->pixels[static_cast<std::size_t>(T + line) * W];
    const uint8_t* src = &d.screenCopy[line * MachineDisplay::kRowBytes];
    if (redraw) {
      x = 0;
      if (L > 0) {
        // Rounded up, so the last group may run into the screen area; the screen bytes are drawn
        // afterwards and cover it.
        const uint32_t left = ((L - 1) >> 3) + 1;
        for (uint32_t g = 0; g < left; ++g) group();
      }
    }
    for (uint32_t i = 0; i < 32; ++i) {
      DrawScreenByte(row + L + i * 8, table.data(), masks, phaseBase, src[i], src[i + 32]);
    }
    if (redraw) {
      const uint64_t p = pos;
      pos += 128;
      // The beam crosses the 256 screen pixels in 128 T-states. Changes made meanwhile are still
      // taken, so the right border starts with the latest colour.
      beam.AdvanceTo(p + 131);
      x = L + 256;
      if (L + 256 < W) {
        const uint32_t right = ((W - (L + 256) - 1) >> 3) + 1;
        for (uint32_t g = 0; g < right; ++g) group();
      }
      endOfLine();
    }
  }
  if (redraw) {
    for (uint32_t r = T + S; r < H; ++r) {
      row = &image->pixels[static_cast<std::size_t>(r) * W];
      x = 0;
      for (uint32_t g = 0; g < groups; ++g) group();
      endOfLine();
    }
  }
}
