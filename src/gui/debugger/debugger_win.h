#pragma once

// DebuggerWin: the "Velvane Debugger" frame. It shows the disassembly view,
// the stack and breakpoint lists, the ROM and RAM page selectors and a
// three-field status bar, and drives the emulation with Go, Break, the
// steps, Run To Here and the breakpoint commands. Its command line
// evaluates expressions, assigns registers and runs the dot commands,
// inline assembly among them (debugger/console_logic.h).
//
// The window listens to the host as an observer. Notify runs on whatever
// thread changed the state and only records what happened (atomic flags,
// queued command events); the idle handler and the queued events do the
// work on the GUI thread. The window reaches the machine only through jobs
// on the host's thread (OnHost): a command is one job, and a view reads
// what it shows as a value record (debugger/debugger_view_state.h) in one
// job and fills its controls from that.
//
// The host may have no machine (its creation was refused): the views are
// then empty, the commands that need one do nothing and are disabled.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/font.h>

#include "core/foundations/page_descriptor.h"
#include "core/machine/observer.h"
#include "debugger/debugger_view_state.h"
#include "host_lock.h"
#include "layouts/debugger_form.h"

class Machine;
class MachineHost;
class WinCapture;
class wxDisassemblerWindow;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxKeyEvent;
class wxListEvent;
class wxMenuEvent;
class wxSizeEvent;
class wxPanel;
class wxTextCtrl;
namespace velvz80 {
class Z80Instruction;
}

// Queued command events of the window.
namespace debugger_event {
inline constexpr int kBreakpointHit = 16483;
inline constexpr int kPauseResumed = 16484;
inline constexpr int kShowNextInstruction = 16489;
inline constexpr int kRunToHere = 16494;
inline constexpr int kLineChanged = 16500;
}  // namespace debugger_event

class DebuggerWin : public DebuggerForm, public IObserver {
 public:
  // Called only by the main window's maker.
  DebuggerWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~DebuggerWin() override;

  void Notify(int code, int value) override;

  // Full refresh of the views; moveToPc puts the view on the PC.
  void RebuildDisplay(bool moveToPc);
  void BreakpointsHaveChanged();
  void NavigationChanged(int state);
  // Sets a paused machine running; on the host's thread (in a job).
  static void ResumeExecution(MachineHost& host);
  void RefreshView();

  // The views (stack, breakpoints, selectors, status bar), each read in
  // one job.
  void UpdateStackView();
  void UpdateBreakpointsView();
  void UpdateStatusBar();
  void ShowCursorLocation(const PageDescriptor& where);

  // The location of the caret's row, or of the nearest instruction above;
  // empty when there is none.
  std::optional<PageDescriptor> GetCursorLocation() const;
  // The view's cursor as last computed.
  PageDescriptor GetViewCursor() const;
  wxDisassemblerWindow* GetDisassemblyView() const { return m_disassembly; }
  // Has the disassembly view open the memory find dialog over itself in a
  // mode (0 find, 1 find and replace, 2 write) once the events queued
  // before it have run.
  void QueueDisassemblyFind(int mode);

  // The command line: runs one line and puts its answer in the result
  // field; true when it succeeded.
  bool RunConsoleLine(const std::string& line);
  bool RunDotCommand(const std::string& line);
  // The command "m" ("address[,tab[,follow[,name]]]"); the error text in
  // message.
  bool ConsoleShowMemory(const std::string& arguments, std::string& message);
  // The command "f": the find dialog over the disassembly view, searching
  // for the text at once.
  bool ConsoleFindMemory(const std::string& text);
  // The inline assembler: one statement at the view's cursor, stored when
  // write is set (the machine paused), else only shown.
  bool AssembleLine(const std::string& statement, std::string& message, bool write);
  wxTextCtrl* CommandText() const { return m_commandText; }
  wxTextCtrl* ResultText() const { return m_resultText; }

  // What the tests look at.
  wxStatusBar* StatusBar() const { return m_statusBar; }
  wxListCtrl* StackList() const { return m_stackList; }
  wxCheckListBox* BreakpointList() const { return m_breakpointList; }
  wxChoice* RomChoice() const { return m_romPageChoice; }
  wxChoice* RamChoice() const { return m_ramPageChoice; }
  wxToolBar* ToolBar() const { return m_toolBar; }
  const std::vector<uint32_t>& BreakpointIds() const { return m_breakpointIds; }
  // Runs a menu's open handler as the toolkit does before showing it.
  void UpdateMenu(wxMenu* menu);
  wxMenu* DebugMenu() const { return m_menuDebug; }
  wxMenu* ViewMenu() const { return m_menuView; }

 private:
  // The first opening's size: the tool bar, the console row and a
  // screenful of disassembly fit.
  void SizeForContents();
  // Queued and idle-time reactions.
  void OnIdle(wxIdleEvent& event);
  void OnBreakpointHit(wxCommandEvent& event);
  void OnPauseResumed(wxCommandEvent& event);
  void OnDisassemblyLineChanged(wxCommandEvent& event);
  void OnDebuggerOptions(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);

