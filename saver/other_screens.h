#pragma once

// The monitors beside the one the saver's own window is on. Under X each
// monitor is a rectangle of a root window: the RandR monitors of every X
// screen (the Xinerama screens, or the whole root, where RandR lists none).
// Every other monitor gets a window of its own covering it exactly: black
// where its screen setting says "Leave Black", else a display that shows the
// saver's picture too. Keys and the mouse reach the saver from these windows
// as from its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "saver_display.h"
#include "screen_settings.h"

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
  // window's display. The settings are numbered as the monitors are listed
  // ("Screen 1" is the main window's); the picture displays take the main
  // display's texel format. Nothing happens unless the main window is an X
  // window.
  void Open(SaverDisplay& main, const std::vector<ScreenSetting>& settings, bool verticalSync);
  void Close();

  // The displays that show the picture.
  const std::vector<std::unique_ptr<SaverDisplay>>& PictureDisplays() const { return m_pictures; }
  // The number of monitors covered, black or not.
  std::size_t CoveredCount() const { return m_windows.size(); }

 private:
  struct Cover {
    unsigned long xWindow = 0;
    SDL_Window* sdlWindow = nullptr;  // the black ones' SDL handle (input only)
  };
  void* m_xDisplay = nullptr;  // SDL's connection, borrowed
  std::vector<Cover> m_windows;
  std::vector<std::unique_ptr<SaverDisplay>> m_pictures;
};
