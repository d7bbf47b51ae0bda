/*
 * Declares the command ids and the frame class on which the real debugger window is built. The
 * constructor fills the protected pointers, and a deriving class uses them to fill controls and
 * the ids to bind handlers. The tables and control constructors in the .cpp file write the same
 * ids as plain numbers, so a changed value has to be changed in both places or a handler will no
 * longer match its control.
 */
#pragma once

// DebuggerForm: the layout of the debugger window. It creates the menu bar,
// the tool bar, the empty area that receives the disassembly view, the stack
// and breakpoint lists, the console row with the two page selectors and the
// status bar, and binds no events: the debugger window handles the command
// identifiers below.

#include <wx/frame.h>

// Pointers need only these declarations. Code that calls a member of one of these classes must
// include its wxWidgets header itself.
class wxBoxSizer;
class wxButton;
class wxCheckListBox;
class wxChoice;
class wxListCtrl;
class wxMenu;
class wxMenuBar;
class wxStatusBar;
class wxTextCtrl;
class wxToolBar;
class wxToolBarToolBase;

namespace debugger_id {
// File
inline constexpr int kSaveDisassembly = 1001;
inline constexpr int kExit = 1002;
// Edit
inline constexpr int kCopyCursorAddress = 1003;
inline constexpr int kCopyOnScreen = 1004;
inline constexpr int kFindMemory = 1005;
inline constexpr int kFindReplaceMemory = 1006;
inline constexpr int kWriteMemory = 1007;
inline constexpr int kPokeMemory = 1008;
// View
inline constexpr int kFullAddress = 1009;
inline constexpr int kOpcodes = 1010;
inline constexpr int kSymbols = 1011;
inline constexpr int kSourceCode = 1012;
inline constexpr int kPeekDisassembly = 1013;
inline constexpr int kZ80Registers = 1014;
inline constexpr int kGoToAddress = 1015;
inline constexpr int kGoToSymbol = 1016;
inline constexpr int kStackAndBreakpoints = 1017;
inline constexpr int kHexadecimal = 1018;
inline constexpr int kNavigateBackward = 1019;
inline constexpr int kNavigateForward = 1020;
inline constexpr int kDebuggerOptions = 1021;
inline constexpr int kClearStepTimes = 1022;
// Lies outside the run 1001 to 1045 that the other ids fill; the View menu table repeats it as
// 5123.
inline constexpr int kRefresh = 5123;  // wxID_REFRESH
// Debug
inline constexpr int kGo = 1023;
inline constexpr int kBreak = 1024;
inline constexpr int kStepInto = 1025;
inline constexpr int kStepOver = 1026;
inline constexpr int kStepOut = 1027;
inline constexpr int kRunToHere = 1028;
inline constexpr int kAddBreakpoint = 1029;
inline constexpr int kAddBreakpointAtCursor = 1030;
inline constexpr int kToggleBreakpoint = 1031;
inline constexpr int kBreakOnBranch = 1032;
inline constexpr int kBreakOnNoBranch = 1033;
inline constexpr int kEnableAll = 1034;
inline constexpr int kDisableAll = 1035;
inline constexpr int kDeleteAll = 1036;
inline constexpr int kShowNextInstruction = 1037;
inline constexpr int kSetNextInstruction = 1038;
// Controls
inline constexpr int kStackList = 1039;
// Control ids continue the menu numbering without overlap, because both kinds arrive at the frame
// as command events and are told apart by event type and id.
inline constexpr int kBreakpointList = 1040;
inline constexpr int kCommandText = 1041;
inline constexpr int kEvaluate = 1042;
inline constexpr int kResultText = 1043;
inline constexpr int kRomChoice = 1044;
inline constexpr int kRamChoice = 1045;
}  // namespace debugger_id

class DebuggerForm : public wxFrame {
 public:
  DebuggerForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 500),
               long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
  ~DebuggerForm() override;

 protected:
  // These pointers are non-null once the constructor is done and are borrowed: wxWidgets owns the
  // objects, so they must not be deleted through them.
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuEdit = nullptr;
  wxMenu* m_menuView = nullptr;
  wxMenu* m_menuDebug = nullptr;
  wxToolBar* m_toolBar = nullptr;
  // Handles in tool bar order without the separators, so 0 and 1 are the navigation tools, 2 is Go
  // and 8 is View Symbols.
  wxToolBarToolBase* m_tools[10] = {};
  // Add the disassembly view here with a proportion above 0 so that it fills the height, then call
  // Layout.
  wxBoxSizer* m_disassemblySizer = nullptr;
  wxListCtrl* m_stackList = nullptr;
  wxCheckListBox* m_breakpointList = nullptr;
  wxTextCtrl* m_commandText = nullptr;
  wxButton* m_evaluateButton = nullptr;
  wxTextCtrl* m_resultText = nullptr;
  wxChoice* m_romPageChoice = nullptr;
  wxChoice* m_ramPageChoice = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
