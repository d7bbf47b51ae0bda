// The picture of a paper roll: its columns by the export-lines setting, the
// dots, the white below the last row, and the rolls too large to picture.

#include <gtest/gtest.h>

#include <vector>

#include <wx/image.h>

#include "media/zx_printer_win.h"

namespace {

std::vector<ZXPrinter::Row> Diagonal(std::size_t count) {
  std::vector<ZXPrinter::Row> rows(count);
  for (std::size_t r = 0; r < count; ++r) rows[r][(r % 256) / 8] = static_cast<uint8_t>(1u << (r % 8));
  return rows;
}

bool Black(const wxImage& image, int x, int y) { return image.GetRed(x, y) == 0; }

TEST(PaperRollImage, ColumnsFollowTheExportLines) {
  const std::vector<ZXPrinter::Row> rows = Diagonal(500);
  struct Case {
    int32_t lines;
    wxSize size;
  } cases[] = {{0, {256, 500}}, {1, {768, 192}}, {2, {512, 384}}, {3, {256, 500}}};
  for (const Case& c : cases) {
    const wxImage image = MakePaperRollImage(rows, c.lines);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), c.size) << c.lines;
    // Row r is column r / height, line r % height, dot r % 256.
    const int height = c.size.GetHeight();
    for (int r : {0, 191, 192, 383, 384, 499}) {
      EXPECT_TRUE(Black(image, (r / height) * 256 + r % 256, r % height)) << c.lines << " row " << r;
    }
  }
  // Below the last row of the last column the paper is white.
  const wxImage image = MakePaperRollImage(rows, 1);
  EXPECT_EQ(image.GetRed(512 + 200, 150), 255);
  EXPECT_EQ(image.GetRed(512 + 10, 116), 255);
  EXPECT_EQ(image.GetBlue(1, 0), 255);
}

TEST(PaperRollImage, EmptyAndOversizedRollsGiveNoImage) {
  EXPECT_FALSE(MakePaperRollImage({}, 0).IsOk());
  const std::size_t tooMany = ZXPrinterWin::kMaxImagePixels / 256 + 1;
  EXPECT_FALSE(MakePaperRollImage(std::vector<ZXPrinter::Row>(tooMany), 0).IsOk());
  EXPECT_FALSE(SavePaperRollImage(wxImage(), "/dev/null/x.png"));
}

}  // namespace
