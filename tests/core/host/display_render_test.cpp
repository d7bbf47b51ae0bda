#include "core/machine/display_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.h"

namespace {

// The 48K's bordered geometry: 224 T-states a line, the picture with border
// starting on line 8, 56 + 192 + 48 lines of 352 pixels.
MachineDisplay SpectrumGeometry() {
  MachineDisplay d;
  d.tstatesPerLine = 224;
  d.firstRenderedLine = 8;
  d.topBorderLines = 56;
  d.bottomBorderLines = 48;
  d.widthWithBorder = 352;
  d.heightWithBorder = 296;
  d.leftBorderWidth = 48;
  d.hasBorder = true;
  return d;
}

// Sets the bitmap byte and attribute of one cell of one pixel row.
void SetCell(MachineDisplay& d, int row, int col, uint8_t bitmap, uint8_t attribute) {
  d.screenCopy[static_cast<std::size_t>(row) * 64 + static_cast<std::size_t>(col)] = bitmap;
  d.screenCopy[static_cast<std::size_t>(row) * 64 + 32 + static_cast<std::size_t>(col)] = attribute;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, std::size_t at, std::size_t n) {
  return {v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at + n)};
}

TEST(DisplayRender, CellsToPaletteIndices) {
  struct Case {
    uint8_t bitmap, attribute;
    bool flash;
    std::vector<uint8_t> expected;
  } cases[] = {
      {0xFF, 0x47, false, {15, 15, 15, 15, 15, 15, 15, 15}},  // bright white ink
      {0x00, 0x47, false, {8, 8, 8, 8, 8, 8, 8, 8}},          // bright black paper
      {0xA5, 0x16, false, {6, 2, 6, 2, 2, 6, 2, 6}},          // bit 7 is leftmost
      {0xF0, 0xB8, false, {0, 0, 0, 0, 7, 7, 7, 7}},          // flash, phase 0
      {0xF0, 0xB8, true, {7, 7, 7, 7, 0, 0, 0, 0}},           // flash, phase 1 swaps
      {0xF0, 0x38, true, {0, 0, 0, 0, 7, 7, 7, 7}},           // no flash bit: no swap
      {0x0F, 0xE9, true, {9, 9, 9, 9, 13, 13, 13, 13}},       // bright flash swapped
  };
  for (const Case& c : cases) {
    MachineDisplay d;
    d.flashPhase = c.flash;
    SetCell(d, 5, 3, c.bitmap, c.attribute);
    std::vector<uint8_t> pixels{1, 2, 3};
    d.RenderScreenToIndexed(pixels);
    ASSERT_EQ(pixels.size(), 49152u);
    EXPECT_EQ(Slice(pixels, 5 * 256 + 24, 8), c.expected)
        << std::hex << int(c.bitmap) << " " << int(c.attribute) << " " << c.flash;
    EXPECT_EQ(pixels[5 * 256 + 23], 0);
    EXPECT_EQ(pixels[5 * 256 + 32], 0);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(display_render::AttributeToIndex(c.flash, (c.bitmap >> (7 - i)) & 1, c.attribute),
                c.expected[static_cast<std::size_t>(i)]);
  }
}

TEST(DisplayRender, AllZeroPictureAndItsStatistics) {
  MachineDisplay d;
  std::vector<uint8_t> pixels;
  d.RenderScreenToIndexed(pixels);
  EXPECT_EQ(pixels, std::vector<uint8_t>(49152, 0));

  hosttest::LogCapture log;
  EXPECT_EQ(d.LogCanvasColourStatistics(), 0);
  std::vector<std::string> expected{"[CANV] Colour 0 * has 49152 pixels"};
  for (int c = 1; c < 8; ++c) expected.push_back("[CANV] Colour " + std::to_string(c) + "   has 0 pixels");
  EXPECT_EQ(log.Tagged("[CANV] "), expected);
}

