#pragma once

// EditBreakpointForm: the layout of the breakpoint editor. Inside a box
// labelled "Breakpoint", a grid of labelled fields (type, address with its
// "Symbol" button, mask, page, condition, snippet, hit-count rule with its
// count, comment, and a row with "Reset", "One-Shot" and "Enabled"); below
// it the "OK", "Cancel", "Delete" and "Go To" buttons. The deriving dialog
// fills the choices and binds the controls by their ids.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class EditBreakpointForm : public wxDialog {
 public:
  enum : int {
    kTypeChoiceId = 1001,
    kAddressTextId = 1002,
    kSymbolButtonId = 1003,
    kMaskTextId = 1004,
    kPageChoiceId = 1005,
    kConditionTextId = 1006,
    kSnippetChoiceId = 1007,
    kBreakWhenChoiceId = 1008,
    kCommentTextId = 1009,
    kResetButtonId = 1010,
    kOneShotCheckId = 1011,
    kEnabledCheckId = 1012,
    kGoToButtonId = 1013,
  };

  EditBreakpointForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxString& title = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(461, 432), long style = wxDEFAULT_DIALOG_STYLE);
  ~EditBreakpointForm() override;

 protected:
  wxStaticText* m_typeLabel = nullptr;
  wxChoice* m_typeChoice = nullptr;
  wxStaticText* m_addressLabel = nullptr;
  wxTextCtrl* m_addressText = nullptr;
  wxButton* m_symbolButton = nullptr;
  wxStaticText* m_maskLabel = nullptr;
  wxTextCtrl* m_maskText = nullptr;
  wxStaticText* m_pageLabel = nullptr;
  wxChoice* m_pageChoice = nullptr;
  wxStaticText* m_conditionLabel = nullptr;
  wxTextCtrl* m_conditionText = nullptr;
  wxStaticText* m_snippetLabel = nullptr;
  wxChoice* m_snippetChoice = nullptr;
  wxStaticText* m_breakWhenLabel = nullptr;
  wxChoice* m_breakWhenChoice = nullptr;
  wxSpinCtrl* m_hitCountSpin = nullptr;
  wxStaticText* m_commentLabel = nullptr;
  wxTextCtrl* m_commentText = nullptr;
  // The empty caption of the last row: the editor writes the current hit
  // count into it.
  wxStaticText* m_hitCountLabel = nullptr;
  wxButton* m_resetButton = nullptr;
  wxCheckBox* m_oneShotCheck = nullptr;
  wxCheckBox* m_enabledCheck = nullptr;
  wxButton* m_okButton = nullptr;
  wxButton* m_cancelButton = nullptr;
  wxButton* m_deleteButton = nullptr;
  wxButton* m_goToButton = nullptr;
};
