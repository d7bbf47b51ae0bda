#include "layouts/keyboard_assist_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

KeyboardAssistForm::KeyboardAssistForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* outer = new wxBoxSizer(wxVERTICAL);

  m_promptText = new wxStaticText(this, wxID_ANY,
                                  wxGetTranslation("Enter a command that will be sent to the current machine:"),
                                  wxDefaultPosition, wxDefaultSize, 0);
  m_promptText->Wrap(-1);
  outer->Add(m_promptText, 0, wxALL, 5);

  auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
  grid->AddGrowableCol(1);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

  m_sendLabel = new wxStaticText(this, wxID_ANY, wxGetTranslation("Send"), wxDefaultPosition, wxDefaultSize, 0);
  m_sendLabel->Wrap(-1);
  grid->Add(m_sendLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, 5);

  m_commandCombo = new wxComboBox(this, kCommandComboId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                  nullptr, 0);
  grid->Add(m_commandCombo, 0, wxALL | wxEXPAND, 5);

  m_sendAsLabel = new wxStaticText(this, wxID_ANY, wxGetTranslation("Send As"), wxDefaultPosition,
                                   wxDefaultSize, 0);
  m_sendAsLabel->Wrap(-1);
  grid->Add(m_sendAsLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

  m_sendAsText = new wxTextCtrl(this, kSendAsTextId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_READONLY);
  grid->Add(m_sendAsText, 1, wxALL | wxEXPAND, 5);

  outer->Add(grid, 0, wxEXPAND, 5);

  auto* enterRow = new wxBoxSizer(wxHORIZONTAL);
  m_followWithEnter = new wxCheckBox(this, kFollowWithEnterId, wxGetTranslation("Follow with ENTER"),
                                     wxDefaultPosition, wxDefaultSize, 0);
  m_followWithEnter->SetValue(true);
  enterRow->Add(m_followWithEnter, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
  outer->Add(enterRow, 0, wxALIGN_RIGHT, 5);

  m_staticLine = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
  outer->Add(m_staticLine, 0, wxEXPAND | wxALL, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_sendButton = new wxButton(this, kSendButtonId, wxGetTranslation("Send"), wxDefaultPosition, wxDefaultSize, 0);
  m_sendButton->SetDefault();
  buttons->Add(m_sendButton, 0, wxALL, 5);
  m_cancelButton = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"), wxDefaultPosition,
                                wxDefaultSize, 0);
  buttons->Add(m_cancelButton, 0, wxALL, 5);
  outer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(outer);
  Layout();
  Centre(wxBOTH);
}

KeyboardAssistForm::~KeyboardAssistForm() = default;
