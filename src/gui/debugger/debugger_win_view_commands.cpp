// The debugger window's commands that change what it shows or act on what
// it shows: Save Disassembly, the copies and Poke Memory, the View menu's
// switches, the registers window, Go To Address and Go To Symbol, the stack
// and breakpoint lists, the step times, the stack list's activation and the
// window's size.

#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/assembler_memory_dlg.h"
#include "debugger/debugger_goto_dlg.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "debugger/save_disasm_dlg.h"
#include "debugger/select_symbol_dlg.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "tool_window_owner.h"
#include "tool_windows.h"

// Connects menu, size and list events to handlers that change state in one of two ways. Display
// options held in Config are written directly, while changes to the host's debugger and notices to
// its observers go through Job, which hands the work a MachineHost. Handlers that move the view
// obtain a PageDescriptor from a dialog or a list row and end in ViewGoTo. The copy and save
// commands read what the view has on screen or under its cursor. The controls are used without a
// null test, so m_disassembly must exist before this is called, and the two lists before their
// commands arrive.
void DebuggerWin::BindViewCommands() {
  using namespace debugger_id;
  Bind(wxEVT_SIZE, &DebuggerWin::OnSize, this);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &DebuggerWin::OnStackActivated, this, kStackList);
  Bind(wxEVT_MENU, &DebuggerWin::OnSaveDisassembly, this, kSaveDisassembly);
  Bind(wxEVT_MENU, &DebuggerWin::OnCopyOnScreenDisassembly, this, kCopyOnScreen);
  Bind(wxEVT_MENU, &DebuggerWin::OnCopyCursorAddress, this, kCopyCursorAddress);
  Bind(wxEVT_MENU, &DebuggerWin::OnPokeMemory, this, kPokeMemory);
  Bind(wxEVT_MENU, &DebuggerWin::OnPokeMemory, this, wxDisassemblerWindow::kIdPoke);
  Bind(wxEVT_MENU, &DebuggerWin::OnFullAddress, this, kFullAddress);
  Bind(wxEVT_MENU, &DebuggerWin::OnGoToAddress, this, kGoToAddress);
  Bind(wxEVT_MENU, &DebuggerWin::OnGoToSymbol, this, kGoToSymbol);
  Bind(wxEVT_MENU, &DebuggerWin::OnClearSingleStepTimes, this, kClearStepTimes);
  Bind(wxEVT_MENU, &DebuggerWin::OnStackAndBreakpoints, this, kStackAndBreakpoints);
  Bind(wxEVT_MENU, &DebuggerWin::OnOpcodes, this, kOpcodes);
  Bind(wxEVT_MENU, &DebuggerWin::OnSymbols, this, kSymbols);
  Bind(wxEVT_MENU, &DebuggerWin::OnSourceCode, this, kSourceCode);
  Bind(wxEVT_MENU, &DebuggerWin::OnPeekDisassembly, this, kPeekDisassembly);
  Bind(wxEVT_MENU, &DebuggerWin::OnZ80Registers, this, kZ80Registers);
  Bind(wxEVT_MENU, &DebuggerWin::OnHexadecimalDisplay, this, kHexadecimal);
  m_disassembly->SetPokeEnabled(true);
}

// ---- File ---------------------------------------------------------------------------------

void DebuggerWin::OnSaveDisassembly(wxCommandEvent&) {
  // Declared before the dialog and so destroyed after it: the pause lasts from the reading of the
  // rows until the dialog has closed, and the range offered keeps matching what was on screen.
  std::unique_ptr<ScopedMachinePause> pause;
  pause = std::make_unique<ScopedMachinePause>(*m_host);
  const std::vector<PageDescriptor> rows = m_disassembly->GetVisibleLocations();
  // With no rows on screen the range runs from the view's cursor to 0xFFFF on the cursor's pages;
  // otherwise it is the first to the last visible row.
  PageDescriptor start = GetViewCursor();
  PageDescriptor end = start;
  end.address = 0xFFFF;
  if (!rows.empty()) {
    start = rows.front();
    end = rows.back();
  }
  SaveDisasmDlg dialog(this, m_host, &start, &end);
  dialog.ShowModal();
}

// ---- Edit ---------------------------------------------------------------------------------

void DebuggerWin::OnCopyCursorAddress(wxCommandEvent&) {
  // Ctrl turns the page prefix the other way round.
  const bool prefix = Config::Get().DebuggerShowFullAddress != MainWin::s_ctrlHeld();
  std::string text;
  // The flags are combined with !=, which acts as an exclusive or: setting on and Ctrl held gives
  // no prefix, setting off and Ctrl held gives one.
  FormatPageDescriptor(text, GetViewCursor(), prefix);
  CopyTextToClipboard(text, "Copy Cursor Address", this);
}

void DebuggerWin::OnCopyOnScreenDisassembly(wxCommandEvent&) {
  CopyTextToClipboard(m_disassembly->GetVisibleText(), "Copy On-Screen Disassembly", this);
}

