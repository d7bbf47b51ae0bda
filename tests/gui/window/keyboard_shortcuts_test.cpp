// The menus' shortcuts typed on the keyboard while the picture has the
// focus, as a user does: real key events from the X server (XTest), each of
// which must reach its command and show what the command does; the keys
// the emulated keyboard takes still reach the machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/tape/tape_deck.h"
#include "core/z80/z80.h"
#include "core/machine/peripheral.h"
#include "core/foundations/formatting.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "dialog_test_util.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "layouts/microdrive_form.h"
#include "media/disk_control.h"
#include "media/disk_control_map.h"
#include "media/microdrive_control.h"
#include "media/microdrive_map.h"
#include "memory/memory_dump_view.h"
#include "recent_menus.h"
#include "test_support.h"
#include "tool_windows.h"

namespace {

using namespace guitest;

// The pointer goes over the picture, which takes the focus.
void FocusPicture(MainWin* w) {
  wxUIActionSimulator sim;
  Activate(w);
  const wxSize size = w->Display()->GetClientSize();
  sim.MouseMove(w->Display()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
  w->Display()->SetFocus();
  DeliverInput();
  WaitFor([w] { return wxWindow::FindFocus() == w->Display(); }, 10, "the picture to take the keyboard");
}

// The key typed and handled: a command it brings has run once this returns.
void Type(int key, int modifiers) {
  wxUIActionSimulator sim;
  sim.Char(key, modifiers);
  DeliverInput();
}

class ShortcutsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Config& config = Config::Get();
    config.ShiftKeys = 1;
    config.DisplayScale = 1.0;
    config.UsingCustomDisplayScale = false;
    config.DisplayBorder = 100;
    // The notes a shortcut's window shows once show as at a first start
    // (the suites before may have seen them).
    config.messages_shown.clear();
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    s_window = OpenMainWindow(options);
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
  void TearDown() override {
    for (std::size_t i = 1; i < tool_windows::kCount; ++i) {
      s_window->CloseToolWindow(static_cast<ToolWindowId>(i));
    }
    RunPendingEvents();
  }
  static MainWin* s_window;
};
MainWin* ShortcutsTest::s_window = nullptr;

ExecutionState State(MainWin* w) {
  HostGuard guard(*w->Runner());
  return guard.Host().GetExecutionState();
}

// What a shortcut must bring: a dialog (answered Cancel, or No for a
// question), a tool window, or a change the check tells.
struct Shortcut {
  const char* name;
  int key;
  int modifiers;
  int command;
  const char* dialog;
  ToolWindowId window;
  std::function<bool(MainWin*)> changed;
};

Shortcut Shows(const char* name, int key, int modifiers, int command, const char* dialog) {
  return {name, key, modifiers, command, dialog, ToolWindowId::MainWin, {}};
}
Shortcut Opens(const char* name, int key, int modifiers, int command, ToolWindowId window) {
  return {name, key, modifiers, command, nullptr, window, {}};
}
Shortcut Changes(const char* name, int key, int modifiers, int command,
                 std::function<bool(MainWin*)> changed) {
  return {name, key, modifiers, command, nullptr, ToolWindowId::MainWin, std::move(changed)};
}

void CheckShortcut(MainWin* w, const Shortcut& s) {
  SCOPED_TRACE(s.name);
  PostCommand(w, 1040);  // "Dismiss Information Bar": a command that changes nothing here
  FocusPicture(w);
  DialogScript script;
  if (s.dialog != nullptr) {
    script.Expect(s.dialog, std::string(s.dialog).find('?') != std::string::npos ? wxID_NO : wxID_CANCEL);
  }
  Type(s.key, s.modifiers);
  EXPECT_TRUE(WaitFor([&] { return w->LastCommandId() == s.command; }, 5)) << w->LastCommandId();
  if (s.dialog != nullptr) {
    EXPECT_TRUE(WaitFor([&] { return script.AllAnswered(); }, 10));
  }
  if (s.window != ToolWindowId::MainWin) {
    EXPECT_TRUE(WaitFor([&] { return w->GetToolWindow(s.window) != nullptr; }, 10));
    w->CloseToolWindow(s.window);
    RunPendingEvents();
  }
  if (s.changed) {
    EXPECT_TRUE(WaitFor([&] { return s.changed(w); }, 5));
  }
  EXPECT_EQ(script.Shown().size(), s.dialog != nullptr ? 1u : 0u);
}

TEST_F(ShortcutsTest, EveryMenuShortcutReachesItsCommand) {
  MainWin* w = s_window;
  Config::Get().recent_snapshots.Clear();
  Config::Get().CustomDisplayScale = 1.5;
  const bool muted = Config::Get().Muted;
  const bool throttled = Held(w).Host().GetThrottle();
  const Shortcut shortcuts[] = {
      // File and Edit.
      Shows("F3", WXK_F3, wxMOD_NONE, 1001, "Load Supported File"),
      Shows("F2", WXK_F2, wxMOD_NONE, 1007, "Save Snapshot"),
      Shows("Shift+F2", WXK_F2, wxMOD_SHIFT, 1008, "Save Screen Image"),
      Shows("Alt+Ctrl+Q", 'Q', wxMOD_ALT | wxMOD_CONTROL, wxID_EXIT, "Exit Velvane?"),
      // Display, paused (a large picture is slow to draw in a sanitised build).
      Changes("F4", WXK_F4, wxMOD_NONE, 1042, [](MainWin* m) { return State(m) == ExecutionState::Paused; }),
      Changes("Alt+Shift+2", '2', wxMOD_ALT | wxMOD_SHIFT, 1015, [](MainWin* m) { return m->Picture().Scale() == 2.0; }),
      Changes("Alt+Shift+3", '3', wxMOD_ALT | wxMOD_SHIFT, 1016, [](MainWin* m) { return m->Picture().Scale() == 3.0; }),
      Changes("Alt+Shift+4", '4', wxMOD_ALT | wxMOD_SHIFT, 1017, [](MainWin* m) { return m->Picture().Scale() == 4.0; }),
      Changes("Alt+Shift+5", '5', wxMOD_ALT | wxMOD_SHIFT, 1018, [](MainWin* m) { return m->Picture().Scale() == 1.5; }),
      Changes("Alt+Shift+1", '1', wxMOD_ALT | wxMOD_SHIFT, 1014, [](MainWin* m) { return m->Picture().Scale() == 1.0; }),
      Changes("F4 again", WXK_F4, wxMOD_NONE, 1042, [](MainWin* m) { return State(m) == ExecutionState::Running; }),
      // Machine.
      Changes("F6", WXK_F6, wxMOD_NONE, 1041, [muted](MainWin*) { return Config::Get().Muted != muted; }),
      Changes("F6 again", WXK_F6, wxMOD_NONE, 1041, [muted](MainWin*) { return Config::Get().Muted == muted; }),
      Changes("F8", WXK_F8, wxMOD_NONE, 1044, [throttled](MainWin* m) { return Held(m).Host().GetThrottle() != throttled; }),
      Changes("F8 again", WXK_F8, wxMOD_NONE, 1044, [throttled](MainWin* m) { return Held(m).Host().GetThrottle() == throttled; }),
      Shows("F7", WXK_F7, wxMOD_NONE, 1043, "Velvane Options"),
      // Tools.
      Shows("Alt+S", 'S', wxMOD_ALT, 1058,
            "Search looks for supported files in the archive folders, as configured in Options->Library"),
      Shows("Alt+K", 'K', wxMOD_ALT, 1059, "Keyboard Assist"),
      Shows("Alt+B", 'B', wxMOD_ALT, 1060, "Breakpoint"),
      Shows("Alt+O", 'O', wxMOD_ALT, 1061, "Poke Memory"),
      Shows("Alt+Z", 'Z', wxMOD_ALT, 1063, "RZX"),
      Opens("Alt+P", 'P', wxMOD_ALT, 1064, ToolWindowId::LogWindow),
      Opens("Alt+U", 'U', wxMOD_ALT, 1065, ToolWindowId::LogWindow),
      Opens("Alt+A", 'A', wxMOD_ALT, 1066, ToolWindowId::LogWindow),
      Shows("F10", WXK_F10, wxMOD_NONE, 1079, "Velvane Options"),
      // Snippets.
      Opens("Alt+E", 'E', wxMOD_ALT, 1080, ToolWindowId::SnippetEditorWin),
      // View: the tool windows (the debugger, which pauses the machine, last).
      Opens("Alt+X", 'X', wxMOD_ALT, 1027, ToolWindowId::RZXStudioWin),
      Opens("Alt+T", 'T', wxMOD_ALT, 1028, ToolWindowId::TapeBrowserWin),
      Opens("Alt+R", 'R', wxMOD_ALT, 1029, ToolWindowId::MicrodriveControl),
      Opens("Alt+D", 'D', wxMOD_ALT, 1030, ToolWindowId::DiskControl),
      Opens("Alt+N", 'N', wxMOD_ALT, 1031, ToolWindowId::ZXPrinterWin),
      Opens("Alt+M", 'M', wxMOD_ALT, 1033, ToolWindowId::DebuggerMemory),
      Opens("Alt+F", 'F', wxMOD_ALT, 1034, ToolWindowId::DebuggerRegWin),
      Opens("Alt+V", 'V', wxMOD_ALT, 1035, ToolWindowId::ViewSysVarsWin),
      Opens("Alt+W", 'W', wxMOD_ALT, 1036, ToolWindowId::WatchWin),
      Opens("Alt+C", 'C', wxMOD_ALT, 1037, ToolWindowId::CalculatorWin),
      Opens("Alt+L", 'L', wxMOD_ALT, 1038, ToolWindowId::LogWindow),
      Opens("backtick", '`', wxMOD_NONE, 1032, ToolWindowId::DebuggerWin),
  };
  for (const Shortcut& s : shortcuts) CheckShortcut(w, s);
  EXPECT_FALSE(wxTopLevelWindows.IsEmpty());  // No to "Exit Velvane?" kept it open
  HostGuard guard(*w->Runner());
  guard.Host().SetPaused(false);
}

// Full screen on Alt+Enter and back; the last snapshot on F9 (disabled, as
// in its menu, while there is none); Copy Display on Alt+Ctrl+C while the
// Ctrl keys are Symbol Shift, and on Ctrl+C when they are not.
TEST_F(ShortcutsTest, ShortcutsFollowTheStateOfTheirItems) {
  MainWin* w = s_window;
  CheckShortcut(w, Changes("Alt+Enter", WXK_RETURN, wxMOD_ALT, 1025, [](MainWin* m) { return m->IsFullScreen(); }));
  CheckShortcut(w, Changes("Alt+Enter again", WXK_RETURN, wxMOD_ALT, 1025, [](MainWin* m) { return !m->IsFullScreen(); }));
  w->ApplyDisplaySize();

  Config::Get().recent_snapshots.Clear();
  Config::Get().recent_tapes.Clear();
  Config::Get().recent_sources.Clear();
  for (const int modifiers : {wxMOD_NONE, wxMOD_SHIFT, wxMOD_CONTROL}) {
    SCOPED_TRACE(modifiers);
    PostCommand(w, 1040);
    FocusPicture(w);
    Type(WXK_F9, modifiers);  // handled when it returns: a command it brought has run
    EXPECT_EQ(w->LastCommandId(), 1040);  // nothing to load: the item is disabled
  }

  const auto copied = [] {
    if (!wxTheClipboard->Open()) return false;
    const bool bitmap = wxTheClipboard->IsSupported(wxDF_BITMAP);
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
    return bitmap;
  };
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  CheckShortcut(w, Changes("Alt+Ctrl+C", 'C', wxMOD_ALT | wxMOD_CONTROL, 1012, [&](MainWin*) { return copied(); }));
  // Ctrl+C is Symbol Shift and C on the emulated keyboard: no copy.
  PostCommand(w, 1040);
  FocusPicture(w);
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_CONTROL);
  sim.KeyDown('C');
  EXPECT_TRUE(WaitFor([w] {
    const KeyboardState k = w->Input().Keyboard();
    return (k.matrix[7] & 0x02) != 0 && (k.matrix[0] & 0x08) != 0;
  }, 5));
  sim.KeyUp('C');
  sim.KeyUp(WXK_CONTROL);
  DeliverInput();
  EXPECT_EQ(w->LastCommandId(), 1040);

