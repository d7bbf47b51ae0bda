#pragma once

// ZXPrinterForm: the layout of the ZX Printer window. A "File" menu (load,
// save and clear the roll, save it as an image, the recent rolls, close), an
// "Edit" menu (line and character feeds, copy), a tool bar of five tools, a
// client area of 256 x 200 pixels that holds no control (the deriving window
// paints the paper there) and a one-field status bar. The window is not
// resizable.

#include <wx/frame.h>
#include <wx/intl.h>

class wxBoxSizer;
class wxMenu;
class wxMenuBar;
class wxStatusBar;
class wxToolBar;
class wxToolBarToolBase;

class ZXPrinterForm : public wxFrame {
 public:
  // The window's commands; "Copy" is wxID_COPY.
  static constexpr int kLoadRoll = 1001;
  static constexpr int kSaveRoll = 1002;
  static constexpr int kClearRoll = 1003;
  static constexpr int kSaveAsImage = 1004;
  static constexpr int kClose = 1005;
  static constexpr int kLineFeed = 1006;
  static constexpr int kCharacterFeed = 1007;
  // The client area the sizer asks for: one printed line wide.
  static constexpr int kPaperWidth = 256;
  static constexpr int kPaperHeight = 200;

  ZXPrinterForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = _("ZX Printer"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(-1, -1),
                long style = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxTAB_TRAVERSAL);
  ~ZXPrinterForm() override = default;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuRecentRolls = nullptr;
  wxMenu* m_menuEdit = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxToolBarToolBase* m_toolClear = nullptr;
  wxToolBarToolBase* m_toolLoad = nullptr;
  wxToolBarToolBase* m_toolSave = nullptr;
  wxToolBarToolBase* m_toolLineFeed = nullptr;
  wxToolBarToolBase* m_toolCharacterFeed = nullptr;
  wxBoxSizer* m_bSizer = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
