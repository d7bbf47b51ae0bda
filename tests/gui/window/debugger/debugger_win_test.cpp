// The debugger window on a real main window: opening pauses the machine and
// shows the PC, the steps and Run To Here stop where they should, a
// breakpoint hit reopens a closed debugger, Delete All asks first, F10 and
// Shift+F10 reach the debugger, and a host without a machine shows nothing.

#include <gtest/gtest.h>

#include <vector>

#include <wx/bitmap.h>
#include <wx/checklst.h>
#include <wx/dcmemory.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/app.h>

#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "debugger/edit_breakpoint_dlg.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"

namespace {

using namespace guitest;

class DebuggerWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config& config = Config::Get();
    config.ReopenToolsOnStartup = false;
    config.DebuggerShowCallStack = true;
    config.DebuggerShowBreakpointHitMsg = false;
    config.DebuggerShowSingleStepTimes = true;
    config.DebuggerResolveInHex = true;
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    m_window = OpenMainWindow(options);
  }
  void TearDown() override { CloseMainWindow(m_window); }

  DebuggerWin* Debugger() {
    return dynamic_cast<DebuggerWin*>(m_window->GetToolWindow(ToolWindowId::DebuggerWin));
  }

  DebuggerWin* Open() {
    PostCommand(m_window, 1032);  // "Debugger"
    EXPECT_TRUE(WaitFor([this] { return Debugger() != nullptr; }, 10));
    if (Debugger() != nullptr) WaitForShown(Debugger());
    return Debugger();
  }

  MachineRunThread& Runner() { return *m_window->Runner(); }

  ExecutionState State() {
    HostGuard guard(Runner());
    return guard.Host().GetExecutionState();
  }

  uint16_t Pc() {
    HostGuard guard(Runner());
    return guard.Host().GetMachine()->GetZ80().PC;
  }

  // Code at `at` with the PC there, the stack at 0xF000 and interrupts off.
  void Code(const std::vector<uint8_t>& code, uint16_t at = 0x8000) {
    HostGuard guard(Runner());
    Machine& m = *guard.Host().GetMachine();
    for (std::size_t i = 0; i < code.size(); ++i) m.WriteByte(static_cast<uint16_t>(at + i), code[i]);
    velvz80::Z80& z = m.GetZ80();
    z.PC = at;
    z.SP = 0xF000;
    z.IFF1 = z.IFF2 = 0;
    z.Halted = false;
  }

  PageDescriptor At(uint16_t address) {
    HostGuard guard(Runner());
    const Machine& m = *guard.Host().GetMachine();
    return PageDescriptor{address, m.Memory().GetSlotRAMPage(address >> 10u), m.Memory().GetSlotROMPage(address >> 10u)};
  }

  static std::string Field(DebuggerWin* d, int field) {
    return d->StatusBar()->GetStatusText(field).utf8_string();
  }

  static bool ToolEnabled(DebuggerWin* d, int id) { return d->ToolBar()->GetToolEnabled(id); }

  static bool ItemEnabled(DebuggerWin* d, wxMenu* menu, int id) {
    d->UpdateMenu(menu);
    wxMenuItem* item = menu->FindItem(id);
    return item != nullptr && item->IsEnabled();
  }

  MainWin* m_window = nullptr;
};

