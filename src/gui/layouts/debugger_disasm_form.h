#pragma once

// DebuggerDisasmForm: the layout of the "Save Disassembly" dialog. The
// instruction, the start and end address fields with the value each gives
// and a "Symbol" button beside it, the three disassembly options and the
// "Save" and "Cancel" buttons. The deriving dialog fills the fields, binds
// the controls by their ids and asks for the output file itself.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class DebuggerDisasmForm : public wxDialog {
 public:
  enum : int {
    kStartTextId = 1001,
    kStartSymbolId = 1002,
    kEndTextId = 1003,
    kEndSymbolId = 1004,
    kHexCheckId = 1005,
    kAddressColumnCheckId = 1006,
    kLabelledCheckId = 1007,
  };
  // The longest text the layout lets an address field hold.
  static constexpr unsigned kAddressFieldLength = 64;

  DebuggerDisasmForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxDEFAULT_DIALOG_STYLE);
  ~DebuggerDisasmForm() override;

 protected:
  wxStaticText* m_instruction = nullptr;
  wxStaticText* m_startLabel = nullptr;
  wxTextCtrl* m_startText = nullptr;
  wxStaticText* m_startValue = nullptr;
  wxButton* m_startSymbolButton = nullptr;
  wxStaticText* m_endLabel = nullptr;
  wxTextCtrl* m_endText = nullptr;
  wxStaticText* m_endValue = nullptr;
  wxButton* m_endSymbolButton = nullptr;
  wxCheckBox* m_hexCheck = nullptr;
  wxCheckBox* m_addressColumnCheck = nullptr;
  wxCheckBox* m_labelledCheck = nullptr;
  wxButton* m_saveButton = nullptr;
  wxButton* m_cancelButton = nullptr;
};
