// MainWinPicture: the machine's picture in the main window: the newest
// frame taken from the emulation thread's pool and painted into the display
// panel as one image (frames that would show the same picture are counted,
// not painted), the frame rate and render times they make, and where the
// picture sits.

#include "main_win_picture.h"

#include <cairo.h>
#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include <algorithm>
#include <string>

#include <wx/image.h>
#include <wx/window.h>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "frame_pool.h"
#include "machine_draw.h"
#include "machine_run_thread.h"
#include "main_win_log.h"

MainWinPicture::MainWinPicture(wxWindow& panel, MachineRunThread* const& runner,
                               std::function<void()> rateChanged)
    : m_panel(panel), m_runner(runner), m_rateChanged(std::move(rateChanged)) {}

MainWinPicture::~MainWinPicture() = default;

wxSize MainWinPicture::PanelSize() const { return m_panel.GetClientSize(); }

void MainWinPicture::PresentLatest() {
  MachineRunThread* runner = m_runner;
  if (runner == nullptr) return;
  // Every frame the emulation thread finishes, new or shown as it is, moves
  // this count on: a tick that finds it where it was has nothing to show.
  const uint64_t published = runner->GetPublishedFrames();
  if (published == m_publishedSeen) return;
  m_publishedSeen = published;
  const int64_t start = MachineHost::SteadyNow();
  // Frames that would have drawn the picture on the screen again are shown
  // already: they count as displayed.
  const uint64_t unchanged = runner->Pool().UnchangedFrames();
  const uint64_t shownAsTheyAre = unchanged - m_unchangedSeen;
  m_unchangedSeen = unchanged;
  std::shared_ptr<PooledFrame> frame = runner->Pool().TakeLatest();
  if (!frame) {
    if (shownAsTheyAre == 0) return;
    // Drawn otherwise since (uncovered, resized), the picture is drawn once
    // more as a frame draws it: where the display sits in what the toolkit
    // paints decides, at a fractional scale, which rows and columns of
    // pixels are doubled.
    if (m_paintedOtherwise) PaintFrame();
    CountDisplayedFrames(start, shownAsTheyAre);
    return;
  }
  // The window keeps the frame it shows until it takes the next one (the
  // emulation thread fills the other buffer meanwhile): its pixels go to
  // the toolkit as they are, scaled as they are drawn. Only the rows that
  // differ from the picture on the screen are drawn again: those the
  // emulation thread found changed, when the frame directly follows the one
  // shown.
  const PixelImage* was = m_shown ? m_shown->bitmap.image.get() : nullptr;
  const PixelImage* now = frame->bitmap.image.get();
  const bool rowsOnly = was != nullptr && now != nullptr && was != now && !m_paintedOtherwise &&
                        frame->sequence == m_shown->sequence + 1;
  const RowBand rows = rowsOnly ? frame->changedRows : RowBand{};
  const wxRect viewBefore = m_shownView;
  if (m_shown) runner->Pool().Release(*m_shown);
  m_shown = std::move(frame);
  UpdateShownView();
  m_lastPaintedPublish = m_shown->publishedAt;
  if (rowsOnly && viewBefore == m_shownView) {
    PaintPictureRows(static_cast<int>(rows.first), static_cast<int>(rows.count));
  } else {
    PaintFrame();
  }
  CountDisplayedFrames(start, 1 + shownAsTheyAre);
}

void MainWinPicture::CountDisplayedFrames(int64_t start, uint64_t count) {
  m_paintedCount += static_cast<uint32_t>(count);
  if (m_paintedTotal == 0) MainWinLog(0, "First frame shown");
  m_paintedTotal += count;
  if (!m_fpsStarted) {
    m_fpsStarted = true;
    m_windowStart = start;
    m_paintedCount = 0;
  } else {
    const float seconds = static_cast<float>(start - m_windowStart) / 1e9f;
    if (seconds >= 1.0f) {
      m_displayFps = static_cast<float>(m_paintedCount) / seconds;
      m_windowStart = start;
      m_paintedCount = 0;
      if (m_rateChanged) m_rateChanged();
    }
  }
}

void MainWinPicture::PaintFrame() {
  m_paintedOtherwise = false;
  DrawFrameArea(wxRect(wxPoint(0, 0), PanelSize()));
}

void MainWinPicture::PaintPictureRows(int first, int count) {
  const wxRect picture = Rect();
  const int scale = static_cast<int>(m_scale);
  // At a fractional scale the toolkit's rounding of a part may differ from
  // that of the whole picture: it is drawn whole.
  if (picture.IsEmpty() || scale < 1 || scale != m_scale) {
    PaintFrame();
    return;
  }
  const int top = std::max(first, m_shownView.y);
  const int bottom = std::min(first + count, m_shownView.GetBottom() + 1);
  if (bottom <= top) {
    m_lastRepaint = wxRect();
    return;
  }
  // The rows' screen lines, one more line above and below for the
  // toolkit's rounding.
  const wxRect rows(picture.x, picture.y + (top - m_shownView.y) * scale - 1, picture.width,
                    (bottom - top) * scale + 2);
  DrawFrameArea(rows.Intersect(wxRect(wxPoint(0, 0), PanelSize())));
}

