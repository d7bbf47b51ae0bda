#pragma once

// The layout of the controller profile manager: controls and sizers only.

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxStaticLine;
class wxStaticText;

class ManageProfilesForm : public wxDialog {
 public:
  explicit ManageProfilesForm(wxWindow* parent, wxWindowID id = 1001, const wxString& title = wxEmptyString,
                              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(480, 333),
                              long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

  wxStaticText* m_showingLabel = nullptr;
  wxStaticText* m_controllerValue = nullptr;
  wxListCtrl* m_profileList = nullptr;
  wxButton* m_addButton = nullptr;
  wxButton* m_duplicateButton = nullptr;
  wxButton* m_renameButton = nullptr;
  wxButton* m_deleteButton = nullptr;
  wxStaticLine* m_staticLine = nullptr;
  wxCheckBox* m_showAllControllers = nullptr;
  wxButton* m_okButton = nullptr;
};
