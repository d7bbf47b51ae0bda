// The View and Tools commands of the main window: tool windows through the
// registry of makers, spooling, assembling and listings, the media
// recordings and the host joysticks.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "fake_joysticks.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "test_support.h"
#include "tool_windows.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// ---- Tool windows -------------------------------------------------------------------

// A log destination of the window kind, as the messages window has.
class WindowEmitter : public VelvyLogEmitter {
 public:
  explicit WindowEmitter(std::vector<std::string>* lines)
      : VelvyLogEmitter(VelvyLogEmitterType::Window), m_lines(lines) {}
  void Emit(int32_t, const std::string&, const std::string& text) override { m_lines->push_back(text); }

 private:
  std::vector<std::string>* m_lines;
};

// Fake tool windows: plain frames that keep the close contract and count
// what happens to them.
struct FakeWindows {
  std::map<ToolWindowId, int> made;
  std::map<ToolWindowId, int> closed;
  std::vector<std::string> logLines;  // what the fake messages window shows

  explicit FakeWindows(std::initializer_list<ToolWindowId> ids) {
    for (ToolWindowId id : ids) {
      m_ids.push_back(id);
      const ToolWindowMaker* real = tool_windows::FindMaker(id);
      m_saved.push_back(real ? *real : ToolWindowMaker());
      tool_windows::RegisterMaker(id, [this, id](wxWindow* parent, MachineHost&,
                                                 std::function<void()> onClose) {
        ++made[id];
        auto* frame = new wxFrame(parent, wxID_ANY, "Fake " + std::to_string(static_cast<int>(id)));
        uint64_t emitter = 0;
        if (id == ToolWindowId::LogWindow) {
          emitter = VelvyLog::Get().AddEmitter(std::make_unique<WindowEmitter>(&logLines));
        }
        frame->Bind(wxEVT_CLOSE_WINDOW, [this, id, frame, onClose, emitter](wxCloseEvent&) {
          ++closed[id];
          if (emitter != 0) VelvyLog::Get().RemoveEmitter(emitter);
          onClose();
          frame->Destroy();
        });
        return frame;
      });
    }
  }
  // The program's own makers come back.
  ~FakeWindows() {
    for (std::size_t i = 0; i < m_ids.size(); ++i) tool_windows::RegisterMaker(m_ids[i], m_saved[i]);
  }

  // Takes a window's maker away until the fakes go.
  void Remove(ToolWindowId id) {
    const ToolWindowMaker* real = tool_windows::FindMaker(id);
    m_ids.push_back(id);
    m_saved.push_back(real ? *real : ToolWindowMaker());
    tool_windows::RegisterMaker(id, ToolWindowMaker());
  }

 private:
  std::vector<ToolWindowId> m_ids;
  std::vector<ToolWindowMaker> m_saved;
};

bool MenuItemEnabled(MainWin* w, int id) {
  wxMenuItem* item = w->GetMenuBar()->FindItem(id);
  return item != nullptr && item->IsEnabled();
}

// Opening and closing a menu brings its items up to date: the View and
// Tools menus, one after the other.
void OpenAndCloseMenu(MainWin* w) {
  wxMenuBar* bar = w->GetMenuBar();
  for (const char* title : {"View", "Tools"}) {
    wxMenu* menu = bar->GetMenu(static_cast<std::size_t>(bar->FindMenu(title)));
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
    w->GetEventHandler()->ProcessEvent(open);
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0, menu);
    w->GetEventHandler()->ProcessEvent(close);
  }
}

bool MenuTicked(MainWin* w, int id) {
  OpenAndCloseMenu(w);
  wxMenuItem* item = w->GetMenuBar()->FindItem(id);
  return item != nullptr && item->IsChecked();
}

