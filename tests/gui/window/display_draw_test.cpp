// Drawing a finished picture with each renderer: placement, the offset
// rule, pixels kept exact at scale 1, and renderers that draw nothing.

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "machine_draw.h"

namespace {

constexpr unsigned char kSentinel[3] = {1, 2, 3};

// A picture whose every pixel differs from its neighbours.
wxBitmap Picture(int w, int h) {
  wxImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.SetRGB(x, y, static_cast<unsigned char>(40 * x + 7), static_cast<unsigned char>(60 * y + 9),
                   static_cast<unsigned char>((x + y) % 2 ? 255 : 100));
    }
  }
  return wxBitmap(image, 24);
}

// Draws into a target of the area's size filled with the sentinel colour.
wxImage Draw(const wxBitmap& picture, float scale, const wxRect& area, bool offset, int renderer,
             wxSize target) {
  wxImage fill(target);
  fill.SetRGB(wxRect(target), kSentinel[0], kSentinel[1], kSentinel[2]);
  wxBitmap out(fill, 24);
  {
    wxMemoryDC dc(out);
    DrawMachineBitmap(dc, picture, scale, area, offset, renderer);
  }
  return out.ConvertToImage();
}

// Counts pixels that differ from the expected picture placed at (px, py)
// with each pixel enlarged by `factor`, the rest being the sentinel.
int Differences(const wxImage& got, const wxImage& picture, int px, int py, int factor) {
  int differing = 0;
  for (int y = 0; y < got.GetHeight(); ++y) {
    for (int x = 0; x < got.GetWidth(); ++x) {
      const int sx = (x - px) / factor;
      const int sy = (y - py) / factor;
      const bool inside = x >= px && y >= py && sx < picture.GetWidth() && sy < picture.GetHeight();
      const unsigned char r = inside ? picture.GetRed(sx, sy) : kSentinel[0];
      const unsigned char g = inside ? picture.GetGreen(sx, sy) : kSentinel[1];
      const unsigned char b = inside ? picture.GetBlue(sx, sy) : kSentinel[2];
      if (got.GetRed(x, y) != r || got.GetGreen(x, y) != g || got.GetBlue(x, y) != b) {
        if (differing++ < 2) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(got.GetRed(x, y)) << ","
                        << int(got.GetGreen(x, y)) << "," << int(got.GetBlue(x, y));
        }
      }
    }
  }
  return differing;
}

TEST(DrawMachineBitmapTest, EveryRendererDrawsExactPixelsAtScaleOne) {
  const wxBitmap picture = Picture(8, 6);
  const wxImage expected = picture.ConvertToImage();
  for (int renderer : {0, 1, 2}) {
    SCOPED_TRACE(renderer);
    // Centred: (20 - 8) / 2 and (16 - 6) / 2.
    EXPECT_EQ(Differences(Draw(picture, 1.0f, wxRect(0, 0, 20, 16), false, renderer, wxSize(20, 16)),
                          expected, 6, 5, 1), 0);
    // The offset adds the area's top edge only; its left edge never counts.
    EXPECT_EQ(Differences(Draw(picture, 1.0f, wxRect(9, 3, 20, 16), true, renderer, wxSize(20, 24)),
                          expected, 6, 8, 1), 0);
    // A picture larger than the area is clipped equally on both sides.
    EXPECT_EQ(Differences(Draw(picture, 1.0f, wxRect(0, 0, 4, 2), false, renderer, wxSize(4, 2)),
                          expected, -2, -2, 1), 0);
  }
}

TEST(DrawMachineBitmapTest, NothingDrawnForOtherRenderersInvalidBitmapsOrZeroScale) {
  const wxBitmap picture = Picture(8, 6);
  const wxImage none(1, 1);
  const wxRect area(0, 0, 20, 16);
  const wxSize size(20, 16);
  EXPECT_EQ(Differences(Draw(picture, 1.0f, area, false, 3, size), none, 100, 100, 1), 0);
  EXPECT_EQ(Differences(Draw(picture, 1.0f, area, false, -1, size), none, 100, 100, 1), 0);
  EXPECT_EQ(Differences(Draw(picture, 0.0f, area, false, 0, size), none, 100, 100, 1), 0);
  EXPECT_EQ(Differences(Draw(wxBitmap(), 1.0f, area, false, 1, size), none, 100, 100, 1), 0);
}

// The plain blit places the picture in whole pixels before dividing by the
// scale: 4 x 3 at scale 2 in 13 x 12 gives (2, 3), drawn at logical (1, 1),
// that is device (2, 2).
TEST(DrawMachineBitmapTest, PlainBlitPositionsBeforeScaling) {
  const wxBitmap picture = Picture(4, 3);
  EXPECT_EQ(Differences(Draw(picture, 2.0f, wxRect(0, 0, 13, 12), false, 0, wxSize(13, 12)),
                        picture.ConvertToImage(), 2, 2, 2), 0);
}

// The graphics context renderers smooth an enlarged picture: between two
// pixels' centres lie colours of neither (the plain blit keeps them sharp,
// as above).
TEST(DrawMachineBitmapTest, GraphicsContextsSmoothTheEnlargedPicture) {
  const wxBitmap picture = Picture(4, 3);
  const wxImage source = picture.ConvertToImage();
  for (int renderer : {1, 2}) {
    SCOPED_TRACE(renderer);
    const wxImage got = Draw(picture, 3.0f, wxRect(0, 0, 12, 9), false, renderer, wxSize(12, 9));
    int between = 0;
    for (int x = 0; x < 12; ++x) {
      const int red = got.GetRed(x, 4);
      bool own = false;
      for (int sx = 0; sx < 4; ++sx) own = own || red == source.GetRed(sx, 1);
      between += own ? 0 : 1;
    }
    EXPECT_GE(between, 4);
  }
}

}  // namespace
