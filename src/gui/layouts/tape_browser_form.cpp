#include "layouts/tape_browser_form.h"

#include <wx/bitmap.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "layouts/form_pictures.h"

namespace {

struct TapeMenuEntry {
  int id;  // 0: a separator
  const char* label;
  const char* help;
  wxItemKind kind;
  const char* picture;
};

wxMenuItem* AddItem(wxMenu* menu, const TapeMenuEntry& entry) {
  auto* item = new wxMenuItem(menu, entry.id, wxGetTranslation(entry.label),
                              wxGetTranslation(entry.help), entry.kind);
  // The toolkit draws pictures beside plain items only; a check item shows
  // its tick instead (its tool carries the picture).
  if (entry.picture != nullptr && entry.kind == wxITEM_NORMAL) {
    const wxBitmap picture = form_pictures::Load(entry.picture);
    if (picture.IsOk()) item->SetBitmap(picture);
  }
  menu->Append(item);
  return item;
}

void AddItems(wxMenu* menu, const TapeMenuEntry* entries, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (entries[i].id == 0) {
      menu->AppendSeparator();
    } else {
      AddItem(menu, entries[i]);
    }
  }
}

struct TapeToolEntry {
  wxToolBarToolBase* TapeBrowserForm::*member;
  int id;  // 0: a separator
  const char* picture;
  wxItemKind kind;
  const char* shortHelp;
};

}  // namespace

TapeBrowserForm::TapeBrowserForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, wxGetTranslation(title), pos, size, style) {
  using namespace tape_browser_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  static const TapeMenuEntry kFileTop[] = {
      {wxID_NEW, "&New", "", wxITEM_NORMAL, "resources/new.png"},
      {wxID_OPEN, "&Open...", "Open existing tape image", wxITEM_NORMAL, "resources/open.png"},
      {0, nullptr, nullptr, wxITEM_NORMAL, nullptr},
      {kPlay, "&Play", "", wxITEM_NORMAL, "resources/play.png"},
      {kPause, "P&ause", "", wxITEM_NORMAL, "resources/pause.png"},
      {kRecord, "&Record", "", wxITEM_NORMAL, "resources/record.png"},
      {0, nullptr, nullptr, wxITEM_NORMAL, nullptr},
      {wxID_SAVE, "&Save", "", wxITEM_NORMAL, "resources/save.png"},
      {wxID_SAVEAS, "Save As...", "", wxITEM_NORMAL, nullptr},
      {0, nullptr, nullptr, wxITEM_NORMAL, nullptr},
      {kEject, "&Eject Tape", "Eject the loaded cassette tape", wxITEM_NORMAL, "resources/eject.png"},
      {0, nullptr, nullptr, wxITEM_NORMAL, nullptr},
  };
  AddItems(m_menuFile, kFileTop, std::size(kFileTop));
  m_menuRecentTapes = new wxMenu();
  m_menuFile->Append(new wxMenuItem(m_menuFile, wxID_ANY, wxGetTranslation("Recent Tapes"),
                                    wxEmptyString, wxITEM_NORMAL, m_menuRecentTapes));
  m_menuFile->AppendSeparator();
  AddItem(m_menuFile, {wxID_CLOSE, "&Close", "", wxITEM_NORMAL, nullptr});
  m_menubar->Append(m_menuFile, wxGetTranslation("&File"));

  m_menuView = new wxMenu();
  static const TapeMenuEntry kView[] = {
      {kBlockData, "Block &Data", "", wxITEM_CHECK, nullptr},
      {kMoreInfo, "Additional Block Data", "", wxITEM_CHECK, "resources/info.png"},
  };
  AddItems(m_menuView, kView, std::size(kView));
  m_menubar->Append(m_menuView, wxGetTranslation("&View"));

  m_menuTools = new wxMenu();
  static const TapeMenuEntry kTools[] = {
      {kSaveBlock, "Save Individual Tape Block", "", wxITEM_NORMAL, nullptr},
      {kViewPrograms, "View Programs On Tape", "View any BASIC programs stored on this tape",
       wxITEM_NORMAL, "resources/list.png"},
  };
  AddItems(m_menuTools, kTools, std::size(kTools));
  m_menubar->Append(m_menuTools, wxGetTranslation("&Tools"));
  SetMenuBar(m_menubar);

  m_toolBar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY);
  static const TapeToolEntry kToolEntries[] = {
      {&TapeBrowserForm::m_toolNew, wxID_NEW, "resources/new.png", wxITEM_NORMAL, "Create New Tape"},
      {&TapeBrowserForm::m_toolOpen, wxID_OPEN, "resources/open.png", wxITEM_NORMAL, "Open Tape File"},
      {&TapeBrowserForm::m_toolSave, wxID_SAVE, "resources/save.png", wxITEM_NORMAL, "Save Tape"},
      {nullptr, 0, nullptr, wxITEM_NORMAL, nullptr},
      {&TapeBrowserForm::m_toolPlay, kPlay, "resources/play.png", wxITEM_CHECK, "Play"},
      {&TapeBrowserForm::m_toolPause, kPause, "resources/pause.png", wxITEM_CHECK, "Pause"},
      {nullptr, 0, nullptr, wxITEM_NORMAL, nullptr},
      {&TapeBrowserForm::m_toolEject, kEject, "resources/eject.png", wxITEM_NORMAL, "Eject Tape"},
      {nullptr, 0, nullptr, wxITEM_NORMAL, nullptr},
      {&TapeBrowserForm::m_toolRecord, kRecord, "resources/record.png", wxITEM_CHECK, "Record"},
      {&TapeBrowserForm::m_toolViewPrograms, kViewPrograms, "resources/list.png", wxITEM_NORMAL,
       "View Programs On Tape"},
      {nullptr, 0, nullptr, wxITEM_NORMAL, nullptr},
      {&TapeBrowserForm::m_toolAdditionalData, kMoreInfo, "resources/info.png", wxITEM_CHECK,
       "Additional Block Data"},
  };
  for (const TapeToolEntry& tool : kToolEntries) {
    if (tool.id == 0) {
      m_toolBar->AddSeparator();
      continue;
    }
    wxBitmap picture = form_pictures::LoadForTool(tool.picture);
    this->*tool.member = m_toolBar->AddTool(tool.id, wxEmptyString, picture, wxNullBitmap, tool.kind,
                                            wxGetTranslation(tool.shortHelp), wxEmptyString);
  }
  m_toolBar->Realize();

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_listCtrlBlocks = new wxListCtrl(this, kBlockList, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  sizer->Add(m_listCtrlBlocks, 1, wxEXPAND, 5);
  SetSizer(sizer);
  Layout();
  m_statusBar = CreateStatusBar(3, wxSTB_SIZEGRIP, wxID_ANY);
  Centre(wxBOTH);
}
