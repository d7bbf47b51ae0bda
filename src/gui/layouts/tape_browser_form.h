#pragma once

// TapeBrowserForm: the layout of the "Tape Browser" frame. The File, View
// and Tools menus, the tool bar, the block list filling the client area and
// a status bar of three fields. The deriving window binds the commands,
// creates the list's columns and fills the list, the "Recent Tapes"
// submenu and the status fields.

#include <wx/frame.h>

class wxListCtrl;
class wxMenu;
class wxMenuBar;
class wxStatusBar;
class wxToolBar;
class wxToolBarToolBase;

namespace tape_browser_id {
inline constexpr int kPlay = 1001;
inline constexpr int kPause = 1002;
inline constexpr int kRecord = 1003;
inline constexpr int kEject = 1004;
inline constexpr int kBlockData = 1005;
inline constexpr int kMoreInfo = 1006;
inline constexpr int kSaveBlock = 1007;
inline constexpr int kViewPrograms = 1008;
inline constexpr int kBlockList = 1009;
}  // namespace tape_browser_id

class TapeBrowserForm : public wxFrame {
 public:
  static constexpr long kStyle =
      wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

  TapeBrowserForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                  const wxString& title = "Tape Browser",
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 300),
                  long style = kStyle);
  ~TapeBrowserForm() override = default;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuRecentTapes = nullptr;
  wxMenu* m_menuView = nullptr;
  wxMenu* m_menuTools = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxToolBarToolBase* m_toolNew = nullptr;
  wxToolBarToolBase* m_toolOpen = nullptr;
  wxToolBarToolBase* m_toolSave = nullptr;
  wxToolBarToolBase* m_toolPlay = nullptr;
  wxToolBarToolBase* m_toolPause = nullptr;
  wxToolBarToolBase* m_toolEject = nullptr;
  wxToolBarToolBase* m_toolRecord = nullptr;
  wxToolBarToolBase* m_toolViewPrograms = nullptr;
  wxToolBarToolBase* m_toolAdditionalData = nullptr;
  wxListCtrl* m_listCtrlBlocks = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
