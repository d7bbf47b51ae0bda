// Tool windows in the real program, as a user sees them: the debugger a
// breakpoint opens again after it was closed comes back where it was,
// without GTK's complaints; the tape browser a tape on the command line
// opens is on top of the main window, every time; a close signal ends the
// program with a dialog open over another.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "gui_fixture.h"
#include "program_run.h"
#include "test_support.h"

// Last: Xlib's macros must not reach the headers above (another source of
// the batch may have ended them already: none is used below).
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using guitest::HaveXdotool;
using guitest::Program;
using guitest::WaitFor;

// The program's shown window of that title (xdotool finds it); 0 for none.
unsigned long WindowNamed(const Program& program, const std::string& title) {
  std::string out;
  if (velvtest::RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(program.Pid()) +
                               " --name '^" + title + "$' 2>/dev/null | head -n 1",
                           &out) != 0) {
    return 0;
  }
  return out.empty() ? 0 : std::stoul(out);
}

// Where the window is on the screen, as xdotool reports it.
std::pair<int, int> PositionOf(unsigned long window) {
  std::string out;
  velvtest::RunCommand("xdotool getwindowgeometry --shell " + std::to_string(window), &out);
  const auto value = [&](const std::string& name) {
    const std::size_t at = out.find("\n" + name + "=");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + name.size() + 2));
  };
  return {value("X"), value("Y")};
}

// Asks the window to close, as a window manager's close button does.
bool AskToClose(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", 0);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", 0));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(display, window, 0, NoEventMask, &event) != 0;
  XCloseDisplay(display);
  return sent;
}

// The top-level windows from the bottom of the stack up: the root's
// children (a window manager's frames, when one runs, each holding one).
std::vector<unsigned long> Stacking() {
  std::vector<unsigned long> order;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return order;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    order.assign(children, children + count);
    XFree(children);
  }
  XCloseDisplay(display);
  return order;
}

// Whether `above` is stacked over `below` (each a window or inside a frame
// the root holds).
bool IsAbove(unsigned long above, unsigned long below) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The root's child that holds the window.
  const auto topLevel = [display](unsigned long window) {
    Window current = window;
    for (;;) {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display, current, &root, &parent, &children, &count) == 0) return current;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == 0) return current;
      current = parent;
    }
  };
  const unsigned long a = topLevel(above);
  const unsigned long b = topLevel(below);
  XCloseDisplay(display);
  const std::vector<unsigned long> order = Stacking();
  const auto at = [&](unsigned long w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  return at(a) < static_cast<std::ptrdiff_t>(order.size()) && at(b) < static_cast<std::ptrdiff_t>(order.size()) &&
         at(a) > at(b);
}

// A breakpoint opens the debugger; the user moves it and closes it (the
// note about active breakpoints switched off), the machine runs on and the
// breakpoint opens it again: where it was, and GTK says nothing.
TEST(ProgramWindowTest, TheDebuggerABreakpointReopensComesBackWhereItWas) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("reopen");
  program.WriteSettings([](Config& c) { c.MarkMessageShown(2); });
  program.Start({"--machine", "48k", "--script", "velv.add_breakpoint{address = 0x0038}"});
  unsigned long debugger = 0;
  ASSERT_TRUE(WaitFor([&] { return (debugger = WindowNamed(program, "Velvane Debugger")) != 0; }, 60))
      << program.Log();
  ASSERT_EQ(velvtest::RunCommand("xdotool windowmove " + std::to_string(debugger) + " 420 260"), 0);
  ASSERT_TRUE(WaitFor([&] { return PositionOf(debugger) == std::pair(420, 260); }, 30)) << program.Log();
  ASSERT_TRUE(AskToClose(debugger));
  unsigned long again = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        again = WindowNamed(program, "Velvane Debugger");
        return again != 0 && again != debugger;
      },
      60))
      << program.Log();
  EXPECT_TRUE(WaitFor([&] { return PositionOf(again) == std::pair(420, 260); }, 30))
      << PositionOf(again).first << "," << PositionOf(again).second;
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
  const std::string log = program.Log();
  EXPECT_EQ(log.find("CRITICAL"), std::string::npos) << log;
  EXPECT_EQ(log.find("Gtk-WARNING"), std::string::npos) << log;
}

// Ten fresh starts with a tape: its browser opens on top of the main
// window each time, and stays there as the start-up ends.
TEST(ProgramWindowTest, ATapeOnTheCommandLineOpensItsBrowserOnTop) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  const fs::path tape = velvtest::SharedPath("testdata/tapes/sierpinsky.tap");
  for (int start = 0; start < 10; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    Program program("tapetop");
    program.WriteSettings([](Config&) {});
    program.Start({"--machine", "48k", tape.string()});
    unsigned long browser = 0;
    ASSERT_TRUE(WaitFor([&] { return (browser = WindowNamed(program, "Tape Browser - " + tape.string())) != 0; }, 60))
        << program.Log();
    const unsigned long main = WindowNamed(program, "Velvane");
    ASSERT_NE(main, 0u);
    // The start-up ends with its first idle pass, which opens the sound.
    ASSERT_TRUE(program.WaitForLog("[DSND] Sound output opened", 60)) << program.Log();
    EXPECT_TRUE(WaitFor([&] { return IsAbove(browser, main); }, 10)) << program.Log();
    // Nothing may change it: the stacking is watched for half a second.
    guitest::Pump(500);
    EXPECT_TRUE(IsAbove(browser, main));
    EXPECT_EQ(program.Terminate(), 0) << program.Log();
  }
}

// SIGTERM with the toolkit's folder chooser open over the options dialog
// (the Library page's Add) ends the program in order at once: the chooser
// first, then the dialog under it.
TEST(ProgramWindowTest, SigtermEndsTheProgramWithAChooserOverTheOptions) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
  Program program("nested");
  program.WriteSettings([](Config&) {});
  program.Start({"--machine", "48k"});
  ASSERT_TRUE(program.WaitForLog("[GUI ] First frame shown", 60)) << program.Log();
  ASSERT_TRUE(program.TypeInto("Velvane", "F10")) << program.Log();
  // From the first page's first field back to the list of pages, down to
  // the last but two (Library), and on to its Add button.
  ASSERT_TRUE(program.TypeInto("Velvane Options", "--delay 100 shift+Tab End Up Up Tab Tab space")) << program.Log();
  ASSERT_TRUE(WaitFor([&] { return program.HasWindowNamed("Select Library Directory"); }, 30)) << program.Log();
  EXPECT_EQ(program.Terminate(), 0) << program.Log();
  const std::string log = program.Log();
  EXPECT_NE(log.find("[GUI ] Completed shutdown"), std::string::npos) << log;
  EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;
}

}  // namespace

#include "xlib_macros_end.h"