  Config::Get().ShiftKeys = 0;
  CheckShortcut(w, Changes("Ctrl+C", 'C', wxMOD_CONTROL, 1012, [&](MainWin*) { return copied(); }));
  Config::Get().ShiftKeys = 1;
  RunPendingEvents();  // the accelerators follow at idle time
}

// F9, Shift+F9 and Ctrl+F9 load the most recent snapshot, tape and source.
TEST_F(ShortcutsTest, TheMostRecentFilesLoadFromTheirKeys) {
  MainWin* w = s_window;
  Config& config = Config::Get();
  config.TapeAutoLoad = false;
  config.TapeAutoShowBrowser = false;
  const auto peek = [w](uint16_t address) {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->ReadByte(address);
  };
  const auto poke = [w](uint16_t address, uint8_t value) {
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->WriteByte(address, value);
  };
  const auto dir = velvtest::MakeTempDir("recent");
  // The snapshot holds 11 where 22 is poked after it was saved.
  poke(30010, 11);
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().SaveFile(dir / "kept.szx", false), Status::ok);
  }
  poke(30010, 22);
  config.recent_snapshots.Clear();
  config.recent_snapshots.Add(dir / "kept.szx");
  CheckShortcut(w, Changes("F9", WXK_F9, wxMOD_NONE, 1002, [&](MainWin*) { return peek(30010) == 11; }));

  config.recent_tapes.Clear();
  config.recent_tapes.Add(velvtest::SharedDir() / "testdata" / "tapes" / "sierpinsky.tap");
  const auto tapeIn = [](MainWin* m) {
    HostGuard guard(*m->Runner());
    return guard.Host().GetTapeDeck()->HasTape();
  };
  ASSERT_FALSE(tapeIn(w));
  CheckShortcut(w, Changes("Shift+F9", WXK_F9, wxMOD_SHIFT, 1003, tapeIn));

  velvtest::WriteFileText(dir / "poke.asm", " ORG 30020\n DEFB 77\n");
  config.recent_sources.Clear();
  config.recent_sources.Add(dir / "poke.asm");
  CheckShortcut(w, Changes("Ctrl+F9", WXK_F9, wxMOD_CONTROL, 1004, [&](MainWin*) { return peek(30020) == 77; }));
  config.recent_snapshots.Clear();
  config.recent_tapes.Clear();
  config.recent_sources.Clear();
}

