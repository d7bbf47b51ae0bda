// The debugger window's structure: construction and destruction, the
// observer reactions, the idle handler and the queued events, the full
// refresh and the resume operation.

#include "debugger/debugger_win.h"

#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "core/database/config.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/snapshot/snapshot_reader.h"
#include "debugger/debugger_log.h"
#include "debugger/disassembly_view.h"
#include "debugger/edit_breakpoint_dlg.h"
#include "debugger/find_replace_host.h"
#include "options/options_dialog.h"
#include "tool_windows.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

// The options dialog's "Debugger" page.
constexpr unsigned kDebuggerOptionsPage = 16;

}  // namespace

// ---- Jobs ---------------------------------------------------------------------------------

bool DebuggerWin::HasMachine() {
  // The answer holds for the moment of the job. A later job must test the machine pointer again,
  // as those below do.
  return Job([](MachineHost& host) { return host.GetMachine() != nullptr; });
}

// Empty without a machine. The PC and the page mapped there are read in one job, so the two belong
// together.
std::optional<PageDescriptor> DebuggerWin::ReadPc() {
  return Job([](MachineHost& host) -> std::optional<PageDescriptor> {
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return std::nullopt;
    return DebuggerMappedLocation(*machine, machine->GetZ80().PC);
  });
}

// ---- Construction and destruction --------------------------------------------------------

DebuggerWin::DebuggerWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : DebuggerForm(parent, wxID_ANY, wxGetTranslation("Velvane Debugger"), wxDefaultPosition, wxSize(500, 500)),
      m_host(host),
      m_capture(std::make_unique<WinCapture>(this, ToolWindowId::DebuggerWin)),
      m_mainWin(parent),
      m_onClose(std::move(onClose)) {
  // Made on the host's thread with the host's evaluator, and used in jobs
  // only (it keeps what a PUSH named for a later POPAUTO).
  Job([this](MachineHost& host) {
    m_assembler = std::make_unique<velvz80::Z80Instruction>(&host.Debugger().GetDebuggerEvaluator(),
                                                            velvz80::Z80Instruction::OperandCallback());
  });
  const std::optional<PageDescriptor> pc = Job([](MachineHost& host) -> std::optional<PageDescriptor> {
    Machine* machine = host.GetMachine();
    // The events due now run first, except while a recording plays.
    if (machine != nullptr && !host.Media().IsPlayingRecording()) {
      machine->GetScheduler().Dispatch(machine->GetZ80().TStates);
    }
    // The pause comes before the PC is read, so the address stays valid for the view built from
    // it. Both calls stand ahead of the machine test, so opening the window pauses the host even
    // when there is no machine yet.
    if (host.GetExecutionState() != ExecutionState::Paused) host.SetPaused(true);
    host.SetPauseOnCreation(true);
    if (machine == nullptr) return std::nullopt;
    return DebuggerMappedLocation(*machine, machine->GetZ80().PC);
  });
  // Without a machine the view starts at a default location.
  const PageDescriptor start = pc.value_or(PageDescriptor{});
  {
    m_disassembly = new wxDisassemblerWindow(this, *m_host, start.Packed());
    m_disassembly->SetBreakpointEditor([this](wxWindow* parent, uint32_t id, PageDescriptor& where) {
      EditBreakpointDlg dialog(parent, *m_host, id, &where, true);
      return dialog.ShowModal();
    });
    m_disassembly->SetFindDialogRunner(
        [this](IFindReplaceHost& view, int mode) { OpenMemoryFindDialog(view, *m_host, mode); });

    GetFixedWidthFont(m_listFont);
    m_stackList->SetFont(m_listFont);
    m_breakpointList->SetFont(m_listFont);
    m_stackList->InsertColumn(0, wxGetTranslation("Stack"), wxLIST_FORMAT_LEFT,
                              m_stackList->GetClientSize().GetWidth());
    // One option governs both lists: they are shown or hidden together, and Layout then gives the
    // space of hidden ones to their neighbours.
    const bool lists = Config::Get().DebuggerShowCallStack;
    m_stackList->Show(lists);
    m_breakpointList->Show(lists);
    Layout();
    // The view was created at the PC, so no move is asked for. The call needs m_disassembly to
    // exist, as it reads the view's cursor.
    RebuildDisplay(false);
    if (lists) {
      UpdateStackView();
      UpdateBreakpointsView();
    }
    UpdateStatusBar();
    // A breakpoint that stopped the machine while the window was closed
    // is still the reason it stands: show it as a hit would.
    const std::optional<std::string> lastHit = Job([](MachineHost& host) -> std::optional<std::string> {
      const Machine* machine = host.GetMachine();
      if (machine == nullptr || host.GetExecutionState() != ExecutionState::Paused) return std::nullopt;
      const Breakpoint& last = machine->Breakpoints().GetLastHitBreakpoint();
      // Id 0 means no hit is recorded. The record is a copy, so the id is looked up again to find
      // out whether the breakpoint still exists and is visible. The instruction count must match
      // too: a hit at count 5000 is no longer the reason for the stop once the machine stands at
      // 5003.
      const Breakpoint* live = last.id != 0 ? machine->Breakpoints().FindBreakpoint(last.id) : nullptr;
      if (live == nullptr || live->hidden || last.instructionCountAtHit != machine->GetZ80().InstructionCount) {
        return std::nullopt;
      }
      return last.Describe();
    });
    // Written after UpdateStatusBar, since field 0 also holds the state text and the later write
    // wins.
    if (lastHit) m_statusBar->SetStatusText(wxString::FromUTF8(*lastHit), 0);
  }
  m_commandText->SetMaxLength(128);

  // Once attached below, the menu belongs to the tool, which deletes it; the member is then just a
  // pointer for filling it and must not be deleted here.
  m_navigationMenu = new wxMenu();
  if (wxToolBarToolBase* tool = m_toolBar->FindById(debugger_id::kNavigateBackward)) {
    tool->SetDropdownMenu(m_navigationMenu);
  }
  // Both directions start disabled and are switched by NavigationChanged when the view reports its
  // history.
  EnableTool(debugger_id::kNavigateBackward, false);
  EnableTool(debugger_id::kNavigateForward, false);

  m_disassemblySizer->Add(m_disassembly, 1, wxEXPAND | wxALL, 2);
  m_toolBar->ToggleTool(debugger_id::kSymbols, Config::Get().DebuggerShowSymbols);
  m_toolBar->ToggleTool(debugger_id::kSourceCode, Config::Get().DebuggerShowSource);
  // Negative widths are shares of the free space, not pixels: a bar of 800 pixels gives about 400,
  // 200 and 200.
  const int widths[3] = {-2, -1, -1};
  m_statusBar->SetStatusWidths(3, widths);

  BindEvents();
  Layout();
  if (!Config::Get().windows[static_cast<std::size_t>(ToolWindowId::DebuggerWin)].stored) {
    SizeForContents();
  }
  // Comes after the controls are built and the events bound, because a notification can arrive as
  // soon as the window is registered.
  m_host->AddObserver(this);
  m_disassembly->SetFocus();
}

