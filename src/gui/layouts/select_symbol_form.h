#pragma once

// DebuggerSelectSymbolForm: the layout of the "Select Symbol" dialog. The
// symbol list, the hexadecimal switch, the search field with the regular
// expression switch, the status line and the "Select" and "Cancel"
// buttons. The deriving dialog fills the list and binds the controls by
// their ids.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxListBox;
class wxSearchCtrl;
class wxStaticText;

class DebuggerSelectSymbolForm : public wxDialog {
 public:
  enum : int {
    kSymbolListId = 1001,
    kHexCheckId = 1002,
    kSearchId = 1003,
    kRegexCheckId = 1004,
    kSelectButtonId = 1005,
  };

  DebuggerSelectSymbolForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                           const wxString& title = wxEmptyString,
                           const wxPoint& pos = wxDefaultPosition,
                           const wxSize& size = wxDefaultSize,
                           long style = wxDEFAULT_DIALOG_STYLE);
  ~DebuggerSelectSymbolForm() override;

 protected:
  wxListBox* m_symbolList = nullptr;
  wxCheckBox* m_hexCheck = nullptr;
  wxSearchCtrl* m_searchCtrl = nullptr;
  wxCheckBox* m_regexCheck = nullptr;
  wxStaticText* m_statusText = nullptr;
  wxButton* m_selectButton = nullptr;
  wxButton* m_cancelButton = nullptr;
};
