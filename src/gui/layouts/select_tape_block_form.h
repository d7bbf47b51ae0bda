#pragma once

// SelectTapeBlockForm: the layout of the "Select Tape Block" dialog: a
// prompt, the list of a TZX select block's entries, "OK" (the default
// button) and "Cancel". The deriving dialog fills the list.

#include <wx/dialog.h>

class wxButton;
class wxListBox;
class wxStaticText;

namespace select_tape_block_id {
inline constexpr int kBlockList = 1001;
}

class SelectTapeBlockForm : public wxDialog {
 public:
  SelectTapeBlockForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                      const wxString& title = "Select Tape Block",
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxDEFAULT_DIALOG_STYLE);
  ~SelectTapeBlockForm() override = default;

 protected:
  wxStaticText* m_staticTextPrompt = nullptr;
  wxListBox* m_listBoxBlocks = nullptr;
  wxButton* m_buttonOK = nullptr;
  wxButton* m_buttonCancel = nullptr;
};
