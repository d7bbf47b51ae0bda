#include "layouts/zx_printer_form.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "layouts/form_pictures.h"

namespace {

void PrinterItem(wxMenu* menu, int id, const char* label, const char* help, const char* picture = nullptr) {
  form_pictures::AddItem(menu, id, label, nullptr, help, wxITEM_NORMAL, picture);
}

wxToolBarToolBase* Tool(wxToolBar* bar, int id, const char* tip, const char* longHelp, const char* picture) {
  return form_pictures::AddTool(bar, id, nullptr, picture, wxITEM_NORMAL, tip, longHelp);
}

}  // namespace

ZXPrinterForm::ZXPrinterForm(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  PrinterItem(m_menuFile, kLoadRoll, "Load Paper Roll", "", "resources/open.png");
  PrinterItem(m_menuFile, kSaveRoll, "Save Paper Roll", "", "resources/save.png");
  m_menuFile->AppendSeparator();
  PrinterItem(m_menuFile, kClearRoll, "Clear Roll", "", "resources/new.png");
  m_menuFile->AppendSeparator();
  PrinterItem(m_menuFile, kSaveAsImage, "Save As Image", "Save the paper roll as an image file");
  m_menuFile->AppendSeparator();
  m_menuRecentRolls = new wxMenu();
  m_menuFile->Append(new wxMenuItem(m_menuFile, wxID_ANY, _("Recent Paper Rolls"), wxEmptyString,
                                    wxITEM_NORMAL, m_menuRecentRolls));
  m_menuFile->AppendSeparator();
  PrinterItem(m_menuFile, kClose, "Close", "Close the ZX Printer window");

  m_menuEdit = new wxMenu();
  PrinterItem(m_menuEdit, kLineFeed, "Line Feed", "", "resources/line_feed.png");
  PrinterItem(m_menuEdit, kCharacterFeed, "Character Feed", "", "resources/char_feed.png");
  m_menuEdit->AppendSeparator();
  PrinterItem(m_menuEdit, wxID_COPY, "Copy", "Copy the current paper roll to the clipboard");

  m_menubar->Append(m_menuFile, _("File"));
  m_menubar->Append(m_menuEdit, _("Edit"));
  SetMenuBar(m_menubar);

  m_toolBar = CreateToolBar(wxTB_HORIZONTAL, wxID_ANY);
  m_toolClear = Tool(m_toolBar, kClearRoll, "Clear paper roll", "", "resources/new.png");
  m_toolBar->AddSeparator();
  m_toolLoad = Tool(m_toolBar, kLoadRoll, "Load roll file", "", "resources/open.png");
  m_toolSave = Tool(m_toolBar, kSaveRoll, "Save roll file", "", "resources/save.png");
  m_toolBar->AddSeparator();
  m_toolLineFeed = Tool(m_toolBar, kLineFeed, "Line Feed", "Scrolls the paper up one line",
                        "resources/line_feed.png");
  m_toolCharacterFeed = Tool(m_toolBar, kCharacterFeed, "Character Feed",
                             "Scrolls the paper up one character (8 lines)", "resources/char_feed.png");
  m_toolBar->Realize();

  m_bSizer = new wxBoxSizer(wxVERTICAL);
  m_bSizer->SetMinSize(wxSize(kPaperWidth, kPaperHeight));
  SetSizer(m_bSizer);
  Layout();
  m_bSizer->Fit(this);

  m_statusBar = CreateStatusBar(1, 0, wxID_ANY, "status_line");

  Centre(wxBOTH);
}
