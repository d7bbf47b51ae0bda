#include "layouts/memory_find_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

DebuggerMemFindForm::DebuggerMemFindForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxHORIZONTAL);

  auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  grid->SetMinSize(wxSize(300, -1));
  const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
  const int fieldFlags = wxALIGN_CENTER_VERTICAL | wxALL;
  const auto label = [this, grid, labelFlags](const wxString& text) {
    auto* made = new wxStaticText(this, wxID_ANY, text);
    made->Wrap(-1);
    grid->Add(made, 0, labelFlags, 5);
    return made;
  };
  const auto field = [this, grid, fieldFlags](int fieldId) {
    auto* made = new wxTextCtrl(this, fieldId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_PROCESS_ENTER);
    grid->Add(made, 0, fieldFlags, 5);
    return made;
  };

  m_addressLabel = label(_("Address"));
  m_addressText = field(kAddressTextId);
  m_symbolButton = new wxButton(this, kSymbolButtonId, _("Symbol"));
  grid->Add(m_symbolButton, 0, fieldFlags, 5);

  m_dataLabel = label(wxEmptyString);
  m_dataText = field(kDataTextId);
  grid->Add(0, 0, 1, wxEXPAND, 5);

  m_replaceLabel = label(_("Replace With"));
  m_replaceText = field(kReplaceTextId);
  grid->Add(0, 0, 1, wxEXPAND, 5);

  m_repeatLabel = label(_("Repeat Count"));
  m_repeatText = field(kRepeatTextId);
  grid->Add(0, 0, 1, wxEXPAND, 5);
  top->Add(grid, 1, wxEXPAND, 5);

  auto* options = new wxBoxSizer(wxVERTICAL);
  m_findRadio = new wxRadioButton(this, kFindRadioId, _("Find"), wxDefaultPosition, wxDefaultSize,
                                  wxRB_GROUP);
  options->Add(m_findRadio, 0, wxALL, 5);
  m_findReplaceRadio = new wxRadioButton(this, kFindReplaceRadioId, _("Find / Replace"));
  options->Add(m_findReplaceRadio, 0, wxALL, 5);
  m_writeRadio = new wxRadioButton(this, kWriteRadioId, _("Write"));
  options->Add(m_writeRadio, 0, wxALL, 5);
  m_caseSensitiveCheck = new wxCheckBox(this, kCaseSensitiveId, _("Case Sensitive"));
  m_caseSensitiveCheck->SetValue(false);
  options->Add(m_caseSensitiveCheck, 0, wxALL, 5);
  top->Add(options, 0, wxALIGN_CENTER_VERTICAL, 5);
  outer->Add(top, 1, wxEXPAND, 5);

  m_messageText = new wxStaticText(this, wxID_ANY, wxEmptyString);
  m_messageText->Wrap(-1);
  outer->Add(m_messageText, 0, wxEXPAND | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"));
  buttons->Add(m_cancelButton, 0, wxALL, 5);
  m_actionButton = new wxButton(this, kActionButtonId, _("Write"));
  m_actionButton->SetDefault();
  buttons->Add(m_actionButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(outer);
  Layout();
  outer->Fit(this);
  Centre(wxBOTH);
}

DebuggerMemFindForm::~DebuggerMemFindForm() = default;
