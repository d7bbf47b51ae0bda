// Drawing a finished picture with each renderer: placement, the offset
// rule, pixels kept exact at scale 1, and renderers that draw nothing; the
// main window's picture handed to the toolkit as one image draws what the
// bitmap path drew.

#include <gtest/gtest.h>

#include <cairo.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include "machine_bitmap.h"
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

// The window's picture as the toolkit's bitmap path drew it: the view
// enlarged by the whole-number part of the scale into a bitmap, drawn with
// the rest of the scale; and as it draws it now, the frame's own pixels
// scaled by the toolkit. Every renderer, whole and fractional scales, views
// that leave out part of the frame, pictures centred with an odd margin or
// none: the same pixels.
TEST(DrawMachineImageTest, DrawsWhatTheBitmapPathDrew) {
  PixelImage frame;
  frame.width = 11;
  frame.height = 9;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      frame.pixels.push_back((40 * x + 7) << 16 | (27 * y + 9) << 8 | ((x + y) % 2 ? 255 : 100));
    }
  }
  const auto viewImage = [&](const wxRect& view) {
    wxImage image(view.width, view.height);
    for (int y = 0; y < view.height; ++y) {
      for (int x = 0; x < view.width; ++x) {
        const auto rgb = frame.Rgb(static_cast<uint32_t>(view.x + x), static_cast<uint32_t>(view.y + y));
        image.SetRGB(x, y, rgb[0], rgb[1], rgb[2]);
      }
    }
    return image;
  };
  struct Case {
    double scale;
    wxRect view;
    wxSize client;
  };
  const Case cases[] = {
      {1.0, wxRect(0, 0, 11, 9), wxSize(11, 9)},   {1.0, wxRect(2, 1, 7, 6), wxSize(12, 9)},
      {2.0, wxRect(0, 0, 11, 9), wxSize(22, 18)},  {2.0, wxRect(2, 1, 7, 6), wxSize(21, 15)},
      {3.0, wxRect(1, 1, 9, 7), wxSize(30, 24)},   {4.0, wxRect(0, 0, 11, 9), wxSize(47, 38)},
      {1.5, wxRect(0, 0, 11, 9), wxSize(17, 14)},  {1.5, wxRect(2, 1, 7, 6), wxSize(20, 13)},
      {2.37, wxRect(0, 0, 11, 9), wxSize(29, 22)}, {3.25, wxRect(1, 2, 8, 5), wxSize(31, 19)},
  };
  for (const Case& c : cases) {
    for (int renderer : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", view " << c.view.x << "," << c.view.y << " "
                                      << c.view.width << "x" << c.view.height << ", client " << c.client.x << "x"
                                      << c.client.y << ", renderer " << renderer);
      const int factor = c.scale == static_cast<int>(c.scale) ? static_cast<int>(c.scale) : 1;
      const wxImage view = viewImage(c.view);
      wxImage enlarged(c.view.width * factor, c.view.height * factor);
      for (int y = 0; y < enlarged.GetHeight(); ++y) {
        for (int x = 0; x < enlarged.GetWidth(); ++x) {
          enlarged.SetRGB(x, y, view.GetRed(x / factor, y / factor), view.GetGreen(x / factor, y / factor),
                          view.GetBlue(x / factor, y / factor));
        }
      }
      const wxImage before = Draw(wxBitmap(enlarged, 24), static_cast<float>(c.scale / factor),
                                  wxRect(wxPoint(0, 0), c.client), false, renderer, c.client);
      wxImage fill(c.client);
      fill.SetRGB(wxRect(c.client), kSentinel[0], kSentinel[1], kSentinel[2]);
      wxBitmap out(fill, 24);
      {
        wxMemoryDC dc(out);
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        ASSERT_NE(gc, nullptr);
        DrawMachineImage(static_cast<cairo_t*>(gc->GetNativeContext()), frame, c.view, c.scale, c.client,
                         renderer);
      }
      const wxImage now = out.ConvertToImage();
      int differing = 0;
      for (int y = 0; y < c.client.y; ++y) {
        for (int x = 0; x < c.client.x; ++x) {
          if (now.GetRed(x, y) != before.GetRed(x, y) || now.GetGreen(x, y) != before.GetGreen(x, y) ||
              now.GetBlue(x, y) != before.GetBlue(x, y)) {
            if (differing++ < 2) {
              ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(now.GetRed(x, y)) << ","
                            << int(now.GetGreen(x, y)) << "," << int(now.GetBlue(x, y)) << ", was "
                            << int(before.GetRed(x, y)) << "," << int(before.GetGreen(x, y)) << ","
                            << int(before.GetBlue(x, y));
            }
          }
        }
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// Nothing is drawn for a view outside the frame, an empty one, a renderer
// without a drawing or a zero scale.
TEST(DrawMachineImageTest, NothingDrawnForBadViewsRenderersOrScale) {
  PixelImage frame;
  frame.width = 4;
  frame.height = 3;
  frame.pixels.assign(12, 0x00FF00);
  struct Case {
    wxRect view;
    double scale;
    int renderer;
  };
  const Case cases[] = {{wxRect(0, 0, 5, 3), 1.0, 0}, {wxRect(1, 1, 4, 2), 2.0, 1}, {wxRect(-1, 0, 2, 2), 1.0, 2},
                        {wxRect(0, 0, 0, 3), 1.0, 0}, {wxRect(0, 0, 4, 3), 0.0, 0}, {wxRect(0, 0, 4, 3), 1.0, 3}};
  for (const Case& c : cases) {
    wxImage fill(8, 6);
    fill.SetRGB(wxRect(0, 0, 8, 6), kSentinel[0], kSentinel[1], kSentinel[2]);
    wxBitmap out(fill, 24);
    {
      wxMemoryDC dc(out);
      DrawMachineImage(static_cast<cairo_t*>(dc.GetGraphicsContext()->GetNativeContext()), frame, c.view, c.scale,
                       wxSize(8, 6), c.renderer);
    }
    EXPECT_EQ(Differences(out.ConvertToImage(), wxImage(1, 1), 100, 100, 1), 0)
        << c.view.x << "," << c.view.width << " " << c.scale << " " << c.renderer;
  }
}

}  // namespace