TEST_F(DebuggerWinTest, OpeningPausesARunningMachineAndShowsThePc) {
  ASSERT_EQ(State(), ExecutionState::Running);
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetTitle(), "Velvane Debugger");
  EXPECT_EQ(State(), ExecutionState::Paused);
  {
    HostGuard guard(Runner());
    EXPECT_TRUE(guard.Host().GetPauseOnCreation());
  }
  EXPECT_EQ(d->GetViewCursor(), At(Pc()));
  // The tools follow the state; the views are filled.
  EXPECT_TRUE(ToolEnabled(d, 1023));
  EXPECT_FALSE(ToolEnabled(d, 1024));
  EXPECT_TRUE(ToolEnabled(d, 1025) && ToolEnabled(d, 1028));
  EXPECT_FALSE(ToolEnabled(d, 1019) || ToolEnabled(d, 1020));
  EXPECT_EQ(Field(d, 0).rfind("Paused (0bpts)", 0), 0u) << Field(d, 0);
  EXPECT_EQ(Field(d, 1).rfind("T-States: ", 0), 0u) << Field(d, 1);
  EXPECT_NE(Field(d, 1).find(" / 69888"), std::string::npos);
  EXPECT_EQ(Field(d, 2).rfind("Address $", 0), 0u) << Field(d, 2);
  EXPECT_EQ(d->StackList()->GetItemCount(), 8);
  ASSERT_EQ(d->BreakpointList()->GetCount(), 1u);
  EXPECT_EQ(d->BreakpointList()->GetString(0), "Double-click to add a breakpoint");
  EXPECT_TRUE(d->BreakpointIds().empty());
  EXPECT_EQ(d->RomChoice()->GetStringSelection(), "ROM 48K*");
  EXPECT_FALSE(d->RomChoice()->IsEnabled());
  // The view commands are there; the running ones follow the state.
  EXPECT_TRUE(ItemEnabled(d, d->ViewMenu(), 1015));
  EXPECT_TRUE(ItemEnabled(d, d->ViewMenu(), 1021));
  EXPECT_TRUE(ItemEnabled(d, d->DebugMenu(), 1025));
  EXPECT_FALSE(ItemEnabled(d, d->DebugMenu(), 1024));
  EXPECT_FALSE(ItemEnabled(d, d->DebugMenu(), 1036));  // no breakpoints

  // Go runs the machine again, with the tools in step.
  PostCommand(d, 1023);
  EXPECT_TRUE(WaitFor([&] { return ToolEnabled(d, 1024); }, 5));
  EXPECT_EQ(State(), ExecutionState::Running);
  EXPECT_FALSE(ToolEnabled(d, 1025));
  EXPECT_EQ(Field(d, 1), "(not available when running)");
  EXPECT_FALSE(d->StackList()->IsEnabled());
  PostCommand(d, 1024);
  EXPECT_TRUE(WaitFor([&] { return ToolEnabled(d, 1023); }, 5));
  EXPECT_EQ(State(), ExecutionState::Paused);
}

// The top of the cyan PC bar in a picture of the view as its paint handler
// draws it; -1 when there is none.
int PcBarInPicture(wxDisassemblerWindow* view) {
  const wxSize size = view->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  {
    wxMemoryDC dc(bitmap);
    view->Draw(dc, size.x, size.y);
  }
  const wxImage shot = bitmap.ConvertToImage();
  const int x = view->GetLineHeight() + 4;
  for (int y = 0; y < shot.GetHeight(); ++y) {
    if (shot.GetRed(x, y) == 0 && shot.GetGreen(x, y) == 255 && shot.GetBlue(x, y) == 255) return y;
  }
  return -1;
}

TEST_F(DebuggerWinTest, StepIntoAdvancesThePcAndItsBar) {
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  Code({0x00, 0x3E, 0x05});  // NOP; LD A,5
  wxDisassemblerWindow* view = d->GetDisassemblyView();
  PostCommand(d, 1037);  // Show Next Instruction
  EXPECT_TRUE(WaitFor([&] { return view->GetPcRowY() >= 0; }, 5));
  const int before = PcBarInPicture(view);
  EXPECT_EQ(before, view->GetPcRowY());

  PostCommand(d, 1025);
  EXPECT_EQ(Pc(), 0x8001);
  EXPECT_TRUE(WaitFor([&] { return d->GetViewCursor() == At(0x8001); }, 5));
  // The bar is drawn one row further down.
  EXPECT_EQ(PcBarInPicture(view), before + view->GetLineHeight());
  EXPECT_EQ(view->GetPcRowY(), before + view->GetLineHeight());
  EXPECT_TRUE(WaitFor([&] { return Field(d, 1).find("(4 elapsed)") != std::string::npos; }, 5)) << Field(d, 1);
  PostCommand(d, 1025);
  EXPECT_EQ(Pc(), 0x8003);
  EXPECT_TRUE(WaitFor([&] { return Field(d, 1).find("(7 elapsed)") != std::string::npos; }, 5)) << Field(d, 1);
}

TEST_F(DebuggerWinTest, StepOverACallAndRunToHereStopWhereExpected) {
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  // CALL $9000; NOP; NOP; JR $ with the routine a RET; the return address
  // on the stack reads the same way for Step Out.
  Code({0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0xFE}, 0x8003);
  Code({0xC9}, 0x9000);
  Code({0xCD, 0x00, 0x90});
  PostCommand(d, 1026);
  EXPECT_TRUE(WaitFor([&] { return State() == ExecutionState::Paused && Pc() == 0x8003; }, 10)) << Pc();
  // The stop forgets the run-to breakpoint.
  EXPECT_TRUE(WaitFor([&] {
    HostGuard guard(Runner());
    return guard.Host().Debugger().GetRunToBreakpointId() == 0;
  }, 5));
  // A plain instruction is stepped.
  PostCommand(d, 1026);
  EXPECT_EQ(Pc(), 0x8004);

  d->GetDisassemblyView()->GoToAddress(At(0x8006), true, false);
  EXPECT_TRUE(WaitFor([&] { return d->GetCursorLocation() == At(0x8006); }, 5));
  PostCommand(d, 1028);
  EXPECT_TRUE(WaitFor([&] { return State() == ExecutionState::Paused && Pc() == 0x8006; }, 10)) << Pc();
  EXPECT_TRUE(WaitFor([&] { return d->GetViewCursor() == At(0x8006); }, 5));

  // Step Out runs to the word at the top of the stack.
  {
    HostGuard guard(Runner());
    Machine& m = *guard.Host().GetMachine();
    m.GetZ80().SP = 0xEFFE;
    m.WriteByte(0xEFFE, 0x03);
    m.WriteByte(0xEFFF, 0x80);
    m.GetZ80().PC = 0x9000;
    m.WriteByte(0x9000, 0x00);  // NOP, then the RET
    m.WriteByte(0x9001, 0xC9);
  }
  PostCommand(d, 1027);
  EXPECT_TRUE(WaitFor([&] { return State() == ExecutionState::Paused && Pc() == 0x8003; }, 10)) << Pc();
}

