/*
 * Draws the emulated picture scaled and centred, either from a wxBitmap through a wxDC or from a
 * PixelImage through cairo. In both, renderer 0 places the picture by whole numbers, while 1 and 2
 * place it to a fraction of a pixel and replace what is beneath. The cairo path splits the scale
 * into a whole enlargement and a rest, and repeats the bitmap path's rounding of sizes and
 * positions. Nothing is kept between calls.
 */
#include "machine_draw.h"

#include <cairo.h>

#include <memory>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>

#include "machine_bitmap.h"

namespace {

void DrawThroughGraphicsContext(wxDC& dc, const wxBitmap& bitmap, float scale,
                                const wxRect& area, bool offset, wxInterpolationQuality quality) {
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
  if (renderer == nullptr) return;
  std::unique_ptr<wxGraphicsContext> gc;
  // The renderer makes a context from a concrete kind of DC, so the kind is found at run time. For
  // any other DC gc stays null and nothing is drawn.
  if (auto* window = dynamic_cast<wxWindowDC*>(&dc)) {
    gc.reset(renderer->CreateContext(*window));
  } else if (auto* memory = dynamic_cast<wxMemoryDC*>(&dc)) {
    gc.reset(renderer->CreateContext(*memory));
  }
  if (!gc) return;
  gc->SetCompositionMode(wxCOMPOSITION_SOURCE);
  gc->SetInterpolationQuality(quality);
  const float w = static_cast<float>(bitmap.GetWidth()) * scale;
  const float h = static_cast<float>(bitmap.GetHeight()) * scale;
  // Half the spare room goes on each side: a 352-pixel bitmap at scale 2 in an area 800 wide gets
  // (800 - 704) / 2 = 48. A picture wider than the area gets a negative x and hangs over equally
  // on both sides.
  const double x = (static_cast<double>(area.width) - w) * 0.5;
  double y = (static_cast<double>(area.height) - h) * 0.5;
  if (offset) y += area.y;
  gc->DrawBitmap(bitmap, x, y, w, h);
  // Destroying the context presents the drawing.
}

}  // namespace

void DrawMachineBitmap(wxDC& dc, const wxBitmap& bitmap, float scale, const wxRect& area,
                       bool offset, int32_t renderer) {
  if (!bitmap.IsOk() || scale == 0.0f) return;
  const int bw = bitmap.GetWidth();
  const int bh = bitmap.GetHeight();
  switch (renderer) {
    case 0: {
      if (scale != 1.0f) dc.SetUserScale(scale, scale);
      const int x0 = static_cast<int>((static_cast<float>(area.width) - bw * scale) * 0.5f);
      int y0 = static_cast<int>((static_cast<float>(area.height) - bh * scale) * 0.5f);
      if (offset) y0 += area.y;
      // The user scale multiplies positions as well as sizes, so the position is divided by it
      // first and cut to a whole logical unit. At scale 1.5 a 352-pixel bitmap in an area 800 wide
      // has x0 = 136, which becomes logical 90 and device 135.
      dc.DrawBitmap(bitmap, static_cast<int>(x0 / scale), static_cast<int>(y0 / scale), false);
      if (scale != 1.0f) dc.SetUserScale(1.0, 1.0);
      break;
    }
    case 1:
      DrawThroughGraphicsContext(dc, bitmap, scale, area, offset, wxINTERPOLATION_FAST);
      break;
    case 2:
      DrawThroughGraphicsContext(dc, bitmap, scale, area, offset, wxINTERPOLATION_BEST);
      break;
    default:
      break;  // the window keeps what it showed
  }
}