// Windows open once and are raised after; a closed one is made anew; the
// open set is remembered at every close request (a refused one too) and
// reopened at the next start, the messages window with the log's history.
TEST(ToolWindowsTest, OpenRaiseRememberAndReopen) {
  FakeWindows fakes{ToolWindowId::DebuggerWin, ToolWindowId::CalculatorWin, ToolWindowId::LogWindow,
                    ToolWindowId::DebuggerMemory};
  Config& config = Config::Get();
  config.ReopenToolsOnStartup = false;
  config.ShowLogOnStartup = false;
  fakes.Remove(ToolWindowId::ViewSysVarsWin);
  fakes.Remove(ToolWindowId::MicrodriveControl);
  MainWin* w = OpenMainWindow(Options48());
  // Windows without a maker keep their commands disabled.
  EXPECT_TRUE(MenuItemEnabled(w, 1032));
  EXPECT_TRUE(MenuItemEnabled(w, 1037));
  EXPECT_FALSE(MenuItemEnabled(w, 1035));

  PostCommand(w, 1032);
  PostCommand(w, 1032);
  EXPECT_EQ(fakes.made[ToolWindowId::DebuggerWin], 1);
  ASSERT_NE(w->GetToolWindow(ToolWindowId::DebuggerWin), nullptr);
  EXPECT_TRUE(w->GetToolWindow(ToolWindowId::DebuggerWin)->IsShown());
  EXPECT_TRUE(w->GetOpenToolWindows(ToolWindowId::DebuggerWin));
  EXPECT_TRUE(MenuTicked(w, 1032));

  // Closed by the user: the pointer goes, the tick too, and the command
  // makes a new window.
  w->GetToolWindow(ToolWindowId::DebuggerWin)->Close(true);
  WaitFor([w] { return w->GetToolWindow(ToolWindowId::DebuggerWin) == nullptr; }, 10,
          "the window closed to be forgotten");
  EXPECT_EQ(w->GetToolWindow(ToolWindowId::DebuggerWin), nullptr);
  EXPECT_FALSE(MenuTicked(w, 1032));
  PostCommand(w, 1032);
  EXPECT_EQ(fakes.made[ToolWindowId::DebuggerWin], 2);

  // Dialogs of the menus: "Add Breakpoint" runs with the machine paused and
  // resumes it after; one without a runner stays disabled.
  int dialogs = 0;
  bool pausedInside = false;
  const ToolDialogRunner* realAdd = tool_windows::FindDialog(1060);
  const ToolDialogRunner savedAdd = realAdd ? *realAdd : ToolDialogRunner();
  const ToolDialogRunner* realAssist = tool_windows::FindDialog(1059);
  const ToolDialogRunner savedAssist = realAssist ? *realAssist : ToolDialogRunner();
  tool_windows::RegisterDialog(1060, [&](wxWindow* parent, MachineHost& host) {
    ++dialogs;
    pausedInside = host.IsPaused() && parent == w;
  });
  tool_windows::RegisterDialog(1059, [&](wxWindow*, MachineHost&) { ++dialogs; });
  PostCommand(w, 1060);
  PostCommand(w, 1059);
  EXPECT_EQ(dialogs, 2);
  EXPECT_TRUE(pausedInside);
  {
    HostGuard guard(*w->Runner());
    EXPECT_FALSE(guard.Host().IsPaused());
  }
  tool_windows::RegisterDialog(1060, savedAdd);
  tool_windows::RegisterDialog(1059, savedAssist);
  EXPECT_FALSE(MenuItemEnabled(w, 1062));

  // A TZX select block shows the selection; a second one replaces it; an
  // ejected tape closes it at the next idle time.
  int selections = 0;
  const TapeBlockSelectorMaker* realSelector = tool_windows::FindTapeBlockSelector();
  const TapeBlockSelectorMaker savedSelector = realSelector ? *realSelector : TapeBlockSelectorMaker();
  tool_windows::RegisterTapeBlockSelector([&](wxWindow* parent, MachineHost&,
                                              std::function<void(wxWindow*)> onClose) {
    ++selections;
    auto* frame = new wxFrame(parent, wxID_ANY, "Select block");
    frame->Bind(wxEVT_CLOSE_WINDOW, [frame, onClose](wxCloseEvent&) {
      onClose(frame);
      frame->Destroy();
    });
    return frame;
  });
  w->Notify(static_cast<int32_t>(ObserverEvent::TZXSelectBlock), 0);
  ASSERT_TRUE(WaitFor([w] { return w->TapeBlockSelection() != nullptr; }, 5));
  wxWindow* first = w->TapeBlockSelection();
  w->Notify(static_cast<int32_t>(ObserverEvent::TZXSelectBlock), 0);
  ASSERT_TRUE(WaitFor([&] { return selections == 2; }, 5));
  EXPECT_NE(w->TapeBlockSelection(), first);
  w->Notify(static_cast<int32_t>(ObserverEvent::TapeEjected), 0);
  EXPECT_TRUE(WaitFor([w] { return w->TapeBlockSelection() == nullptr; }, 5));
  w->Notify(static_cast<int32_t>(ObserverEvent::TZXSelectBlock), 0);
  ASSERT_TRUE(WaitFor([w] { return w->TapeBlockSelection() != nullptr; }, 5));
  w->TapeBlockSelection()->Close(true);
  EXPECT_EQ(w->TapeBlockSelection(), nullptr);
  tool_windows::RegisterTapeBlockSelector(savedSelector);

  PostCommand(w, 1037);
  // "Memory" pauses a running machine before it shows its window.
  PostCommand(w, 1033);
  EXPECT_NE(w->GetToolWindow(ToolWindowId::DebuggerMemory), nullptr);
  {
    HostGuard guard(*w->Runner());
    EXPECT_EQ(guard.Host().GetExecutionState(), ExecutionState::Paused);
    guard.Host().SetPaused(false);
  }
  w->CloseToolWindow(ToolWindowId::DebuggerMemory);
  EXPECT_EQ(w->GetToolWindow(ToolWindowId::DebuggerMemory), nullptr);
  EXPECT_EQ(fakes.closed[ToolWindowId::DebuggerMemory], 1);
  std::vector<std::pair<ToolWindowId, wxTopLevelWindow*>> open;
  w->CollectOpenToolWindows(open, true);
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0].first, ToolWindowId::DebuggerWin);
  EXPECT_EQ(open[1].first, ToolWindowId::CalculatorWin);
  EXPECT_EQ(open[2].first, ToolWindowId::MainWin);

  // Three windows raised: two pauses between them.
  const auto start = std::chrono::steady_clock::now();
  PostCommand(w, 1026);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));

  const int32_t expected = (1 << 6) | (1 << 14);
  {
    DialogScript script;
    script.Expect("Exit Velvane?", wxID_NO);
    w->Close(false);
    RunPendingEvents();
  }
  EXPECT_EQ(config.WindowsOpenAtShutdown, expected);
  // Nothing was closed.
  EXPECT_NE(w->GetToolWindow(ToolWindowId::DebuggerWin), nullptr);
  EXPECT_NE(w->GetToolWindow(ToolWindowId::CalculatorWin), nullptr);
  CloseMainWindow(w);
  EXPECT_EQ(config.WindowsOpenAtShutdown, expected);
  EXPECT_EQ(fakes.closed[ToolWindowId::DebuggerWin], 2);
  EXPECT_EQ(fakes.closed[ToolWindowId::CalculatorWin], 1);

  // The next start reopens them, with the messages window, which shows
  // what was logged before it existed.
  config.ReopenToolsOnStartup = true;
  config.ShowLogOnStartup = true;
  VelvyLog::Get().EnableHistory();
  VelvyLog::Get().LimitHistory(VelvyLog::kDefaultHistoryLimit);
  VelvyLog::Get().Log(0, "[TEST] logged before the window");
  w = OpenMainWindow(Options48());
  ASSERT_TRUE(WaitFor([w] { return w->GetToolWindow(ToolWindowId::LogWindow) != nullptr; }, 10));
  EXPECT_NE(w->GetToolWindow(ToolWindowId::DebuggerWin), nullptr);
  EXPECT_NE(w->GetToolWindow(ToolWindowId::CalculatorWin), nullptr);
  EXPECT_EQ(fakes.made[ToolWindowId::DebuggerWin], 3);
  bool replayed = false;
  for (const std::string& line : fakes.logLines) replayed |= line.find("logged before the window") != std::string::npos;
  EXPECT_TRUE(replayed);
  // An automatic open of an open window does nothing.
  w->RequestToolWindows(1u << 6);
  WaitFor([w] { return w->PendingToolWindows() == 0; }, 10, "the request to be handled");
  EXPECT_EQ(fakes.made[ToolWindowId::DebuggerWin], 3);
  CloseMainWindow(w);
  config.ReopenToolsOnStartup = false;
  config.ShowLogOnStartup = false;
  config.WindowsOpenAtShutdown = 0;
}

