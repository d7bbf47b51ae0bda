#pragma once

// HexDumpForm: the layout of the hex dump dialog. One styled text control
// fills the dialog inside a 5-pixel border, with every margin hidden; the
// layout binds no events, HexDumpDlg fills the text.

#include <wx/dialog.h>

class wxStyledTextCtrl;

namespace hex_dump_form_id {
inline constexpr int kText = 1001;
}  // namespace hex_dump_form_id

class HexDumpForm : public wxDialog {
 public:
  HexDumpForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(563, 386),
              long style = wxDEFAULT_DIALOG_STYLE);
  ~HexDumpForm() override;

 protected:
  wxStyledTextCtrl* m_text = nullptr;
};
