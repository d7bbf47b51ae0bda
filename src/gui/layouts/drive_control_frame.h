#pragma once

// DriveControlFrame: what the layouts of the floppy and the microdrive
// control frames have in common: a File menu with a recent-images submenu,
// a tool bar whose first tools create, open, write-protect and eject, the
// list of drives alone in a panel, and a status bar. Each layout fills them
// in its own order; the frame binds no events.

#include <wx/frame.h>

class wxListCtrl;
class wxMenu;
class wxMenuBar;
class wxPanel;
class wxSizer;
class wxStatusBar;
class wxToolBar;
class wxToolBarToolBase;

class DriveControlFrame : public wxFrame {
 protected:
  DriveControlFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                    const wxSize& size, long style);

  // Adds the panel with the list of the drives (its id and style as given)
  // to the frame's sizer, taking a share of the spare height.
  void AddDriveList(wxSizer* frameSizer, int listId, long listStyle);

  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuRecent = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxToolBarToolBase* m_toolNew = nullptr;
  wxToolBarToolBase* m_toolOpen = nullptr;
  wxToolBarToolBase* m_toolWriteProtect = nullptr;
  wxToolBarToolBase* m_toolEject = nullptr;
  wxPanel* m_panel = nullptr;
  wxListCtrl* m_listCtrl = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