namespace {

// The whole-number enlargement the picture is drawn with before the rest
// of the scale.
int WholeFactor(double scale) {
  return scale >= 1.0 && scale == static_cast<int>(scale) ? static_cast<int>(scale) : 1;
}

// A cairo image over pixels the caller keeps alive.
cairo_surface_t* ImageSurface(const PixelImage& image, const wxRect& view) {
  // Starts at the view's first pixel but keeps the whole image's stride, so each row steps over
  // the columns outside the view. For a view at (48, 24) in a 352-pixel image the offset is (24 *
  // 352 + 48) * 4 = 33984 bytes.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())) +
               (static_cast<std::size_t>(view.y) * image.width + static_cast<std::size_t>(view.x)) * 4;
  return cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, view.width, view.height,
                                             image.Stride());
}

}  // namespace

void DrawMachineImage(cairo_t* cr, const PixelImage& image, const wxRect& view, double scale,
                      const wxSize& client, int32_t renderer) {
  // GetRight and GetBottom name the last column and row inside the view, hence the >=. Negative
  // positions are refused before the casts to unsigned.
  if (cr == nullptr || view.IsEmpty() || view.x < 0 || view.y < 0 ||
      static_cast<uint32_t>(view.GetRight()) >= image.width ||
      static_cast<uint32_t>(view.GetBottom()) >= image.height ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
    return;
  }
  const int factor = WholeFactor(scale);
  // The scale left once the whole-number factor is applied, as the bitmap
  // path hands it on.
  const float rest = static_cast<float>(scale / factor);
  if (rest == 0.0f || (renderer != 0 && renderer != 1 && renderer != 2)) return;
  const int bw = view.width * factor;
  const int bh = view.height * factor;
  cairo_surface_t* picture = ImageSurface(image, view);
  cairo_save(cr);
  if (renderer == 0) {
    // Placed in whole pixels, then drawn at the scale's logical position;
    // nearest pixels, over what is beneath.
    const int x0 = static_cast<int>((static_cast<float>(client.x) - bw * rest) * 0.5f);
    const int y0 = static_cast<int>((static_cast<float>(client.y) - bh * rest) * 0.5f);
    if (rest != 1.0f) {
      cairo_scale(cr, rest, rest);
      cairo_translate(cr, static_cast<int>(x0 / rest), static_cast<int>(y0 / rest));
    } else {
      cairo_translate(cr, x0, y0);
    }
    cairo_scale(cr, factor, factor);
    // Cairo ties a source to the transform in force when it is set, so scaling and translation
    // come first. The filter belongs to the source and can only follow it.
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
  } else {
    // The enlarged picture, replacing what is beneath, placed to a fraction
    // of a pixel and smoothed the way the toolkit's graphics context draws
    // a bitmap (with either interpolation quality asked for).
    cairo_surface_t* source = picture;
    // Enlarged with hard pixel edges into a surface of its own first. The smoothing below then
    // works on the enlarged pixels, softening only the edges at a fractional position instead of
    // blurring across whole source pixels.
    if (factor > 1) {
      source = cairo_surface_create_similar(cairo_get_target(cr), CAIRO_CONTENT_COLOR, bw, bh);
      cairo_t* enlarge = cairo_create(source);
      cairo_scale(enlarge, factor, factor);
      cairo_set_source_surface(enlarge, picture, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(enlarge), CAIRO_FILTER_NEAREST);
      cairo_set_operator(enlarge, CAIRO_OPERATOR_SOURCE);
      cairo_paint(enlarge);
      cairo_destroy(enlarge);
    }
    const double w = static_cast<double>(static_cast<float>(bw) * rest);
    const double h = static_cast<double>(static_cast<float>(bh) * rest);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_translate(cr, (client.x - w) * 0.5, (client.y - h) * 0.5);
    cairo_scale(cr, w / bw, h / bh);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // The rectangle limits the source operator to the picture; painting with it would also clear
    // the surroundings.
    cairo_rectangle(cr, 0, 0, bw, bh);
    cairo_fill(cr);
    if (source != picture) cairo_surface_destroy(source);
  }
  cairo_restore(cr);
  // Destroyed after the restore, when cr has let go of it, and while the caller's pixels are still
  // alive.
  cairo_surface_destroy(picture);
}