void MainWinPicture::DrawFrameArea(const wxRect& area) {
  m_lastRepaint = area;
  if (area.IsEmpty()) return;
  const int64_t start = MachineHost::SteadyNow();
#ifdef __WXGTK3__
  // Drawn into the panel's window at once, outside the toolkit's paint
  // cycle: no invalidation, so no frame of the toolkit's own is scheduled
  // (its frame clock would wake the main loop again, at its own rate), and
  // nothing waits for the X server. A hidden panel is drawn when it is
  // shown again, by the toolkit.
  GdkWindow* window = m_panel.GTKGetDrawingWindow();
  if (window == nullptr || !gdk_window_is_viewable(window)) {
    m_paintedOtherwise = true;
    return;
  }
  const cairo_rectangle_int_t rect{area.x, area.y, area.width, area.height};
  cairo_region_t* region = cairo_region_create_rectangle(&rect);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(window, region);
  if (context != nullptr) {
    // Clipped here as well: only then does the drawing library send the
    // X server no more of the picture than the part drawn.
    cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    // At a fractional scale which rows and columns of pixels are doubled
    // depends on where the surface drawn on starts: drawn first on one that
    // starts at the part drawn, as the toolkit's own paints are.
    const bool fractional = m_scale != static_cast<int>(m_scale);
    if (fractional) cairo_push_group(cr);
    DrawDisplay(cr);
    if (fractional) {
      cairo_pop_group_to_source(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
    }
    gdk_window_end_draw_frame(window, context);
  }
  cairo_region_destroy(region);
  gdk_display_flush(gdk_window_get_display(window));
  if (context == nullptr) return;
#else
  m_drawingFrame = true;
  m_panel.RefreshRect(area, false);
  m_panel.Update();
  m_drawingFrame = false;
#endif
  // The newest frame is on the screen: how long it took to draw, and how
  // long after the emulation thread finished it.
  m_lastPaintTime = MachineHost::SteadyNow();
  m_renderTimes[m_renderTimeNext] = static_cast<float>(m_lastPaintTime - start) / 1e9f;
  m_renderTimeNext = (m_renderTimeNext + 1) % m_renderTimes.size();
  if (m_renderTimeCount < m_renderTimes.size()) ++m_renderTimeCount;
  if (m_lastPaintedPublish == 0) return;
  if (m_latencies.size() >= 4096) m_latencies.erase(m_latencies.begin(), m_latencies.begin() + 1024);
  m_latencies.push_back(static_cast<float>(m_lastPaintTime - m_lastPaintedPublish) / 1e6f);
}

wxRect MainWinPicture::Rect() const {
  const wxSize size = PanelSize();
  if (!m_shown || m_shownView.IsEmpty()) return wxRect(0, 0, 0, 0);
  // As the picture is drawn: enlarged by the whole-number part of the
  // scale, then by the rest.
  const int factor = m_scale >= 1.0 && m_scale == static_cast<int>(m_scale) ? static_cast<int>(m_scale) : 1;
  const double scale = m_scale / factor;
  const int w = static_cast<int>(m_shownView.width * factor * scale);
  const int h = static_cast<int>(m_shownView.height * factor * scale);
  return wxRect((size.x - w) / 2, (size.y - h) / 2, w, h);
}

void MainWinPicture::Paint(cairo_t* cr) {
  if (!m_drawingFrame) m_paintedOtherwise = true;
  DrawDisplay(cr);
}

void MainWinPicture::DrawDisplay(cairo_t* cr) {
  // Black beneath and around the picture.
  const wxSize size = PanelSize();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, 0, 0, size.x, size.y);
  cairo_fill(cr);
  const PixelImage* image = m_shown ? m_shown->bitmap.image.get() : nullptr;
  if (image == nullptr || m_shownView.IsEmpty()) return;
  DrawMachineImage(cr, *image, m_shownView, m_scale, size, Config::Get().DisplayRenderer);
}

void MainWinPicture::SetView(const wxRect& view, wxSize source) {
  m_viewRect = view;
  m_viewSource = source;
  UpdateShownView();
}

void MainWinPicture::UpdateShownView() {
  m_shownView = wxRect();
  const PixelImage* image = m_shown ? m_shown->bitmap.image.get() : nullptr;
  if (image == nullptr || image->width == 0 || image->height == 0) return;
  // A frame converted with its whole border shows the part of it the
  // setting asks for; one without shows all of itself.
  m_shownView = wxRect(0, 0, static_cast<int>(image->width), static_cast<int>(image->height));
  if (m_viewSource == m_shownView.GetSize() && !m_viewRect.IsEmpty()) m_shownView = m_viewRect;
}

wxImage MainWinPicture::CopyImage() const {
  const PixelImage* picture = m_shown ? m_shown->bitmap.image.get() : nullptr;
  if (picture == nullptr || m_shownView.IsEmpty()) return wxImage();
  // The pixels of the frame shown, copied: later frames do not reach the
  // copy.
  wxImage image(m_shownView.width, m_shownView.height, false);
  unsigned char* out = image.GetData();
  for (int y = 0; y < m_shownView.height; ++y) {
    for (int x = 0; x < m_shownView.width; ++x, out += 3) {
      const auto rgb = picture->Rgb(static_cast<uint32_t>(m_shownView.x + x), static_cast<uint32_t>(m_shownView.y + y));
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
    }
  }
  return image;
}

float MainWinPicture::AverageRenderTime() const {
  if (m_renderTimeCount == 0) return 1.0f;
  float sum = 0.0f;
  for (std::size_t i = 0; i < m_renderTimeCount; ++i) sum += m_renderTimes[i];
  return sum / static_cast<float>(m_renderTimeCount);
}
