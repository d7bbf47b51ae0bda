#pragma once

// The monitors beside the one the saver's own window is on. Under X each
// monitor is a rectangle of a root window: the RandR monitors of every X
// screen (the Xinerama screens, or the whole root, where RandR lists none).
// The saver plays on one screen only: every other monitor gets a black
// window of its own covering it exactly, whatever its stored screen setting
// says. Keys and the mouse reach the saver from these windows as from its
// own.

#include <cstddef>
#include <vector>

#include "saver_display.h"

struct MonitorRect {
  int screen = 0;  // the X screen
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class OtherScreens {
 public:
  OtherScreens() = default;
  ~OtherScreens();
  OtherScreens(const OtherScreens&) = delete;
  OtherScreens& operator=(const OtherScreens&) = delete;

  // Every monitor of the X display the window is on: the default screen's
  // first, its primary monitor leading. Empty when the window is not an X
  // window.
  static std::vector<MonitorRect> ListMonitors(SDL_Window* window);

  // Covers every monitor but the one holding the centre of the main
  // window's display with black (the monitors are named as they are listed:
  // "screen 1" is the main window's). Nothing happens unless the main
  // window is an X window.
  void Open(SaverDisplay& main);
  void Close();

  // The number of monitors covered.
  std::size_t CoveredCount() const { return m_windows.size(); }

 private:
  struct Cover {
    unsigned long xWindow = 0;
    SDL_Window* sdlWindow = nullptr;  // SDL's handle: its input only
  };
  void* m_xDisplay = nullptr;  // SDL's connection, borrowed
  std::vector<Cover> m_windows;
};
