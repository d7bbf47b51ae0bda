/*
 * Lays out the disk control frame and the dialog for a new disk image. The frame's constructor
 * goes from the menus to the tool bar, the shared drive list, an empty place for the map and the
 * status bar. Labels go to AddItem and AddTool untranslated, as those translate them, while
 * submenu and menu titles are translated here. New, open, eject and disk map use the same id in
 * menu and tool bar, so one handler can serve both.
 */
#include "floppy_form.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "form_pictures.h"

using form_pictures::AddItem;
using form_pictures::AddTool;

FloppyControlForm::FloppyControlForm(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : DriveControlFrame(parent, id, title, pos, size, style) {
  using namespace floppy_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);

  m_menubar = new wxMenuBar(0);
  m_menuFile = new wxMenu();
  AddItem(m_menuFile, wxID_NEW, "Create New Disk Image File", nullptr, "Create and insert a new disk image",
          wxITEM_NORMAL, "resources/new.png");
  AddItem(m_menuFile, wxID_OPEN, "Insert Existing Disk Image", nullptr, nullptr, wxITEM_NORMAL,
          "resources/open.png");
  AddItem(m_menuFile, wxID_SAVE, "Save Disk Image", nullptr, nullptr, wxITEM_NORMAL, nullptr);
  AddItem(m_menuFile, wxID_SAVEAS, "Save Disk Image As", nullptr, nullptr, wxITEM_NORMAL, nullptr);
  m_menuFile->AppendSeparator();
  // This id differs from the tool's kWriteProtect, so the two check marks are separate: a handler
  // for one does not hear the other, and both need updating when the lock changes.
  AddItem(m_menuFile, kLockDisk, "Lock Disk", nullptr, nullptr, wxITEM_CHECK, nullptr);
  AddItem(m_menuFile, kEjectDisk, "Eject Disk", nullptr, nullptr, wxITEM_NORMAL, "resources/eject.png");
  AddItem(m_menuFile, wxID_REVERT, "Revert Disk", nullptr, nullptr, wxITEM_NORMAL, nullptr);
  m_menuFile->AppendSeparator();
  AddItem(m_menuFile, kFormatDisk, "Format Disk", nullptr, nullptr, wxITEM_NORMAL, nullptr);
  m_menuFile->AppendSeparator();
  // The submenu starts empty. Once appended it belongs to the File menu, which in turn belongs to
  // the menu bar, so none of them is deleted by hand.
  m_menuRecent = new wxMenu();
  m_menuFile->AppendSubMenu(m_menuRecent, wxGetTranslation("Recent Disk Images"));
  m_menuFile->AppendSeparator();
  AddItem(m_menuFile, wxID_CLOSE, "&Close", nullptr, nullptr, wxITEM_NORMAL, nullptr);

  m_menuView = new wxMenu();
  // AddItem gives pictures to plain items alone, so this check item shows its mark and the tool
  // with the same id shows the picture.
  AddItem(m_menuView, kViewDiskMap, "View Disk Map", nullptr, "View the disk image map for the current drive",
          wxITEM_CHECK, "resources/disk_map.png");
  AddItem(m_menuView, kViewDiskMapScaled, "View Disk Map Scaled", nullptr,
          "View the disk map with boxes reflecting the actual sector sizes", wxITEM_CHECK, nullptr);

  m_menubar->Append(m_menuFile, wxGetTranslation("&File"));
  m_menubar->Append(m_menuView, wxGetTranslation("&View"));
  SetMenuBar(m_menubar);

  auto* frameSizer = new wxBoxSizer(wxVERTICAL);

  // The tool bar is placed by the frame's sizer, not handed over with SetToolBar, so it must be
  // added there as the top row.
  m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
  m_toolNew =
      AddTool(m_toolBar, wxID_NEW, "tool", "resources/new.png", wxITEM_NORMAL, "Create New Disk", nullptr);
  m_toolOpen =
      AddTool(m_toolBar, wxID_OPEN, "tool", "resources/open.png", wxITEM_NORMAL, "Load Disk", nullptr);
  m_toolWriteProtect = AddTool(m_toolBar, kWriteProtect, "Write Protect", "resources/lock.png", wxITEM_CHECK,
                               "Lock Disk", nullptr);
  m_toolEject =
      AddTool(m_toolBar, kEjectDisk, "tool", "resources/eject.png", wxITEM_NORMAL, "Eject Disk", nullptr);
  m_toolBar->AddSeparator();
  m_toolDiskMap = AddTool(m_toolBar, kViewDiskMap, "tool", "resources/disk_map.png", wxITEM_CHECK,
                          "View Disk Map", nullptr);
  // Realize has to come after the last tool is added, since it lays out the tools.
  m_toolBar->Realize();
  frameSizer->Add(m_toolBar, 0, wxEXPAND, 5);

  AddDriveList(frameSizer, kDriveList,
               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER | wxLC_HRULES | wxLC_VRULES);

  // Whatever is added here later needs a new Layout to appear. Its proportion of 1 equals that of
  // the drive panel, so the two then take equal shares of the height as far as their minimum sizes
  // allow.
  m_mapSizer = new wxBoxSizer(wxVERTICAL);
  frameSizer->Add(m_mapSizer, 1, wxEXPAND, 5);

  SetSizer(frameSizer);
  Layout();
  // The frame places its status bar itself, below the area that the sizer manages, so it is not
  // added to frameSizer.
  m_statusBar = CreateStatusBar(2, wxSTB_SIZEGRIP, wxID_ANY);
  Centre(wxBOTH);
}