// Alt and a digit run the snippet of that number (Alt+0 the tenth).
TEST_F(ShortcutsTest, AltAndADigitRunsTheSnippet) {
  MainWin* w = s_window;
  Config& config = Config::Get();
  config.snippets.slots[2].name = "poke";
  config.snippets.slots[2].code = "velv.poke(30000, 123)";
  config.snippets.slots[9].name = "poke ten";
  config.snippets.slots[9].code = "velv.poke(30001, 45)";
  w->Files().RebuildSnippetMenu();
  const auto peek = [w](uint16_t address) {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->ReadByte(address);
  };
  CheckShortcut(w, Changes("Alt+3", '3', wxMOD_ALT, kFirstSnippetId + 2, [&](MainWin*) { return peek(30000) == 123; }));
  CheckShortcut(w, Changes("Alt+0", '0', wxMOD_ALT, kFirstSnippetId + 9, [&](MainWin*) { return peek(30001) == 45; }));
}

}  // namespace

namespace {

// The first child of the window (or the window) of the class; null when none.
template <class T>
wxWindow* FindDescendant(wxWindow* window) {
  if (dynamic_cast<T*>(window) != nullptr) return window;
  for (wxWindow* child : window->GetChildren()) {
    if (wxWindow* found = FindDescendant<T>(child)) return found;
  }
  return nullptr;
}

// The tool windows' own shortcuts, typed while the window has the keyboard:
// each reaches its own window, not the main window's shortcut of the same
// key (F2 is also the main window's Save Snapshot).
struct ToolShortcut {
  const char* name;
  ToolWindowId window;
  int key;
  int modifiers;
  const char* dialog;
};

TEST_F(ShortcutsTest, ToolWindowShortcutsReachTheirCommands) {
  MainWin* w = s_window;
  const ToolShortcut shortcuts[] = {
      {"debugger Ctrl+G", ToolWindowId::DebuggerWin, 'G', wxMOD_CONTROL, "Go To Address"},
      {"debugger Ctrl+B", ToolWindowId::DebuggerWin, 'B', wxMOD_CONTROL, "Add Breakpoint"},
      {"debugger Ctrl+F", ToolWindowId::DebuggerWin, 'F', wxMOD_CONTROL, "Find Memory"},
      {"memory Ctrl+G", ToolWindowId::DebuggerMemory, 'G', wxMOD_CONTROL, "Go To Address"},
      {"memory Ctrl+P", ToolWindowId::DebuggerMemory, 'P', wxMOD_CONTROL, "Poke Memory"},
      {"memory Ctrl+F", ToolWindowId::DebuggerMemory, 'F', wxMOD_CONTROL, "Find Memory"},
      {"watches Ctrl+A", ToolWindowId::WatchWin, 'A', wxMOD_CONTROL, "Add Watch"},
      {"snippets F2", ToolWindowId::SnippetEditorWin, WXK_F2, wxMOD_NONE, "Rename"},
      {"messages Ctrl+S", ToolWindowId::LogWindow, 'S', wxMOD_CONTROL, "Save"},
      {"calculator Ctrl+S", ToolWindowId::CalculatorWin, 'S', wxMOD_CONTROL, "Select Symbol"},
  };
  for (const ToolShortcut& s : shortcuts) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(w->OpenToolWindow(s.window));
    wxTopLevelWindow* tool = w->GetToolWindow(s.window);
    ASSERT_NE(tool, nullptr);
    Activate(tool);
    // The memory window's dump is clicked into first.
    if (wxWindow* dump = FindDescendant<DebuggerMemoryPageDump>(tool)) {
      wxUIActionSimulator sim;
      const wxRect area = dump->GetScreenRect();
      sim.MouseMove(area.GetLeft() + area.width / 2, area.GetTop() + area.height / 2);
      sim.MouseClick();
      DeliverInput();
      WaitFor([dump] { return wxWindow::FindFocus() == dump; }, 10, "the dump to take the keyboard");
      EXPECT_EQ(wxWindow::FindFocus(), dump);
    }
    // Messages to save.
    if (s.window == ToolWindowId::LogWindow) {
      VelvyLog::Get().Log(0, "[GUI ] A line to save");
      auto* view = dynamic_cast<wxTextCtrl*>(FindDescendant<wxTextCtrl>(tool));
      ASSERT_NE(view, nullptr);
      WaitFor([view] { return view->GetValue().Contains("A line to save"); }, 10, "the line in the window");
    }
    DialogScript script;
    script.Expect(s.dialog, wxID_CANCEL);
    Type(s.key, s.modifiers);
    EXPECT_TRUE(WaitFor([&] { return script.AllAnswered(); }, 5));
    w->CloseToolWindow(s.window);
    RunPendingEvents();
  }
  // The debugger's step keys: F11 steps one instruction.
  ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::DebuggerWin));
  const auto pc = [w] {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->GetZ80().PC;
  };
  const uint16_t before = pc();
  wxTopLevelWindow* debugger = w->GetToolWindow(ToolWindowId::DebuggerWin);
  Activate(debugger);
  const wxRect area = debugger->GetScreenRect();
  wxUIActionSimulator sim;
  sim.MouseMove(area.GetLeft() + area.width / 2, area.GetTop() + area.height / 3);
  DeliverInput();
  Type(WXK_F11, wxMOD_NONE);
  EXPECT_TRUE(WaitFor([&] { return pc() != before; }, 5));
  w->CloseToolWindow(ToolWindowId::DebuggerWin);
  {
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(false);
  }
}

}  // namespace

namespace {

// The commands the menus of one window send, however chosen: a shortcut
// typed into the window reaches its menu item, which sends its command.
class CommandsOf : public wxEventFilter {
 public:
  explicit CommandsOf(wxWindow* window) : m_window(window) { wxEvtHandler::AddFilter(this); }
  ~CommandsOf() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MENU) {
      wxWindow* from = nullptr;
      if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject())) {
        from = menu->GetWindow();
      } else {
        from = dynamic_cast<wxWindow*>(event.GetEventObject());
      }
      if (from != nullptr && wxGetTopLevelParent(from) == m_window) m_ids.push_back(event.GetId());
    }
    return Event_Skip;
  }
  bool Sent(int id) const { return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end(); }
  void Clear() { m_ids.clear(); }

 private:
  wxWindow* m_window;
  std::vector<int> m_ids;
};

