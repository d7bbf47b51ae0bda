#include "layouts/select_symbol_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>

DebuggerSelectSymbolForm::DebuggerSelectSymbolForm(wxWindow* parent, wxWindowID id,
                                                   const wxString& title, const wxPoint& pos,
                                                   const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  m_symbolList = new wxListBox(this, kSymbolListId, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxLB_SINGLE);
  outer->Add(m_symbolList, 0, wxEXPAND | wxALL, 5);

  m_hexCheck = new wxCheckBox(this, kHexCheckId, _("&Hexadecimal"));
  m_hexCheck->SetValue(false);
  outer->Add(m_hexCheck, 0, wxALIGN_RIGHT | wxALL, 5);

  m_searchCtrl = new wxSearchCtrl(this, kSearchId, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, wxTE_PROCESS_ENTER);
  m_searchCtrl->ShowSearchButton(true);
  m_searchCtrl->ShowCancelButton(true);
  outer->Add(m_searchCtrl, 0, wxEXPAND | wxALL, 5);

  m_regexCheck = new wxCheckBox(this, kRegexCheckId, _("Search Using &Regular Expression"));
  m_regexCheck->SetValue(false);
  outer->Add(m_regexCheck, 0, wxALIGN_RIGHT | wxALL, 5);

  m_statusText = new wxStaticText(this, wxID_ANY, wxEmptyString);
  outer->Add(m_statusText, 0, wxALIGN_RIGHT | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_selectButton = new wxButton(this, kSelectButtonId, _("Select"));
  m_selectButton->SetDefault();
  buttons->Add(m_selectButton, 0, wxALL, 5);
  m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  buttons->Add(m_cancelButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(outer);
  Layout();
  outer->Fit(this);
  Centre(wxBOTH);
}

DebuggerSelectSymbolForm::~DebuggerSelectSymbolForm() = default;
