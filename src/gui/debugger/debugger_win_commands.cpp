// The debugger window's event table and its commands: execution control
// (Go, Break, the steps, Run To Here, Show and Set Next Instruction), the
// breakpoint commands and list, the page selectors, the menus and closing.

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "debugger/debugger_log.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "debugger/edit_breakpoint_dlg.h"
#include "message_boxes.h"
#include "tool_window_owner.h"

namespace {

// The instructions that Step Over runs through: calls, restarts, DJNZ, HALT
// and the repeating block instructions.
bool IsSteppedOver(uint8_t opcode, uint8_t next) {
  // The second byte matters only after the ED prefix; every other listed opcode decides alone. CD
  // gives true whatever follows, ED B0 (LDIR) gives true, and ED A0 (LDI, which does not repeat)
  // gives false, so Step Over executes it as a plain single step.
  switch (opcode) {
    case 0x10: case 0x76: case 0xCD:
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: case 0xE4: case 0xEC: case 0xF4: case 0xFC:
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:
      return true;
    case 0xED:
      return (next >= 0xB0 && next <= 0xB3) || (next >= 0xB8 && next <= 0xBB);
    default:
      return false;
  }
}

}  // namespace

void DebuggerWin::BindEvents() {
  using namespace debugger_id;
  // Menu items, tool buttons and the events queued by other code all arrive as wxEVT_MENU and
  // differ only by id, so one handler can serve several sources. Show Next Instruction and Run To
  // Here are each bound twice for that reason: once for the command's id and once for the queued
  // event's id.
  Bind(wxEVT_IDLE, &DebuggerWin::OnIdle, this);
  Bind(wxEVT_MENU, &DebuggerWin::OnDisassemblyLineChanged, this, debugger_event::kLineChanged);
  Bind(wxEVT_MENU, &DebuggerWin::OnBreakpointHit, this, debugger_event::kBreakpointHit);
  Bind(wxEVT_MENU, &DebuggerWin::OnPauseResumed, this, debugger_event::kPauseResumed);
  Bind(wxEVT_MENU, &DebuggerWin::OnShowNextInstruction, this, debugger_event::kShowNextInstruction);
  Bind(wxEVT_CLOSE_WINDOW, &DebuggerWin::OnClose, this);
  Bind(wxEVT_MENU_OPEN, &DebuggerWin::OnMenuOpen, this);
  Bind(wxEVT_MENU_CLOSE, &DebuggerWin::OnMenuClose, this);
  Bind(wxEVT_CHAR_HOOK, &DebuggerWin::OnCharHook, this);
  Bind(wxEVT_TEXT_ENTER, &DebuggerWin::OnConsoleLine, this, kCommandText);
  Bind(wxEVT_BUTTON, &DebuggerWin::OnConsoleLine, this, kEvaluate);
  Bind(wxEVT_LISTBOX_DCLICK, &DebuggerWin::OnBreakpointDoubleClick, this, kBreakpointList);
  Bind(wxEVT_CHECKLISTBOX, &DebuggerWin::OnBreakpointChecked, this, kBreakpointList);
  Bind(wxEVT_CHOICE, &DebuggerWin::OnRomSelected, this, kRomChoice);
  Bind(wxEVT_CHOICE, &DebuggerWin::OnRamSelected, this, kRamChoice);
  Bind(wxEVT_MENU, &DebuggerWin::OnExit, this, kExit);
  Bind(wxEVT_MENU, &DebuggerWin::OnFindMemory, this, kFindMemory);
  Bind(wxEVT_MENU, &DebuggerWin::OnFindReplaceMemory, this, kFindReplaceMemory);
  Bind(wxEVT_MENU, &DebuggerWin::OnWriteMemory, this, kWriteMemory);
  Bind(wxEVT_MENU, &DebuggerWin::OnDebuggerOptions, this, kDebuggerOptions);
  Bind(wxEVT_MENU, &DebuggerWin::OnRefresh, this, kRefresh);
  Bind(wxEVT_MENU, &DebuggerWin::OnBreak, this, kBreak);
  Bind(wxEVT_MENU, &DebuggerWin::OnStepInto, this, kStepInto);
  Bind(wxEVT_MENU, &DebuggerWin::OnStepOver, this, kStepOver);
  Bind(wxEVT_MENU, &DebuggerWin::OnStepOut, this, kStepOut);
  Bind(wxEVT_MENU, &DebuggerWin::OnRunToHere, this, kRunToHere);
  Bind(wxEVT_MENU, &DebuggerWin::OnGo, this, kGo);
  Bind(wxEVT_MENU, &DebuggerWin::OnAddBreakpointAtCursor, this, kAddBreakpointAtCursor);
  Bind(wxEVT_MENU, &DebuggerWin::OnAddBreakpoint, this, kAddBreakpoint);
  Bind(wxEVT_MENU, &DebuggerWin::OnToggleBreakpoint, this, kToggleBreakpoint);
  Bind(wxEVT_MENU, &DebuggerWin::OnBreakOnBranch, this, kBreakOnBranch);
  Bind(wxEVT_MENU, &DebuggerWin::OnBreakOnNoBranch, this, kBreakOnNoBranch);
  Bind(wxEVT_MENU, &DebuggerWin::OnEnableAllBreakpoints, this, kEnableAll);
  Bind(wxEVT_MENU, &DebuggerWin::OnDisableAllBreakpoints, this, kDisableAll);
  Bind(wxEVT_MENU, &DebuggerWin::OnDeleteAllBreakpoints, this, kDeleteAll);
  Bind(wxEVT_MENU, &DebuggerWin::OnShowNextInstruction, this, kShowNextInstruction);
  Bind(wxEVT_MENU, &DebuggerWin::OnSetNextInstruction, this, kSetNextInstruction);
  Bind(wxEVT_MENU, &DebuggerWin::OnRunToHere, this, debugger_event::kRunToHere);
  Bind(wxEVT_MENU, &DebuggerWin::OnNavigateBackward, this, kNavigateBackward);
  Bind(wxEVT_MENU, &DebuggerWin::OnNavigateForward, this, kNavigateForward);
  // A range of sixteen ids, 16646 to 16661, shares one handler, which passes the id itself on to
  // the view. The view's history menu has to stay within these ids for its entries to be heard.
  Bind(wxEVT_MENU, &DebuggerWin::OnNavigationHistory, this, 16646, 16661);
  // The history menu is filled before the tool shows it.
  Bind(
      wxEVT_TOOL_DROPDOWN,
      [this](wxCommandEvent& event) {
        m_disassembly->FillNavigationMenu(m_navigationMenu);
        // Skipping lets the toolkit carry on and pop the menu up; if the event ended here, the
        // menu would be filled but not shown.
        event.Skip();
      },
      kNavigateBackward);
  BindViewCommands();
}

