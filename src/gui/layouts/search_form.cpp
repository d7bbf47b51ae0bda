/*
 * Builds the search window in its constructor: menus, tool bar, search field, result list and
 * status bar. Four commands appear both in a menu and on the tool bar under the same id, and
 * wxWidgets sends the same event type for both, so one handler serves either. The list stores no
 * texts of its own but asks for them through its overridden OnGetItemText.
 */
#include "layouts/search_form.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "layouts/form_pictures.h"

namespace {

// Shortens the calls below by fixing one argument of the shared helper to nullptr. Entries without
// a picture pass nullptr for it.
void Item(wxMenu* menu, int id, const char* label, const char* accelerator, wxItemKind kind,
          const char* picture) {
  form_pictures::AddItem(menu, id, label, accelerator, nullptr, kind, picture);
}

// Reorders the arguments for the shared helper, which takes the picture before the kind and the
// tip.
wxToolBarToolBase* Tool(wxToolBar* bar, int id, const char* label, const char* tip, wxItemKind kind,
                        const char* picture) {
  return form_pictures::AddTool(bar, id, label, picture, kind, tip, nullptr);
}

}  // namespace

SearchFrame::SearchFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  // Each underlined letter occurs once in this menu; L, D, V, O, R, F and C are taken, so a new
  // entry needs another.
  Item(m_menuFile, kLoadFile, "&Load File", "", wxITEM_NORMAL, "resources/open.png");
  Item(m_menuFile, kLuckyDip, "Lucky &Dip", "ALT-D", wxITEM_NORMAL, "resources/lucky_dip.png");
  Item(m_menuFile, kVerifyRZX, "&Verify RZX File", "", wxITEM_NORMAL, nullptr);
  Item(m_menuFile, kOpenContainingFolder, "&Open Containing Folder", "", wxITEM_NORMAL, nullptr);
  m_menuFile->AppendSeparator();
  Item(m_menuFile, kRescan, "&Rescan Library Folders", "", wxITEM_NORMAL, nullptr);
  Item(m_menuFile, kSetLibraryFolders, "Set Library &Folders...", "", wxITEM_NORMAL, nullptr);
  m_menuFile->AppendSeparator();
  Item(m_menuFile, wxID_CLOSE, "&Close", "", wxITEM_NORMAL, nullptr);
  m_menubar->Append(m_menuFile, _("&File"));

  m_menuEdit = new wxMenu();
  Item(m_menuEdit, kCopySelectedPath, "&Copy Selected Path", "", wxITEM_NORMAL, "resources/copy.png");
  m_menubar->Append(m_menuEdit, _("&Edit"));

  m_menuView = new wxMenu();
  // A check item here and a check tool below share kNewestFirst, but each keeps its own tick, so
  // code that changes the state must set both.
  Item(m_menuView, kNewestFirst, "&Newest First", "", wxITEM_CHECK, "resources/newest.png");
  m_menubar->Append(m_menuView, _("&View"));
  SetMenuBar(m_menubar);

  m_toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT, kToolBar);
  m_toolLoad = Tool(m_toolBar, kLoadFile, "Load File", "Load File", wxITEM_NORMAL, "resources/open.png");
  m_toolRescan = Tool(m_toolBar, kRescan, "Rescan", "Rescan Library", wxITEM_NORMAL, "resources/sync.png");
  m_toolNewest = Tool(m_toolBar, kNewestFirst, "Newest First", "Show Recent Additions First", wxITEM_CHECK,
                      "resources/newest.png");
  m_toolLuckyDip =
      Tool(m_toolBar, kLuckyDip, "Lucky Dip", "Select A Random Game", wxITEM_NORMAL, "resources/lucky_dip.png");
  // Must follow the last added tool: wxToolBar lays out and shows its tools only when Realize is
  // called.
  m_toolBar->Realize();

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_searchCtrl = new wxSearchCtrl(this, kSearchField, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
  m_searchCtrl->ShowSearchButton(true);
  m_searchCtrl->ShowCancelButton(true);
  sizer->Add(m_searchCtrl, 0, wxEXPAND, 0);
  // With wxLC_VIRTUAL the list must be told its row count by SetItemCount. The results are held by
  // bare pointer, null until SetResults, so the vector must outlive its use by the list.
  m_listCtrlResults = new SnapSearchListCtrl(
      this, kResults, wxDefaultPosition, wxDefaultSize,
      wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  sizer->Add(m_listCtrlResults, 1, wxEXPAND, 0);
  SetSizer(sizer);
  Layout();

  // The last argument is the window name, by which the bar can be looked up; it is not shown text.
  m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY, "status_line");

  Centre(wxBOTH);
}
