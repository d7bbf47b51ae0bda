/*
 * Lays out a small dialog from top to bottom: a grid for address and page, the hexadecimal switch,
 * then the closing buttons. The controls become children of the dialog and are kept in protected
 * pointers, so a deriving class can fill and read them after construction.
 */
#include "layouts/debugger_goto_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

DebuggerGotoForm::DebuggerGotoForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  // Cells fill row by row, so the order of the Add calls decides the place: label, combo box and
  // result in the first row, then label, page list and symbol button in the second.
  auto* grid = new wxFlexGridSizer(2, 3, 0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;

  m_addressLabel = new wxStaticText(this, wxID_ANY, _("Address:"));
  grid->Add(m_addressLabel, 0, labelFlags, 5);
  m_addressCombo = new wxComboBox(this, kAddressComboId, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, 0, nullptr, 0);
  grid->Add(m_addressCombo, 0, wxEXPAND | wxALL, 5);
  // The first layout takes the column's width from this text, which leaves room for five digits.
  m_resultValue = new wxStaticText(this, wxID_ANY, _("65535"));
  grid->Add(m_resultValue, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  m_pageLabel = new wxStaticText(this, wxID_ANY, _("Page:"));
  grid->Add(m_pageLabel, 0, labelFlags, 5);
  m_pageChoice = new wxChoice(this, kPageChoiceId);
  grid->Add(m_pageChoice, 0, wxEXPAND | wxALL, 5);
  m_symbolButton = new wxButton(this, kSymbolButtonId, _("&Symbol"));
  grid->Add(m_symbolButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  outer->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  m_hexCheck = new wxCheckBox(this, kHexCheckId, _("Display Hexadecimal"));
  m_hexCheck->SetValue(false);
  outer->Add(m_hexCheck, 0, wxALIGN_RIGHT | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  // wxDialog itself handles wxID_OK and wxID_CANCEL by closing with that id as the result, so
  // neither button needs a handler just to close.
  m_okButton = new wxButton(this, wxID_OK, _("OK"));
  m_okButton->SetDefault();
  buttons->Add(m_okButton, 0, wxALL, 5);
  m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  buttons->Add(m_cancelButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(outer);
  Layout();
  Centre(wxBOTH);
}

DebuggerGotoForm::~DebuggerGotoForm() = default;
