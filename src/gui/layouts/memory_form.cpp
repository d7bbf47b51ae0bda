#include "layouts/memory_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// A menu item: the translated label, a tab and the accelerator as written.
void AddItem(wxMenu* menu, int id, const char* label, const char* accelerator, const char* help,
             wxItemKind kind = wxITEM_NORMAL) {
  wxString text = wxGetTranslation(label);
  if (*accelerator != '\0') text += wxString("\t") + accelerator;
  menu->Append(new wxMenuItem(menu, id, text, *help != '\0' ? wxGetTranslation(help) : wxString(), kind));
}

}  // namespace

DebuggerMemForm::DebuggerMemForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menuBar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  AddItem(m_menuFile, wxID_CLOSE, "Close", "", "");
  m_menuBar->Append(m_menuFile, wxGetTranslation("File"));

  m_menuEdit = new wxMenu();
  AddItem(m_menuEdit, kFindId, "Find Memory", "CTRL+F", "");
  AddItem(m_menuEdit, kFindReplaceId, "Find and Replace Memory", "CTRL+H", "");
  AddItem(m_menuEdit, kWriteId, "Write Memory", "CTRL+W", "");
  m_menuEdit->AppendSeparator();
  AddItem(m_menuEdit, kPokeId, "Poke Memory", "CTRL+P", "");
  m_menuEdit->AppendSeparator();
  AddItem(m_menuEdit, kEditTabNameId, "Edit Tab Name", "", "");
  m_menuBar->Append(m_menuEdit, wxGetTranslation("Edit"));

  m_menuView = new wxMenu();
  AddItem(m_menuView, kGoToAddressId, "Go To Address", "CTRL-G", "");
  AddItem(m_menuView, kGoToSymbolId, "Go To Symbol", "CTRL-S", "");
  m_menuView->AppendSeparator();
  AddItem(m_menuView, kFullAddressId, "Full Address", "", "Show the full address including ROM and RAM page",
          wxITEM_CHECK);
  AddItem(m_menuView, kHexadecimalId, "Hexadecimal Display", "", "", wxITEM_CHECK);
  AddItem(m_menuView, kNativeCharsetId, "View Native Character Set", "", "", wxITEM_CHECK);
  m_menuView->AppendSeparator();
  AddItem(m_menuView, kTrackChangesId, "Track Changed Memory", "",
          "Highlight memory that has changed since the last execution", wxITEM_CHECK);
  AddItem(m_menuView, kExpireChangesId, "Clear Changes After 5 Seconds", "",
          "Clear the changed bytes after 5 seconds", wxITEM_CHECK);
  AddItem(m_menuView, kClearChangesId, "Clear Changed Memory", "", "Clear the changed bytes now");
  m_menuView->AppendSeparator();
  AddItem(m_menuView, kUpdateWhileRunningId, "Update While Running", "",
          "Update the view while the machine is running", wxITEM_CHECK);
  m_menuView->AppendSeparator();
  AddItem(m_menuView, wxID_REFRESH, "Refresh", "", "Update the display with the machine's current state");
  m_menuBar->Append(m_menuView, wxGetTranslation("View"));
  SetMenuBar(m_menuBar);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_notebook = new wxNotebook(this, kNotebookId, wxDefaultPosition, wxDefaultSize, 0);
  sizer->Add(m_notebook, 1, wxEXPAND, 5);
  SetSizer(sizer);
  Layout();
  Centre(wxBOTH);
}

DebuggerMemForm::~DebuggerMemForm() = default;

DebuggerMemPageForm::DebuggerMemPageForm(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                         long style, const wxString& name)
    : wxPanel(parent, id, pos, size, style, name) {
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_addressText =
      new wxTextCtrl(this, kAddressId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  row->Add(m_addressText, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_romPageChoice = new wxChoice(this, kRomChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
  m_romPageChoice->SetSelection(0);
  row->Add(m_romPageChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_ramPageChoice = new wxChoice(this, kRamChoiceId, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0);
  m_ramPageChoice->SetSelection(0);
  row->Add(m_ramPageChoice, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_followCheck = new wxCheckBox(this, kFollowId, wxGetTranslation("Follow"), wxDefaultPosition, wxDefaultSize, 0);
  row->Add(m_followCheck, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  m_symbolButton = new wxButton(this, kSymbolId, wxGetTranslation("Symbol"), wxDefaultPosition, wxDefaultSize, 0);
  row->Add(m_symbolButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  outer->Add(row, 0, wxEXPAND, 5);

  auto* status = new wxBoxSizer(wxVERTICAL);
  m_statusText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
  m_statusText->Wrap(-1);
  status->Add(m_statusText, 0, wxALL | wxEXPAND, 5);
  outer->Add(status, 0, wxEXPAND, 5);

  m_dumpSizer = new wxBoxSizer(wxVERTICAL);
  outer->Add(m_dumpSizer, 1, wxEXPAND, 5);
  SetSizer(outer);
  Layout();
}

DebuggerMemPageForm::~DebuggerMemPageForm() = default;
