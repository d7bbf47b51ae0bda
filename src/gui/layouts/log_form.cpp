#include "log_form.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "form_pictures.h"

using form_pictures::AddItem;

LogFrame::LogFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  using namespace log_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  AddItem(m_menuFile, wxID_CLEAR, "C&lear", nullptr, nullptr, wxITEM_NORMAL, "resources/new.png");
  AddItem(m_menuFile, wxID_SAVE, "&Save As...", "CTRL-S", "Save messages as a text file",
          wxITEM_NORMAL, "resources/save.png");
  m_menuFile->AppendSeparator();
  AddItem(m_menuFile, wxID_CLOSE, "&Close", nullptr, nullptr, wxITEM_NORMAL, nullptr);

  m_menuEdit = new wxMenu();
  AddItem(m_menuEdit, wxID_COPY, "&Copy", nullptr, nullptr, wxITEM_NORMAL, "resources/copy.png");

  m_menuView = new wxMenu();
  AddItem(m_menuView, kShowTimestamps, "Show &Timestamps", nullptr, nullptr, wxITEM_CHECK, nullptr);
  AddItem(m_menuView, kShowHeaders, "Show &Headers", nullptr, nullptr, wxITEM_CHECK, nullptr);
  m_menuView->AppendSeparator();
  AddItem(m_menuView, kLuaBar, "&Lua Bar", nullptr, nullptr, wxITEM_CHECK, "resources/command.png");
  m_menuView->Check(kLuaBar, true);

  m_menubar->Append(m_menuFile, wxGetTranslation("&File"));
  m_menubar->Append(m_menuEdit, wxGetTranslation("&Edit"));
  m_menubar->Append(m_menuView, wxGetTranslation("&View"));
  SetMenuBar(m_menubar);

  m_toolBar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY);
  const auto addTool = [this](int toolId, const char* tip, wxItemKind kind, const char* picture) {
    return form_pictures::AddTool(m_toolBar, toolId, nullptr, picture, kind, tip, nullptr);
  };
  m_toolClear = addTool(wxID_CLEAR, "Clear", wxITEM_NORMAL, "resources/new.png");
  m_toolBar->AddSeparator();
  m_toolSave = addTool(wxID_SAVE, "Save As", wxITEM_NORMAL, "resources/save.png");
  m_toolBar->AddSeparator();
  m_toolCopy = addTool(wxID_COPY, "Copy", wxITEM_NORMAL, "resources/copy.png");
  m_toolBar->AddSeparator();
  m_toolLuaBar = addTool(kLuaBar, "Toggle the Lua bar", wxITEM_CHECK, "resources/command.png");
  m_toolBar->Realize();

  auto* outer = new wxBoxSizer(wxVERTICAL);
  m_sizerLuaBar = new wxBoxSizer(wxHORIZONTAL);
  m_staticTextLua = new wxStaticText(this, wxID_ANY, wxGetTranslation("Lua:"));
  m_sizerLuaBar->Add(m_staticTextLua, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_comboBoxLua = new wxComboBox(this, kLuaCommand, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 0, nullptr, wxTE_PROCESS_ENTER);
  m_sizerLuaBar->Add(m_comboBoxLua, 1, wxALL, 5);
  m_buttonLuaClear = new wxButton(this, kLuaClear, wxGetTranslation("Clear"), wxDefaultPosition,
                                  wxDefaultSize, wxBU_EXACTFIT);
  m_sizerLuaBar->Add(m_buttonLuaClear, 0, wxALL, 5);
  outer->Add(m_sizerLuaBar, 0, wxEXPAND, 5);

  m_textCtrlMessages = new wxTextCtrl(this, kMessages, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
  outer->Add(m_textCtrlMessages, 1, wxEXPAND, 5);

  SetSizer(outer);
  Layout();
  Centre(wxBOTH);
}

LogFrame::~LogFrame() = default;
