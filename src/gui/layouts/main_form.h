#pragma once

// MainForm: the layout of the main window. It creates the menu bar with its
// menus and submenus, the information bar, the four-field status bar and
// the tool bar, and binds no events: the main window binds its handlers by
// command identifier.

#include <wx/frame.h>

class wxInfoBar;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxStatusBar;
class wxToolBar;
class wxToolBarToolBase;

enum class MenuKind { normal, check, radio, separator, submenu };
enum class ToolKind { normal, check, separator };

struct MenuEntry {
  int id;
  const char* label;
  const char* accelerator;
  MenuKind kind;
  const char* help;
  const char* picture;
  bool disabled;
  const char* submenu;  // a member name, or "#n": menu table n
};

struct MenuTable {
  const char* title;
  bool submenu;
  const MenuEntry* entries;
  std::size_t count;
};

struct ToolEntry {
  int id;
  const char* tooltip;
  ToolKind kind;
  const char* picture;
};

// The tables the form is built from.
const MenuTable* MainFormMenus(std::size_t& count);
const ToolEntry* MainFormTools(std::size_t& count);

class MainForm : public wxFrame {
 public:
  MainForm(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(512, 300),
           long style = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU);
  ~MainForm() override;

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenu* m_menuRecentSnapshots = nullptr;
  wxMenu* m_menuRecentScreenshots = nullptr;
  wxMenu* m_menuRecentTapes = nullptr;
  wxMenu* m_menuRecentDisks = nullptr;
  wxMenu* m_menuRecentCartridges = nullptr;
  wxMenu* m_menuRecentPokes = nullptr;
  wxMenu* m_menuRecentScripts = nullptr;
  wxMenu* m_menuRecentSource = nullptr;
  wxMenu* m_menuEdit = nullptr;
  wxMenu* m_menuDisplay = nullptr;
  wxMenu* m_menuBorder = nullptr;
  wxMenu* m_menuView = nullptr;
  wxMenu* m_menuMachine = nullptr;
  wxMenu* m_menuModels = nullptr;
  wxMenu* m_menuHotPeripherals = nullptr;
  wxMenu* m_menuTools = nullptr;
  wxMenu* m_menuRecording = nullptr;
  wxMenu* m_menuSnippets = nullptr;
  wxMenu* m_menuHelp = nullptr;
  wxInfoBar* m_infoBar = nullptr;
  wxStatusBar* m_statusBar = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxToolBarToolBase* m_tools[15] = {};
  wxMenuItem* m_menuItemCopyDisplay = nullptr;
  wxMenuItem* m_menuItemCopyDisplayAsText = nullptr;

 private:
  wxMenu** MemberMenu(const char* name);
  wxMenu* BuildMenu(std::size_t index);
};