// ---- Execution control ----------------------------------------------------------------------

void DebuggerWin::OnGo(wxCommandEvent&) {
  Job([](MachineHost& host) {
    if (host.GetMachine() == nullptr) return;
    // A target left by an earlier step or Run To Here is dropped while the machine is still
    // stopped, so that Go does not end at an old destination.
    host.Debugger().RemoveRunToBreakpoint();
    ResumeExecution(host);
  });
}

void DebuggerWin::OnBreak(wxCommandEvent&) {
  Job([](MachineHost& host) {
    // Break also clears what a step or Run To Here left in progress, the timing and the temporary
    // breakpoint, even when the machine is already paused. Only the pausing itself depends on the
    // state.
    host.Debugger().CancelStepTiming();
    if (host.GetExecutionState() != ExecutionState::Paused) host.SetPaused(true);
    host.Debugger().RemoveRunToBreakpoint();
  });
}

void DebuggerWin::OnStepInto(wxCommandEvent&) {
  Job([](MachineHost& host) { host.SingleStep(); });
}

void DebuggerWin::OnStepOver(wxCommandEvent&) {
  Job([](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return;
    // The PC is read, the instruction judged and the step started in one job on the host's thread,
    // so the decision cannot be made on a PC that has since moved.
    const uint16_t pc = machine->GetZ80().PC;
    // The cast wraps the address of the second byte: with the PC at 0xFFFF it is read from 0x0000.
    if (IsSteppedOver(machine->ReadByte(pc), machine->ReadByte(static_cast<uint16_t>(pc + 1)))) {
      host.Debugger().StepOver();
    } else {
      host.SingleStep();
    }
  });
}