FloppyControlForm::~FloppyControlForm() = default;

// The ids of this dialog start again at 1001 and overlap those of the frame: kCreate and
// kViewDiskMap are both 1004. Bind them on the dialog itself, so that the two sets stay apart.
FloppyNewForm::FloppyNewForm(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  using namespace floppy_form_id;
  SetSizeHints(wxDefaultSize, wxDefaultSize);
  auto* dialogSizer = new wxBoxSizer(wxVERTICAL);

  m_staticPrompt =
      new wxStaticText(this, wxID_ANY, wxGetTranslation("Select the type of disk image to create:"));
  m_staticPrompt->Wrap(-1);
  dialogSizer->Add(m_staticPrompt, 0, wxALL, 5);

  auto* singleSizer = new wxBoxSizer(wxHORIZONTAL);
  // Both radio buttons are children of the dialog with no group style between them, so they form
  // one group and choosing one clears the other.
  m_radioSingleHead = new wxRadioButton(
      this, kSingleHead, wxGetTranslation("3\" CF2 Compact Floppy Disc Single Head Drive (180KiB)"));
  singleSizer->Add(m_radioSingleHead, 0, wxALL, 5);
  dialogSizer->Add(singleSizer, 1, wxEXPAND, 5);

  auto* doubleSizer = new wxBoxSizer(wxHORIZONTAL);
  m_radioDoubleHead = new wxRadioButton(
      this, kDoubleHead,
      wxGetTranslation("3\" CF2-DD Compact Floppy Disc Double Head Drive (720 KiB)"));
  doubleSizer->Add(m_radioDoubleHead, 0, wxALL, 5);
  dialogSizer->Add(doubleSizer, 1, wxEXPAND, 5);

  m_checkFormat = new wxCheckBox(this, kFormatNew, wxGetTranslation("&Format Disk"));
  m_checkFormat->SetValue(true);
  dialogSizer->Add(m_checkFormat, 0, wxALL, 5);

  auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
  // Unlike wxID_CANCEL, this id has no built-in meaning to wxDialog, so a handler must read the
  // choice and close the dialog.
  m_buttonCreate = new wxButton(this, kCreate, wxGetTranslation("Create"));
  buttonSizer->Add(m_buttonCreate, 0, wxALL, 5);
  m_buttonCancel = new wxButton(this, wxID_CANCEL, wxGetTranslation("Cancel"));
  buttonSizer->Add(m_buttonCancel, 0, wxALL, 5);
  dialogSizer->Add(buttonSizer, 0, wxALIGN_CENTER_HORIZONTAL, 5);

  SetSizer(dialogSizer);
  Layout();
  // Fit sizes the dialog to its contents whatever size was passed in, whereas the control frame
  // keeps its given size.
  dialogSizer->Fit(this);
  Centre(wxBOTH);
}

FloppyNewForm::~FloppyNewForm() = default;
