#pragma once

// MainWinPicture: the machine's picture in the main window's display panel.
// It owns the frame on the screen (the frame pool's buffer, held until the
// next frame is taken), the part of that frame shown (the border cut as the
// settings ask), the scale it is drawn at and where it sits in the panel,
// and the records its drawing makes: frames displayed, the display frame
// rate, render times and the latency from a frame's finish to its paint.
//
// Thread: the GUI thread only. The emulation thread hands frames over
// through its runner's frame pool and counts, which are safe to read here.
//
// Needs from the window: its display panel (drawn into at once, outside the
// toolkit's paint cycle, and by its paint handler through Paint), the
// window's runner (MainWin::Runner(): null before the emulation thread
// starts and after the close) and a call when the display frame rate has
// changed (the status bar shows it).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/gdicmn.h>

typedef struct _cairo cairo_t;
class MachineRunThread;
struct PooledFrame;
class wxImage;
class wxWindow;

class MainWinPicture {
 public:
  MainWinPicture(wxWindow& panel, MachineRunThread* const& runner,
                 std::function<void()> rateChanged);
  MainWinPicture(const MainWinPicture&) = delete;
  MainWinPicture& operator=(const MainWinPicture&) = delete;
  ~MainWinPicture();

  // The repaint tick: shows the newest frame the emulation thread finished,
  // drawing only the rows that changed when it directly follows the frame
  // shown (frames that would show the same picture are counted, not drawn).
  void PresentLatest();
  // The panel's paint handler, into the toolkit's context of the paint.
  void Paint(cairo_t* cr);

  // The part of a frame converted with its whole border (of size `source`)
  // that is shown; a frame of another size shows all of itself. The frame
  // on the screen follows at once.
  void SetView(const wxRect& view, wxSize source);
  const wxRect& ViewRect() const { return m_viewRect; }
  // The scale the picture is drawn at (the window sets it: the Display
  // menu's scale, or the fit to a window sized by hand or full screen).
  double Scale() const { return m_scale; }
  void SetScale(double scale) { m_scale = scale; }
  // Where the picture is drawn in the display panel.
  wxRect Rect() const;
  // The part of the panel the last new frame was drawn into.
  wxRect LastRepaint() const { return m_lastRepaint; }
  // The picture as last drawn, one pixel per emulated pixel, with the
  // border as set: a copy, which later frames do not change.
  wxImage CopyImage() const;

  float FramesPerSecond() const { return m_displayFps; }
  uint64_t PaintedFrames() const { return m_paintedTotal; }
  // The mean time the last frames took to draw (seconds); 1 before any.
  float AverageRenderTime() const;
  // Steady-clock time (ns) at which the last frame was drawn into the
  // panel, and the time the emulation thread finished that frame.
  int64_t LastPaintTime() const { return m_lastPaintTime; }
  int64_t LastPaintedPublishTime() const { return m_lastPaintedPublish; }
  // Milliseconds from a frame's finish on the emulation thread to its paint
  // on the screen, of the last frames painted (at most 4096, oldest first).
  const std::vector<float>& PaintLatencies() const { return m_latencies; }

 private:
  wxSize PanelSize() const;
  // The part of the frame shown that the view asks for.
  void UpdateShownView();
  // Counts frames displayed (the frame rate and PaintedFrames).
  void CountDisplayedFrames(int64_t start, uint64_t count);
  // Draws the frame shown into the panel at once.
  void PaintFrame();
  // Draws again the screen lines of the picture's rows first to
  // first + count - 1 (image rows; the whole picture at a fractional scale).
  void PaintPictureRows(int first, int count);
  // Draws the frame shown into a part of the panel at once, and notes how
  // long that took and how long after its finish the frame is shown.
  void DrawFrameArea(const wxRect& area);
  // Draws the panel (black around the picture) into a context.
  void DrawDisplay(cairo_t* cr);

  wxWindow& m_panel;
  MachineRunThread* const& m_runner;
  std::function<void()> m_rateChanged;
  // The frame on the screen and the part of its picture shown.
  std::shared_ptr<PooledFrame> m_shown;
  wxRect m_shownView;
  // The part of a frame with its whole border that is shown, and the frame
  // size that applies to.
  wxRect m_viewRect;
  wxSize m_viewSource;
  double m_scale = 1.0;
  // The pool's count of frames shown unchanged, and the runner's count of
  // finished frames, as last read.
  uint64_t m_unchangedSeen = 0;
  uint64_t m_publishedSeen = 0;
  // The part of the panel the last frame painted (the rows that changed;
  // all of it for a whole picture).
  wxRect m_lastRepaint;
  bool m_paintedOtherwise = false;  // a paint not PaintFrame's since its last
  bool m_drawingFrame = false;      // in DrawFrameArea, through a paint event
  // Display frame rate.
  int64_t m_windowStart = 0;
  bool m_fpsStarted = false;
  uint32_t m_paintedCount = 0;
  uint64_t m_paintedTotal = 0;
  float m_displayFps = 0.0f;
  int64_t m_lastPaintTime = 0;
  int64_t m_lastPaintedPublish = 0;
  std::vector<float> m_latencies;
  // How long the last frames took to draw (seconds), a ring.
  std::array<float, 50> m_renderTimes{};
  std::size_t m_renderTimeNext = 0;
  std::size_t m_renderTimeCount = 0;
};
