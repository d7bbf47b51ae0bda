#pragma once

// DebuggerGotoForm: the layout of the debugger's "Go To Address" dialog. An
// address field (an editable list of earlier expressions) with the value it
// gives beside it, a page list with the "&Symbol" button, the hexadecimal
// switch and the "OK" and "Cancel" buttons. The deriving dialog fills the
// lists and binds the controls by their ids.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxStaticText;

class DebuggerGotoForm : public wxDialog {
 public:
  enum : int {
    kAddressComboId = 1001,
    kPageChoiceId = 1002,
    kSymbolButtonId = 1003,
    kHexCheckId = 1004,
  };

  DebuggerGotoForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxString& title = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxSize(452, 165), long style = wxDEFAULT_DIALOG_STYLE);
  ~DebuggerGotoForm() override;

 protected:
  wxStaticText* m_addressLabel = nullptr;
  wxComboBox* m_addressCombo = nullptr;
  wxStaticText* m_resultValue = nullptr;
  wxStaticText* m_pageLabel = nullptr;
  wxChoice* m_pageChoice = nullptr;
  wxButton* m_symbolButton = nullptr;
  wxCheckBox* m_hexCheck = nullptr;
  wxButton* m_okButton = nullptr;
  wxButton* m_cancelButton = nullptr;
};
