/*
 * Builds the debugger frame from constant tables, one for each menu and one for the tool bar,
 * whose rows give ids, texts, kinds and pictures. BuildMenu turns a menu table into a wxMenu; the
 * constructor hangs the results on the menu bar, walks the tool table itself and then creates the
 * controls inside nested sizers. A menu item and a tool with the same id raise the same command
 * event, so the id alone links a row to its handler. The frame keeps raw pointers to what it
 * creates, while wxWidgets owns and deletes the objects.
 */
#include "layouts/debugger_form.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "layouts/form_pictures.h"

namespace {

// Shared by both tables, though dropDown appears only among the tools. BuildMenu maps whatever is
// neither separator nor check to a normal item, so a dropDown row in a menu would lose its arrow.
enum class Kind { normal, check, separator, dropDown };

// One menu line. Empty strings stand for "none" and the pointers must not be null, because
// BuildMenu reads the first character of the accelerator, the help and the picture without a null
// test. In a separator row only the kind is read.
struct MenuRow {
  int id;
  const char* label;
  const char* accelerator;
  Kind kind;
  const char* help;
  const char* picture;
  bool disabled;
};

constexpr MenuRow kFile[] = {
    {1001, "Save Disassembly", "", Kind::normal, "", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1002, "Exit", "", Kind::normal, "Exit the debugger and run", "", false},
};

constexpr MenuRow kEdit[] = {
    {1003, "Copy Cursor Address", "", Kind::normal, "", "", false},
    {1004, "Copy On-Screen Disssasembly", "CTRL+C", Kind::normal, "", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1005, "Find Memory", "CTRL+F", Kind::normal, "", "", false},
    {1006, "Find and Replace Memory", "CTRL+H", Kind::normal, "", "", false},
    {1007, "Write Memory", "CTRL+W", Kind::normal, "", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1008, "Poke Memory", "CTRL+P", Kind::normal, "", "", false},
};

// The check rows start unchecked, as no row carries an initial state; whoever handles them has to
// set it. Rows 1019 and 1020 start disabled and stay so until other code enables them.
constexpr MenuRow kView[] = {
    {1009, "Full Address", "", Kind::check, "Show the full address including ROM and RAM page", "", false},
    {1010, "Opcodes", "", Kind::check, "View the opcode bytes", "", false},
    {1011, "Symbols", "", Kind::check, "View symbols if loaded", "resources/symbols.png", false},
    {1012, "Source Code", "", Kind::check, "View the source code if loaded instead of raw disassembly",
     "resources/list.png", false},
    {1013, "Peek Disassembly", "", Kind::check, "View disassembly tooltip when over hyperlink", "", false},
    {1014, "Z80 Registers", "ALT+F", Kind::check, "View the Z80's registers", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1015, "Go To Address", "CTRL-G", Kind::normal, "", "", false},
    {1016, "Go To Symbol", "CTRL-S", Kind::normal, "", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1017, "Stack and Breakpoints", "", Kind::check, "View the stack contents and breakpoint list", "", false},
    {1018, "Hexadecimal Display", "", Kind::check, "", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1019, "Navigate Backward", "Ctrl+Left", Kind::normal, "", "resources/navback.png", true},
    {1020, "Navigate Forward", "Ctrl+Right", Kind::normal, "", "resources/navforward.png", true},
    {0, "", "", Kind::separator, "", "", false},
    {1021, "Debugger Options...", "", Kind::normal, "", "", false},
    {1022, "Clear Single Step Times", "", Kind::normal, "Clears all single step times recorded", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {5123, "Refresh", "", Kind::normal, "Update the display with the machine's current state", "", false},
};

constexpr MenuRow kDebug[] = {
    {1023, "Go", "F5", Kind::normal, "Resume execution at full speed", "resources/go.png", false},
    {1024, "Break", "", Kind::normal, "Pause execution", "resources/break.png", false},
    {0, "", "", Kind::separator, "", "", false},
    {1025, "Step Into", "F11", Kind::normal, "Step into the instruction", "resources/step_into.png", false},
    {1026, "Step Over", "F10", Kind::normal, "Step over the next instruction", "resources/step_over.png", false},
    {1027, "Step Out", "SHIFT-F10", Kind::normal, "Break when control returns to the calling function",
     "resources/step_out.png", false},
    {1028, "Run To Here", "CTRL-F10", Kind::normal, "Execute until PC reaches the cursor",
     "resources/run_to_here.png", false},
    {0, "", "", Kind::separator, "", "", false},
    {1029, "Add Breakpoint", "CTRL-B", Kind::normal, "Add a breakpoint", "resources/breakpoint.png", false},
    {1030, "Add Breakpoint At Cursor", "CTRL-SHIFT-B", Kind::normal, "Add a breakpoint at the cursor position",
     "", false},
    {1031, "Toggle Breakpoint At Cursor", "F9", Kind::normal, "Toggle the breakpoint at the cursor", "", false},
    {1032, "Break On Branch", "", Kind::normal, "Break when the conditional instruction branches", "", false},
    {1033, "Break On No Branch", "", Kind::normal, "Break when the conditional instruction does not branch", "",
     false},
    {0, "", "", Kind::separator, "", "", false},
    {1034, "Enable All Breakpoints", "", Kind::normal, "Enable all breakpoints", "", false},
    {1035, "Disable All Breakpoints", "", Kind::normal, "Disable all breakpoints", "", false},
    {1036, "Delete All Breakpoints", "", Kind::normal, "Delete all breakpoints after confirmation", "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1037, "Show Next Instruction", "", Kind::normal, "Move the cursor to the next instruction to be executed",
     "", false},
    {0, "", "", Kind::separator, "", "", false},
    {1038, "Set Next Instruction", "", Kind::normal, "Set the next instruction to be executed to the current line",
     "", false},
};

// One tool. The tooltip is the short help shown at the pointer, and the status text is the long
// help that wxFrame shows in the status bar. As in MenuRow, an empty string means no text and null
// is not allowed.
struct ToolRow {
  int id;
  const char* label;
  const char* picture;
  Kind kind;
  const char* tooltip;
  const char* status;
};

// The ids repeat those of the menus, so one handler bound to an id serves both. wxWidgets keeps a
// separate check state for the menu item and the tool, so a handler of 1011 or 1012 has to bring
// the other one into step. The ten rows that are not separators also fix the order of m_tools:
// moving a row changes the index of its handle.
constexpr ToolRow kTools[] = {
    {1019, "Navigate Back", "resources/navback.png", Kind::dropDown, "Navigate Backward", ""},
    {1020, "Navigate Forward", "resources/navforward.png", Kind::normal, "Navigate Forward", ""},
    {0, "", "", Kind::separator, "", ""},
    {1023, "Go", "resources/go.png", Kind::normal, "Resume execution at full speed", "Resume execution at full speed"},
    {1024, "Break", "resources/break.png", Kind::normal, "Break", "Stop execution"},
    {0, "", "", Kind::separator, "", ""},
    {1025, "Step Into Instruction", "resources/step_into.png", Kind::normal, "Step Into Instruction",
     "Step into the next instruction"},
    {1026, "Step Over Instruction", "resources/step_over.png", Kind::normal, "Step Over Instruction",
     "Step over the next instruction"},
    {1027, "Step Out Of Function", "resources/step_out.png", Kind::normal, "Step out of the current function",
     "Step out of the current function"},
    {1028, "Run To Here", "resources/run_to_here.png", Kind::normal, "Run to this instruction",
     "Run to this instruction"},
    {0, "", "", Kind::separator, "", ""},
    {1011, "View Symbols", "resources/symbols.png", Kind::check, "View symbols", "View symbols"},
    {1012, "View Source Code", "resources/list.png", Kind::check, "View source code", "View source code"},
};

// Keeps empty text away from the catalogue: gettext reserves the empty message id for the
// catalogue's header, so looking it up could yield that header instead of nothing.
wxString Translated(const char* text) { return *text ? wxGetTranslation(text) : wxString(); }

// N is deduced from the array, so a table can grow or shrink without an end marker or a count to
// keep up to date. The caller receives a menu without an owner and must give it to a menu bar or
// another menu.
template <std::size_t N>
wxMenu* BuildMenu(const MenuRow (&rows)[N]) {
  auto* menu = new wxMenu();
  for (const MenuRow& row : rows) {
    if (row.kind == Kind::separator) {
      menu->AppendSeparator();
      continue;
    }
    wxString label = wxGetTranslation(row.label);
    // wxWidgets splits the label at the tab: "Go\tF5" shows "Go" with F5 at the right and also
    // registers the key. The accelerator is added after the translation, so the catalogue is
    // searched for "Go" alone.
    if (*row.accelerator) label << "\t" << row.accelerator;
    const wxItemKind kind = row.kind == Kind::check ? wxITEM_CHECK : wxITEM_NORMAL;
    auto* item = new wxMenuItem(menu, row.id, label, Translated(row.help), kind);
    // GTK shows no picture on a check item.
    if (*row.picture && kind == wxITEM_NORMAL) {
      // A picture that can't be loaded only leaves the item without one. It is set before Append
      // because some ports build the native item there and would not pick up a later bitmap.
      wxBitmap picture = form_pictures::Load(row.picture);
      if (picture.IsOk()) item->SetBitmap(picture);
    }
    menu->Append(item);
    // Disabling waits until after Append, when the native item exists to be changed.
    if (row.disabled) item->Enable(false);
  }
  return menu;
}

}  // namespace

// Creates everything in one pass and binds nothing. A deriving class can use the protected
// pointers as soon as this constructor returns.
DebuggerForm::DebuggerForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  // Command events otherwise travel on from a frame to its parent window. The ids here are unique
  // only within this window (1001 is also the address field's id in DebuggerGotoForm), so they
  // stop here and can't reach a parent handler bound to the same number.
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);

  m_menubar = new wxMenuBar(0);
  m_menuFile = BuildMenu(kFile);
  m_menubar->Append(m_menuFile, wxGetTranslation("File"));
  m_menuEdit = BuildMenu(kEdit);
  m_menubar->Append(m_menuEdit, wxGetTranslation("Edit"));
  m_menuView = BuildMenu(kView);
  m_menubar->Append(m_menuView, wxGetTranslation("View"));
  m_menuDebug = BuildMenu(kDebug);
  m_menubar->Append(m_menuDebug, wxGetTranslation("Debug"));
  // From here the frame owns the menu bar, which in turn owns the four menus.
  SetMenuBar(m_menubar);

  m_toolBar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY);
  std::size_t t = 0;
  for (const ToolRow& tool : kTools) {
    if (tool.kind == Kind::separator) {
      m_toolBar->AddSeparator();
      continue;
    }
    wxBitmap picture = form_pictures::LoadForTool(tool.picture);
    const wxItemKind kind = tool.kind == Kind::check      ? wxITEM_CHECK
                            : tool.kind == Kind::dropDown ? wxITEM_DROPDOWN
                                                          : wxITEM_NORMAL;
    // The null bitmap leaves the disabled look to wxWidgets, which derives it from the normal
    // picture. A wxITEM_DROPDOWN tool gets an arrow beside its button; no menu is attached to the
    // arrow here.
    wxToolBarToolBase* handle = m_toolBar->AddTool(tool.id, wxGetTranslation(tool.label), picture, wxNullBitmap,
                                                   kind, Translated(tool.tooltip), Translated(tool.status));
    // Separators took the continue above and use no slot, so t counts real tools only: Navigate
    // Back is 0, Go is 2 and View Source Code is 9. The bound protects the ten-element array if
    // the table grows, in which case a further tool is shown but its handle is not kept.
    if (t < 10) m_tools[t++] = handle;
  }
  // Must follow the last AddTool, since tools added later don't appear until Realize runs again.
  m_toolBar->Realize();

  auto* outer = new wxBoxSizer(wxVERTICAL);
  // Stays empty here. With proportion 1 against 0 for the lists and the console, it takes all the
  // height left over when the window grows.
  m_disassemblySizer = new wxBoxSizer(wxVERTICAL);
  outer->Add(m_disassemblySizer, 1, wxEXPAND, 0);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  // In report mode rows become visible only once a column exists, and none is inserted here, so
  // the code that fills the list has to add its columns first.
  m_stackList = new wxListCtrl(this, 1039, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_HRULES | wxLC_NO_HEADER | wxLC_NO_SORT_HEADER | wxLC_SINGLE_SEL);
  lists->Add(m_stackList, 1, wxEXPAND, 0);
  m_breakpointList = new wxCheckListBox(this, 1040, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                        wxLB_SINGLE | wxLB_HSCROLL);
  lists->Add(m_breakpointList, 1, wxEXPAND, 0);
  outer->Add(lists, 0, wxEXPAND, 0);

  auto* console = new wxBoxSizer(wxHORIZONTAL);
  // With wxTE_PROCESS_ENTER the field reports Enter as its own wxEVT_TEXT_ENTER event, so a
  // handler can evaluate the command without the button being pressed.
  m_commandText = new wxTextCtrl(this, 1041, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  console->Add(m_commandText, 1, 0, 0);
  m_evaluateButton = new wxButton(this, 1042, wxGetTranslation("="), wxDefaultPosition, wxDefaultSize,
                                  wxBU_EXACTFIT);
  m_evaluateButton->SetDefault();
  console->Add(m_evaluateButton, 0, 0, 0);
  m_resultText = new wxTextCtrl(this, 1043, wxGetTranslation("Result"), wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY);
  console->Add(m_resultText, 1, 0, 0);
  // Both page lists are created without entries, so no page is selected until the code that fills
  // them selects one.
  m_romPageChoice = new wxChoice(this, 1044);
  if (m_romPageChoice->GetCount() > 0) m_romPageChoice->SetSelection(0);
  console->Add(m_romPageChoice, 0, 0, 0);
  m_ramPageChoice = new wxChoice(this, 1045);
  if (m_ramPageChoice->GetCount() > 0) m_ramPageChoice->SetSelection(0);
  console->Add(m_ramPageChoice, 0, 0, 0);
  outer->Add(console, 0, wxEXPAND, 0);

  // Passes the whole sizer tree to the frame, m_disassemblySizer included; it must not be deleted
  // separately.
  SetSizer(outer);
  Layout();

  // wxFrame shows the help text of a highlighted menu item or tool in this bar, by default in the
  // first of its three fields.
  m_statusBar = CreateStatusBar(3, wxSTB_SIZEGRIP, wxID_ANY);
  // Moves the window to the centre, so the pos argument does not decide where it finally stands.
  Centre(wxBOTH);
}

// Nothing to delete: the base class destroys the child windows, the bars with their menus, and the
// sizers.
DebuggerForm::~DebuggerForm() = default;
