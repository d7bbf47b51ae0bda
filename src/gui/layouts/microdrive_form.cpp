/*
 * Builds the widget trees of a cartridge control frame and of a dialog describing a new cartridge,
 * with no behaviour attached. Each constructor creates its controls, hands them to nested sizers,
 * installs the outermost sizer and only then lays out and centres the window. Controls that
 * deriving code needs are left in protected members, some of them inherited from
 * DriveControlFrame. Menu entries and tools go through the AddItem and AddTool helpers, and
 * several commands appear in both places under one id. Reaction to the controls therefore depends
 * on the ids and member pointers set up here.
 */
#include "microdrive_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "form_pictures.h"

using form_pictures::AddItem;
using form_pictures::AddTool;

// The menu bar, File menu, recent menu, tool bar, status bar and the first four tool pointers are
// members of the base frame, so code working on the base class relies on this constructor filling
// them. Only the Tools menu and the Quick Load and map tools belong to this class.
MicrodriveControlForm::MicrodriveControlForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : DriveControlFrame(parent, id, title, pos, size, style) {
  using namespace microdrive_form_id;
  // Default sizes on both sides mean no minimum and no maximum, so the frame can be resized
  // freely.
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  AddItem(m_menuFile, wxID_NEW, "Create New Cartridge File", nullptr, "Create and insert a new cartridge",
          wxITEM_NORMAL, "resources/new.png");
  AddItem(m_menuFile, wxID_OPEN, "Insert Existing Cartridge File", nullptr, nullptr, wxITEM_NORMAL,
          "resources/open.png");
  AddItem(m_menuFile, wxID_SAVE, "Save Cartridge", nullptr, nullptr, wxITEM_NORMAL, nullptr);
  AddItem(m_menuFile, wxID_SAVEAS, "Save Cartridge As", nullptr, nullptr, wxITEM_NORMAL, nullptr);
  m_menuFile->AppendSeparator();
  // The lock entry is kLockCartridge while the matching tool uses kWriteProtect. wxWidgets does
  // not link the two check marks, so a handler has to cover both ids and copy the state from one
  // to the other.
  AddItem(m_menuFile, kLockCartridge, "Lock Cartridge", nullptr, nullptr, wxITEM_CHECK, nullptr);
  AddItem(m_menuFile, kEjectCartridge, "Eject Cartridge", nullptr, nullptr, wxITEM_NORMAL,
          "resources/eject.png");
  AddItem(m_menuFile, wxID_REVERT, "Revert Cartridge", nullptr, nullptr, wxITEM_NORMAL, nullptr);
  m_menuFile->AppendSeparator();
  // The submenu starts empty and is reached later through m_menuRecent. Once appended it is owned
  // by the File menu and must not be deleted separately.
  m_menuRecent = new wxMenu();
  m_menuFile->AppendSubMenu(m_menuRecent, wxGetTranslation("Recent Microdrive Cartridges"));
  m_menuFile->AppendSeparator();
  AddItem(m_menuFile, kViewMap, "View Microdrive Map", nullptr,
          "View the Microdrive Map for the current drive", wxITEM_NORMAL, "resources/map.png");
  m_menuFile->AppendSeparator();
  AddItem(m_menuFile, wxID_CLOSE, "Close", nullptr, nullptr, wxITEM_NORMAL, nullptr);

  m_menuTools = new wxMenu();
  AddItem(m_menuTools, kViewPrograms, "View Programs On Cartridge", nullptr,
          "View BASIC programs stored on the cartridge", wxITEM_NORMAL, nullptr);
  AddItem(m_menuTools, kCheckCartridge, "Check Cartridge For Errors", nullptr,
          "Check the cartridge for file errors", wxITEM_NORMAL, nullptr);
  m_menuTools->AppendSeparator();
  AddItem(m_menuTools, kQuickLoad, "Quick Load", nullptr, nullptr, wxITEM_NORMAL, "resources/connected.png");
  m_menuTools->AppendSeparator();
  AddItem(m_menuTools, kSectorList, "Sector List", nullptr, "View the detailed sector list of this cartridge",
          wxITEM_NORMAL, nullptr);

  m_menubar->Append(m_menuFile, wxGetTranslation("&File"));
  m_menubar->Append(m_menuTools, wxGetTranslation("&Tools"));
  // From here the frame owns the menu bar, and with it both menus.
  SetMenuBar(m_menubar);

  auto* frameSizer = new wxBoxSizer(wxVERTICAL);

  // The tool bar is an ordinary child placed in the sizer, not the frame's own tool bar, so it
  // takes up client area and gets its position from frameSizer.
  m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
  // The tool shares wxID_NEW with the File menu entry. A tool click arrives as a menu command
  // event, so one handler bound to the id serves both; the open, eject, quick load and map tools
  // work the same way.
  m_toolNew = AddTool(m_toolBar, wxID_NEW, "tool", "resources/new.png", wxITEM_NORMAL, "Create New Cartridge",
                      nullptr);
  m_toolOpen = AddTool(m_toolBar, wxID_OPEN, "tool", "resources/open.png", wxITEM_NORMAL,
                       "Open Cartridge File", nullptr);
  m_toolWriteProtect = AddTool(m_toolBar, kWriteProtect, "Write Protect", "resources/lock.png", wxITEM_CHECK,
                               "Lock Cartridge", nullptr);
  m_toolEject = AddTool(m_toolBar, kEjectCartridge, "tool", "resources/eject.png", wxITEM_NORMAL,
                        "Eject Cartridge", nullptr);
  m_toolBar->AddSeparator();
  m_toolQuickLoad =
      AddTool(m_toolBar, kQuickLoad, "tool", "resources/connected.png", wxITEM_NORMAL, "Quick Load", nullptr);
  m_toolBar->AddSeparator();
  m_toolMap =
      AddTool(m_toolBar, kViewMap, "tool", "resources/map.png", wxITEM_NORMAL, "Show Cartridge Map", nullptr);
  // Realize must come after the last tool and separator, since tools added later would not show
  // until it is called again.
  m_toolBar->Realize();
  frameSizer->Add(m_toolBar, 0, wxEXPAND, 5);

  // The list goes into the sizer after the tool bar and so appears beneath it. Its style allows
  // one selected unit at a time and makes the column headers unclickable.
  AddDriveList(frameSizer, kUnitList,
               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxLC_HRULES);

  SetSizer(frameSizer);
  Layout();
  // The status bar is managed by the frame and is not part of the sizer. Its single field is where
  // wxFrame shows the help strings of menu items by default.
  m_statusBar = CreateStatusBar(1, wxSTB_SIZEGRIP, wxID_ANY);
  Centre(wxBOTH);
}

