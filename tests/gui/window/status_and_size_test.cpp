// The main window's status bar while an input recording is made and
// played, with the execution times shown, and when minimised; the window
// resized from outside (as a window manager does), with the picture
// following it.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/rzx/rzx_generator.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "test_support.h"

// From gdk/gdkx.h, whose X11 headers clash with names of ours.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using namespace guitest;

// The X server's pixels under part of a window's client area, read from the
// root window as they are now.
wxImage ScreenPixels(wxWindow* window, const wxRect& part) {
  const wxPoint origin = window->ClientToScreen(part.GetTopLeft());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x, origin.y, part.width, part.height);
  wxImage image(part.width, part.height);
  if (pixbuf == nullptr) return image;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  }
  g_object_unref(pixbuf);
  return image;
}

// Rewrites an RZX file of one snapshot block and one input recording block
// as a recording of two parts: those two blocks, then both again.
void TwoParts(const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = velvtest::ReadFileBytes(file);
  ASSERT_GT(bytes.size(), 10u);
  std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 10);
  std::vector<uint8_t> parts;
  for (std::size_t at = 10; at + 5 <= bytes.size();) {
    const uint32_t length = static_cast<uint32_t>(bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 |
                                                  bytes[at + 4] << 24);
    ASSERT_GE(length, 5u);
    ASSERT_LE(at + length, bytes.size());
    std::vector<uint8_t>& to = bytes[at] == 0x30 || bytes[at] == 0x80 ? parts : head;
    to.insert(to.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  head.insert(head.end(), parts.begin(), parts.end());
  head.insert(head.end(), parts.begin(), parts.end());
  velvtest::WriteFileBytes(file, head);
}

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    config.DisplayScale = 1.0;
    config.UsingCustomDisplayScale = false;
    config.DisplayBorder = 100;
    config.ViewExecutionTimes = false;
    config.PauseWhenMinimised = true;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    m_window = OpenMainWindow(options);
  }
  void TearDown() override { CloseMainWindow(m_window); }

  std::string Field(int n) const { return m_window->StatusFields().Bar()->GetStatusText(n).utf8_string(); }
  // Waits until the field matches; the bar is refreshed once a second.
  bool FieldMatches(int n, const std::string& pattern) const {
    const std::regex re(pattern);
    return WaitFor([&] { return std::regex_match(Field(n), re); }, 10);
  }
  void SetPaused(bool paused) {
    HostGuard guard(*m_window->Runner());
    guard.Host().SetPaused(paused);
  }
  // A key typed with the pointer over the picture, which has the focus.
  void Type(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    const wxSize size = m_window->Display()->GetClientSize();
    sim.MouseMove(m_window->Display()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
    m_window->Display()->SetFocus();
    DeliverInput();
    sim.Char(key, modifiers);
    DeliverInput();
  }
  // Chooses a menu item as a user does from the keyboard: the menu bar
  // opened with a click on its first menu, the arrow keys to the menu and
  // to the item, Return.
  void ChooseFromMenu(const wxString& menu, int id) {
    wxMenuBar* bar = m_window->GetMenuBar();
    const int target = bar->FindMenu(menu);
    ASSERT_NE(target, wxNOT_FOUND);
    wxMenu* opened = nullptr;
    int highlighted = wxID_NONE;
    const auto onOpen = [&](wxMenuEvent& e) {
      opened = e.GetMenu();
      e.Skip();
    };
    const auto onHighlight = [&](wxMenuEvent& e) {
      highlighted = e.GetMenuId();
      e.Skip();
    };
    m_window->Bind(wxEVT_MENU_OPEN, onOpen);
    m_window->Bind(wxEVT_MENU_HIGHLIGHT, onHighlight);
    wxUIActionSimulator sim;
    const wxRect rect = bar->GetScreenRect();
    sim.MouseMove(rect.x + 15, rect.y + rect.height / 2);
    DeliverInput();
    sim.MouseClick();
    EXPECT_TRUE(WaitFor([&] { return opened == bar->GetMenu(0); }, 5));
    for (int i = 0; i < target; ++i) {
      wxMenu* before = opened;
      sim.Char(WXK_RIGHT);
      EXPECT_TRUE(WaitFor([&] { return opened != before; }, 5));
    }
    EXPECT_EQ(opened, bar->GetMenu(target));
    for (int i = 0; i < 40 && highlighted != id; ++i) {
      const int before = highlighted;
      sim.Char(WXK_DOWN);
      WaitFor([&] { return highlighted != before; }, 2);
    }
    EXPECT_EQ(highlighted, id);
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return !m_window->IsMenuOpen(); }, 5));
    m_window->Unbind(wxEVT_MENU_OPEN, onOpen);
    m_window->Unbind(wxEVT_MENU_HIGHLIGHT, onHighlight);
  }

  MainWin* m_window = nullptr;
};