// Every dialog a command shows is answered Cancel (a question No).
class CancelEveryDialog : public wxModalDialogHook {
 public:
  CancelEveryDialog() { Register(); }
  ~CancelEveryDialog() override { Unregister(); }

 protected:
  int Enter(wxDialog* dialog) override {
    return dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr ? wxID_NO : wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

struct WindowKey {
  const char* name;
  int key;
  int modifiers;
  int command;
};

// Every shortcut of each tool window's menus, typed while that window has
// the keyboard, sends its own command (and not the main window's command of
// the same key). The commands that act on a selected row are typed with the
// first row chosen from the keyboard. Not here: the debugger's Navigate
// Backward and Forward, enabled only once the view has moved (its own test
// types them), and the Microdrive map's Save Selected File As, which needs
// a cartridge.
TEST_F(ShortcutsTest, EveryToolWindowShortcutSendsItsCommand) {
  MainWin* w = s_window;
  ASSERT_TRUE(w->AddWatch("32768,b2"));
  w->CloseToolWindow(ToolWindowId::WatchWin);
  RunPendingEvents();
  struct Window {
    ToolWindowId id;
    bool chooseFirstRow;
    std::vector<WindowKey> keys;
  };
  const Window windows[] = {
      {ToolWindowId::DebuggerWin,
       false,
       {{"Copy On-Screen Disassembly", 'C', wxMOD_CONTROL, 1004},
        {"Find Memory", 'F', wxMOD_CONTROL, 1005},
        {"Find and Replace Memory", 'H', wxMOD_CONTROL, 1006},
        {"Write Memory", 'W', wxMOD_CONTROL, 1007},
        {"Poke Memory", 'P', wxMOD_CONTROL, 1008},
        {"Go To Address", 'G', wxMOD_CONTROL, 1015},
        {"Go To Symbol", 'S', wxMOD_CONTROL, 1016},
        {"Add Breakpoint", 'B', wxMOD_CONTROL, 1029},
        {"Add Breakpoint At Cursor", 'B', wxMOD_CONTROL | wxMOD_SHIFT, 1030},
        {"Toggle Breakpoint At Cursor", WXK_F9, wxMOD_NONE, 1031},
        {"Toggle Breakpoint At Cursor again", WXK_F9, wxMOD_NONE, 1031},
        {"Step Into", WXK_F11, wxMOD_NONE, 1025},
        {"Step Over", WXK_F10, wxMOD_NONE, 1026},
        {"Run To Here", WXK_F10, wxMOD_CONTROL, 1028},
        {"Step Out", WXK_F10, wxMOD_SHIFT, 1027},
        {"Z80 Registers", 'F', wxMOD_ALT, 1014},
        {"Go", WXK_F5, wxMOD_NONE, 1023}}},
      {ToolWindowId::DebuggerRegWin, false, {{"Refresh", WXK_F5, wxMOD_NONE, wxID_REFRESH}}},
      {ToolWindowId::DebuggerMemory,
       false,
       {{"Find Memory", 'F', wxMOD_CONTROL, 1002},
        {"Find and Replace Memory", 'H', wxMOD_CONTROL, 1003},
        {"Write Memory", 'W', wxMOD_CONTROL, 1004},
        {"Poke Memory", 'P', wxMOD_CONTROL, 1005},
        {"Go To Address", 'G', wxMOD_CONTROL, 1007},
        {"Go To Symbol", 'S', wxMOD_CONTROL, 1008}}},
      {ToolWindowId::WatchWin,
       true,
       {{"Copy Value", 'C', wxMOD_CONTROL, 1001},
        {"Add Watch", 'A', wxMOD_CONTROL, 1002},
        {"Add Watch From Symbol", 'S', wxMOD_CONTROL, 1003},
        {"Edit Watch", WXK_F2, wxMOD_NONE, 1004},
        {"View In Memory Tab 1", '1', wxMOD_ALT, 1007},
        {"View In Memory Tab 2", '2', wxMOD_ALT, 1008},
        {"View In Memory Tab 3", '3', wxMOD_ALT, 1009},
        {"View In Memory Tab 4", '4', wxMOD_ALT, 1010},
        {"Refresh", WXK_F5, wxMOD_NONE, wxID_REFRESH},
        {"Delete Watch", WXK_DELETE, wxMOD_NONE, 1005}}},
      {ToolWindowId::ViewSysVarsWin,
       true,
       {{"Add To Watch", 'W', wxMOD_CONTROL, 1001},
        {"View In Memory Tab 1", '1', wxMOD_CONTROL, 1002},
        {"View In Memory Tab 2", '2', wxMOD_CONTROL, 1003},
        {"View In Memory Tab 3", '3', wxMOD_CONTROL, 1004},
        {"View In Memory Tab 4", '4', wxMOD_CONTROL, 1005},
        {"Hexadecimal Display", 'H', wxMOD_CONTROL, 1006},
        {"Refresh", WXK_F5, wxMOD_NONE, wxID_REFRESH}}},
      {ToolWindowId::SnippetEditorWin,
       false,
       {{"Run", WXK_F5, wxMOD_NONE, 1001},
        {"Rename", WXK_F2, wxMOD_NONE, 1003},
        {"Save All", 'S', wxMOD_CONTROL, 1004}}},
      {ToolWindowId::LogWindow, false, {{"Save As", 'S', wxMOD_CONTROL, wxID_SAVE}}},
      {ToolWindowId::CalculatorWin, false, {{"Insert Symbol", 'S', wxMOD_CONTROL, 1001}}},
      {ToolWindowId::SearchWin, false, {{"Lucky Dip", 'D', wxMOD_ALT, 1002}}},
  };
  VelvyLog::Get().Log(0, "[GUI ] A line to save");
  CancelEveryDialog cancel;  // the search window's note on opening too
  for (const Window& window : windows) {
    ASSERT_TRUE(w->OpenToolWindow(window.id));
    wxTopLevelWindow* tool = w->GetToolWindow(window.id);
    ASSERT_NE(tool, nullptr);
    SCOPED_TRACE(tool->GetTitle().utf8_string());
    Activate(tool);
    wxUIActionSimulator sim;
    // The memory window's dump and the lists are clicked into first.
    wxWindow* into = FindDescendant<DebuggerMemoryPageDump>(tool);
    if (into == nullptr && window.chooseFirstRow) into = FindDescendant<wxListCtrl>(tool);
    if (into != nullptr) {
      const wxRect area = into->GetScreenRect();
      sim.MouseMove(area.GetLeft() + area.width / 2, area.GetBottom() - 8);
      sim.MouseClick();
      DeliverInput();
    }
    if (window.chooseFirstRow) Type(WXK_HOME, wxMOD_NONE);
    for (const WindowKey& k : window.keys) {
      SCOPED_TRACE(k.name);
      CommandsOf commands(tool);
      PostCommand(w, 1040);
      Type(k.key, k.modifiers);
      EXPECT_TRUE(WaitFor([&] { return commands.Sent(k.command); }, 5));
      EXPECT_EQ(w->LastCommandId(), 1040);  // the main window's command of the same key is not sent
      // A command may have opened another window: the keyboard goes back.
      if (wxGetActiveWindow() != tool) Activate(tool);
    }
    w->CloseToolWindow(window.id);
    if (window.id == ToolWindowId::DebuggerWin) w->CloseToolWindow(ToolWindowId::DebuggerRegWin);
    RunPendingEvents();
  }
  HostGuard guard(*w->Runner());
  guard.Host().SetPaused(false);
}

}  // namespace

namespace {

// One key of a view's key table, typed `times` over: after each press the
// change from the state before must hold, and the view keeps the keyboard.
template <class State>
struct ViewKey {
  const char* name;
  int key;
  int modifiers;
  int times;
  std::function<bool(const State& before, const State& after)> moved;
};

template <class State>
void TypeViewKeys(wxWindow* view, const std::function<State()>& state, const std::vector<ViewKey<State>>& keys) {
  for (const ViewKey<State>& k : keys) {
    for (int i = 0; i < k.times; ++i) {
      SCOPED_TRACE(std::string(k.name) + " press " + std::to_string(i + 1));
      const State before = state();
      Type(k.key, k.modifiers);
      view->Update();  // what the key changed painted: a view lays its rows out as it paints
      EXPECT_TRUE(WaitFor([&] { return k.moved(before, state()); }, 5))
          << ::testing::PrintToString(before) << " -> " << ::testing::PrintToString(state());
      EXPECT_EQ(wxWindow::FindFocus(), view);
    }
  }
}

// Clicks into the middle of a view: it takes the keyboard.
void ClickInto(wxWindow* view) {
  Activate(dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(view)));
  wxUIActionSimulator sim;
  const wxRect area = view->GetScreenRect();
  sim.MouseMove(area.GetLeft() + area.width / 2, area.GetTop() + area.height / 3);
  sim.MouseClick();
  DeliverInput();
  WaitFor([view] { return wxWindow::FindFocus() == view; }, 10, "the view to take the keyboard");
  EXPECT_EQ(wxWindow::FindFocus(), view);
}

struct DisassemblyState {
  uint16_t cursor;
  uint16_t top;
  uint16_t last;     // the last instruction row's address
  uint16_t painted;  // the last instruction the paint decoded (the row the bottom edge cuts)
  int caretRow;
  std::vector<PageDescriptor> rows;
  bool showsPc;
  // The screen row of the next instruction up (step -1) or down (+1) from
  // the caret's: blank rows (after a branch) are passed over.
  int NextInstructionRow(int step) const {
    for (int i = caretRow + step; i >= 0 && i < static_cast<int>(rows.size()); i += step) {
      const PageDescriptor& row = rows[static_cast<std::size_t>(i)];
      if (!disasm_view::IsEmpty(row) && row.address != cursor) return i;
    }
    return -1;
  }
  uint16_t AddressOfRow(int row) const { return row < 0 ? 0 : rows[static_cast<std::size_t>(row)].address; }
  // Whether a new page put the caret on the screen row it had (`row`), or,
  // where that row holds no instruction of its own (blank after a branch,
  // or a label's row), on the first row below it that does.
  bool KeepsRowOf(int row) const {
    if (caretRow < row) return false;
    for (int i = row; i < caretRow && i < static_cast<int>(rows.size()); ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      const bool label = at + 1 < rows.size() && rows[at + 1].address == rows[at].address;
      if (!disasm_view::IsEmpty(rows[at]) && !label) return false;
    }
    return true;
  }
};

void PrintTo(const DisassemblyState& s, std::ostream* out) {
  *out << "cursor " << s.cursor << " top " << s.top << " last " << s.last << " painted " << s.painted << " caret row " << s.caretRow;
}

// The disassembly view's key table, each key pressed again and again.
TEST_F(ShortcutsTest, TheDisassemblyKeysWorkPressedRepeatedly) {
  MainWin* w = s_window;
  ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::DebuggerWin));
  auto* view = dynamic_cast<wxDisassemblerWindow*>(
      FindDescendant<wxDisassemblerWindow>(w->GetToolWindow(ToolWindowId::DebuggerWin)));
  ASSERT_NE(view, nullptr);
  // The debugger pauses the machine as it opens and then, on the queued
  // news of the pause, shows the next instruction: the keys start after it.
  ASSERT_TRUE(WaitFor([w] { return State(w) == ExecutionState::Paused && !wxTheApp->HasPendingEvents(); }, 10));
  RunPendingEvents();
  const auto state = [w, view] {
    HostGuard guard(*w->Runner());
    const uint16_t pc = guard.Host().GetMachine()->GetZ80().PC;
    const disasm_view::DisassemblyModel& model = view->Model();
    DisassemblyState s{view->GetCursor().address, view->GetTop().address, 0, 0,
                       model.GetCaretY() / std::max(1, model.GetLineHeight()), model.GetRows(), false};
    for (const PageDescriptor& row : s.rows) {
      if (!disasm_view::IsEmpty(row)) s.last = row.address;
      s.showsPc = s.showsPc || row.address == pc;
    }
    s.painted = model.GetLastRowAddress();
    return s;
  };
  ClickInto(view);
  // To the next instruction's row down or up, the page staying put.
  const auto rowBelow = [](const DisassemblyState& b, const DisassemblyState& a) {
    const int row = b.NextInstructionRow(1);
    return row > b.caretRow && a.top == b.top && a.caretRow == row && a.cursor == b.AddressOfRow(row);
  };
  const auto rowAbove = [](const DisassemblyState& b, const DisassemblyState& a) {
    const int row = b.NextInstructionRow(-1);
    return row >= 0 && a.top == b.top && a.caretRow == row && a.cursor == b.AddressOfRow(row);
  };
  using K = ViewKey<DisassemblyState>;
  TypeViewKeys<DisassemblyState>(
      view, state,
      {K{"Home", WXK_HOME, wxMOD_NONE, 1, [](auto&, auto& a) { return a.cursor == a.top && a.caretRow == 0; }},
       K{"Down", WXK_DOWN, wxMOD_NONE, 3, rowBelow},
       K{"Page Down", WXK_PAGEDOWN, wxMOD_NONE, 3,
         [](auto& b, auto& a) { return a.top == b.painted && a.KeepsRowOf(b.caretRow) && a.cursor > b.cursor; }},
       K{"Page Up", WXK_PAGEUP, wxMOD_NONE, 2,
         [](auto& b, auto& a) { return a.top < b.top && a.KeepsRowOf(b.caretRow) && a.cursor < b.cursor; }},
       K{"End", WXK_END, wxMOD_NONE, 2, [](auto& b, auto& a) { return a.cursor == b.last && a.top == b.top; }},
       K{"Up", WXK_UP, wxMOD_NONE, 2, rowAbove},
       K{"Home again", WXK_HOME, wxMOD_NONE, 2, [](auto&, auto& a) { return a.cursor == a.top && a.caretRow == 0; }},
       K{"Up at the top", WXK_UP, wxMOD_NONE, 3,
         [](auto& b, auto& a) { return a.top < b.top && a.cursor == a.top && a.caretRow == 0; }},
       K{"Page Down away", WXK_PAGEDOWN, wxMOD_NONE, 2, [](auto& b, auto& a) { return a.top == b.painted; }},
       K{"Space", WXK_SPACE, wxMOD_NONE, 2, [](auto&, auto& a) { return a.showsPc; }}});
  w->CloseToolWindow(ToolWindowId::DebuggerWin);
  w->CloseToolWindow(ToolWindowId::DebuggerRegWin);
  HostGuard guard(*w->Runner());
  guard.Host().SetPaused(false);
}

