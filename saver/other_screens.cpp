#include "other_screens.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundations/velvy_log.h"

// Last: the X headers define names (Status, None, Bool) that the headers
// above must not see.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace {

void MonitorNotice(const std::string& text) { VelvyLog::Get().Log(0, "[SCRN] " + text); }

Display* XDisplayOf(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

// The monitors of one X screen: RandR's (1.5 and later), else Xinerama's
// on the screen that has them, else the whole root window.
std::vector<MonitorRect> MonitorsOfScreen(Display* display, int screen) {
  std::vector<MonitorRect> monitors;
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    for (int i = 0; i < count; ++i) {
      const MonitorRect rect{screen, list[i].x, list[i].y, list[i].width, list[i].height};
      if (list[i].primary) {
        monitors.insert(monitors.begin(), rect);
      } else {
        monitors.push_back(rect);
      }
    }
    if (list != nullptr) XRRFreeMonitors(list);
    if (!monitors.empty()) return monitors;
  }
  if (screen == DefaultScreen(display) && XineramaQueryExtension(display, &eventBase, &errorBase) &&
      XineramaIsActive(display)) {
    int count = 0;
    XineramaScreenInfo* list = XineramaQueryScreens(display, &count);
    for (int i = 0; i < count; ++i) {
      monitors.push_back(MonitorRect{screen, list[i].x_org, list[i].y_org, list[i].width, list[i].height});
    }
    if (list != nullptr) XFree(list);
    if (!monitors.empty()) return monitors;
  }
  monitors.push_back(MonitorRect{screen, 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
  return monitors;
}

// An unmanaged window exactly over the monitor, black until drawn on,
// passing keys and the mouse on to whoever reads the connection.
Window CoverMonitor(Display* display, const MonitorRect& monitor) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, monitor.screen);
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | StructureNotifyMask | FocusChangeMask;
  const Window window = XCreateWindow(
      display, RootWindow(display, monitor.screen), monitor.x, monitor.y, static_cast<unsigned>(monitor.width),
      static_cast<unsigned>(monitor.height), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "Velvane");
  XMapRaised(display, window);
  XSync(display, False);
  return window;
}

}  // namespace

OtherScreens::~OtherScreens() { Close(); }

std::vector<MonitorRect> OtherScreens::ListMonitors(SDL_Window* window) {
  Display* display = XDisplayOf(window);
  if (display == nullptr) return {};
  std::vector<MonitorRect> all;
  const int screens = ScreenCount(display);
  for (int k = 0; k < screens; ++k) {
    const std::vector<MonitorRect> some = MonitorsOfScreen(display, (DefaultScreen(display) + k) % screens);
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

void OtherScreens::Open(SaverDisplay& main) {
  Close();
  SDL_Window* mainWindow = main.GetWindow();
  Display* display = XDisplayOf(mainWindow);
  if (display == nullptr) return;
  std::vector<MonitorRect> monitors = ListMonitors(mainWindow);
  if (monitors.size() < 2) return;
  // The main window's monitor: the one of the default screen that holds
  // the centre of the display SDL put it on.
  SDL_Rect bounds = {0, 0, 0, 0};
  SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(mainWindow), &bounds);
  const int cx = bounds.x + bounds.w / 2;
  const int cy = bounds.y + bounds.h / 2;
  std::size_t mainIndex = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorRect& m = monitors[i];
    if (m.screen == DefaultScreen(display) && cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) {
      mainIndex = i;
      break;
    }
  }
  monitors.erase(monitors.begin() + static_cast<std::ptrdiff_t>(mainIndex));
  m_xDisplay = display;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorRect& monitor = monitors[i];
    Cover cover;
    cover.xWindow = CoverMonitor(display, monitor);
    // Black: the window's own background; SDL only passes its input on.
    cover.sdlWindow = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(cover.xWindow)));
    MonitorNotice("Leaving black screen " + std::to_string(i + 2) + " (" + std::to_string(monitor.width) + "x" +
                  std::to_string(monitor.height) + " at " + std::to_string(monitor.x) + "," +
                  std::to_string(monitor.y) + ")");
    m_windows.push_back(cover);
  }
}

void OtherScreens::Close() {
  for (const Cover& cover : m_windows) {
    if (cover.sdlWindow != nullptr) SDL_DestroyWindow(cover.sdlWindow);
  }
  auto* display = static_cast<Display*>(m_xDisplay);
  if (display != nullptr) {
    for (const Cover& cover : m_windows) XDestroyWindow(display, cover.xWindow);
    XFlush(display);
  }
  m_windows.clear();
  m_xDisplay = nullptr;
}

// The X headers' macros end here: the sources compiled after this one in a
// batch have names of their own that they would replace.
#undef Status
#undef Bool
#undef None
#undef True
#undef False