TEST_F(StatusBarTest, RecordingPlayingAndExecutionTimes) {
  MainWin* w = m_window;
  EXPECT_TRUE(FieldMatches(3, "Running")) << Field(3);
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().Recording().GetRZXGenerator().StartNewRecording(), Status::ok);
  }
  EXPECT_TRUE(FieldMatches(3, " Rec\\. 0[0-9]s")) << Field(3);
  const auto gif = velvtest::MakeTempDir("statusgif") / "r.gif";
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().Recording().StartRecordingGif(gif, 10, true), Status::ok);
  }
  EXPECT_TRUE(FieldMatches(3, " Rec\\. 0[0-9]s Rec\\.G")) << Field(3);
  {
    HostGuard guard(*w->Runner());
    guard.Host().Recording().StopRecordingGif();
  }
  Type(WXK_F4);  // Pause
  EXPECT_TRUE(FieldMatches(3, "Rec/Paused")) << Field(3);
  Type(WXK_F4);
  // Two seconds of recording: its length shows.
  EXPECT_TRUE(FieldMatches(3, " Rec\\. 0[2-9]s")) << Field(3);

  const auto rzx = velvtest::MakeTempDir("statusrzx") / "r.rzx";
  {
    HostGuard guard(*w->Runner());
    RZXGenerator& generator = guard.Host().Recording().GetRZXGenerator();
    ASSERT_EQ(generator.StopRecording(), Status::ok);
    ASSERT_EQ(generator.WriteFile(rzx.string()), Status::ok);
    generator.DeleteRecording();
  }
  // Played as a file of two parts: its snapshot and its input block twice.
  TwoParts(rzx);
  ASSERT_TRUE(w->Files().LoadFile(rzx.string(), false, true));
  EXPECT_TRUE(FieldMatches(3, "Playback [0-9]{1,3}%")) << Field(3);
  Type(WXK_F4);
  EXPECT_TRUE(FieldMatches(3, "Play/Paused")) << Field(3);
  Type(WXK_F4);
  EXPECT_TRUE(FieldMatches(3, "Playback [0-9]{1,3}% \\(Part 2\\)")) << Field(3);
  ChooseFromMenu("Machine", 1054);  // Stop Playback
  EXPECT_TRUE(FieldMatches(3, "Running")) << Field(3);

  // View → View Execution Time, ticked and unticked in its menu.
  ChooseFromMenu("View", 1039);
  EXPECT_TRUE(FieldMatches(0, "Exec\\. [0-9]+\\.[0-9]{2} FPS, Render [0-9]+\\.[0-9]{2} FPS")) << Field(0);
  ChooseFromMenu("View", 1039);
  EXPECT_TRUE(FieldMatches(0, "")) << Field(0);
}

// A menu opened with the mouse: the machine goes on running and the
// picture on being drawn, as the status bar says, until Escape closes it.
TEST_F(StatusBarTest, AnOpenMenuKeepsTheMachineRunning) {
  MainWin* w = m_window;
  EXPECT_TRUE(FieldMatches(3, "Running")) << Field(3);
  wxUIActionSimulator sim;
  const wxRect bar = w->GetMenuBar()->GetScreenRect();
  sim.MouseMove(bar.x + 15, bar.y + bar.height / 2);  // "File"
  DeliverInput();
  sim.MouseClick();
  ASSERT_TRUE(WaitFor([w] { return w->IsMenuOpen(); }, 5));
  const uint64_t frames = w->Host().GetStatus().frameCount;
  const uint64_t painted = w->Picture().PaintedFrames();
  EXPECT_TRUE(WaitFor([&] {
    return w->Host().GetStatus().frameCount > frames + 25 && w->Picture().PaintedFrames() > painted + 10;
  }, 10));
  EXPECT_TRUE(w->IsMenuOpen());
  EXPECT_EQ(Field(3), "Running");
  sim.Char(WXK_ESCAPE);
  EXPECT_TRUE(WaitFor([w] { return !w->IsMenuOpen(); }, 5));
}