// Reached through two ids, the window's own menu item and the disassembly view's kIdPoke. The
// cursor is copied to a local because the dialog takes a pointer, which must stay valid until
// ShowModal returns.
void DebuggerWin::OnPokeMemory(wxCommandEvent&) {
  const PageDescriptor cursor = GetViewCursor();
  AssemblerMemoryDlg dialog(this, *m_host, &cursor);
  dialog.ShowModal();
}

// ---- View ---------------------------------------------------------------------------------

// A check item's or a check tool's event carries the state it asks for.

void DebuggerWin::OnFullAddress(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  // The lambda captures the flag by value and nothing of the event. The change is made through the
  // debugger on the host, not written to Config here as the opcode switch does.
  Job([on](MachineHost& host) { host.Debugger().SetShowFullAddress(on); });
}

void DebuggerWin::OnHexadecimalDisplay(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  Job([on](MachineHost& host) { host.Debugger().SetResolveInHex(on); });
}

void DebuggerWin::OnOpcodes(wxCommandEvent& event) {
  Config::Get().DebuggerShowOpcodes = event.IsChecked();
  // No observer is told of this option. Refresh marks the window as dirty and Update paints it at
  // once instead of at the next paint event.
  Refresh(true);
  Update();
}

// The reference points into Config, so the assignment changes the stored option itself. It comes
// before the job so that observers reading Config during the notification find the new value; an
// unchanged value notifies nobody.
void DebuggerWin::SetViewOption(bool& setting, bool on) {
  if (setting == on) return;
  setting = on;
  Job([](MachineHost& host) { host.NotifyObservers(ObserverEvent::DebuggerViewOptionChanged, 0); });
}

void DebuggerWin::OnSymbols(wxCommandEvent& event) {
  SetViewOption(Config::Get().DebuggerShowSymbols, event.IsChecked());
}

void DebuggerWin::OnSourceCode(wxCommandEvent& event) {
  SetViewOption(Config::Get().DebuggerShowSource, event.IsChecked());
}

void DebuggerWin::OnPeekDisassembly(wxCommandEvent& event) {
  Config::Get().DebuggerPeekDisasm = event.IsChecked();
}

void DebuggerWin::OnZ80Registers(wxCommandEvent&) {
  ToolWindowOwner* owner = ToolWindowOwnerOf(m_mainWin);
  if (owner == nullptr) return;
  // An open window is raised at once; a closed one opens on the main
  // window's next idle time.
  if (wxTopLevelWindow* open = owner->GetToolWindow(ToolWindowId::DebuggerRegWin)) {
    open->Raise();
    return;
  }
  owner->RequestToolWindows(tool_windows::Bit(ToolWindowId::DebuggerRegWin));
}

// The dialog starts from the cursor, else from the PC, else from a zeroed descriptor. A false
// result means the view stays where it is.
void DebuggerWin::OnGoToAddress(wxCommandEvent&) {
  PageDescriptor where{};
  if (const std::optional<PageDescriptor> cursor = GetCursorLocation()) {
    where = *cursor;
  } else if (const std::optional<PageDescriptor> pc = ReadPc()) {
    where = *pc;
  }
  if (!RunGotoAddressDialog(this, *m_host, where)) return;
  ViewGoTo(where, true, false);
}

void DebuggerWin::OnGoToSymbol(wxCommandEvent&) {
  // Unlike Go To Address, the starting location is the PC and not the cursor. Any result other
  // than wxID_OK leaves the view alone.
  PageDescriptor where = ReadPc().value_or(PageDescriptor{});
  std::string name;
  SelectSymbolDlg dialog(*m_host, &where, &name, this);
  if (dialog.ShowModal() != wxID_OK) return;
  ViewGoTo(where, true, false);
}

void DebuggerWin::OnStackAndBreakpoints(wxCommandEvent& event) {
  const bool show = event.IsChecked();
  Config::Get().DebuggerShowCallStack = show;
  m_stackList->Show(show);
  m_breakpointList->Show(show);
  // Needed after the Show calls, since sizers give no space to hidden windows and the disassembly
  // must grow or shrink accordingly.
  Layout();
  // Read only when the list appears; a hidden list would cost a job on the host for nothing.
  if (show) UpdateBreakpointsView();
  RebuildDisplay(false);
  Refresh(true);
  Update();
}

void DebuggerWin::OnClearSingleStepTimes(wxCommandEvent&) {
  Job([](MachineHost& host) { host.Debugger().ClearStepTimes(); });
  // The rows print the step times, so the old numbers would stay on screen without a repaint. It
  // follows the job that clears them.
  RepaintView();
}

// ---- Stack list and window -----------------------------------------------------------------

void DebuggerWin::OnStackActivated(wxListEvent& event) {
  // ShowStack stored each row's packed location as its item data, so the target is unpacked from
  // there and the row's text is not parsed.
  const PageDescriptor where =
      PageDescriptor::FromPacked(static_cast<uint32_t>(m_stackList->GetItemData(event.GetIndex())));
  ViewGoTo(where, true, false);
  m_disassembly->SetFocus();
}

void DebuggerWin::OnSize(wxSizeEvent& event) {
  Layout();
  // Skip lets the other size handlers of wxWidgets run as well.
  event.Skip();
}
