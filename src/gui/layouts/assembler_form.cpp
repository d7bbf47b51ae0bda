/*
 * Lays out the memory poking dialog as a three-column grid of caption, input and action, with the
 * option switches and the closing button below it. The constructor creates the controls and stores
 * them in members, and binds no events. Controls meant to be handled elsewhere carry fixed ids
 * from the class's enum. The spin controls limit an address to 16 bits and a value to 8 bits.
 */
#include "layouts/assembler_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

AssemblerForm::AssemblerForm(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* mainSizer = new wxBoxSizer(wxVERTICAL);
  // Rows are not fixed: every three Add calls make one, so the order caption, input, action must
  // hold throughout.
  auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
  grid->AddGrowableCol(1);
  grid->SetFlexibleDirection(wxBOTH);
  grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
  const int captionFlags = wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT;
  const int inputFlags = wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL;
  const int actionFlags = wxALL | wxALIGN_CENTER_VERTICAL;
  // wxSP_WRAP joins the ends of the range: one step up from 65535 in the address gives 0, and one
  // step down from 0 in the value gives 255.
  const long spinStyle = wxSP_ARROW_KEYS | wxSP_WRAP;

  m_staticTextAddressLabel = new wxStaticText(this, wxID_ANY, _("Address"));
  grid->Add(m_staticTextAddressLabel, 0, captionFlags, 5);
  m_spinCtrlAddress = new wxSpinCtrl(this, kAddressSpinId, wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, spinStyle, 0, 65535, 0);
  grid->Add(m_spinCtrlAddress, 0, inputFlags, 5);
  m_buttonSymbol = new wxButton(this, kSymbolButtonId, _("Symbol"));
  grid->Add(m_buttonSymbol, 0, wxALL, 5);

  m_staticTextMnemonicLabel = new wxStaticText(this, wxID_ANY, _("Mnemonic"));
  grid->Add(m_staticTextMnemonicLabel, 0, captionFlags, 5);
  m_textCtrlMnemonic = new wxTextCtrl(this, kMnemonicTextId, wxEmptyString);
  grid->Add(m_textCtrlMnemonic, 0, inputFlags, 5);
  // This and the Poke radio button share a parent and neither starts a new group with wxRB_GROUP,
  // so selecting one clears the other.
  m_radioBtnAssemble = new wxRadioButton(this, kAssembleRadioId, _("Assemble"));
  grid->Add(m_radioBtnAssemble, 0, actionFlags, 5);

  m_staticTextValueLabel = new wxStaticText(this, wxID_ANY, _("Value"));
  grid->Add(m_staticTextValueLabel, 0, wxALL | wxALIGN_RIGHT, 5);
  m_spinCtrlValue = new wxSpinCtrl(this, kValueSpinId, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, spinStyle, 0, 255, 0);
  grid->Add(m_spinCtrlValue, 0, wxEXPAND | wxALL, 5);
  m_radioBtnPoke = new wxRadioButton(this, kPokeRadioId, _("Poke"));
  grid->Add(m_radioBtnPoke, 0, actionFlags, 5);

  m_staticTextHexOutputLabel = new wxStaticText(this, wxID_ANY, _("Hex. Output"));
  grid->Add(m_staticTextHexOutputLabel, 0, captionFlags, 5);
  m_textCtrlHexOutput = new wxTextCtrl(this, wxID_ANY, wxEmptyString);
  // Disabling stops the user from typing here, but code can still set the text.
  m_textCtrlHexOutput->Enable(false);
  grid->Add(m_textCtrlHexOutput, 0, inputFlags, 5);
  m_buttonPoke = new wxButton(this, kPokeButtonId, _("Poke"));
  // Enter triggers Poke rather than OK, so it does not close the dialog by itself.
  m_buttonPoke->SetDefault();
  grid->Add(m_buttonPoke, 0, actionFlags, 5);
  mainSizer->Add(grid, 0, 0, 5);

  auto* options = new wxBoxSizer(wxHORIZONTAL);
  m_checkBoxAutoIncrement = new wxCheckBox(this, kAutoIncrementId, _("Auto Increment"));
  options->Add(m_checkBoxAutoIncrement, 0, wxALL, 5);
  m_checkBoxHexadecimal = new wxCheckBox(this, kHexadecimalId, _("Hexadecimal"));
  options->Add(m_checkBoxHexadecimal, 0, wxALL, 5);
  mainSizer->Add(options, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  m_buttonOK = new wxButton(this, wxID_OK, _("OK"));
  mainSizer->Add(m_buttonOK, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

  // Fit must come before Centre, because centring uses the window's size at that moment.
  SetSizer(mainSizer);
  Layout();
  mainSizer->Fit(this);
  Centre(wxBOTH);
}

AssemblerForm::~AssemblerForm() = default;