// ---- Spooling, assembling, listings -------------------------------------------------------

void SetClipboardText(const std::string& text) {
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
  wxTheClipboard->Close();
}

void SetClipboardPicture() {
  ASSERT_TRUE(wxTheClipboard->Open());
  wxBitmap bitmap(8, 8, 24);
  wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
  wxTheClipboard->Close();
}

std::vector<std::pair<uint32_t, std::string>> ProgramLines(MainWin* w) {
  HostGuard guard(*w->Runner());
  std::vector<std::pair<uint32_t, std::string>> lines;
  if (Machine* machine = guard.Host().GetMachine()) (void)machine->DumpBASICArea(lines, std::nullopt);
  return lines;
}

bool IsSpooling(MainWin* w) {
  HostGuard guard(*w->Runner());
  const Machine* machine = guard.Host().GetMachine();
  return machine != nullptr && machine->Spooler().IsSpoolingActive();
}

// The lines of the GUI's tag logged while it lives.
class GuiLog {
 public:
  GuiLog() {
    auto emitter = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"GUI"});
    emitter->SetCapture(true);
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  ~GuiLog() { VelvyLog::Get().RemoveEmitter(m_handle); }
  std::vector<std::string> Take() { return VelvyLog::Get().GetCapturedText(m_handle, false, true, true); }

 private:
  uint64_t m_handle = 0;
};

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(ToolCommandsTest, SpoolAssembleAndList) {
  MainWin* w = OpenMainWindow(Options48());
  // Windows line ends give one line each; the last line needs none.
  SetClipboardText("10 REM hello\r\n20 PRINT 1\r\nLET a=5");
  PostCommand(w, 1067);
  ASSERT_TRUE(WaitFor([w] { return ProgramLines(w).size() == 2 && !IsSpooling(w); }, 30));
  EXPECT_EQ(ProgramLines(w)[0].first, 10u);

  // The listings go to the log, each line with the GUI's tag.
  GuiLog log;
  PostCommand(w, 1064);
  std::vector<std::string> lines = log.Take();
  EXPECT_TRUE(Contains(lines, "[GUI ] >>> BASIC Program Start (")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Contains(lines, "10 REM hello"));
  EXPECT_TRUE(Contains(lines, "20 PRINT 1"));
  EXPECT_TRUE(Contains(lines, "[GUI ] <<< BASIC Program End"));
  PostCommand(w, 1065);
  lines = log.Take();
  EXPECT_TRUE(Contains(lines, "[GUI ] >>> User Variables Start")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Contains(lines, "[GUI ] a=5"));
  EXPECT_TRUE(Contains(lines, "[GUI ] <<< User Variables End"));
  PostCommand(w, 1066);
  lines = log.Take();
  EXPECT_TRUE(Contains(lines, "[GUI ] >>> Start of complete machine state"));
  EXPECT_TRUE(Contains(lines, "[GUI ] <<< End of complete machine state"));
  EXPECT_GT(lines.size(), 10u);

  // A file, chosen in the dialog, spools the same way; Stop Spooling ends
  // a long one.
  const fs::path dir = velvtest::MakeTempDir("spool");
  std::ofstream(dir / "more.txt") << "30 REM from a file\n";
  auto saved = MainWin::s_chooseToolFile;
  std::vector<std::string> titles;
  MainWin::s_chooseToolFile = [&](wxWindow*, const std::string& title, const std::string&, long) {
    titles.push_back(title);
    return (dir / "more.txt").string();
  };
  PostCommand(w, 1068);
  EXPECT_TRUE(WaitFor([w] { return ProgramLines(w).size() == 3 && !IsSpooling(w); }, 30));
  std::string longText;
  for (int n = 100; n < 400; ++n) longText += std::to_string(n) + " REM line\n";
  SetClipboardText(longText);
  PostCommand(w, 1067);
  EXPECT_TRUE(IsSpooling(w));
  PostCommand(w, 1069);
  EXPECT_FALSE(IsSpooling(w));
  EXPECT_LT(ProgramLines(w).size(), 300u);

  // Assembling writes into the running machine of the same model.
  Machine* before = nullptr;
  {
    HostGuard guard(*w->Runner());
    before = guard.Host().GetMachine();
  }
  SetClipboardText("  org 40000\n  ld a,7\n  ret\n");
  PostCommand(w, 1070);
  {
    HostGuard guard(*w->Runner());
    Machine* machine = guard.Host().GetMachine();
    EXPECT_EQ(machine, before);
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->ReadByte(40000), 0x3E);
    EXPECT_EQ(machine->ReadByte(40001), 7);
    EXPECT_EQ(machine->ReadByte(40002), 0xC9);
  }
  {
    DialogScript script;
    script.Expect("Error Assembling Clipboard Text\n\n", wxID_OK);
    SetClipboardText("  nosuchop 1\n");
    PostCommand(w, 1070);
    EXPECT_TRUE(script.AllAnswered());
  }
  // A picture on the clipboard is no text: nothing is spooled.
  {
    DialogScript script;
    script.Expect("The clipboard's contents are not text.", wxID_OK);
    script.Expect("The clipboard's contents are not text.", wxID_OK);
    SetClipboardPicture();
    PostCommand(w, 1067);
    PostCommand(w, 1070);
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_FALSE(IsSpooling(w));
  }
  MainWin::s_chooseToolFile = saved;
  EXPECT_EQ(titles, std::vector<std::string>{"Spool File"});
  CloseMainWindow(w);
}