void DebuggerWin::SizeForContents() {
  // Opened for the first time: room for the whole tool bar, the console row
  // and a screenful of disassembly, within the screen.
  wxSize size = FromDIP(wxSize(800, 660));
  // The size grows first and is cut to the screen last, so the screen limit wins. From 800 x 660,
  // a best size of 1100 x 700 gives 1100 x 700, which a 1024 x 768 area cuts to 1024 x 700.
  size.IncTo(GetBestSize());
  // The tool bar matters for the width alone; its height is passed as 0, and IncTo does not shrink
  // the height already reached.
  size.IncTo(ClientToWindowSize(wxSize(m_toolBar->GetBestSize().x, 0)));
  // A window that lies on no display is measured against the first one.
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  size.DecTo(area.GetSize());
  SetSize(size);
  Layout();
  CentreOnScreen(wxBOTH);
}

// Leaves the observers while the members are still alive, as Notify writes the pending flags and
// queues events to this window.
DebuggerWin::~DebuggerWin() {
  m_host->RemoveObserver(this);
}

// ---- Notifications ------------------------------------------------------------------

void DebuggerWin::Notify(int code, int value) {
  // Carries the value to the GUI thread in the event's integer. wxQueueEvent takes ownership of
  // the event and may be called from another thread, so the event must not be touched or deleted
  // afterwards.
  const auto queue = [this, value](int id) {
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetInt(value);
    wxQueueEvent(this, event);
  };
  // Touches no control. Changes that merely need a redraw set a flag for OnIdle, so three state
  // changes and a peripheral change before the next idle pass cost one rebuild. Where each value
  // matters, an event is queued instead and handled in order.
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    case ObserverEvent::MachineStateChanged: m_pendingRebuild.store(true); break;
    case ObserverEvent::ExecutionStateChanged: queue(debugger_event::kPauseResumed); break;
    case ObserverEvent::SingleStepped: queue(debugger_event::kBreakpointHit); break;
    case ObserverEvent::DebuggerDisplayOptionChanged:
    case ObserverEvent::OptionsChanged:
    case ObserverEvent::DebuggerViewOptionChanged:
    case ObserverEvent::MemoryEdited: m_pendingRefresh.store(true); break;
    // The newest state replaces one not yet handled, which is enough because the value describes
    // both directions in full.
    case ObserverEvent::DisassemblyNavigation: m_pendingNavigation.store(value); break;
    case ObserverEvent::DisassemblyLineChanged: queue(debugger_event::kLineChanged); break;
    case ObserverEvent::BreakpointsChanged: m_pendingBreakpoints.store(true); break;
    default: break;
  }
}