// The debugger's status bar names the caret's location after every key that
// moves it: a new page keeps the caret's screen row, so the caret's address
// is not the top row's.
TEST_F(ShortcutsTest, TheDebuggersStatusBarFollowsTheCaret) {
  MainWin* w = s_window;
  ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::DebuggerWin));
  auto* debugger = dynamic_cast<DebuggerWin*>(w->GetToolWindow(ToolWindowId::DebuggerWin));
  ASSERT_NE(debugger, nullptr);
  wxDisassemblerWindow* view = debugger->GetDisassemblyView();
  ASSERT_TRUE(WaitFor([w] { return State(w) == ExecutionState::Paused && !wxTheApp->HasPendingEvents(); }, 10));
  ASSERT_TRUE(WaitForShown(view));
  ClickInto(view);
  const auto shown = [debugger] { return debugger->StatusBar()->GetStatusText(2).utf8_string(); };
  const auto names = [](const std::string& text, uint16_t address) {
    const std::string number = Config::Get().DebuggerResolveInHex ? utils::HexWord(address) : std::to_string(address);
    return text.rfind("Address " + number + " (", 0) == 0;
  };
  struct Move {
    const char* name;
    int key;
  };
  for (const Move& move : {Move{"Page Down", WXK_PAGEDOWN}, Move{"Page Down", WXK_PAGEDOWN}, Move{"Down", WXK_DOWN},
                           Move{"Page Up", WXK_PAGEUP}, Move{"End", WXK_END}, Move{"Home", WXK_HOME}}) {
    SCOPED_TRACE(move.name);
    const uint16_t before = view->GetCursor().address;
    Type(move.key, wxMOD_NONE);
    ASSERT_TRUE(WaitFor([&] { return view->GetCursor().address != before && !wxTheApp->HasPendingEvents(); }, 5));
    const uint16_t caret = view->GetCursor().address;
    EXPECT_TRUE(WaitFor([&] { return names(shown(), caret); }, 5))
        << shown() << " for the caret at " << caret << ", the top at " << view->GetTop().address;
  }
  w->CloseToolWindow(ToolWindowId::DebuggerWin);
  w->CloseToolWindow(ToolWindowId::DebuggerRegWin);
  HostGuard guard(*w->Runner());
  guard.Host().SetPaused(false);
}