void DebuggerWin::OnStepOut(wxCommandEvent&) {
  Job([](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return;
    const uint16_t sp = machine->GetZ80().SP;
    // The word on top of the stack is taken as the return address, low byte first: with 0x34 at SP
    // and 0x12 at SP + 1 the target is 0x1234. The address of the high byte wraps at 0xFFFF like
    // any Z80 address.
    const auto target = static_cast<uint16_t>(machine->ReadByte(sp) |
                                              (machine->ReadByte(static_cast<uint16_t>(sp + 1)) << 8));
    host.Debugger().StartStepTiming();
    // RunTo takes a paged location rather than a bare 16-bit address, so the target is converted
    // with the machine at hand, in the same job that read the stack.
    host.Debugger().RunTo(DebuggerMappedLocation(*machine, target));
  });
}

void DebuggerWin::OnRunToHere(wxCommandEvent&) {
  // The caret belongs to the GUI, so it is read here, before the job, and the job gets its own
  // copy of the location. Without a row to run to, the command does nothing.
  const std::optional<PageDescriptor> cursor = GetCursorLocation();
  if (!cursor) return;
  Job([where = *cursor](MachineHost& host) {
    if (host.GetMachine() == nullptr) return;
    host.Debugger().StartStepTiming();
    host.Debugger().RunTo(where);
  });
}

void DebuggerWin::OnShowNextInstruction(wxCommandEvent&) {
  DebuggerLogLine("DebuggerWin::OnShowNextInstruction()");
  // The jump is recorded in the navigation history and does not keep the selection. ReadPc is
  // empty without a machine, and the view then stays where it is.
  if (const std::optional<PageDescriptor> pc = ReadPc()) ViewGoTo(*pc, true, false);
}

void DebuggerWin::OnSetNextInstruction(wxCommandEvent&) {
  // Nothing to ask about without a machine or a row.
  if (!GetCursorLocation() || !HasMachine()) return;
  if (!AskSuppressibleYesNo(this, 13, "Set Next Instruction To This Address?")) return;
  // The question runs its own event loop, during which the host may lose its machine, so the
  // earlier check no longer counts and is repeated.
  if (HasMachine()) m_disassembly->SetNextInstruction();
}

// ---- Breakpoints ----------------------------------------------------------------------------

void DebuggerWin::EditBreakpoint(uint32_t id, PageDescriptor where) {
  if (!HasMachine()) return;
  // The editor reads and stores the breakpoint itself.
  EditBreakpointDlg dialog(this, *m_host, id, &where, true);
  // Any other result, whether the user stored the breakpoint or cancelled, needs nothing more
  // here. Only the dialog's go-to result moves the view, to the location in this method's own
  // copy, whose address the dialog was given.
  if (dialog.ShowModal() != kBreakpointGoToResult) return;
  ViewGoTo(where, true, false);
  m_disassembly->SetFocus();
}

void DebuggerWin::OnAddBreakpoint(wxCommandEvent&) {
  // Adding passes id 0 instead of the id of a listed breakpoint, and starts from address 0 with no
  // particular RAM page or ROM.
  EditBreakpoint(0, PageDescriptor{0, RAMPage::any, ROMType::any});
}

void DebuggerWin::OnAddBreakpointAtCursor(wxCommandEvent&) {
  const std::optional<PageDescriptor> cursor = GetCursorLocation();
  // With no instruction at or above the caret this falls back to the same blank location as the
  // plain Add Breakpoint command.
  EditBreakpoint(0, cursor ? *cursor : PageDescriptor{0, RAMPage::any, ROMType::any});
}

void DebuggerWin::OnToggleBreakpoint(wxCommandEvent&) {
  if (HasMachine()) m_disassembly->ToggleBreakpoint();
}

void DebuggerWin::SetBranchBreakpoint(bool taken) {
  if (HasMachine()) m_disassembly->SetBranchBreakpoint(taken);
}

void DebuggerWin::OnBreakOnBranch(wxCommandEvent&) { SetBranchBreakpoint(true); }

void DebuggerWin::OnBreakOnNoBranch(wxCommandEvent&) { SetBranchBreakpoint(false); }

void DebuggerWin::OnEnableAllBreakpoints(wxCommandEvent&) {
  Job([](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) machine->Breakpoints().EnableAllBreakpoints(true);
  });
}