// Does the work Notify put off, on the GUI thread. The rebuild comes first, since it also moves
// the view and clears its history; the navigation state, the breakpoints and the plain refresh
// follow.
void DebuggerWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_closed) return;
  // The flag is cleared before the work starts, so a notification that arrives during the rebuild
  // sets it again and is served by a later pass.
  if (m_pendingRebuild.exchange(false)) {
    m_rebuildPageSelectors = true;
    RebuildDisplay(true);
    BreakpointsHaveChanged();
    ViewClearNavigation();
  }
  // -1 marks that nothing is pending; 0 is a real state that disables both directions.
  const int32_t navigation = m_pendingNavigation.exchange(-1);
  if (navigation >= 0) NavigationChanged(navigation);
  if (m_pendingBreakpoints.exchange(false)) {
    DebuggerLogLine("DebuggerWin::OnBreakpointsChanged()");
    BreakpointsHaveChanged();
  }
  if (m_pendingRefresh.exchange(false)) RefreshView();
}

// Handles SingleStepped, whose value is used as a breakpoint id. If no visible breakpoint has that
// id, the status text stays as it is.
void DebuggerWin::OnBreakpointHit(wxCommandEvent& event) {
  if (m_closed) return;
  DebuggerLogLine("DebuggerWin::OnBreakpointHit()");
  const auto id = static_cast<uint32_t>(event.GetInt());
  const std::optional<std::string> text = Job([id](MachineHost& host) -> std::optional<std::string> {
    const Machine* machine = host.GetMachine();
    if (machine == nullptr) return std::nullopt;
    // Removed before the lookup, so an id that this call deletes is no longer found and is not
    // announced as a hit.
    host.Debugger().RemoveRunToBreakpoint();
    const Breakpoint* hit = machine->Breakpoints().FindBreakpoint(id);
    if (hit == nullptr || hit->hidden) return std::nullopt;
    return hit->Describe();
  });
  if (text) m_statusBar->SetStatusText(wxString::FromUTF8(*text), 0);
}

void DebuggerWin::OnPauseResumed(wxCommandEvent& event) {
  if (m_closed) return;
  DebuggerLogLine("DebuggerWin::OnPauseResumed()");
  // The value sent with the notification decides: nonzero lets the user work in the breakpoint
  // list, zero locks it.
  m_breakpointList->Enable(event.GetInt() != 0);
  if (Config::Get().DebuggerShowAllDisplayWritesImmediately) {
    Job([](MachineHost& host) {
      if (Machine* machine = host.GetMachine()) machine->OnFrameStartDisplay();
    });
  }
  RebuildDisplay(true);
}

void DebuggerWin::OnDisassemblyLineChanged(wxCommandEvent& event) {
  if (m_closed) return;
  DebuggerLogLine("DebuggerWin::OnDisassemblyLineChanged()");
  // The integer holds a packed location. The cast back to unsigned restores its bits even when the
  // top one made the integer negative.
  ShowCursorLocation(PageDescriptor::FromPacked(static_cast<uint32_t>(event.GetInt())));
}

// ---- Refresh ----------------------------------------------------------------------------

void DebuggerWin::RebuildDisplay(bool moveToPc) {
  // Works in two reads. The first yields the run state and PC, by which the tools are set and the
  // view is moved; the second must wait for the move, because it describes the cursor's new place.
  // With moveToPc false the view stays where the user left it.
  DebuggerLogLine("DebuggerWin::RebuildDisplay()");
  const bool clearTimes = !Config::Get().DebuggerShowSingleStepTimes;
  const DebuggerView state = Job([clearTimes](MachineHost& host) {
    // With step times switched off they are cleared ahead of the status read below, which adds the
    // last step's duration when it is not zero.
    if (clearTimes) host.Debugger().ClearStepTimes();
    // An empty request still fills the state, the PC and the breakpoint count, and saves reading
    // the lists twice.
    return ReadDebuggerView(host, DebuggerViewRequest{});
  });
  EnableTool(debugger_id::kGo, state.paused);
  // The machine test is needed here but not for kGo, since paused already implies a machine.
  EnableTool(debugger_id::kBreak, state.hasMachine && state.state == ExecutionState::Running);
  // Relies on the ids from kStepInto to kRunToHere being consecutive; an id placed between them is
  // switched along with the rest.
  for (int id = debugger_id::kStepInto; id <= debugger_id::kRunToHere; ++id) EnableTool(id, state.paused);
  if (moveToPc && state.hasMachine) ViewGoTo(state.pc, true, false);
  RepaintView();
  // The views below the disassembly, read together after it moved.
  const PageDescriptor cursor = GetViewCursor();
  DebuggerViewRequest request;
  request.stack = true;
  request.status = true;
  request.cursor = cursor;
  // One job reads the three parts, so the stack, status and cursor texts describe the same moment.
  const DebuggerView view = ReadView(request);
  ShowStack(view);
  ShowStatus(view);
  ShowCursor(view, cursor);
}