// The memory dump's key table, each key pressed again and again: B bytes a
// row, R rows; the cursor's cell, and the top address when the view scrolls.
TEST_F(ShortcutsTest, TheMemoryDumpKeysWorkPressedRepeatedly) {
  MainWin* w = s_window;
  ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::DebuggerMemory));
  WaitForShown(w->GetToolWindow(ToolWindowId::DebuggerMemory));
  auto* dump = dynamic_cast<DebuggerMemoryPageDump*>(
      FindDescendant<DebuggerMemoryPageDump>(w->GetToolWindow(ToolWindowId::DebuggerMemory)));
  ASSERT_NE(dump, nullptr);
  dump->SetTopAddress(0x8000);
  ClickInto(dump);
  const auto state = [dump] { return dump->GetCursor(); };
  using C = memory_dump::Cursor;
  using K = ViewKey<C>;
  TypeViewKeys<C>(
      dump, state,
      {K{"Home", WXK_HOME, wxMOD_NONE, 1, [](auto& b, auto& a) { return a.column == 0 && a.row == 0 && a.top == b.top; }},
       K{"Right", WXK_RIGHT, wxMOD_NONE, 3, [](auto& b, auto& a) { return a.column == b.column + 1 && a.row == 0; }},
       K{"Left", WXK_LEFT, wxMOD_NONE, 3, [](auto& b, auto& a) { return a.column == b.column - 1 && a.row == 0; }},
       K{"Left at the start of a row", WXK_LEFT, wxMOD_NONE, 1,
         [](auto& b, auto& a) { return a.top != b.top && a.row == 0 && a.column > b.column; }},
       K{"Down", WXK_DOWN, wxMOD_NONE, 3, [](auto& b, auto& a) { return a.row == b.row + 1 && a.top == b.top; }},
       K{"Up", WXK_UP, wxMOD_NONE, 2, [](auto& b, auto& a) { return a.row == b.row - 1 && a.top == b.top; }},
       K{"Page Down", WXK_PAGEDOWN, wxMOD_NONE, 3,
         [](auto& b, auto& a) { return a.top != b.top && a.row == b.row && a.column == b.column; }},
       K{"Page Up", WXK_PAGEUP, wxMOD_NONE, 3,
         [](auto& b, auto& a) { return a.top != b.top && a.row == b.row && a.column == b.column; }},
       K{"End", WXK_END, wxMOD_NONE, 2, [](auto& b, auto& a) { return a.row > 1 && a.column > 1 && a.top == b.top; }},
       K{"Down at the bottom", WXK_DOWN, wxMOD_NONE, 2, [](auto& b, auto& a) { return a.row == b.row && a.top != b.top; }},
       K{"Right at the end", WXK_RIGHT, wxMOD_NONE, 2,
         [](auto& b, auto& a) { return a.column == 0 ? a.top != b.top : a.column == b.column + 1; }},
       K{"Home again", WXK_HOME, wxMOD_NONE, 2, [](auto&, auto& a) { return a.column == 0 && a.row == 0; }},
       K{"Up at the top", WXK_UP, wxMOD_NONE, 2, [](auto& b, auto& a) { return a.row == 0 && a.top != b.top; }}});
  w->CloseToolWindow(ToolWindowId::DebuggerMemory);
  HostGuard guard(*w->Runner());
  guard.Host().SetPaused(false);
}

}  // namespace

