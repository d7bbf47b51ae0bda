// The main window on a virtual X server: the picture on the screen, keys
// through GTK, the status bar, closing, and the real program.

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/infobar.h>
#include <wx/dcscreen.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "platform/folders.h"
#include "captured_log.h"
#include "test_support.h"

namespace guitest {
Trevix3& TestDb();
}

namespace {

using namespace guitest;

// The colour of a pixel as the picture must show it: colour number c with
// blue bit 0, red bit 1, green bit 2, each at 216, or 255 with BRIGHT.
wxColour Expected(uint32_t colour, bool bright) {
  const uint8_t level = bright ? 255 : 216;
  return wxColour((colour & 2) ? level : 0, (colour & 4) ? level : 0, (colour & 1) ? level : 0);
}

// The whole picture expected from the machine's screen bytes and border.
wxImage ExpectedPicture(const MachineDisplay& d, bool border) {
  const int w = static_cast<int>(border ? d.widthWithBorder : d.widthWithoutBorder);
  const int h = static_cast<int>(border ? d.heightWithBorder : d.heightWithoutBorder);
  const int left = border ? static_cast<int>(d.leftBorderWidth) : 0;
  const int top = border ? static_cast<int>(d.topBorderLines) : 0;
  wxImage image(w, h);
  const wxColour b = Expected(d.uniformBorderColour & 7, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.SetRGB(x, y, b.Red(), b.Green(), b.Blue());
  }
  for (int line = 0; line < 192; ++line) {
    for (int x = 0; x < 256; ++x) {
      const uint8_t pixels = d.screenCopy[line * 64 + x / 8];
      const uint8_t attr = d.screenCopy[line * 64 + 32 + x / 8];
      bool ink = (pixels >> (7 - x % 8)) & 1;
      if ((attr & 0x80) && d.flashPhase) ink = !ink;
      const wxColour c = Expected(ink ? (attr & 7) : ((attr >> 3) & 7), (attr & 0x40) != 0);
      image.SetRGB(left + x, top + line, c.Red(), c.Green(), c.Blue());
    }
  }
  return image;
}

// Without a window manager the X server gives keys to the window under the
// pointer: the pointer goes over the picture, which takes the focus.
void FocusDisplay(MainWin* w, wxUIActionSimulator& sim) {
  w->Raise();
  const wxSize size = w->Display()->GetClientSize();
  sim.MouseMove(w->Display()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
  w->Display()->SetFocus();
  DeliverInput();
}

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Config::Get().ShiftKeys = 1;
    // One screen pixel per emulated pixel, the whole border.
    Config::Get().DisplayScale = 1.0;
    Config::Get().UsingCustomDisplayScale = false;
    Config::Get().DisplayBorder = 100;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    s_window = OpenMainWindow(options);
    // Boot at full speed, then back to real time.
    {
      HostGuard guard(*s_window->Runner());
      guard.Host().SetThrottle(false);
    }
    WaitFor([] { return s_window->Host().GetStatus().frameCount > 120; }, 60);
    HostGuard guard(*s_window->Runner());
    guard.Host().SetThrottle(true);
  }
  static void TearDownTestSuite() {
    if (s_window) CloseMainWindow(s_window);
    s_window = nullptr;
  }
  static MainWin* s_window;
};
MainWin* MainWindowTest::s_window = nullptr;