void DebuggerWin::OnDisableAllBreakpoints(wxCommandEvent&) {
  Job([](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) machine->Breakpoints().EnableAllBreakpoints(false);
  });
}

void DebuggerWin::OnDeleteAllBreakpoints(wxCommandEvent&) {
  // The list is examined first so that an empty one raises no question. Asking and deleting are
  // kept in separate steps because the message box waits for the user and must not hold up the
  // host's thread; the second job therefore looks the machine up again.
  const bool any = Job([](MachineHost& host) {
    const Machine* machine = host.GetMachine();
    return machine != nullptr && !machine->Breakpoints().GetBreakpoints().empty();
  });
  if (!any) return;
  if (ShowMessageBox("Do you wish to delete all breakpoints?", "Velvane", wxYES_NO | wxICON_QUESTION, this) !=
      wxID_YES) {
    return;
  }
  Job([](MachineHost& host) {
    if (Machine* machine = host.GetMachine()) machine->Breakpoints().DeleteAllBreakpoints();
  });
}

void DebuggerWin::OnBreakpointDoubleClick(wxCommandEvent& event) {
  const int row = event.GetInt();
  // List rows and m_breakpointIds run in parallel, so the row number indexes the ids. A row
  // outside the list, such as -1, yields id 0, the value the Add commands use.
  const uint32_t id = row >= 0 && row < static_cast<int>(m_breakpointIds.size())
                          ? m_breakpointIds[static_cast<std::size_t>(row)]
                          : 0;
  // A plain double-click opens the editor; with Ctrl held the view goes to the breakpoint's
  // location instead.
  if (!wxGetKeyState(WXK_CONTROL)) {
    EditBreakpoint(id, GetViewCursor());
    return;
  }
  // The breakpoint is copied out of the job, since a pointer into the machine's list may be used
  // only on the host's thread and could be stale by the time the GUI reads it.
  const std::optional<Breakpoint> copy = Job([id](MachineHost& host) -> std::optional<Breakpoint> {
    const Machine* machine = host.GetMachine();
    const Breakpoint* found = machine != nullptr ? machine->Breakpoints().FindBreakpoint(id) : nullptr;
    if (found == nullptr) return std::nullopt;
    return *found;
  });
  // A breakpoint deleted since the list was filled, or one with none of the low five type bits
  // set, leaves the view unmoved.
  if (!copy || (copy->type & 0x1F) == 0) return;
  ViewGoTo(copy->GetPageDescriptor(), true, false);
  m_disassembly->SetFocus();
}

void DebuggerWin::OnBreakpointChecked(wxCommandEvent& event) {
  const int row = event.GetInt();
  if (row < 0 || row >= static_cast<int>(m_breakpointIds.size())) return;
  const uint32_t id = m_breakpointIds[static_cast<std::size_t>(row)];
  // The toolkit has already flipped the box when this event arrives, so its state is the new value
  // to store, not the one to invert.
  const bool enabled = m_breakpointList->IsChecked(static_cast<unsigned int>(row));
  const bool amended = Job([id, enabled](MachineHost& host) {
    Machine* machine = host.GetMachine();
    const Breakpoint* found = machine != nullptr ? machine->Breakpoints().FindBreakpoint(id) : nullptr;
    if (found == nullptr) return false;
    // The entry found is const: the change is made on a copy and handed back through
    // AmendBreakpoint, so that the collection itself carries it out.
    Breakpoint copy = *found;
    copy.enabled = enabled;
    machine->Breakpoints().AmendBreakpoint(copy);
    return true;
  });
  if (amended) RepaintView();
}

// ---- Page selectors ---------------------------------------------------------------------------

void DebuggerWin::OnRomSelected(wxCommandEvent&) {
  // The toolkit reports -1 when nothing is selected, which the range check turns away together
  // with a row beyond the ids gathered at the last rebuild. The RAM handler below follows the same
  // pattern with m_ramPages.
  const int selection = m_romPageChoice->GetSelection();
  if (selection < 0 || selection >= static_cast<int>(m_romIds.size())) return;
  m_disassembly->SelectRom(m_romIds[static_cast<std::size_t>(selection)]);
}

void DebuggerWin::OnRamSelected(wxCommandEvent&) {
  const int selection = m_ramPageChoice->GetSelection();
  if (selection < 0 || selection >= static_cast<int>(m_ramPages.size())) return;
  m_disassembly->SelectRamPage(m_ramPages[static_cast<std::size_t>(selection)]);
}