// ---- Recordings ---------------------------------------------------------------------------

std::string Probe(const fs::path& path, const std::string& entries) {
  std::string out;
  velvtest::RunCommand("ffprobe -v error -show_entries " + entries + " -of csv=p=0 '" + path.string() + "'",
                       &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
  return out;
}

bool Recording(MainWin* w, int kind) {
  HostGuard guard(*w->Runner());
  MachineHost& host = guard.Host();
  return kind == 0 ? host.Recording().IsRecordingAudio() : kind == 1 ? host.Recording().IsRecordingAV() : host.Recording().IsRecordingGif();
}

TEST(RecordingCommandsTest, StartStopAndFailures) {
  VELV_REQUIRE_TOOL("ffprobe");
  const fs::path dir = velvtest::MakeTempDir("rec");
  Config::Get().GIFTargetFPS = 25;
  MainWin* w = OpenMainWindow(Options48());
  auto saved = MainWin::s_chooseToolFile;
  fs::path next;
  std::vector<std::string> asked;
  MainWin::s_chooseToolFile = [&](wxWindow*, const std::string& title, const std::string& filter,
                                  long style) {
    asked.push_back(title + "|" + filter + ((style & wxFD_OVERWRITE_PROMPT) ? "|overwrite" : ""));
    return next.string();
  };
  const fs::path wav = dir / "sound.wav";
  const fs::path mp4 = dir / "video.mp4";
  const fs::path gif = dir / "picture.gif";
  next = wav;
  PostCommand(w, 1071);
  next = mp4;
  PostCommand(w, 1073);
  next = gif;
  PostCommand(w, 1075);
  EXPECT_TRUE(Recording(w, 0) && Recording(w, 1) && Recording(w, 2));
  OpenAndCloseMenu(w);
  EXPECT_TRUE(MenuItemEnabled(w, 1072) && MenuItemEnabled(w, 1074) && MenuItemEnabled(w, 1076));
  const uint64_t frame = [w] {
    HostGuard guard(*w->Runner());
    return guard.Host().GetFrameCount();
  }();
  ASSERT_TRUE(WaitFor([w, frame] {
    HostGuard guard(*w->Runner());
    return guard.Host().GetFrameCount() >= frame + 25;
  }, 20));
  PostCommand(w, 1072);
  PostCommand(w, 1074);
  PostCommand(w, 1076);
  EXPECT_FALSE(Recording(w, 0) || Recording(w, 1) || Recording(w, 2));
  OpenAndCloseMenu(w);
  EXPECT_FALSE(MenuItemEnabled(w, 1072) || MenuItemEnabled(w, 1074) || MenuItemEnabled(w, 1076));
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "Record Audio|WAV Audio Files (*.wav)|*.wav|overwrite",
                       "Record AV|mp4 Files (*.mp4)|*.mp4|overwrite",
                       "Record Animated GIF|GIF Image Files (*.gif)|*.gif|overwrite"}));
  EXPECT_EQ(Probe(wav, "stream=codec_name"), "pcm_s16le");
  EXPECT_EQ(Probe(mp4, "stream=codec_name"), "h264\naac");
  EXPECT_EQ(Probe(gif, "stream=codec_name"), "gif");

  // A cancelled dialog starts nothing.
  next.clear();
  PostCommand(w, 1071);
  EXPECT_FALSE(Recording(w, 0));

  // A full disk: the WAV header cannot be written, so the start fails and
  // the unfinished recording can still be stopped, which fails in turn;
  // the MP4 file fails at its start. Every failure is shown, as is a video
  // refused for its name.
  const fs::path fullMp4 = dir / "full.mp4";
  fs::create_symlink("/dev/full", fullMp4);
  {
    DialogScript script;
    script.Expect("Unable to start recording audio\n\nError saving file", wxID_OK);
    script.Expect("Unable to finish recording audio\n\nError saving file", wxID_OK);
    script.Expect("Unable to start recording AV\n\nBad parameter", wxID_OK);
    script.Expect("Unable to start recording AV\n\n", wxID_OK);
    next = "/dev/full";
    PostCommand(w, 1071);
    OpenAndCloseMenu(w);
    EXPECT_TRUE(MenuItemEnabled(w, 1072));
    PostCommand(w, 1072);
    OpenAndCloseMenu(w);
    EXPECT_FALSE(MenuItemEnabled(w, 1072));
    PostCommand(w, 1073);
    next = fullMp4;
    PostCommand(w, 1073);
    EXPECT_TRUE(script.AllAnswered()) << ::testing::PrintToString(script.Shown());
    EXPECT_FALSE(Recording(w, 1));
  }
  MainWin::s_chooseToolFile = saved;
  CloseMainWindow(w);
}