TEST_F(MainWindowTest, ClientAreaIsTheBootScreen) {
  MainWin* w = s_window;
  {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(true);
  }
  WaitForLastFrameShown(w);
  MachineDisplay display;
  {
    HostGuard guard(*w->Runner());
    display = guard.Host().GetMachine()->GetDisplay();
  }
  const bool border = Config::Get().DisplayBorder != 0 && display.hasBorder;
  const wxImage expected = ExpectedPicture(display, border);
  const wxRect rect = w->Picture().Rect();
  ASSERT_EQ(rect.width, expected.GetWidth());
  ASSERT_EQ(rect.height, expected.GetHeight());
  // The shot reads the screen: a tool window an earlier test left open must
  // not cover the picture.
  w->Raise();
  DeliverInput();
  Repaint(w->Display());
  const wxImage shot = Screenshot(w->Display(), rect);
  int differing = 0;
  for (int y = 0; y < shot.GetHeight(); ++y) {
    for (int x = 0; x < shot.GetWidth(); ++x) {
      if (shot.GetRed(x, y) != expected.GetRed(x, y) ||
          shot.GetGreen(x, y) != expected.GetGreen(x, y) ||
          shot.GetBlue(x, y) != expected.GetBlue(x, y)) {
        if (differing++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(shot.GetRed(x, y)) << ","
                        << int(shot.GetGreen(x, y)) << "," << int(shot.GetBlue(x, y));
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
  // The copyright line is there: ink pixels on the bottom text row.
  int ink = 0;
  for (int x = 0; x < 256; ++x) ink += expected.GetRed(rect.width - 256 - (border ? static_cast<int>(display.leftBorderWidth) : 0) + x, (border ? display.topBorderLines : 0) + 187) == 0;
  EXPECT_GT(ink, 10);
  HostGuard guard(*w->Runner());
  guard.Host().SetPaused(false);
}

TEST_F(MainWindowTest, StatusBarShowsModelAndRates) {
  MainWin* w = s_window;
  ASSERT_TRUE(WaitFor([w] {
    return w->StatusFields().Bar()->GetStatusText(1) == "48k" &&
           std::regex_match(w->StatusFields().Bar()->GetStatusText(2).utf8_string(),
                            std::regex("[1-9][0-9]*/[1-9][0-9]* FPS"));
  }, 20)) << w->StatusFields().Bar()->GetStatusText(1) << " " << w->StatusFields().Bar()->GetStatusText(2);
  EXPECT_TRUE(WaitFor([w] { return w->StatusFields().Bar()->GetStatusText(3) == "Running"; }, 5))
      << w->StatusFields().Bar()->GetStatusText(3);
}

TEST_F(MainWindowTest, TypedKeysReachBasic) {
  MainWin* w = s_window;
  wxUIActionSimulator sim;
  FocusDisplay(w, sim);
  // K mode: P gives the keyword PRINT at the start of the edit line.
  sim.Char('p');
  const auto editLineStart = [w] {
    HostGuard guard(*w->Runner());
    Machine* m = guard.Host().GetMachine();
    const uint16_t eline = static_cast<uint16_t>(m->ReadByte(23641) | (m->ReadByte(23642) << 8));
    return m->ReadByte(eline);
  };
  EXPECT_TRUE(WaitFor([&] { return editLineStart() == 0xF5; }, 10)) << int(editLineStart());
  // Enter reaches the keyboard (a focused child that wants every key):
  // the command runs and the edit line is empty again.
  sim.Char(WXK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return editLineStart() == 0x0D; }, 10)) << int(editLineStart());
}

TEST_F(MainWindowTest, GtkKeysReachTheMachineAndTheirCommands) {
  MainWin* w = s_window;
  wxUIActionSimulator sim;
  FocusDisplay(w, sim);
  sim.KeyDown(WXK_TAB);
  EXPECT_TRUE(WaitFor([w] { return (w->Input().Keyboard().directions[0] & 0x10) != 0; }, 5));
  sim.KeyUp(WXK_TAB);
  sim.KeyDown(WXK_LEFT);
  EXPECT_TRUE(WaitFor([w] { return (w->Input().Keyboard().directions[0] & 0x01) != 0; }, 5));
  sim.KeyUp(WXK_LEFT);
  WaitFor([w] { return w->Input().Keyboard().directions[0] == 0; }, 5);
  // F10 runs its command (the options dialog, cancelled here) instead of
  // opening GTK's menu bar.
  {
    DialogScript script;
    script.Expect("Velvane Options", wxID_CANCEL);
    sim.Char(WXK_F10);
    EXPECT_TRUE(WaitFor([w] { return w->LastCommandId() == 1079; }, 5));
    EXPECT_TRUE(WaitFor([&script] { return script.AllAnswered(); }, 10));
  }
  EXPECT_FALSE(w->IsMenuOpen());
  // Alt+Shift+1 reaches the 100% scale command.
  sim.Char('1', wxMOD_ALT | wxMOD_SHIFT);
  EXPECT_TRUE(WaitFor([w] { return w->LastCommandId() == 1014; }, 5)) << w->LastCommandId();
  // With ShiftKeys 0 the left Shift key (told apart by its raw code) is
  // Caps Shift and not Symbol Shift.
  Config::Get().ShiftKeys = 0;
  sim.KeyDown(WXK_SHIFT);
  EXPECT_TRUE(WaitFor([w] { return (w->Input().Keyboard().matrix[0] & 0x01) != 0; }, 5));
  EXPECT_EQ(w->Input().Keyboard().matrix[7] & 0x02, 0);
  sim.KeyUp(WXK_SHIFT);
  EXPECT_TRUE(WaitFor([w] { return w->Input().Keyboard().matrix[0] == 0; }, 5));
  Config::Get().ShiftKeys = 1;
  // Losing the focus releases every emulated key.
  sim.KeyDown('A');
  EXPECT_TRUE(WaitFor([w] { return w->Input().Keyboard().matrix[1] != 0; }, 5));
  w->Input().ReleaseAllKeys();
  EXPECT_EQ(w->Input().Keyboard().matrix[1], 0);
  sim.KeyUp('A');
  DeliverInput();
}

TEST_F(MainWindowTest, CommandsByIdPauseAndMute) {
  MainWin* w = s_window;
  PostCommand(w, 1042);
  EXPECT_TRUE(WaitFor([w] { return w->Host().GetStatus().executionState == ExecutionState::Paused; }, 5));
  PostCommand(w, 1042);
  EXPECT_TRUE(WaitFor([w] { return w->Host().GetStatus().executionState == ExecutionState::Running; }, 5));
  // Mute takes the state its item or tool carries.
  const auto mute = [w](bool on) {
    wxCommandEvent event(wxEVT_MENU, 1041);
    event.SetInt(on ? 1 : 0);
    event.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(event);
    RunPendingEvents();
  };
  mute(true);
  EXPECT_TRUE(Config::Get().Muted);
  mute(false);
  EXPECT_FALSE(Config::Get().Muted);
}

// The host pointer drives the Kempston mouse: its X, Y and button ports
// follow the pointer over the picture, a click captures the pointer only
// while the interface is attached, and Escape gives it back.
TEST_F(MainWindowTest, PointerDrivesTheKempstonMouse) {
  MainWin* w = s_window;
  wxUIActionSimulator sim;
  FocusDisplay(w, sim);
  const auto port = [w](uint16_t address) {
    HostGuard guard(*w->Runner());
    Peripheral* mouse = guard.Host().GetMachine()->GetPeripheral(
        static_cast<int32_t>(PeripheralId::kempston_mouse));
    uint8_t value = 0;
    if (mouse == nullptr || !mouse->Read(address, value)) return -1;
    return static_cast<int>(value);
  };
  // Positions on the picture, which is centred in the window.
  const wxPoint picture = w->Picture().Rect().GetTopLeft();
  const auto moveTo = [&](int x, int y) {
    sim.MouseMove(w->Display()->ClientToScreen(picture + wxPoint(x, y)));
    DeliverInput();
  };

  // No interface: a click does not capture the pointer.
  sim.MouseClick(wxMOUSE_BTN_LEFT);
  DeliverInput();  // the click handled
  EXPECT_FALSE(w->Input().IsMouseCaptured());

  {
    HostGuard guard(*w->Runner());
    ASSERT_TRUE(guard.Host().GetMachine()->SetPeripheralAttached(
        static_cast<int32_t>(PeripheralId::kempston_mouse), true));
  }
  ASSERT_TRUE(WaitFor([w] { return w->Input().IsEmulatedMouseAttached(); }, 5));
  const double scale = w->Picture().Scale();
  for (const auto& [x, y] : {std::pair{10, 20}, std::pair{200, 150}}) {
    moveTo(x, y);
    const int ex = static_cast<uint8_t>(static_cast<int>(x / scale));
    const int ey = static_cast<uint8_t>(-static_cast<int>(y / scale));
    EXPECT_TRUE(WaitFor([&] { return port(0xFBDF) == ex && port(0xFFDF) == ey; }, 5))
        << x << "," << y << ": " << port(0xFBDF) << " " << port(0xFFDF);
  }
  EXPECT_EQ(port(0xFADF), 0xFF);
  sim.MouseDown(wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(WaitFor([&] { return port(0xFADF) == 0xFD; }, 5)) << port(0xFADF);
  EXPECT_TRUE(w->Input().IsMouseCaptured());
  // The captured pointer stays on the picture.
  sim.MouseMove(w->Display()->ClientToScreen(picture + wxPoint(-40, 30)));
  EXPECT_TRUE(WaitFor([&] { return port(0xFBDF) == 0; }, 5)) << port(0xFBDF);
  sim.MouseUp(wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(WaitFor([&] { return port(0xFADF) == 0xFF; }, 5)) << port(0xFADF);
  sim.MouseDown(wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(WaitFor([&] { return port(0xFADF) == 0xFE; }, 5)) << port(0xFADF);
  sim.MouseUp(wxMOUSE_BTN_RIGHT);

  // Escape frees the pointer and does not reach the machine.
  EXPECT_TRUE(w->Input().HandleKey(WXK_ESCAPE, true));
  EXPECT_FALSE(w->Input().IsMouseCaptured());
  EXPECT_FALSE(w->Input().HandleKey(WXK_ESCAPE, true));

  {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->SetPeripheralAttached(
        static_cast<int32_t>(PeripheralId::kempston_mouse), false);
  }
  EXPECT_TRUE(WaitFor([w] { return !w->Input().IsEmulatedMouseAttached(); }, 5));
}

// Closing a message by its button stops the bar's timer, so it cannot hide
// the next message early.
TEST_F(MainWindowTest, ClosingTheInformationBarStopsItsTimer) {
  MainWin* w = s_window;
  Config::Get().ShowInformationBarMessages = true;
  w->Host().AddMessageForUser("Closed by the user", MessageStyle::info, 60);
  ASSERT_TRUE(WaitFor([w] {
    if (w->IsInfoBarShown() && w->InfoBarText() != "Closed by the user") w->InfoBar()->Dismiss();
    return w->IsInfoBarShown() && w->InfoBarText() == "Closed by the user";
  }, 10));
  EXPECT_TRUE(w->IsInfoBarTimerRunning());
  gtk_info_bar_response(GTK_INFO_BAR(w->InfoBar()->GetHandle()), wxID_CLOSE);
  EXPECT_FALSE(w->IsInfoBarTimerRunning());
  EXPECT_TRUE(WaitFor([w] { return !w->IsInfoBarShown(); }, 5));
}

TEST(MainWindowCloseTest, NoKeepsRunningYesShutsDownInOrder) {
  StartupOptions options;
  options.machine = Model::zx81;
  MainWin* w = OpenMainWindow(options);
  Config::Get().WindowsOpenAtShutdown = 1234;
  {
    DialogScript script;
    script.Expect("Exit Velvane?", wxID_NO);
    w->Close(false);
    RunPendingEvents();
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_EQ(script.Shown().size(), 1u);  // asked once
  }
  EXPECT_EQ(Config::Get().WindowsOpenAtShutdown, 0);
  ASSERT_FALSE(wxTopLevelWindows.IsEmpty());
  const uint64_t frames = w->Host().GetStatus().frameCount;
  EXPECT_TRUE(WaitFor([&] { return w->Host().GetStatus().frameCount > frames + 5; }, 10));
  EXPECT_EQ(Config::Get().LastModel, 7);

  velvtest::LogCapture log({"[GUI ] ", "[TIMR] "});
  CloseMainWindow(w);
  EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
  const auto lines = log.Lines();
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  const auto at = [&](const std::string& s) { return all.find(s); };
  ASSERT_NE(at("Begin shutdown"), std::string::npos) << all;
  EXPECT_LT(at("Begin shutdown"), at("Reset executor"));
  EXPECT_LT(at("Reset executor"), at("Stop repaint timer"));
  EXPECT_LT(at("Stop repaint timer"), at("wxTheApp->OnClose"));
  EXPECT_LT(at("wxTheApp->OnClose"), at("Completed shutdown"));
  // The settings were written: LastModel comes back from the database.
  Config::Get().LastModel = 1;
  ConfigSerialiser reader(Config::Get(), &TestDb().GetDatabase());
  reader.Read();
  EXPECT_EQ(Config::Get().LastModel, 7);
}

// The real program: shows a frame and ends cleanly on SIGTERM, writing its
// settings.
TEST(RealProgramTest, ShowsAFrameAndExitsOnSigterm) {
  // Its log goes to standard error, which the test reads.
  Config::Get().LogToDebugOutput = true;
  {
    ConfigSerialiser writer(Config::Get(), &TestDb().GetDatabase());
    ASSERT_TRUE(writer.Write(write_reason::kEverything));
  }
  Config::Get().LogToDebugOutput = false;
  const auto logPath = velvtest::MakeTempDir("real") / "stderr.txt";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!freopen(logPath.c_str(), "w", stderr)) _exit(126);
    execl(VELVANE64_PATH, VELVANE64_PATH, "--machine", "16k", static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto logText = [&] {
    const auto bytes = velvtest::ReadFileBytes(logPath);
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_TRUE(WaitFor([&] { return logText().find("[GUI ] First frame shown") != std::string::npos; }, 60))
      << logText();
  ::kill(pid, SIGTERM);
  (void)0;
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(logText().find("[GUI ] Completed shutdown"), std::string::npos) << logText();
  Config::Get().LastModel = 1;
  ConfigSerialiser reader(Config::Get(), &TestDb().GetDatabase());
  reader.Read();
  EXPECT_EQ(Config::Get().LastModel, 0);
}

}  // namespace
