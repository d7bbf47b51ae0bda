#pragma once

// SearchFrame: the layout of the library search window. The "&File",
// "&Edit" and "&View" menus of its commands, a tool bar of four labelled
// tools, the search field above the result list (a virtual report list
// whose texts the deriving window supplies) and a status bar.

#include <vector>

#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/listctrl.h>

struct ArchiveEntry;
class wxMenu;
class wxMenuBar;
class wxSearchCtrl;
class wxStatusBar;
class wxToolBar;
class wxToolBarToolBase;

// The result list: a virtual report list that reads its texts from the
// window's result vector.
class SnapSearchListCtrl : public wxListCtrl {
 public:
  SnapSearchListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                     const wxValidator& validator = wxDefaultValidator,
                     const wxString& name = wxListCtrlNameStr)
      : wxListCtrl(parent, id, pos, size, style, validator, name) {}

  void SetResults(const std::vector<ArchiveEntry>* results) { m_results = results; }
  wxString OnGetItemText(long item, long column) const override;
  // The UTF-8 text a cell shows before conversion, for measuring.
  std::string CellBytes(long item, long column) const;

 private:
  const std::vector<ArchiveEntry>* m_results = nullptr;
};

class SearchFrame : public wxFrame {
 public:
  // The window's commands and controls; "&Close" is wxID_CLOSE.
  static constexpr int kLoadFile = 1001;
  static constexpr int kLuckyDip = 1002;
  static constexpr int kVerifyRZX = 1003;
  static constexpr int kOpenContainingFolder = 1004;
  static constexpr int kRescan = 1005;
  static constexpr int kSetLibraryFolders = 1006;
  static constexpr int kCopySelectedPath = 1007;
  static constexpr int kNewestFirst = 1008;
  static constexpr int kToolBar = 1009;
  static constexpr int kSearchField = 1010;
  static constexpr int kResults = 1011;

  SearchFrame(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = _("Search Library"),
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 387),
              long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
  ~SearchFrame() override = default;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuEdit = nullptr;
  wxMenu* m_menuView = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxToolBarToolBase* m_toolLoad = nullptr;
  wxToolBarToolBase* m_toolRescan = nullptr;
  wxToolBarToolBase* m_toolNewest = nullptr;
  wxToolBarToolBase* m_toolLuckyDip = nullptr;
  wxSearchCtrl* m_searchCtrl = nullptr;
  SnapSearchListCtrl* m_listCtrlResults = nullptr;
  wxStatusBar* m_statusBar = nullptr;
};
