#pragma once

// The layouts of the floppy disk tool: FloppyControlForm, the "Floppy Disk
// Control" frame (File and View menus, a tool bar, the drive list and an
// empty sizer that receives the disk map), and FloppyNewForm, the dialog in
// which the kind of a new disk image is chosen. The layouts bind no events;
// DiskControl and CreateDiskDlg supply the behaviour.

#include <wx/dialog.h>
#include <wx/intl.h>

#include "drive_control_frame.h"

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxMenu;
class wxRadioButton;
class wxStaticText;
class wxToolBarToolBase;

namespace floppy_form_id {
inline constexpr int kLockDisk = 1001;
inline constexpr int kEjectDisk = 1002;
inline constexpr int kFormatDisk = 1003;
inline constexpr int kViewDiskMap = 1004;
inline constexpr int kViewDiskMapScaled = 1005;
inline constexpr int kWriteProtect = 1006;
inline constexpr int kDriveList = 1007;

inline constexpr int kSingleHead = 1001;
inline constexpr int kDoubleHead = 1002;
inline constexpr int kFormatNew = 1003;
inline constexpr int kCreate = 1004;
}  // namespace floppy_form_id

class FloppyControlForm : public DriveControlFrame {
 public:
  FloppyControlForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxString& title = wxGetTranslation("Floppy Disk Control"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(444, 348),
                    long style = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER |
                                 wxSYSTEM_MENU | wxTAB_TRAVERSAL);
  ~FloppyControlForm() override;

 protected:
  wxMenu* m_menuView = nullptr;
  wxToolBarToolBase* m_toolDiskMap = nullptr;
  wxBoxSizer* m_mapSizer = nullptr;
};

class FloppyNewForm : public wxDialog {
 public:
  FloppyNewForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxString& title = wxGetTranslation("Create Disk Image File"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE);
  ~FloppyNewForm() override;

 protected:
  wxStaticText* m_staticPrompt = nullptr;
  wxRadioButton* m_radioSingleHead = nullptr;
  wxRadioButton* m_radioDoubleHead = nullptr;
  wxCheckBox* m_checkFormat = nullptr;
  wxButton* m_buttonCreate = nullptr;
  wxButton* m_buttonCancel = nullptr;
};