namespace {

// The selected row of a list and the row the window acts on (the row
// itself for a list whose window keeps no choice of its own).
struct ListState {
  long selected;
  long followed;
};

void PrintTo(const ListState& s, std::ostream* out) { *out << "selected " << s.selected << " followed " << s.followed; }

// The selected row of a list, as its keys move it: Down and Up one row
// (staying at the ends), End and Home to the ends, each pressed again and
// again; the window follows the selection.
void TypeListKeys(wxListCtrl* list, const std::function<long()>& followed = nullptr) {
  ASSERT_GE(list->GetItemCount(), 2);
  ClickInto(list);
  const long last = list->GetItemCount() - 1;
  list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  RunPendingEvents();
  const auto state = [list, followed] {
    const long selected = Selected(list);
    return ListState{selected, followed ? followed() : selected};
  };
  const auto at = [](long row) {
    return [row](const ListState&, const ListState& a) { return a.selected == row && a.followed == row; };
  };
  const auto by = [last](long step) {
    return [last, step](const ListState& b, const ListState& a) {
      const long row = std::clamp(b.selected + step, 0L, last);
      return a.selected == row && a.followed == row;
    };
  };
  const int moves = static_cast<int>(std::min(last + 1, 3L));
  using K = ViewKey<ListState>;
  TypeViewKeys<ListState>(list, state,
                          {K{"Down", WXK_DOWN, wxMOD_NONE, moves, by(1)},
                           K{"Up", WXK_UP, wxMOD_NONE, moves, by(-1)},
                           K{"End", WXK_END, wxMOD_NONE, 2, at(last)},
                           K{"Home", WXK_HOME, wxMOD_NONE, 2, at(0)}});
}

// The keys of the lists (watches, tape blocks), of the registers' fields
// (a value and Enter) and of the snippets' code editor (Alt+Up and
// Alt+Down move the line, Tab indents, Backspace takes the indent back),
// typed again and again.
TEST_F(ShortcutsTest, TheListRegisterAndEditorKeysWorkPressedRepeatedly) {
  MainWin* w = s_window;
  {
    SCOPED_TRACE("watches");
    for (const char* watch : {"32768,b2", "32770,b2", "32772,b2", "32774,b2", "32776,b2"}) ASSERT_TRUE(w->AddWatch(watch));
    ASSERT_NE(w->GetToolWindow(ToolWindowId::WatchWin), nullptr);
    WaitForShown(w->GetToolWindow(ToolWindowId::WatchWin));
    wxListCtrl* list = FindChild<wxListCtrl>(w->GetToolWindow(ToolWindowId::WatchWin));
    if (list == nullptr) list = dynamic_cast<wxListCtrl*>(FindDescendant<wxListCtrl>(w->GetToolWindow(ToolWindowId::WatchWin)));
    ASSERT_NE(list, nullptr);
    TypeListKeys(list);
    w->CloseToolWindow(ToolWindowId::WatchWin);
  }
  {
    SCOPED_TRACE("tape blocks");
    Config::Get().TapeAutoLoad = false;
    // Three code files: six blocks.
    const std::vector<uint8_t> tape = CodeTape({"code0", "code1", "code2"});
    const auto file = velvtest::MakeTempDir("viewkeys") / "six.tap";
    velvtest::WriteFileBytes(file, tape);
    ASSERT_TRUE(w->Files().LoadFile(file.string(), false, true));
    ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::TapeBrowserWin));
    WaitForShown(w->GetToolWindow(ToolWindowId::TapeBrowserWin));
    auto* list = dynamic_cast<wxListCtrl*>(FindDescendant<wxListCtrl>(w->GetToolWindow(ToolWindowId::TapeBrowserWin)));
    ASSERT_NE(list, nullptr);
    WaitFor([list] { return list->GetItemCount() == 6; }, 10, "the tape's six blocks listed");
    TypeListKeys(list);
    w->CloseToolWindow(ToolWindowId::TapeBrowserWin);
  }
  {
    SCOPED_TRACE("registers");
    {
      // Paused, as in the debugger: no warning that the machine may overwrite them.
      HostGuard guard(*w->Runner());
      guard.Host().SetPaused(true);
    }
    ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::DebuggerRegWin));
    WaitForShown(w->GetToolWindow(ToolWindowId::DebuggerRegWin));
    wxTopLevelWindow* regs = w->GetToolWindow(ToolWindowId::DebuggerRegWin);
    const auto reg = [w](bool de) {
      HostGuard guard(*w->Runner());
      const velvz80::Z80& z = guard.Host().GetMachine()->GetZ80();
      return static_cast<int>(de ? z.DE.W : z.BC.W);
    };
    for (const auto& [id, text, value] : {std::tuple{1004, "2", 2}, std::tuple{1004, "5", 5},
                                          std::tuple{1005, "7", 7}, std::tuple{1005, "9", 9}}) {
      SCOPED_TRACE(text);
      ClickInto(regs->FindWindow(id));
      Type('A', wxMOD_CONTROL);  // the field's text selected, to be typed over
      for (const char* c = text; *c != 0; ++c) Type(*c, wxMOD_NONE);
      Type(WXK_RETURN, wxMOD_NONE);
      EXPECT_TRUE(WaitFor([&] { return reg(id == 1005) == value; }, 5)) << reg(id == 1005);
    }
    w->CloseToolWindow(ToolWindowId::DebuggerRegWin);
    HostGuard guard(*w->Runner());
    guard.Host().SetPaused(false);
  }
  {
    SCOPED_TRACE("code editor");
    ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::SnippetEditorWin));
    WaitForShown(w->GetToolWindow(ToolWindowId::SnippetEditorWin));
    auto* editor = dynamic_cast<wxStyledTextCtrl*>(
        FindDescendant<wxStyledTextCtrl>(w->GetToolWindow(ToolWindowId::SnippetEditorWin)));
    ASSERT_NE(editor, nullptr);
    ClickInto(editor);
    editor->SetText("first\nsecond\nthird\nfourth\n");
    editor->GotoLine(0);
    const auto lines = [editor] { return editor->GetText().utf8_string(); };
    using K = ViewKey<std::string>;
    TypeViewKeys<std::string>(
        editor, lines,
        {K{"Alt+Down", WXK_DOWN, wxMOD_ALT, 1, [](auto&, auto& a) { return a == "second\nfirst\nthird\nfourth\n"; }},
         K{"Alt+Down again", WXK_DOWN, wxMOD_ALT, 1, [](auto&, auto& a) { return a == "second\nthird\nfirst\nfourth\n"; }},
         K{"Alt+Up", WXK_UP, wxMOD_ALT, 1, [](auto&, auto& a) { return a == "second\nfirst\nthird\nfourth\n"; }},
         K{"Alt+Up again", WXK_UP, wxMOD_ALT, 1, [](auto&, auto& a) { return a == "first\nsecond\nthird\nfourth\n"; }},
         K{"Home (the moved line no longer selected)", WXK_HOME, wxMOD_NONE, 1, [](auto& b, auto& a) { return a == b; }},
         K{"Tab", WXK_TAB, wxMOD_NONE, 2,
           [](auto& b, auto& a) { return a.size() == b.size() + 1 && a.rfind("\t", 0) == 0; }},
         K{"Backspace", WXK_BACK, wxMOD_NONE, 2, [](auto& b, auto& a) { return a.size() + 1 == b.size(); }}});
    EXPECT_EQ(lines(), "first\nsecond\nthird\nfourth\n");
    EXPECT_TRUE(editor->GetSelectedText().empty());
    editor->SetText(wxEmptyString);
    w->CloseToolWindow(ToolWindowId::SnippetEditorWin);
  }
}

}  // namespace

