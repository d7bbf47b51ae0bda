#pragma once

// LogFrame: the layout of the messages window. A menu bar (File, Edit,
// View), a tool bar of four tools, the Lua bar (a label, the command box
// and its "Clear" button) and the read-only message text below it. The
// layout binds no events; LogWindow supplies the behaviour.

#include <wx/frame.h>

class wxBoxSizer;
class wxButton;
class wxComboBox;
class wxMenu;
class wxMenuBar;
class wxStaticText;
class wxTextCtrl;
class wxToolBar;
class wxToolBarToolBase;

namespace log_form_id {
inline constexpr int kShowTimestamps = 1001;
inline constexpr int kShowHeaders = 1002;
inline constexpr int kLuaBar = 1003;
inline constexpr int kLuaCommand = 1004;
inline constexpr int kLuaClear = 1005;
inline constexpr int kMessages = 1006;
}  // namespace log_form_id

class LogFrame : public wxFrame {
 public:
  LogFrame(wxWindow* parent, wxWindowID id, const wxString& title,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 300),
           long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
  ~LogFrame() override;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuEdit = nullptr;
  wxMenu* m_menuView = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxToolBarToolBase* m_toolClear = nullptr;
  wxToolBarToolBase* m_toolSave = nullptr;
  wxToolBarToolBase* m_toolCopy = nullptr;
  wxToolBarToolBase* m_toolLuaBar = nullptr;
  wxBoxSizer* m_sizerLuaBar = nullptr;
  wxStaticText* m_staticTextLua = nullptr;
  wxComboBox* m_comboBoxLua = nullptr;
  wxButton* m_buttonLuaClear = nullptr;
  wxTextCtrl* m_textCtrlMessages = nullptr;
};
