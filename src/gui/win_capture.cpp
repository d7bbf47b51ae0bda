/*
 * Restores a frame's saved placement, then keeps the saved record in step with the frame. The
 * constructor corrects the record with PlacementOnScreen, applies it and binds the handlers last.
 * Both handlers write straight into the settings' entry. The frame must still exist when the
 * destructor runs, since it unbinds from it.
 */
#include "win_capture.h"

#include <wx/display.h>
#include <wx/toplevel.h>

RestoredPlacement PlacementOnScreen(const WindowPlacement& saved, int32_t screenWidth,
                                    int32_t screenHeight) {
  RestoredPlacement p;
  // On a screen 1920 wide, x = 1819 is kept, while 1820 or a negative x becomes 0.
  p.x = (saved.x < 0 || saved.x >= screenWidth - 100) ? 0 : saved.x;
  p.y = (saved.y < 0 || saved.y >= screenHeight - 100) ? 0 : saved.y;
  // A zero in either means no size was saved: both stay -1 and the constructor keeps the frame's
  // own size.
  if (saved.width != 0 && saved.height != 0) {
    // A width out of range becomes the whole screen's, not the nearest limit: 10 and 3000 both
    // give 1920 on that screen.
    p.width = (saved.width >= 16 && saved.width <= screenWidth) ? saved.width : screenWidth;
    p.height = (saved.height >= 16 && saved.height <= screenHeight) ? saved.height : screenHeight;
  }
  p.maximise = saved.state == 2;
  return p;
}

WinCapture::WinCapture(wxTopLevelWindow* frame, ToolWindowId id)
    : m_frame(frame), m_id(id),
      m_placement(&Config::Get().windows[static_cast<std::size_t>(id)]) {
  if (m_placement->stored) {
    // The bounding box of every monitor.
    wxRect screen;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) screen.Union(wxDisplay(i).GetGeometry());
    const RestoredPlacement p = PlacementOnScreen(*m_placement, screen.width, screen.height);
    if (p.width > 0) {
      m_frame->SetSize(p.x, p.y, p.width, p.height, wxSIZE_AUTO);
    } else {
      m_frame->SetSize(p.x, p.y, -1, -1, wxSIZE_USE_EXISTING);
    }
    if (p.maximise) m_frame->Maximize(true);
  }
  m_frame->Bind(wxEVT_MOVE, &WinCapture::OnMove, this);
  m_frame->Bind(wxEVT_SIZE, &WinCapture::OnSize, this);
}

WinCapture::~WinCapture() {
  m_frame->Unbind(wxEVT_MOVE, &WinCapture::OnMove, this);
  m_frame->Unbind(wxEVT_SIZE, &WinCapture::OnSize, this);
}

// A placement recorded is one to restore, as a stored one is: a window
// closed and opened again in the same run (the debugger a breakpoint
// reopens) comes back where it was.
void WinCapture::OnMove(wxMoveEvent& event) {
  m_placement->stored = true;
  // Maximised, only the state changes, so the last normal position stays recorded; minimised,
  // neither does.
  if (m_frame->IsMaximized()) {
    m_placement->state = 2;
  } else if (!m_frame->IsIconized()) {
    m_placement->state = 1;
    const wxPoint at = m_frame->GetPosition();
    m_placement->x = at.x;
    m_placement->y = at.y;
  }
  m_placement->modified = true;
  event.Skip();
}

void WinCapture::OnSize(wxSizeEvent& event) {
  m_placement->stored = true;
  if (m_frame->IsMaximized()) {
    m_placement->state = 2;
  } else if (!m_frame->IsIconized()) {
    m_placement->state = 1;
    m_placement->width = event.GetSize().x;
    m_placement->height = event.GetSize().y;
  }
  m_placement->modified = true;
  // Passes the event on, so that the frame's own handling of the new size still takes place.
  event.Skip();
}
