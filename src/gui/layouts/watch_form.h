#pragma once

// WatchForm and ViewSysVarsForm: the layouts of the "Watch" and "System
// Variables" windows. Each is a resizable frame with a menu bar and one
// report list filling the client area; neither inserts list columns nor
// binds events, which the deriving windows do.

#include <wx/frame.h>

class wxListCtrl;
class wxMenu;
class wxMenuBar;

namespace watch_form_id {
inline constexpr int kCopyValue = 1001;
inline constexpr int kAddWatch = 1002;
inline constexpr int kAddWatchFromSymbol = 1003;
inline constexpr int kEditWatch = 1004;
inline constexpr int kDeleteWatch = 1005;
inline constexpr int kDeleteAllWatches = 1006;
inline constexpr int kViewInMemoryTab1 = 1007;  // to 1010 for tab 4
inline constexpr int kViewInMemoryTab4 = 1010;
inline constexpr int kHexadecimal = 1011;
inline constexpr int kList = 1012;
}  // namespace watch_form_id

namespace sys_vars_form_id {
inline constexpr int kAddToWatch = 1001;
inline constexpr int kViewInMemoryTab1 = 1002;  // to 1005 for tab 4
inline constexpr int kViewInMemoryTab4 = 1005;
inline constexpr int kHexadecimal = 1006;
inline constexpr int kList = 1007;
}  // namespace sys_vars_form_id

class WatchForm : public wxFrame {
 public:
  WatchForm(wxWindow* parent, const wxString& title, const wxSize& size);
  ~WatchForm() override;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuEdit = nullptr;
  wxMenu* m_menuView = nullptr;
  wxListCtrl* m_listCtrl = nullptr;
};

class ViewSysVarsForm : public wxFrame {
 public:
  ViewSysVarsForm(wxWindow* parent, const wxString& title, const wxSize& size);
  ~ViewSysVarsForm() override;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuView = nullptr;
  wxListCtrl* m_listCtrl = nullptr;
};
