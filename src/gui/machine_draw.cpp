#include "machine_draw.h"

#include <memory>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/graphics.h>

namespace {

void DrawThroughGraphicsContext(wxDC& dc, const wxBitmap& bitmap, float scale,
                                const wxRect& area, bool offset, wxInterpolationQuality quality) {
  wxGraphicsRenderer* renderer = wxGraphicsRenderer::GetDefaultRenderer();
  if (renderer == nullptr) return;
  std::unique_ptr<wxGraphicsContext> gc;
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
