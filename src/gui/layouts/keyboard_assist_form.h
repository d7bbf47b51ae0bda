#pragma once

// KeyboardAssistForm: the layout of the "Keyboard Assist" dialog. The line
// to send (an editable drop-down of earlier lines), its tokenised preview,
// "Follow with ENTER", and the "Send" and "Cancel" buttons. The deriving
// dialog binds the controls by their ids.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

class KeyboardAssistForm : public wxDialog {
 public:
  enum : int {
    kCommandComboId = 1001,
    kSendAsTextId = 1002,
    kFollowWithEnterId = 1003,
    kSendButtonId = 1004,
  };

  KeyboardAssistForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(384, 191),
                     long style = wxDEFAULT_DIALOG_STYLE);
  ~KeyboardAssistForm() override;

 protected:
  wxStaticText* m_promptText = nullptr;
  wxStaticText* m_sendLabel = nullptr;
  wxComboBox* m_commandCombo = nullptr;
  wxStaticText* m_sendAsLabel = nullptr;
  wxTextCtrl* m_sendAsText = nullptr;
  wxCheckBox* m_followWithEnter = nullptr;
  wxStaticLine* m_staticLine = nullptr;
  wxButton* m_sendButton = nullptr;
  wxButton* m_cancelButton = nullptr;
};