// ---- Navigation history ----------------------------------------------------------------------

void DebuggerWin::OnNavigateBackward(wxCommandEvent&) { m_disassembly->NavigateBack(); }

void DebuggerWin::OnNavigateForward(wxCommandEvent&) { m_disassembly->NavigateForward(); }

void DebuggerWin::OnNavigationHistory(wxCommandEvent& event) { m_disassembly->NavigateToEntry(event.GetId()); }

// ---- Menus ---------------------------------------------------------------------------------------

void DebuggerWin::UpdateMenu(wxMenu* menu) {
  // ProcessEvent runs the handler before it returns, so the caller can read the items' enabled and
  // checked states straight afterwards.
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
  open.SetEventObject(this);
  GetEventHandler()->ProcessEvent(open);
}

void DebuggerWin::OnMenuOpen(wxMenuEvent& event) {
  wxMenu* menu = event.GetMenu();
  // The null test comes first because m_navigationMenu can itself be null, and an event without a
  // menu would then match it.
  if (menu != nullptr && menu == m_navigationMenu) {
    m_disassembly->FillNavigationMenu(menu);
  } else if (menu == m_menuView) {
    const ToolWindowOwner* owner = ToolWindowOwnerOf(m_mainWin);
    // This check mark follows whether the main window has the register window open at the moment,
    // while those from the configuration below follow stored settings.
    CheckItem(debugger_id::kZ80Registers,
              owner != nullptr && owner->GetToolWindow(ToolWindowId::DebuggerRegWin) != nullptr);
    EnableItem(debugger_id::kGoToSymbol,
               Job([](MachineHost& host) { return host.Debugger().GetSymbols().HasSymbols(); }));
    const Config& config = Config::Get();
    CheckItem(debugger_id::kFullAddress, config.DebuggerShowFullAddress);
    CheckItem(debugger_id::kStackAndBreakpoints, config.DebuggerShowCallStack);
    CheckItem(debugger_id::kOpcodes, config.DebuggerShowOpcodes);
    CheckItem(debugger_id::kSymbols, config.DebuggerShowSymbols);
    CheckItem(debugger_id::kSourceCode, config.DebuggerShowSource);
    CheckItem(debugger_id::kPeekDisassembly, config.DebuggerPeekDisasm);
    CheckItem(debugger_id::kHexadecimal, config.DebuggerResolveInHex);
  } else if (menu == m_menuDebug) {
    const std::optional<PageDescriptor> cursor = GetCursorLocation();
    struct MenuState {
      bool paused = false;
      bool running = false;
      bool branch = false;
      bool any = false;
    };
    // All the flags come from one job, so they describe the same moment. Without a machine they
    // keep their false defaults, which disables every item set below. The cursor may be captured
    // by reference because the job has finished before its result is returned.
    const MenuState state = Job([&cursor](MachineHost& host) {
      MenuState out;
      const Machine* machine = host.GetMachine();
      if (machine == nullptr) return out;
      out.paused = host.GetExecutionState() == ExecutionState::Paused;
      out.running = host.GetExecutionState() == ExecutionState::Running;
      // The order of the tests matters: the cursor is dereferenced only once it is known to hold a
      // location, and the branch condition is looked up only while paused.
      out.branch = out.paused && cursor && !host.Debugger().GetBranchCondition(*cursor, true).empty();
      out.any = out.paused && !machine->Breakpoints().GetBreakpoints().empty();
      return out;
    });
    const bool paused = state.paused;
    EnableItem(debugger_id::kGo, paused);
    EnableItem(debugger_id::kBreak, state.running);
    // The loop relies on the ids from kStepInto to kToggleBreakpoint being consecutive; an id
    // inserted between them in the form is enabled and disabled along with the steps.
    for (int id = debugger_id::kStepInto; id <= debugger_id::kToggleBreakpoint; ++id) EnableItem(id, paused);
    EnableItem(debugger_id::kBreakOnBranch, state.branch);
    EnableItem(debugger_id::kBreakOnNoBranch, state.branch);
    EnableItem(debugger_id::kShowNextInstruction, paused);
    EnableItem(debugger_id::kSetNextInstruction, paused);
    const bool any = state.any;
    EnableItem(debugger_id::kEnableAll, any);
    EnableItem(debugger_id::kDisableAll, any);
    EnableItem(debugger_id::kDeleteAll, any);
  }
}