// Minimised with PauseWhenMinimised, the machine pauses; restored, it runs
// again, unless it was paused before. The window is minimised from outside:
// the test's X server has no window manager, so the test unmaps and maps
// the window as one does (GTK takes a window unmapped by another client
// for a minimised one).
TEST_F(StatusBarTest, MinimisedThePictureWaits) {
  MainWin* w = m_window;
  if (velvtest::RunCommand("command -v xdotool >/dev/null", nullptr) != 0) GTEST_SKIP() << "no xdotool";
  const std::string xid =
      std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(w->GetHandle())));
  bool minimised = false;
  const auto onIconize = [&](wxIconizeEvent& e) {
    minimised = e.IsIconized();
    e.Skip();
  };
  w->Bind(wxEVT_ICONIZE, onIconize);
  const auto iconize = [&](bool down) {
    ASSERT_EQ(velvtest::RunCommand(std::string("xdotool ") + (down ? "windowunmap " : "windowmap ") + xid), 0);
    ASSERT_TRUE(WaitFor([&] { return minimised == down; }, 10)) << down;
  };
  EXPECT_TRUE(FieldMatches(3, "Running")) << Field(3);
  iconize(true);
  EXPECT_TRUE(FieldMatches(3, "Paused")) << Field(3);
  iconize(false);
  EXPECT_TRUE(FieldMatches(3, "Running")) << Field(3);
  SetPaused(true);
  iconize(true);
  // Nothing may happen: the repaint tick (every 10 ms) that takes the
  // minimise to the machine finds it paused already; this lets it come.
  Pump(100);
  iconize(false);
  FinishHostJobs(w);  // a resume the restore asked for has run
  {
    HostGuard guard(*w->Runner());
    EXPECT_EQ(guard.Host().GetExecutionState(), ExecutionState::Paused);
  }
  EXPECT_TRUE(FieldMatches(3, "Paused")) << Field(3);
  SetPaused(false);
  Config::Get().PauseWhenMinimised = false;
  iconize(true);  // the window asks for no pause as it is minimised: none comes later
  EXPECT_TRUE(FieldMatches(3, "Running")) << Field(3);
  iconize(false);
  w->Unbind(wxEVT_ICONIZE, onIconize);
}

