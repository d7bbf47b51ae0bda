/*
 * Declares a dialog whose constructor creates its controls and leaves them in public members, so
 * that code outside the class can fill and bind them.
 */
#pragma once

// The layout of the COMCON configuration dialog: controls and sizers only.

#include <wx/dialog.h>

// Forward declarations suffice for the pointers below; code that calls into a control must include
// its wxWidgets header.
class wxButton;
class wxListCtrl;
class wxStaticLine;
class wxStaticText;

class COMCONConfigForm : public wxDialog {
 public:
  explicit COMCONConfigForm(wxWindow* parent, wxWindowID id = 1001, const wxString& title = wxEmptyString,
                            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(480, 389),
                            long style = wxDEFAULT_DIALOG_STYLE);
  static wxString MappingHelpText();

  // The dialog owns these as child windows; they must not be deleted through the pointers and are
  // invalid once it is destroyed.
  wxStaticText* m_introText = nullptr;
  wxStaticText* m_controllerLabel = nullptr;
  wxStaticText* m_controllerValue = nullptr;
  wxStaticText* m_profileLabel = nullptr;
  wxStaticText* m_profileValue = nullptr;
  wxStaticText* m_joystickLabel = nullptr;
  wxStaticText* m_joystickValue = nullptr;
  wxListCtrl* m_mappingList = nullptr;
  wxStaticLine* m_staticLine = nullptr;
  wxButton* m_resetButton = nullptr;
  wxButton* m_okButton = nullptr;
};
