#pragma once

// DebuggerMemFindForm: the layout of the find, find-and-replace and write
// memory dialog. A grid of the Address field with its "Symbol" button, the
// data field under a label the dialog names, the "Replace With" and
// "Repeat Count" rows, the mode buttons with "Case Sensitive" beside it, a
// message line and the "Cancel" and action buttons. The deriving dialog
// sets the title and the mode's labels, shows the rows its mode needs and
// binds the controls by their ids.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class DebuggerMemFindForm : public wxDialog {
 public:
  enum : int {
    kAddressTextId = 1001,
    kSymbolButtonId = 1002,
    kDataTextId = 1003,
    kReplaceTextId = 1004,
    kRepeatTextId = 1005,
    kFindRadioId = 1006,
    kFindReplaceRadioId = 1007,
    kWriteRadioId = 1008,
    kCaseSensitiveId = 1009,
    kActionButtonId = 1010,
  };

  DebuggerMemFindForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE);
  ~DebuggerMemFindForm() override;

 protected:
  wxStaticText* m_addressLabel = nullptr;
  wxTextCtrl* m_addressText = nullptr;
  wxButton* m_symbolButton = nullptr;
  wxStaticText* m_dataLabel = nullptr;
  wxTextCtrl* m_dataText = nullptr;
  wxStaticText* m_replaceLabel = nullptr;
  wxTextCtrl* m_replaceText = nullptr;
  wxStaticText* m_repeatLabel = nullptr;
  wxTextCtrl* m_repeatText = nullptr;
  wxRadioButton* m_findRadio = nullptr;
  wxRadioButton* m_findReplaceRadio = nullptr;
  wxRadioButton* m_writeRadio = nullptr;
  wxCheckBox* m_caseSensitiveCheck = nullptr;
  wxStaticText* m_messageText = nullptr;
  wxButton* m_cancelButton = nullptr;
  wxButton* m_actionButton = nullptr;
};