// The window may be resized and maximised; made larger from outside, the
// picture grows to fill it, keeping its shape (whole pixels at twice the
// size here), and the Display menu's scale sizes the window again.
TEST_F(StatusBarTest, ResizedTheWindowScalesThePicture) {
  MainWin* w = m_window;
  const long style = w->GetWindowStyleFlag();
  EXPECT_TRUE((style & wxRESIZE_BORDER) != 0);
  EXPECT_TRUE((style & wxMAXIMIZE_BOX) != 0);
  EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(w->GetHandle())));

  // The machine booted (at full speed) and standing still: one picture.
  {
    HostGuard guard(*w->Runner());
    guard.Host().SetThrottle(false);
  }
  ASSERT_TRUE(WaitFor([w] { return w->Host().GetStatus().frameCount > 150; }, 60));
  {
    HostGuard guard(*w->Runner());
    guard.Host().SetThrottle(true);
    guard.Host().SetPaused(true);
  }
  WaitForLastFrameShown(w);
  const wxRect small = w->Picture().Rect();
  ASSERT_GT(small.width, 0);
  const wxImage before = ScreenPixels(w->Display(), small);

  // xdotool resizes the frame's X window as a window manager would.
  const wxSize chrome = w->GetSize() - w->GetClientSize();
  const wxSize frame(small.width * 2 + 40 + chrome.x, small.height * 2 + chrome.y);
  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(w->GetHandle()));
  if (velvtest::RunCommand("command -v xdotool >/dev/null", nullptr) != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(velvtest::RunCommand("xdotool windowsize " + std::to_string(xid) + " " +
                                 std::to_string(frame.x) + " " + std::to_string(frame.y)),
            0);
  ASSERT_TRUE(WaitFor([w] { return w->Picture().Scale() == 2.0; }, 10)) << w->Picture().Scale();
  // The status bar is at the bottom of the larger window once GTK has laid
  // it out again.
  EXPECT_TRUE(WaitFor([&] {
    return w->StatusFields().Bar()->GetScreenRect().GetBottom() == w->GetScreenRect().GetBottom() &&
           w->GetSize() == frame;
  }, 10));
  Repaint(w->Display());
  const wxRect large = w->Picture().Rect();
  EXPECT_EQ(large.width, small.width * 2);
  EXPECT_EQ(large.height, small.height * 2);
  EXPECT_EQ(large.x, 20);  // centred across
  const wxImage after = ScreenPixels(w->Display(), large);
  int differing = 0;
  for (int y = 0; y < before.GetHeight(); ++y) {
    for (int x = 0; x < before.GetWidth(); ++x) {
      for (int d = 0; d < 4; ++d) {
        const int ax = 2 * x + (d & 1);
        const int ay = 2 * y + (d >> 1);
        if (after.GetRed(ax, ay) != before.GetRed(x, y) || after.GetGreen(ax, ay) != before.GetGreen(x, y) ||
            after.GetBlue(ax, ay) != before.GetBlue(x, y)) {
          ++differing;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);

  // Alt+Shift+1 (100%) puts the window back to the picture's size.
  wxUIActionSimulator sim;
  const wxSize size = w->Display()->GetClientSize();
  sim.MouseMove(w->Display()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
  w->Display()->SetFocus();
  DeliverInput();
  sim.Char('1', wxMOD_ALT | wxMOD_SHIFT);
  EXPECT_TRUE(WaitFor([&] { return w->Picture().Scale() == 1.0 && w->Picture().Rect().width == small.width; }, 10));
  SetPaused(false);
}

}  // namespace

namespace {

// A window manager (openbox) on the tests' X server while it lives, as a
// desktop has: it decorates, places, sizes and makes windows full screen
// itself. Ended at its end, leaving the windows to the server again.
class WindowManager {
 public:
  WindowManager() {
    m_pid = fork();
    if (m_pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Managing once it names itself on the root window.
    m_running = m_pid > 0 && WaitFor([] {
      return velvtest::RunCommand("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'",
                                  nullptr) == 0;
    }, 20);
  }
  ~WindowManager() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    DeliverInput();  // the windows the manager held given back to the server
  }
  bool Running() const { return m_running; }

 private:
  pid_t m_pid = 0;
  bool m_running = false;
};

// The picture fills the display area: no band of the window's background
// between it and the tool bar or the status bar.
bool PictureFillsTheWindow(MainWin* w) {
  const wxRect picture = w->Picture().Rect();
  const wxSize area = w->Display()->GetClientSize();
  return picture.y == 0 && picture.height == area.y;
}

// Under a window manager: the welcome bar of a first start goes by itself
// and the window fits the picture again; Alt+Enter into full screen and
// back keeps the window's size and the scale of the Display menu (200%).
TEST(WindowManagerTest, TheWelcomeBarAndFullScreenKeepTheScale) {
  VELV_REQUIRE_TOOL("openbox");
  VELV_REQUIRE_TOOL("xprop");
  WindowManager manager;
  ASSERT_TRUE(manager.Running()) << "openbox did not start managing the windows";
  Config& config = Config::Get();
  config.DisplayScale = 2.0;
  config.UsingCustomDisplayScale = false;
  config.DisplayBorder = 50;
  config.FirstTimeGUIRun = true;
  config.InformationBarMessageDuration = 2;
  MainWin* w = OpenMainWindow(Options48());
  ASSERT_TRUE(w->IsInfoBarShown());
  const wxSize withBar = w->GetClientSize();
  ASSERT_TRUE(WaitFor([w] { return !w->IsInfoBarShown(); }, 20));
  EXPECT_TRUE(WaitFor([&] { return w->GetClientSize().y < withBar.y && PictureFillsTheWindow(w); }, 10))
      << w->GetClientSize().y << " " << w->Picture().Rect().y;
  EXPECT_EQ(w->Picture().Scale(), 2.0);
  // The window manager's last sizes come from another program, with no event
  // of ours to wait for: a time for them to settle before the size is taken.
  Pump(300);
  const wxSize windowed = w->GetSize();

  wxUIActionSimulator sim;
  const auto altEnter = [&] {
    const wxSize size = w->Display()->GetClientSize();
    sim.MouseMove(w->Display()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
    w->Display()->SetFocus();
    DeliverInput();
    sim.Char(WXK_RETURN, wxMOD_ALT);
  };
  altEnter();
  ASSERT_TRUE(WaitFor([w] { return w->IsFullScreen() && w->GetSize().x >= 1280; }, 10)) << w->GetSize().x;
  WaitFor([w] { return w->GetSize() == wxGetDisplaySize(); }, 10, "the window to cover the screen");
  altEnter();
  // The window manager's sizes settle: the window is as it was.
  EXPECT_TRUE(WaitFor([&] { return !w->IsFullScreen() && w->GetSize() == windowed; }, 10))
      << w->GetSize().x << "x" << w->GetSize().y << " (was " << windowed.x << "x" << windowed.y << ")";
  // Nothing may happen: the size is watched for a change the window manager
  // would still make.
  Pump(500);
  EXPECT_EQ(w->GetSize(), windowed);
  EXPECT_EQ(w->Picture().Scale(), 2.0);
  EXPECT_TRUE(PictureFillsTheWindow(w));
  CloseMainWindow(w);
  config.DisplayScale = 1.0;
}

}  // namespace