TEST(DisplayRender, StatisticsCountInkAndPaperAndBreakTiesLow) {
  MachineDisplay d;
  // Every cell: paper 2, ink 5, bright and flash set (ignored), half the
  // pixels set: a tie between colours 2 and 5.
  for (int row = 0; row < 192; ++row)
    for (int col = 0; col < 32; ++col) SetCell(d, row, col, 0x3C, 0xD5);
  hosttest::LogCapture log;
  EXPECT_EQ(d.LogCanvasColourStatistics(), 2);
  const auto lines = log.Tagged("[CANV] ");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "[CANV] Colour 2 * has 24576 pixels");
  EXPECT_EQ(lines[5], "[CANV] Colour 5   has 24576 pixels");
  EXPECT_EQ(lines[0], "[CANV] Colour 0   has 0 pixels");

  // One more ink pixel makes 5 dominant.
  SetCell(d, 0, 0, 0x3E, 0xD5);
  EXPECT_EQ(d.LogCanvasColourStatistics(), 5);

  // A picture of the wrong length answers 0 and logs nothing.
  MachineDisplay broken;
  broken.screenCopy.resize(100, 0x3F);
  hosttest::LogCapture quiet;
  EXPECT_EQ(broken.LogCanvasColourStatistics(), 0);
  EXPECT_TRUE(quiet.Tagged("[CANV] ").empty());
}

TEST(DisplayRender, BorderChangesTakeEffectByGroup) {
  MachineDisplay d = SpectrumGeometry();
  // Pixel (0,0) is drawn at T-state 8 * 224 - 24 = 1768; group g of a line
  // covers 4g to 4g + 3 from the line start.
  const uint32_t origin = 1768;
  const uint32_t paperLine = origin + 56 * 224;  // first picture line
  d.borderChanges = {{0, 1},
                     {origin + 4 * 10 + 1, 2},       // inside group 10 of line 0
                     {origin + 224 + 4 * 5 + 3, 3},  // last T-state of group 5, line 1
                     {paperLine + 24 + 64, 4}};      // during the paper of line 56
  SetCell(d, 0, 0, 0xFF, 0x07);
  std::vector<uint8_t> px;
  d.RenderScreenWithBorderToIndexed(px);
  ASSERT_EQ(px.size(), 352u * 296u);
  const auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * 352 + static_cast<std::size_t>(x)]; };
  EXPECT_EQ(at(0, 0), 1);
  EXPECT_EQ(at(79, 0), 1);
  EXPECT_EQ(at(80, 0), 2);
  EXPECT_EQ(at(351, 0), 2);
  EXPECT_EQ(at(39, 1), 2);
  EXPECT_EQ(at(40, 1), 3);
  EXPECT_EQ(at(47, 56), 3);   // left border of the line the change falls in
  EXPECT_EQ(at(48, 56), 7);   // the picture itself
  EXPECT_EQ(at(56, 56), 0);
  EXPECT_EQ(at(303, 56), 0);
  EXPECT_EQ(at(304, 56), 4);  // from the right border of that line on
  EXPECT_EQ(at(0, 57), 4);
  EXPECT_EQ(at(351, 295), 4);

  // Without changes the next pass paints the colour the last one ended on.
  d.borderChanges.clear();
  d.RenderScreenWithBorderToIndexed(px);
  EXPECT_EQ(at(0, 0), 4);
  EXPECT_EQ(at(351, 295), 4);
  EXPECT_EQ(at(48, 56), 7);
}

TEST(DisplayRender, RenderDisplayPicksSizeAndFlips) {
  MachineDisplay d = SpectrumGeometry();
  d.borderChanges = {{0, 6}};
  SetCell(d, 0, 0, 0x80, 0x02);    // first pixel red ink
  SetCell(d, 191, 31, 0x01, 0x01); // last pixel blue ink
  std::vector<uint8_t> px;
  uint32_t w = 0, h = 0;

  RenderDisplayToIndexed(d, px, false, false, w, h);
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(h, 192u);
  EXPECT_EQ(px.front(), 2);
  EXPECT_EQ(px.back(), 1);

  RenderDisplayToIndexed(d, px, false, true, w, h);
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(h, 192u);
  EXPECT_EQ(px[191 * 256], 2);  // first row last, contents kept
  EXPECT_EQ(px[255], 1);

  RenderDisplayToIndexed(d, px, true, false, w, h);
  EXPECT_EQ(w, 352u);
  EXPECT_EQ(h, 296u);
  EXPECT_EQ(px[0], 6);
  EXPECT_EQ(px[56 * 352 + 48], 2);

  // A display without a border renders without one even when asked.
  d.hasBorder = false;
  RenderDisplayToIndexed(d, px, true, false, w, h);
  EXPECT_EQ(w, 256u);
  EXPECT_EQ(h, 192u);
  EXPECT_EQ(px.size(), 49152u);
}

}  // namespace