MicrodriveControlForm::~MicrodriveControlForm() = default;

// Static, so the wording can be had without a dialog. The adjoining literals form one string,
// which is the translation key; changing any part of it detaches the existing translations.
wxString MicrodriveNewForm::ReadOnlyMarkerText() {
  return wxGetTranslation(
      "Some emulators support the use of an extra byte tagged onto the end of the cartridge file to "
      "indicate that it should be mounted as read-only. Check this box to add such a marker (note the "
      "marker will be set to read-write to allow modifications)");
}

// The dialog's ids restart at 1001, so kSectors has the same number as kLockCartridge in the
// control frame. They do not collide, because wxDialog by default keeps command events from
// travelling on to its parent.
MicrodriveNewForm::MicrodriveNewForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  using namespace microdrive_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* dialogSizer = new wxBoxSizer(wxVERTICAL);

  m_staticPrompt = new wxStaticText(
      this, wxID_ANY, wxGetTranslation("Specify the capacity of the new Microdrive cartridge in sectors"));
  // A width of -1 turns wrapping off and keeps the prompt on one line.
  m_staticPrompt->Wrap(-1);
  dialogSizer->Add(m_staticPrompt, 0, wxALL, 5);

  auto* sectorsSizer = new wxBoxSizer(wxHORIZONTAL);
  m_staticSectors = new wxStaticText(this, wxID_ANY, wxGetTranslation("Sectors:"));
  m_staticSectors->Wrap(-1);
  sectorsSizer->Add(m_staticSectors, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // Accepts 128 to 254 sectors and starts at the maximum, 254.
  m_spinSectors = new wxSpinCtrl(this, kSectors, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 128, 254, 254);
  sectorsSizer->Add(m_spinSectors, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // Starts empty. A text set later changes the space the label needs, so the dialog should be laid
  // out again afterwards.
  m_staticCapacity = new wxStaticText(this, wxID_ANY, wxEmptyString);
  m_staticCapacity->Wrap(-1);
  sectorsSizer->Add(m_staticCapacity, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  dialogSizer->Add(sectorsSizer, 1, wxEXPAND, 5);

  auto* nameSizer = new wxBoxSizer(wxHORIZONTAL);
  m_staticName = new wxStaticText(this, wxID_ANY, wxGetTranslation("Cartridge name"));
  m_staticName->Wrap(-1);
  nameSizer->Add(m_staticName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_textName = new wxTextCtrl(this, kName, wxEmptyString);
  nameSizer->Add(m_textName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  m_buttonDate = new wxButton(this, kDate, wxGetTranslation("Date"));
  nameSizer->Add(m_buttonDate, 0, wxALL, 5);
  dialogSizer->Add(nameSizer, 1, wxEXPAND, 5);

  // The position in this array is the value GetSelection returns, so reordering the entries
  // changes the meaning of every stored or compared index. The count of 4 passed below has to
  // match.
  const wxString methods[] = {wxGetTranslation("None (you will need to FORMAT it manually)"),
                              wxGetTranslation("Velvane quick format"),
                              wxGetTranslation("FORMAT command auto-typed in"),
                              wxGetTranslation("FORMAT command auto-typed in without ENTER to allow edit")};
  m_radioFormatting = new wxRadioBox(this, kFormatting, wxGetTranslation("Formatting Method"),
                                     wxDefaultPosition, wxDefaultSize, 4, methods, 1, wxRA_SPECIFY_COLS);
  // Index 1 preselects the quick format; index 0 would leave the cartridge unformatted.
  m_radioFormatting->SetSelection(1);
  dialogSizer->Add(m_radioFormatting, 0, wxEXPAND, 5);

  m_checkCat = new wxCheckBox(this, kCat, wxGetTranslation("Perform a CAT command after formatting"));
  dialogSizer->Add(m_checkCat, 0, wxALL, 5);

  auto* markerBox = new wxStaticBox(this, wxID_ANY, wxGetTranslation("Image File Read-Only Marker"));
  auto* markerSizer = new wxStaticBoxSizer(markerBox, wxVERTICAL);
  // Controls inside the group have the static box as parent, not the dialog, as wxStaticBoxSizer
  // recommends. Wrapping at 400 pixels stops this long text from dictating the dialog's width.
  m_staticReadOnlyNote = new wxStaticText(markerBox, wxID_ANY, ReadOnlyMarkerText());
  m_staticReadOnlyNote->Wrap(400);
  markerSizer->Add(m_staticReadOnlyNote, 0, wxALL, 5);
  m_checkReadWriteByte = new wxCheckBox(markerBox, kReadWriteByte,
                                        wxGetTranslation("Add a read/write byte to the end of the image file"));
  markerSizer->Add(m_checkReadWriteByte, 0, wxALL, 5);
  dialogSizer->Add(markerSizer, 0, wxEXPAND, 5);

  auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
  // The stock ids wxID_OK and wxID_CANCEL let wxDialog end the dialog by itself when no other
  // handler takes the click.
  m_buttonCreate = new wxButton(this, wxID_OK, wxGetTranslation("Create"));
  buttonSizer->Add(m_buttonCreate, 0, wxALL, 5);
  m_buttonCancel = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
  buttonSizer->Add(m_buttonCancel, 0, wxALL, 5);
  dialogSizer->Add(buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(dialogSizer);
  Layout();
  // Fit replaces the size passed to the constructor with the smallest one that holds all rows.
  // Centring follows because it depends on that final size.
  dialogSizer->Fit(this);
  Centre(wxBOTH);
}

MicrodriveNewForm::~MicrodriveNewForm() = default;