TEST_F(DebuggerWinTest, ABreakpointHitWithTheDebuggerClosedReopensIt) {
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  Code({0x00, 0x00, 0x18, 0xFC});  // NOP; NOP; JR back
  // The editor opens on the cursor's row; OK adds the breakpoint there.
  d->GetDisassemblyView()->GoToAddress(At(0x8001), true, false);
  ASSERT_TRUE(WaitFor([&] { return d->GetCursorLocation() == At(0x8001); }, 5));
  bool edited = false;
  wxTheApp->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* editor = dynamic_cast<EditBreakpointDlg*>(window);
      if (editor == nullptr) continue;
      edited = true;
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(editor->FindWindow(wxID_OK));
      editor->GetEventHandler()->ProcessEvent(ok);
    }
  });
  PostCommand(d, 1030);  // "Add Breakpoint At Cursor"
  EXPECT_TRUE(edited);
  EXPECT_TRUE(WaitFor([&] { return d->BreakpointIds().size() == 1; }, 5));
  ASSERT_EQ(d->BreakpointIds().size(), 1u);
  const uint32_t id = d->BreakpointIds()[0];
  {
    HostGuard guard(Runner());
    const Breakpoint* added = guard.Host().GetMachine()->Breakpoints().FindBreakpoint(id);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->address, 0x8001);
  }
  EXPECT_TRUE(d->BreakpointList()->IsChecked(0));

  // Closing tells about the active breakpoint and lets the machine run.
  {
    DialogScript script;
    script.Expect("There are breakpoints active.", wxID_OK);
    d->Close(false);
    EXPECT_TRUE(WaitFor([&] { return Debugger() == nullptr; }, 5));
    EXPECT_TRUE(script.AllAnswered());
  }
  {
    HostGuard guard(Runner());
    EXPECT_FALSE(guard.Host().GetPauseOnCreation());
  }
  // The hit pauses the machine and the debugger comes back with its reason.
  EXPECT_TRUE(WaitFor([&] { return Debugger() != nullptr; }, 10));
  d = Debugger();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(State(), ExecutionState::Paused);
  EXPECT_EQ(Pc(), 0x8001);
  EXPECT_EQ(Field(d, 0), "Breakpoint #" + std::to_string(id)) << Field(d, 0);
  EXPECT_EQ(d->GetViewCursor(), At(0x8001));

  // Hit again while open: the stop reason comes with the queued event.
  d->StatusBar()->SetStatusText("", 0);
  PostCommand(d, 1023);
  EXPECT_TRUE(WaitFor([&] { return Field(d, 0) == "Breakpoint #" + std::to_string(id); }, 10)) << Field(d, 0);
  EXPECT_EQ(State(), ExecutionState::Paused);
  EXPECT_EQ(Pc(), 0x8001);
}

