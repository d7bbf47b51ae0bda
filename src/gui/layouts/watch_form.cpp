#include "layouts/watch_form.h"

#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>

namespace {

constexpr long kFrameStyle = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL;

// A menu item: the translated label, then a tab and the accelerator text
// (untranslated) when there is one.
void AddItem(wxMenu* menu, int id, const char* label, const char* accelerator,
             wxItemKind kind = wxITEM_NORMAL) {
  wxString text = wxGetTranslation(label);
  if (accelerator != nullptr) text += wxString("\t") + accelerator;
  menu->Append(new wxMenuItem(menu, id, text, wxEmptyString, kind));
}

// The list under the menus; the border has no side, so it has no effect.
wxListCtrl* AddList(wxFrame* frame, int id, long style) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* list = new wxListCtrl(frame, id, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator,
                              "listCtrl");
  sizer->Add(list, 1, wxEXPAND, 5);
  frame->SetSizer(sizer);
  frame->Layout();
  frame->Centre(wxBOTH);
  return list;
}

}  // namespace

WatchForm::WatchForm(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, size, kFrameStyle, "frame") {
  using namespace watch_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  AddItem(m_menuFile, wxID_CLOSE, "Close", nullptr);
  m_menubar->Append(m_menuFile, wxGetTranslation("&File"));

  m_menuEdit = new wxMenu();
  AddItem(m_menuEdit, kCopyValue, "&Copy Value", "CTRL-C");
  m_menuEdit->AppendSeparator();
  AddItem(m_menuEdit, kAddWatch, "&Add Watch", "CTRL-A");
  AddItem(m_menuEdit, kAddWatchFromSymbol, "&Add Watch From Symbol", "CTRL-S");
  m_menuEdit->AppendSeparator();
  AddItem(m_menuEdit, kEditWatch, "&Edit Watch", "F2");
  m_menuEdit->AppendSeparator();
  AddItem(m_menuEdit, kDeleteWatch, "&Delete Watch", "DEL");
  AddItem(m_menuEdit, kDeleteAllWatches, "De&lete All Watches", nullptr);
  m_menubar->Append(m_menuEdit, wxGetTranslation("&Edit"));

  m_menuView = new wxMenu();
  AddItem(m_menuView, kViewInMemoryTab1, "View In Memory Tab &1", "ALT-1");
  AddItem(m_menuView, kViewInMemoryTab1 + 1, "View In Memory Tab &2", "ALT-2");
  AddItem(m_menuView, kViewInMemoryTab1 + 2, "View In Memory Tab &3", "ALT-3");
  AddItem(m_menuView, kViewInMemoryTab4, "View In Memory Tab &4", "ALT-4");
  m_menuView->AppendSeparator();
  AddItem(m_menuView, kHexadecimal, "Hexadecimal Display", nullptr, wxITEM_CHECK);
  m_menuView->AppendSeparator();
  AddItem(m_menuView, wxID_REFRESH, "Refresh", "F5");
  m_menubar->Append(m_menuView, wxGetTranslation("&View"));
  SetMenuBar(m_menubar);

  m_listCtrl = AddList(this, kList,
                       wxLC_SINGLE_SEL | wxLC_EDIT_LABELS | wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
}

WatchForm::~WatchForm() = default;

ViewSysVarsForm::ViewSysVarsForm(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, size, kFrameStyle, "frame") {
  using namespace sys_vars_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  AddItem(m_menuFile, wxID_CLOSE, "Close", nullptr);
  m_menubar->Append(m_menuFile, wxGetTranslation("&File"));

  m_menuView = new wxMenu();
  AddItem(m_menuView, kAddToWatch, "Add To &Watch", "CTRL-W");
  m_menuView->AppendSeparator();
  AddItem(m_menuView, kViewInMemoryTab1, "View In Memory Tab &1", "CTRL-1");
  AddItem(m_menuView, kViewInMemoryTab1 + 1, "View In Memory Tab &2", "CTRL-2");
  AddItem(m_menuView, kViewInMemoryTab1 + 2, "View In Memory Tab &3", "CTRL-3");
  AddItem(m_menuView, kViewInMemoryTab4, "View In Memory Tab &4", "CTRL-4");
  m_menuView->AppendSeparator();
  AddItem(m_menuView, kHexadecimal, "Hexadecimal Display", "CTRL-H", wxITEM_CHECK);
  m_menuView->AppendSeparator();
  AddItem(m_menuView, wxID_REFRESH, "Refresh", "F5");
  m_menubar->Append(m_menuView, wxGetTranslation("&View"));
  SetMenuBar(m_menubar);

  m_listCtrl = AddList(this, kList, wxLC_SINGLE_SEL | wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
}

ViewSysVarsForm::~ViewSysVarsForm() = default;
