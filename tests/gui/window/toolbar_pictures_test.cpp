// The pictures of the tool bar: the real program, started with its base
// folder outside the build tree, shows a picture on every tool (no blank
// placeholder squares), and where the desktop theme has an icon for a
// tool's action the tool shows that icon.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/artprov.h>
#include <wx/toolbar.h>

#include "core/database/config.h"
#include "gui_fixture.h"
#include "program_run.h"
#include "layouts/form_pictures.h"
#include "test_support.h"

// Last: the X headers define names the headers above must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace guitest;

// Xlib's True, False and Success. Another file compiled in the same unit
// may have included the header first and #undef'd its macros after its
// use, which leaves the include above empty; the values are Xlib's own.
constexpr int kXlibTrue = 1;
constexpr int kXlibFalse = 0;
constexpr int kXlibSuccess = 0;
#if defined(True) && defined(False) && defined(Success)
static_assert(kXlibTrue == True && kXlibFalse == False && kXlibSuccess == Success);
#endif

// The rectangle of the viewable top-level window of the process, on the
// default screen; empty when there is none yet.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

Area WindowOfProcess(Display* display, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", kXlibTrue);
  if (pidAtom == 0) return {};
  const Window root = DefaultRootWindow(display);
  Window rootBack = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Area found;
  if (!XQueryTree(display, root, &rootBack, &parent, &children, &count)) return {};
  for (unsigned i = 0; i < count && found.width == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, kXlibFalse, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == kXlibSuccess &&
        data != nullptr && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
      XWindowAttributes attributes;
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
          XFetchName(display, children[i], &name) && name != nullptr && std::string(name) == "Velvane") {
        found = Area{attributes.x, attributes.y, attributes.width, attributes.height};
      }
      if (name != nullptr) XFree(name);
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

Pixels Grab(Display* display, const Area& area) {
  Pixels pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return pixels;
  pixels.width = area.width;
  pixels.height = area.height;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) pixels.rgb.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return pixels;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// The menu bar and the tool bar of the window's top rows: no tool shows a
// placeholder, and all 15 show their picture. What is wrong with them, or
// nothing.
std::string ToolPicturesFault(const Pixels& top) {
  // The menu bar and the tool bar: the rows down to where the machine's
  // picture begins, all on the window's own background at their left edge.
  const uint32_t background = top.At(1, 1);
  int bars = 0;
  while (bars < top.height && Near(top.At(1, bars), background, 24)) ++bars;
  if (bars <= 40) return "no tool bar under the menus";
  // No tool shows a placeholder: a square of one colour the size of a
  // picture, anywhere in the bars.
  for (int y = 0; y + 16 <= bars; ++y) {
    for (int x = 0; x + 16 <= top.width; ++x) {
      const uint32_t colour = top.At(x, y);
      if (Near(colour, background, 24)) continue;
      bool solid = true;
      for (int dy = 0; dy < 16 && solid; ++dy) {
        for (int dx = 0; dx < 16 && solid; ++dx) solid = top.At(x + dx, y + dy) == colour;
      }
      if (solid) return "a plain square at " + std::to_string(x) + "," + std::to_string(y);
    }
  }
  // And each of the 15 tools shows a picture: runs of columns that hold
  // more than the background, wider than a separator, in the lowest bar.
  int pictures = 0;
  int run = 0;
  const int from = bars - 36 > 0 ? bars - 36 : 0;
  for (int x = 0; x < top.width; ++x) {
    bool marked = false;
    for (int y = from; y < bars && !marked; ++y) marked = !Near(top.At(x, y), background, 24);
    if (marked) {
      ++run;
    } else {
      if (run >= 6) ++pictures;
      run = 0;
    }
  }
  if (pictures < 15) return std::to_string(pictures) + " tools pictured";
  return std::string();
}

// The window at the scale of a first start (200%) and at 100%, where the
// picture is narrower than the tool bar: the window opens at that scale,
// never narrower than the tool bar with all its tools.
TEST(ToolbarPicturesTest, TheRealProgramShowsAPictureOnEveryTool) {
  for (const double scale : {0.0, 1.0}) {
    SCOPED_TRACE(scale);
    // The program's own folders, with the settings a first start has, or
    // the scale given: its base folder, which it makes its current folder,
    // is under the temporary folder, away from the build tree.
    Program program("toolbar");
    ASSERT_EQ(program.Root().string().rfind(VELV_BUILD_TREE, 0), std::string::npos);
    program.WriteSettings([scale](Config& c) {
      if (scale != 0.0) c.DisplayScale = scale;
    });
    program.Start({"--machine", "48k"});
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Area window;
    const bool shown = WaitFor(
        [&] {
          if (program.Log().find("[GUI ] First frame shown") == std::string::npos) return false;
          window = WindowOfProcess(display, program.Pid());
          return window.width > 0;
        },
        60);
    Pixels top;
    if (shown) {
      // The tool bar painted in full.
      WaitFor([&] {
        top = Grab(display, Area{window.x, window.y, window.width, std::min(window.height, 160)});
        return ToolPicturesFault(top).empty();
      }, 20, "every tool painted with its picture");
    }
    XCloseDisplay(display);
    EXPECT_EQ(program.Terminate(), 0) << program.Log();
    ASSERT_TRUE(shown) << program.Log();
    ASSERT_EQ(top.width, window.width);
    // A 48K's picture with half its border is 304x244 at 100%.
    const double opened = scale != 0.0 ? scale : 2.0;
    EXPECT_GE(window.width, opened * 304);
    EXPECT_GE(window.height, opened * 244 + 80);
    EXPECT_EQ(ToolPicturesFault(top), "");
  }
}

// Where the theme has the icon, the tool shows it (open, save, pause); where
// it has none, the program's own drawing.
TEST(ToolbarPicturesTest, ToolsShowTheThemesIconsWhereItHasThem) {
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  MainWin* w = OpenMainWindow(options);
  ASSERT_NE(w, nullptr);
  const auto same = [](const wxBitmap& a, const wxBitmap& b) {
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    if (x.GetSize() != y.GetSize()) return false;
    for (int j = 0; j < x.GetHeight(); ++j) {
      for (int i = 0; i < x.GetWidth(); ++i) {
        if (x.GetRed(i, j) != y.GetRed(i, j) || x.GetGreen(i, j) != y.GetGreen(i, j) ||
            x.GetBlue(i, j) != y.GetBlue(i, j)) {
          return false;
        }
      }
    }
    return true;
  };
  wxToolBar* bar = w->GetToolBar();
  struct Case {
    int tool;
    const char* picture;
  };
  for (const Case& c : {Case{1001, "resources/open.png"}, Case{1007, "resources/save.png"},
                        Case{1042, "resources/pause.png"}, Case{1033, "resources/memory.png"}}) {
    SCOPED_TRACE(c.picture);
    const wxBitmap shown = bar->FindById(c.tool)->GetNormalBitmap();
    ASSERT_TRUE(shown.IsOk());
    EXPECT_EQ(shown.GetWidth(), form_pictures::kPictureSize);
    const char* icon = form_pictures::ThemeIconName(c.picture);
    const wxBitmap themes = icon != nullptr ? wxArtProvider::GetBitmap(icon, wxART_TOOLBAR,
                                                                       wxSize(form_pictures::kPictureSize,
                                                                              form_pictures::kPictureSize))
                                            : wxNullBitmap;
    if (themes.IsOk()) {
      EXPECT_TRUE(same(shown, themes));
    } else {
      EXPECT_TRUE(same(shown, form_pictures::Drawn(c.picture)));
    }
  }
  // The desktop's icon theme is there (GTK installs Adwaita): open is the
  // theme's, not the drawing.
  EXPECT_FALSE(same(bar->FindById(1001)->GetNormalBitmap(), form_pictures::Drawn("resources/open.png")));
  CloseMainWindow(w);
}

}  // namespace

// Xlib's macros end with this file.
#include "xlib_macros_end.h"
