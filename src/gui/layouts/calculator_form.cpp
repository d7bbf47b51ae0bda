/*
 * Builds the calculator window: menus first, then a two-column grid of captions and text fields,
 * then the status bar. One local helper makes every row, and the ids it is given decide which
 * fields can be bound by a fixed id. No events are bound here.
 */
#include "layouts/calculator_form.h"

#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

CalculatorForm::CalculatorForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                               const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  // Only the width has a lower limit, 300 pixels; -1 leaves the height free.
  SetSizeHints(wxSize(300, -1), wxDefaultSize);

  m_menuBar = new wxMenuBar(0);
  m_fileMenu = new wxMenu();
  m_fileMenu->Append(new wxMenuItem(m_fileMenu, wxID_CLOSE, wxGetTranslation("Close"),
                                    wxGetTranslation("Close the calculator"), wxITEM_NORMAL));
  m_menuBar->Append(m_fileMenu, wxGetTranslation("&File"));
  m_editMenu = new wxMenu();
  // The tab separates the menu text from its shortcut. It is appended after translation, so a
  // translated text cannot change or lose CTRL+S.
  m_editMenu->Append(new wxMenuItem(m_editMenu, kInsertSymbolId,
                                    wxGetTranslation("Insert &Symbol") + wxString("\tCTRL+S"),
                                    wxGetTranslation("Insert a symbol at the cursor"), wxITEM_NORMAL));
  m_menuBar->Append(m_editMenu, wxGetTranslation("&Edit"));
  SetMenuBar(m_menuBar);

  m_mainSizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  grid->AddGrowableCol(1);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

  // The control pointers are taken by reference, so each call fills in the members named by its
  // caller.
  const auto addRow = [this, grid](const char* label, wxStaticText*& labelCtrl, wxTextCtrl*& value, int id,
                                   long valueStyle) {
    labelCtrl = new wxStaticText(this, wxID_ANY, wxGetTranslation(label), wxDefaultPosition, wxDefaultSize, 0);
    labelCtrl->Wrap(-1);
    grid->Add(labelCtrl, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, 5);
    value = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, valueStyle);
    grid->Add(value, 0, wxALL | wxEXPAND, 5);
  };
  addRow("Dec:", m_decLabel, m_decValue, wxID_ANY, wxTE_READONLY);
  addRow("Hex:", m_hexLabel, m_hexValue, wxID_ANY, wxTE_READONLY);
  addRow("Bin:", m_binLabel, m_binValue, wxID_ANY, wxTE_READONLY);
  // wxTE_PROCESS_ENTER makes Enter in this field send a text-enter event that a handler can act
  // on.
  addRow("Input:", m_inputLabel, m_inputText, kInputTextId, wxTE_PROCESS_ENTER);
  m_inputText->SetMaxLength(kInputMaxLength);

  m_mainSizer->Add(grid, 0, wxEXPAND, 5);
  SetSizer(m_mainSizer);
  Layout();

  // CreateStatusBar also attaches the bar to the frame, which then keeps room for it below the
  // sizer's area.
  m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, kStatusBarId);
  Centre(wxBOTH);
}

CalculatorForm::~CalculatorForm() = default;