  // Commands.
  void OnGo(wxCommandEvent& event);
  void OnBreak(wxCommandEvent& event);
  void OnStepInto(wxCommandEvent& event);
  void OnStepOver(wxCommandEvent& event);
  void OnStepOut(wxCommandEvent& event);
  void OnRunToHere(wxCommandEvent& event);
  void OnShowNextInstruction(wxCommandEvent& event);
  void OnSetNextInstruction(wxCommandEvent& event);
  void OnAddBreakpoint(wxCommandEvent& event);
  void OnAddBreakpointAtCursor(wxCommandEvent& event);
  void OnToggleBreakpoint(wxCommandEvent& event);
  void OnBreakOnBranch(wxCommandEvent& event);
  void OnBreakOnNoBranch(wxCommandEvent& event);
  void OnEnableAllBreakpoints(wxCommandEvent& event);
  void OnDisableAllBreakpoints(wxCommandEvent& event);
  void OnDeleteAllBreakpoints(wxCommandEvent& event);
  void OnBreakpointDoubleClick(wxCommandEvent& event);
  void OnBreakpointChecked(wxCommandEvent& event);
  void OnRomSelected(wxCommandEvent& event);
  void OnRamSelected(wxCommandEvent& event);
  void OnNavigateBackward(wxCommandEvent& event);
  void OnNavigateForward(wxCommandEvent& event);
  void OnNavigationHistory(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnFindMemory(wxCommandEvent& event);
  void OnFindReplaceMemory(wxCommandEvent& event);
  void OnWriteMemory(wxCommandEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuClose(wxMenuEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnConsoleLine(wxCommandEvent& event);

  // File, Edit and View commands, the stack list and the size.
  void OnSaveDisassembly(wxCommandEvent& event);
  void OnCopyCursorAddress(wxCommandEvent& event);
  void OnCopyOnScreenDisassembly(wxCommandEvent& event);
  void OnPokeMemory(wxCommandEvent& event);
  void OnFullAddress(wxCommandEvent& event);
  void OnOpcodes(wxCommandEvent& event);
  void OnSymbols(wxCommandEvent& event);
  void OnSourceCode(wxCommandEvent& event);
  void OnPeekDisassembly(wxCommandEvent& event);
  void OnZ80Registers(wxCommandEvent& event);
  void OnGoToAddress(wxCommandEvent& event);
  void OnGoToSymbol(wxCommandEvent& event);
  void OnStackAndBreakpoints(wxCommandEvent& event);
  void OnHexadecimalDisplay(wxCommandEvent& event);
  void OnClearSingleStepTimes(wxCommandEvent& event);
  void OnStackActivated(wxListEvent& event);
  void OnSize(wxSizeEvent& event);
  // Stores a view setting and, when it changed, tells the observers.
  void SetViewOption(bool& setting, bool on);

  // Runs work with the host on its thread and returns its result.
  template <class Work>
  auto Job(Work&& work) {
    return OnHost(m_host, std::forward<Work>(work));
  }
  DebuggerView ReadView(const DebuggerViewRequest& request);
  bool HasMachine();
  // The PC's location; empty without a machine.
  std::optional<PageDescriptor> ReadPc();
  // The views filled from a record.
  void ShowStack(const DebuggerView& view);
  void ShowStatus(const DebuggerView& view);
  void ShowCursor(const DebuggerView& view, const PageDescriptor& where);
  void SyncPageSelectors(const DebuggerView& view, const PageDescriptor& where);
  void RebuildROMRAMSelectors(const DebuggerPages& pages);

  void BindEvents();
  void BindViewCommands();
  void EditBreakpoint(uint32_t id, PageDescriptor where);
  void SetBranchBreakpoint(bool taken);
  void EnableTool(int id, bool enable);
  void EnableItem(int id, bool enable);
  void CheckItem(int id, bool check);
  void RepaintView();

  // The disassembly view: positioning, the caret and the history.
  void ViewGoTo(const PageDescriptor& where, bool record, bool keepSelection);
  void ViewClearNavigation();

  HostHandle m_host;
  std::unique_ptr<WinCapture> m_capture;
  wxWindow* m_mainWin;
  wxMenu* m_navigationMenu = nullptr;
  std::vector<uint32_t> m_breakpointIds;
  wxFont m_listFont;
  wxDisassemblerWindow* m_disassembly = nullptr;
  std::vector<uint8_t> m_romIds;
  std::vector<uint8_t> m_ramPages;
  std::function<void()> m_onClose;
  bool m_rebuildPageSelectors = true;
  std::atomic<bool> m_pendingRebuild{false};
  std::atomic<bool> m_pendingBreakpoints{false};
  std::atomic<bool> m_pendingRefresh{false};
  std::atomic<int32_t> m_pendingNavigation{-1};
  std::optional<uint8_t> m_lastCurrentRom;
  std::optional<uint8_t> m_lastPagedRam;
  // Closed: destruction is on its way, and events still queued are ignored.
  bool m_closed = false;
  // The inline assembler's statement encoder, on the host's evaluator
  // (used in jobs only).
  std::unique_ptr<velvz80::Z80Instruction> m_assembler;
  // What the command line acts on (made per line).
  class Console;
  friend class Console;
};

// Installs the debugger window's maker in the registry of tool windows.
void RegisterDebuggerWin();
