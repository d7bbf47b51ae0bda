#include "main_form.h"

#include <cstring>

#include <wx/bitmap.h>
#include <wx/infobar.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "form_pictures.h"
#include "tool_window_ids.h"

namespace {
#include "main_form_tables.inc"
}  // namespace

const MenuTable* MainFormMenus(std::size_t& count) {
  count = sizeof(kMenus) / sizeof(kMenus[0]);
  return kMenus;
}

const ToolEntry* MainFormTools(std::size_t& count) {
  count = sizeof(kMainTools) / sizeof(kMainTools[0]);
  return kMainTools;
}

wxMenu** MainForm::MemberMenu(const char* name) {
  struct Named {
    const char* name;
    wxMenu** member;
  };
  const Named named[] = {
      {"m_menuRecentSnapshots", &m_menuRecentSnapshots},
      {"m_menuRecentScreenshots", &m_menuRecentScreenshots},
      {"m_menuRecentTapes", &m_menuRecentTapes},
      {"m_menuRecentDisks", &m_menuRecentDisks},
      {"m_menuRecentCartridges", &m_menuRecentCartridges},
      {"m_menuRecentPokes", &m_menuRecentPokes},
      {"m_menuRecentScripts", &m_menuRecentScripts},
      {"m_menuRecentSource", &m_menuRecentSource},
      {"m_menuHotPeripherals", &m_menuHotPeripherals},
  };
  for (const Named& n : named) {
    if (std::strcmp(n.name, name) == 0) return n.member;
  }
  return nullptr;
}

wxMenu* MainForm::BuildMenu(std::size_t index) {
  const MenuTable& table = kMenus[index];
  auto* menu = new wxMenu();
  for (std::size_t i = 0; i < table.count; ++i) {
    const MenuEntry& e = table.entries[i];
    if (e.kind == MenuKind::separator) {
      menu->AppendSeparator();
      continue;
    }
    if (e.kind == MenuKind::submenu) {
      wxMenu* sub = nullptr;
      if (e.submenu[0] == '#') {
        const std::size_t target = static_cast<std::size_t>(std::atoi(e.submenu + 1));
        sub = BuildMenu(target);
        if (target == 3) m_menuBorder = sub;
        if (target == 6) m_menuModels = sub;
        if (target == 8) m_menuRecording = sub;
      } else {
        sub = new wxMenu();
        if (wxMenu** member = MemberMenu(e.submenu)) *member = sub;
      }
      menu->AppendSubMenu(sub, wxGetTranslation(e.label));
      continue;
    }
    wxString label = wxGetTranslation(e.label);
    if (*e.accelerator) label << "\t" << e.accelerator;
    const wxItemKind kind = e.kind == MenuKind::check   ? wxITEM_CHECK
                            : e.kind == MenuKind::radio ? wxITEM_RADIO
                                                        : wxITEM_NORMAL;
    auto* item = new wxMenuItem(menu, e.id, label, wxGetTranslation(e.help), kind);
    // GTK shows no picture on a check or radio item.
    if (*e.picture && kind == wxITEM_NORMAL) {
      wxBitmap picture = form_pictures::Load(e.picture);
      if (picture.IsOk()) item->SetBitmap(picture);
    }
    menu->Append(item);
    if (e.disabled) item->Enable(false);
    if (e.id == 1012) m_menuItemCopyDisplay = item;
    if (e.id == 1013) m_menuItemCopyDisplayAsText = item;
  }
  return menu;
}

MainForm::MainForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  m_menubar = new wxMenuBar();
  wxMenu** tops[] = {&m_menuFile, &m_menuEdit, &m_menuDisplay, &m_menuView,
                     &m_menuMachine, &m_menuTools, &m_menuSnippets, &m_menuHelp};
  std::size_t top = 0;
  for (std::size_t i = 0; i < sizeof(kMenus) / sizeof(kMenus[0]); ++i) {
    if (kMenus[i].submenu) continue;
    wxMenu* menu = BuildMenu(i);
    if (top < 8) *tops[top++] = menu;
    m_menubar->Append(menu, wxGetTranslation(kMenus[i].title));
  }
  SetMenuBar(m_menubar);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_infoBar = new wxInfoBar(this);
  m_infoBar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
  m_infoBar->SetEffectDuration(500);
  sizer->Add(m_infoBar, 0, wxEXPAND, 0);
  SetSizer(sizer);
  Layout();

  m_statusBar = CreateStatusBar(4, wxSTB_SIZEGRIP, wxID_ANY);
  m_toolBar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY);
  std::size_t t = 0;
  for (const ToolEntry& tool : kMainTools) {
    if (tool.kind == ToolKind::separator) {
      m_toolBar->AddSeparator();
      continue;
    }
    wxBitmap picture = form_pictures::LoadForTool(tool.picture);
    wxToolBarToolBase* handle = m_toolBar->AddTool(
        tool.id, wxEmptyString, picture, wxNullBitmap,
        tool.kind == ToolKind::check ? wxITEM_CHECK : wxITEM_NORMAL,
        wxGetTranslation(tool.tooltip), wxEmptyString);
    if (t < 15) m_tools[t++] = handle;
  }
  m_toolBar->Realize();
  Centre(wxBOTH);
}

MainForm::~MainForm() = default;
