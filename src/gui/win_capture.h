#pragma once

// Where the windows of the windowed program were: each window that
// remembers its placement owns a WinCapture, which restores the saved
// position, size and maximised state when the window is made (clamped to
// the screen) and records every move and resize into the settings.

#include <cstdint>

#include "core/database/config.h"
#include "tool_window_ids.h"

class wxMoveEvent;
class wxSizeEvent;
class wxTopLevelWindow;


// Where a saved record puts a window on a screen of the size given.
struct RestoredPlacement {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = -1;  // -1: keep the window's size
  int32_t height = -1;
  bool maximise = false;
};
RestoredPlacement PlacementOnScreen(const WindowPlacement& saved, int32_t screenWidth,
                                    int32_t screenHeight);

class WinCapture {
 public:
  WinCapture(wxTopLevelWindow* frame, ToolWindowId id);
  ~WinCapture();
  WinCapture(const WinCapture&) = delete;
  WinCapture& operator=(const WinCapture&) = delete;

 private:
  void OnMove(wxMoveEvent& event);
  void OnSize(wxSizeEvent& event);

  wxTopLevelWindow* m_frame;
  ToolWindowId m_id;
  WindowPlacement* m_placement;
};