TEST_F(DebuggerWinTest, DeleteAllAsksFirstAndTheListFollows) {
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  {
    HostGuard guard(Runner());
    Machine& m = *guard.Host().GetMachine();
    Breakpoint breakpoint;
    breakpoint.address = 0x8000;
    m.Breakpoints().AddBreakpoint(breakpoint);
    breakpoint.address = 0x9000;
    breakpoint.enabled = false;
    m.Breakpoints().AddBreakpoint(breakpoint);
  }
  EXPECT_TRUE(WaitFor([&] { return d->BreakpointIds().size() == 2; }, 5));
  EXPECT_TRUE(d->BreakpointList()->IsChecked(0));
  EXPECT_FALSE(d->BreakpointList()->IsChecked(1));
  EXPECT_TRUE(ItemEnabled(d, d->DebugMenu(), 1036));
  {
    DialogScript script;
    script.Expect("Do you wish to delete all breakpoints?", wxID_NO);
    PostCommand(d, 1036);
    EXPECT_TRUE(script.AllAnswered());
  }
  FinishHostJobs(m_window);  // a deletion the No would have left to the machine has run
  RunPendingEvents();
  EXPECT_EQ(d->BreakpointIds().size(), 2u);
  {
    DialogScript script;
    script.Expect("Do you wish to delete all breakpoints?", wxID_YES);
    PostCommand(d, 1036);
    EXPECT_TRUE(script.AllAnswered());
  }
  EXPECT_TRUE(WaitFor([&] { return d->BreakpointIds().empty(); }, 5));
  EXPECT_EQ(d->BreakpointList()->GetString(0), "Double-click to add a breakpoint");
  EXPECT_FALSE(ItemEnabled(d, d->DebugMenu(), 1036));
  // With no breakpoints left nothing is asked.
  DialogScript none;
  PostCommand(d, 1036);
  EXPECT_TRUE(none.Shown().empty());
}

// The frame takes F10 and Shift+F10 before the toolkit's own meaning (menu
// bar, context menu). Simulated X key presses lose their modifiers or their
// focus now and then on a loaded virtual screen, so the keys are handed to the
// frame's key hook the way the toolkit hands them over.
TEST_F(DebuggerWinTest, F10AndShiftF10ReachTheDebugger) {
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  Code({0xCD, 0x00, 0x90, 0x18, 0xFE});  // CALL $9000; JR $
  Code({0x00, 0x00, 0xC9}, 0x9000);       // NOP; NOP; RET
  Code({0xCD, 0x00, 0x90});
  wxWindow* view = d->GetDisassemblyView();
  const auto press = [&](int modifiers) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F10;
    key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    key.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    key.SetEventObject(view);
    key.SetId(view->GetId());
    view->GetEventHandler()->ProcessEvent(key);
  };
  press(wxMOD_NONE);
  EXPECT_TRUE(WaitFor([&] { return State() == ExecutionState::Paused && Pc() == 0x8003; }, 10)) << Pc();
  EXPECT_EQ(m_window->IsMenuOpen(), false);

  // Into the routine, then out of it.
  Code({0xCD, 0x00, 0x90});
  PostCommand(d, 1025);
  ASSERT_EQ(Pc(), 0x9000);
  RunPendingEvents();  // the window shows the step
  press(wxMOD_SHIFT);
  EXPECT_TRUE(WaitFor([&] { return State() == ExecutionState::Paused && Pc() == 0x8003; }, 10)) << Pc();
}

TEST_F(DebuggerWinTest, WithoutAMachineTheWindowOpensEmpty) {
  {
    HostGuard guard(Runner());
    guard.Host().DestroyMachine();
  }
  DebuggerWin* d = Open();
  ASSERT_NE(d, nullptr);
  for (int id : {1023, 1024, 1025, 1026, 1027, 1028}) EXPECT_FALSE(ToolEnabled(d, id)) << id;
  EXPECT_EQ(d->StackList()->GetItemCount(), 0);
  EXPECT_TRUE(d->BreakpointIds().empty());
  EXPECT_EQ(d->RomChoice()->GetStringSelection(), "n/a");
  EXPECT_EQ(d->RamChoice()->GetStringSelection(), "n/a");
  EXPECT_EQ(Field(d, 2), "");
  for (int id : {1023, 1025, 1026, 1027, 1028, 1031, 1034, 1036, 1037, 1038}) {
    EXPECT_FALSE(ItemEnabled(d, d->DebugMenu(), id)) << id;
  }
  // Commands sent anyway do nothing and ask nothing.
  DialogScript none;
  for (int id : {1023, 1024, 1025, 1026, 1027, 1028, 1031, 1034, 1035, 1036, 1037, 1038, 5123}) {
    PostCommand(d, id);
  }
  FinishHostJobs(m_window);  // what they may have left to the machine has run
  RunPendingEvents();
  EXPECT_TRUE(none.Shown().empty());
  // A machine chosen while the debugger is open fills it.
  EXPECT_TRUE(m_window->SelectMachine(static_cast<int32_t>(Model::spectrum_48k)));
  EXPECT_TRUE(WaitFor([&] { return d->RomChoice()->GetStringSelection() == "ROM 48K*"; }, 20));
  PostCommand(d, 1024);
  EXPECT_TRUE(WaitFor([&] { return d->StackList()->GetItemCount() == 8 && ToolEnabled(d, 1025); }, 20));
  EXPECT_EQ(Field(d, 0).rfind("Paused (", 0), 0u) << Field(d, 0);
}

}  // namespace
