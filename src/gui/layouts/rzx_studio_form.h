#pragma once

// RZXStudioForm: the layout of the RZX Studio window. The "&File" and
// "&Tools" menus of the recording commands, four lines of state ("Status:",
// "Started:", "Duration:", "Rollbacks Available:"), a 256 x 192 room for the
// preview beside the list of the recording's parts, the "Add Rollback Point"
// button and a status bar. The deriving window fills the values, paints the
// preview and binds the commands.

#include <wx/frame.h>
#include <wx/intl.h>

class wxBoxSizer;
class wxButton;
class wxListBox;
class wxMenu;
class wxMenuBar;
class wxStaticText;
class wxStatusBar;

class RZXStudioForm : public wxFrame {
 public:
  RZXStudioForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = _("RZX Studio"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(558, 450),
                long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER |
                             wxTAB_TRAVERSAL);
  ~RZXStudioForm() override = default;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuTools = nullptr;
  wxBoxSizer* m_bSizerMain = nullptr;
  wxStaticText* m_staticTextStatusLabel = nullptr;
  wxStaticText* m_staticTextStatus = nullptr;
  wxStaticText* m_staticTextStartedLabel = nullptr;
  wxStaticText* m_staticTextStarted = nullptr;
  wxStaticText* m_staticTextDurationLabel = nullptr;
  wxStaticText* m_staticTextDuration = nullptr;
  wxStaticText* m_staticTextRollbacksLabel = nullptr;
  wxStaticText* m_staticTextRollbacks = nullptr;
  wxBoxSizer* m_bSizerPreview = nullptr;
  wxListBox* m_listBoxRollbacks = nullptr;
  wxButton* m_buttonAddRollback = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
