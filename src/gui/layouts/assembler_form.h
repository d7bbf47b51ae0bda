#pragma once

// AssemblerForm: the layout of the "Poke Memory" dialog. An address with
// its "Symbol" button, the statements to assemble or the single value to
// poke with the radio button of each mode, the disabled output preview
// with the "Poke" button (the default button), the "Auto Increment" and
// "Hexadecimal" switches and "OK". The deriving dialog binds the ids.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class AssemblerForm : public wxDialog {
 public:
  enum : int {
    kAddressSpinId = 1001,
    kSymbolButtonId = 1002,
    kMnemonicTextId = 1003,
    kAssembleRadioId = 1004,
    kValueSpinId = 1005,
    kPokeRadioId = 1006,
    kPokeButtonId = 1007,
    kAutoIncrementId = 1008,
    kHexadecimalId = 1009,
  };

  AssemblerForm(wxWindow* parent, const wxString& title);
  ~AssemblerForm() override;

 protected:
  wxStaticText* m_staticTextAddressLabel = nullptr;
  wxSpinCtrl* m_spinCtrlAddress = nullptr;
  wxButton* m_buttonSymbol = nullptr;
  wxStaticText* m_staticTextMnemonicLabel = nullptr;
  wxTextCtrl* m_textCtrlMnemonic = nullptr;
  wxRadioButton* m_radioBtnAssemble = nullptr;
  wxStaticText* m_staticTextValueLabel = nullptr;
  wxSpinCtrl* m_spinCtrlValue = nullptr;
  wxRadioButton* m_radioBtnPoke = nullptr;
  wxStaticText* m_staticTextHexOutputLabel = nullptr;
  wxTextCtrl* m_textCtrlHexOutput = nullptr;
  wxButton* m_buttonPoke = nullptr;
  wxCheckBox* m_checkBoxAutoIncrement = nullptr;
  wxCheckBox* m_checkBoxHexadecimal = nullptr;
  wxButton* m_buttonOK = nullptr;
};