namespace {

// The drive lists of a +3's disk window and of an Interface 1's microdrive
// window: Up, Down, Home and End pressed again and again move the selection
// and the window's chosen drive with it; Enter and Space on a microdrive
// that holds a cartridge open its map (on an empty one, nothing).
TEST_F(ShortcutsTest, TheDiskAndMicrodriveListKeysWorkPressedRepeatedly) {
  MainWin* w = s_window;
  Config& config = Config::Get();
  config.EnablePlus3DriveB = true;
  config.ShowFloppyWhenPresent = false;
  config.ShowFloppyWhenAccessed = false;
  config.ShowMicrodriveWhenPresent = false;
  config.ShowMicrodriveWhenAccessed = false;
  config.ShowMicrodriveMapToo = false;
  HandSettingsToHost(w);
  {
    SCOPED_TRACE("disk drives");
    ASSERT_TRUE(w->SelectMachine(static_cast<int32_t>(Model::spectrum_plus3)));
    ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::DiskControl));
    auto* win = dynamic_cast<DiskControl*>(w->GetToolWindow(ToolWindowId::DiskControl));
    ASSERT_NE(win, nullptr);
    auto* list = dynamic_cast<wxListCtrl*>(win->FindWindow(1007));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return list->GetItemCount() == 2; }, 5));
    TypeListKeys(list, [win] { return static_cast<long>(win->GetMap()->GetDrive()); });
    w->CloseToolWindow(ToolWindowId::DiskControl);
  }
  {
    SCOPED_TRACE("microdrives");
    ASSERT_TRUE(w->SelectMachine(static_cast<int32_t>(Model::spectrum_48k)));
    {
      HostGuard guard(*w->Runner());
      ASSERT_TRUE(guard.Host().GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1),
                                                                   true, 4));
    }
    ASSERT_TRUE(w->OpenToolWindow(ToolWindowId::MicrodriveControl));
    auto* win = dynamic_cast<MicrodriveControl*>(w->GetToolWindow(ToolWindowId::MicrodriveControl));
    ASSERT_NE(win, nullptr);
    auto* list = dynamic_cast<wxListCtrl*>(win->FindWindow(microdrive_form_id::kUnitList));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitFor([list] { return list->GetItemCount() == 4; }, 5));
    TypeListKeys(list, [win] { return static_cast<long>(win->CurrentUnit() - 1); });

    // A cartridge in unit 3.
    const auto cartridge = velvtest::MakeTempDir("listkeys") / "unit3.mdr";
    velvtest::WriteFileBytes(cartridge,
                             velvtest::ReadFileBytes(velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr")));
    list->SetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    RunPendingEvents();
    {
      DialogScript script;
      script.ExpectFile("Load Microdrive Image", cartridge.string());
      PostCommand(win, wxID_OPEN);
      ASSERT_TRUE(script.AllAnswered());
    }
    const auto map = [w] { return dynamic_cast<MicrodriveMap*>(w->GetToolWindow(ToolWindowId::MicrodriveMap)); };
    for (const int key : {WXK_RETURN, WXK_SPACE}) {
      SCOPED_TRACE(key);
      ClickInto(list);
      Type(WXK_HOME, wxMOD_NONE);
      Type(key, wxMOD_NONE);  // unit 1 holds none
      Type(WXK_DOWN, wxMOD_NONE);
      Type(WXK_DOWN, wxMOD_NONE);
      ASSERT_TRUE(WaitFor([list] { return Selected(list) == 2; }, 5));
      EXPECT_EQ(map(), nullptr);
      Type(key, wxMOD_NONE);
      EXPECT_TRUE(WaitFor([&] { return map() != nullptr && map()->CurrentUnit() == 3; }, 5));
      EXPECT_EQ(win->CurrentUnit(), 3);
      w->CloseToolWindow(ToolWindowId::MicrodriveMap);
      ASSERT_TRUE(WaitFor([&] { return map() == nullptr; }, 5));
    }
    w->CloseToolWindow(ToolWindowId::MicrodriveControl);
    HostGuard guard(*w->Runner());
    guard.Host().GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), false, 0);
  }
}

}  // namespace

namespace {

// Clicks the title of a menu in the window's menu bar (GTK's own widgets:
// wxWidgets tells no place of a title).
bool ClickMenuTitle(wxFrame* frame, const char* label) {
  GtkWidget* bar = frame->GetMenuBar()->GetHandle();
  GList* items = gtk_container_get_children(GTK_CONTAINER(bar));
  bool clicked = false;
  for (GList* at = items; at != nullptr && !clicked; at = at->next) {
    GtkWidget* item = GTK_WIDGET(at->data);
    if (!GTK_IS_MENU_ITEM(item) || wxString::FromUTF8(gtk_menu_item_get_label(GTK_MENU_ITEM(item))) != label) continue;
    GtkAllocation area;
    gtk_widget_get_allocation(item, &area);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(item), &x, &y);
    wxUIActionSimulator sim;
    sim.MouseMove(x + area.x + area.width / 2, y + area.y + area.height / 2);
    DeliverInput();
    sim.MouseClick();
    clicked = true;
  }
  g_list_free(items);
  return clicked;
}

// Machine -> Machine -> "ZX Spectrum 48K" chosen on a paused 48K (the menu
// clicked, the item reached with the keys): a fresh 48K that runs, and its
// item ticked again.
TEST_F(ShortcutsTest, ChoosingTheRunningModelMakesItAfreshAndRuns) {
  MainWin* w = s_window;
  const auto stamp = [w] {
    HostGuard guard(*w->Runner());
    return guard.Host().GetMachine()->GetConfigurationStamp();
  };
  {
    HostGuard guard(*w->Runner());
    ASSERT_EQ(guard.Host().GetMachine()->GetModel(), static_cast<int32_t>(Model::spectrum_48k));
    guard.Host().SetPaused(true);
  }
  const int32_t before = stamp();
  wxMenuItem* item = w->GetMenuBar()->FindItem(1048);
  ASSERT_NE(item, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    FocusPicture(w);
    // Down to Pause (Mute is disabled while paused), then to the Machine
    // submenu (past Set Speed and Throttle), Right into it, Down to the 48K.
    ASSERT_TRUE(ClickMenuTitle(w, "_Machine"));
    ASSERT_TRUE(WaitFor([w] { return w->IsMenuOpen(); }, 5));
    for (const int key : {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_DOWN, WXK_DOWN}) {
      Type(key, wxMOD_NONE);
    }
    Type(WXK_RETURN, wxMOD_NONE);
    EXPECT_TRUE(WaitFor([&] { return stamp() != before && State(w) == ExecutionState::Running; }, 10))
        << stamp() << " " << static_cast<int>(State(w)) << " last command " << w->LastCommandId();
    EXPECT_TRUE(item->IsChecked());
    {
      HostGuard guard(*w->Runner());
      EXPECT_EQ(guard.Host().GetMachine()->GetModel(), static_cast<int32_t>(Model::spectrum_48k));
      guard.Host().SetPaused(true);
    }
  }
  HostGuard guard(*w->Runner());
  guard.Host().SetPaused(false);
}

}  // namespace