// The disassembly is repainted along with the list, without moving to the PC or reading the stack
// again.
void DebuggerWin::BreakpointsHaveChanged() {
  DebuggerLogLine("DebuggerWin::BreakpointsHaveChanged()");
  UpdateBreakpointsView();
  RepaintView();
}

void DebuggerWin::NavigationChanged(int state) {
  DebuggerLogLine("DebuggerWin::NavigationChanged()");
  // Bit 0 stands for backward and bit 1 for forward: state 2 enables forward alone, state 3 both.
  // The tool and the menu item are set together to stay in step.
  EnableTool(debugger_id::kNavigateBackward, (state & 1) != 0);
  EnableItem(debugger_id::kNavigateBackward, (state & 1) != 0);
  EnableTool(debugger_id::kNavigateForward, (state & 2) != 0);
  EnableItem(debugger_id::kNavigateForward, (state & 2) != 0);
}

// Takes the host itself, so it is meant to run inside a job. Timing starts before the pause is
// lifted, so that the first instructions count. The early return keeps a call in another state
// from restarting the timing.
void DebuggerWin::ResumeExecution(MachineHost& host) {
  if (host.GetExecutionState() != ExecutionState::Paused) return;
  host.Debugger().StartStepTiming();
  host.SetPaused(false);
}

// Keeps the view's place, unlike a rebuild after a pause. The two toggles are set from the
// configuration again, as the options may have been changed elsewhere.
void DebuggerWin::RefreshView() {
  RebuildDisplay(false);
  m_toolBar->ToggleTool(debugger_id::kSymbols, Config::Get().DebuggerShowSymbols);
  m_toolBar->ToggleTool(debugger_id::kSourceCode, Config::Get().DebuggerShowSource);
}

void DebuggerWin::OnDebuggerOptions(wxCommandEvent&) {
  Options dialog(this, kDebuggerOptionsPage, m_host);
  dialog.ShowModal();
}

void DebuggerWin::OnRefresh(wxCommandEvent&) { RefreshView(); }

// ---- Small helpers ----------------------------------------------------------------------

void DebuggerWin::EnableTool(int id, bool enable) {
  // Ids without a tool on the bar are ignored, so callers can pass a whole range.
  if (m_toolBar->FindById(id) != nullptr) m_toolBar->EnableTool(id, enable);
}

void DebuggerWin::EnableItem(int id, bool enable) {
  if (wxMenuItem* item = m_menubar->FindItem(id)) item->Enable(enable);
}

void DebuggerWin::CheckItem(int id, bool check) {
  wxMenuItem* item = m_menubar->FindItem(id);
  // wxWidgets allows Check on checkable items only, hence the second test.
  if (item != nullptr && item->IsCheckable()) item->Check(check);
}

void DebuggerWin::RepaintView() {
  // The view is made partway through the constructor, so a call before that does nothing.
  if (m_disassembly == nullptr) return;
  m_disassembly->Refresh(true);
  // Refresh just marks the window for painting; Update paints it at once, so RebuildDisplay reads
  // the cursor after the new listing has been drawn.
  m_disassembly->Update();
}

// ---- The disassembly view -----------------------------------------------------------------

void DebuggerWin::ViewGoTo(const PageDescriptor& where, bool record, bool keepSelection) {
  m_disassembly->GoToAddress(where, record, keepSelection);
}

void DebuggerWin::ViewClearNavigation() { m_disassembly->ClearNavigation(); }

// Empty when the view reports no caret location. GetViewCursor, by contrast, returns a location in
// every case.
std::optional<PageDescriptor> DebuggerWin::GetCursorLocation() const {
  PageDescriptor where{};
  if (!m_disassembly->GetCaretLocation(where)) return std::nullopt;
  return where;
}

PageDescriptor DebuggerWin::GetViewCursor() const { return m_disassembly->GetCursor(); }

// ---- Registration ---------------------------------------------------------------------------

void RegisterDebuggerWin() {
  // Must run before the window is first asked for by its id. The maker hands back a plain pointer,
  // and the close callback is moved into the new window.
  tool_windows::RegisterMaker(ToolWindowId::DebuggerWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new DebuggerWin(parent, host, std::move(onClose));
                              });
}