// ---- Joysticks --------------------------------------------------------------------------------

TEST(JoysticksTest, FakeDevicesMoveTheControllers) {
  std::map<int, FakeJoysticks::Device> devices;
  bool changed = false;
  FakeJoysticks::Device pad;
  pad.caps = JoystickCaps{"Fake Pad", 0x1234, 0, 65535, 0, 65535, 4};
  pad.reading = JoystickReading{32768, 32768, 0, 0};
  devices[3] = pad;
  auto saved = MainWinInput::s_makeJoystickDevices;
  MainWinInput::s_makeJoystickDevices = [&] { return std::make_unique<FakeJoysticks>(&devices, &changed); };
  MainWin* w = OpenMainWindow(Options48());
  ASSERT_NE(w->Input().JoystickSlot(0), nullptr);
  EXPECT_TRUE(w->Input().JoystickSlot(0)->present && w->Input().JoystickSlot(0)->captured && w->Input().JoystickSlot(0)->inUse);
  EXPECT_EQ(w->Input().JoystickSlot(0)->name, "Fake Pad");
  EXPECT_EQ(w->Input().JoystickSlot(0)->productId, 0x1234);
  EXPECT_FALSE(w->Input().JoystickSlot(1)->present);

  const auto controller1 = [w] { return w->Input().Keyboard().directions[1]; };
  devices[3].reading.x = 0;
  EXPECT_TRUE(WaitFor([&] { return controller1() == 0x1; }, 5));
  devices[3].reading.x = 65535;
  devices[3].reading.y = 0;
  EXPECT_TRUE(WaitFor([&] { return controller1() == (0x2 | 0x4); }, 5));
  devices[3].reading.buttons = 0x1;
  EXPECT_TRUE(WaitFor([w] { return w->Input().Keyboard().buttons[1] == 0x1; }, 5));
  devices[3].reading = JoystickReading{32768, 65535, 0, 0};
  EXPECT_TRUE(WaitFor([&] { return controller1() == 0x8 && w->Input().Keyboard().buttons[1] == 0; }, 5));
  EXPECT_EQ(w->Input().Keyboard().directions[2], 0);

  // Two more devices plugged in: the first two present are read, the
  // second of them as Controller 2.
  FakeJoysticks::Device second = pad;
  second.caps.name = "Second Pad";
  devices[0] = second;
  devices[7] = second;
  changed = true;
  ASSERT_TRUE(WaitFor([w] { return w->Input().JoystickSlot(1) && w->Input().JoystickSlot(1)->present; }, 5));
  EXPECT_EQ(w->Input().JoystickSlot(0)->name, "Second Pad");
  EXPECT_EQ(w->Input().JoystickSlot(1)->name, "Fake Pad");
  EXPECT_FALSE(devices[7].open);
  devices[3].reading = JoystickReading{0, 32768, 0, 0};
  EXPECT_TRUE(WaitFor([w] { return w->Input().Keyboard().directions[2] == 0x1; }, 5));
  CloseMainWindow(w);
  MainWinInput::s_makeJoystickDevices = saved;
}

}  // namespace