// A menu still open when the window closes pops down as the window goes,
// after the emulation thread may have gone: nothing is read then.
void DebuggerWin::OnMenuClose(wxMenuEvent&) {
  if (!m_closed) UpdateStatusBar();
}

// F10 and Shift+F10 are the toolkit's own keys (menu bar, context menu)
// unless the frame takes them first.
void DebuggerWin::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_F10) {
    const int modifiers = event.GetModifiers();
    int id = 0;
    // Modifiers must match exactly: Ctrl+F10 is Run To Here, but Ctrl+Shift+F10 matches nothing,
    // leaves id at 0 and goes on to the toolkit.
    if (modifiers == wxMOD_NONE) id = debugger_id::kStepOver;
    if (modifiers == wxMOD_SHIFT) id = debugger_id::kStepOut;
    if (modifiers == wxMOD_CONTROL) id = debugger_id::kRunToHere;
    if (id != 0) {
      // The tool's enabled state decides whether the key acts. When it is disabled the key is
      // still swallowed, since skipping it would let the toolkit open the menu bar or a context
      // menu.
      if (m_toolBar->GetToolEnabled(id)) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(this);
        GetEventHandler()->ProcessEvent(command);
      }
      return;
    }
  }
  event.Skip();
}

// ---- Memory find -----------------------------------------------------------------------------

void DebuggerWin::QueueDisassemblyFind(int mode) {
  if (mode < 0 || mode > 2) return;
  // The mode is added to the view's first find id, so the three ids must stay consecutive in the
  // order find, replace, write: mode 2 sends kIdFindMemory + 2. The queue takes ownership of the
  // event and deletes it.
  wxQueueEvent(m_disassembly, new wxCommandEvent(wxEVT_MENU, wxDisassemblerWindow::kIdFindMemory + mode));
}

void DebuggerWin::OnFindMemory(wxCommandEvent&) { QueueDisassemblyFind(0); }

void DebuggerWin::OnFindReplaceMemory(wxCommandEvent&) { QueueDisassemblyFind(1); }

void DebuggerWin::OnWriteMemory(wxCommandEvent&) { QueueDisassemblyFind(2); }

// ---- Closing ---------------------------------------------------------------------------------------

void DebuggerWin::OnExit(wxCommandEvent&) { Close(false); }

void DebuggerWin::OnClose(wxCloseEvent& event) {
  // The toolkit destroys a frame only later, so another close request can still arrive after the
  // first; it must not repeat the teardown.
  if (m_closed) return;
  // Exit calls Close(false), which arrives as a close that can be vetoed, though it is not refused
  // here. A forced close skips both the notice and the resuming.
  if (event.CanVeto()) {
    const int active = Job([](MachineHost& host) {
      int count = 0;
      if (const Machine* machine = host.GetMachine()) {
        for (const Breakpoint& breakpoint : machine->Breakpoints().GetBreakpoints()) {
          // Hidden and disabled breakpoints are left out of the count, so they do not bring up the
          // notice.
          if (breakpoint.enabled && !breakpoint.hidden) ++count;
        }
      }
      return count;
    });
    if (active > 0) {
      ShowSuppressibleMessage(this, 2,
                              "There are breakpoints active.\nIf they are hit, the debugger will re-open "
                              "automatically.",
                              wxID_OK, wxOK | wxCENTRE);
    }
    // A machine paused in the debugger is set running again, since the window whose Go command
    // would do so is going away.
    Job([](MachineHost& host) {
      if (host.GetMachine() != nullptr) ResumeExecution(host);
    });
  }
  Job([](MachineHost& host) { host.SetPauseOnCreation(false); });
  // Nothing reaches the window any more: the main window may take the
  // emulation thread down before the toolkit destroys it.
  m_host->RemoveObserver(this);
  m_disassembly->Detach();
  // Set before the callback and Destroy, so that anything they set off, such as a menu popping
  // down, already finds the window closed.
  m_closed = true;
  if (m_onClose) m_onClose();
  // Clearing the callback releases whatever it captured without waiting for the window's
  // destruction.
  m_onClose = nullptr;
  Destroy();
}
