#pragma once

// OptionsForm: the layout of the options dialog. The page list on the
// left under "Select Options Page", the panel the pages are laid on at the
// right, a rule and the OK and Cancel buttons. Options adds the pages and
// the behaviour.

#include <wx/dialog.h>

class wxButton;
class wxPanel;
class wxStaticLine;
class wxTreeCtrl;

class OptionsForm : public wxDialog {
 public:
  OptionsForm(wxWindow* parent, const wxString& title);
  ~OptionsForm() override = default;

  wxTreeCtrl* pageTree = nullptr;   // id 1001
  wxPanel* parentPanel = nullptr;   // id 1002; parent of every page
  wxStaticLine* staticLine = nullptr;
  wxButton* okButton = nullptr;     // the standard OK id
  // The standard Cancel id, so that Escape and the title bar's close box
  // cancel the dialog as the button does.
  wxButton* cancelButton = nullptr;
};
