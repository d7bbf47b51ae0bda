#pragma once

// The layouts of the microdrive tool: MicrodriveControlForm, the
// "Microdrive Control" frame (File and Tools menus, a tool bar and the list
// of units), and MicrodriveNewForm, the dialog in which a new blank
// cartridge is described. The layouts bind no events; MicrodriveControl and
// MicrodriveNewImageDlg supply the behaviour.

#include <wx/dialog.h>
#include <wx/intl.h>

#include "drive_control_frame.h"

class wxButton;
class wxCheckBox;
class wxMenu;
class wxRadioBox;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class wxToolBarToolBase;

namespace microdrive_form_id {
// The control frame.
inline constexpr int kLockCartridge = 1001;
inline constexpr int kEjectCartridge = 1002;
inline constexpr int kViewMap = 1003;
inline constexpr int kViewPrograms = 1004;
inline constexpr int kCheckCartridge = 1005;
inline constexpr int kQuickLoad = 1006;
inline constexpr int kSectorList = 1007;
inline constexpr int kWriteProtect = 1008;
inline constexpr int kUnitList = 1009;
// The new-cartridge dialog.
inline constexpr int kSectors = 1001;
inline constexpr int kName = 1002;
inline constexpr int kDate = 1003;
inline constexpr int kFormatting = 1004;
inline constexpr int kCat = 1005;
inline constexpr int kReadWriteByte = 1006;
}  // namespace microdrive_form_id

class MicrodriveControlForm : public DriveControlFrame {
 public:
  MicrodriveControlForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                        const wxString& title = wxGetTranslation("Microdrive Control"),
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(444, 348),
                        long style = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER |
                                     wxSYSTEM_MENU | wxTAB_TRAVERSAL);
  ~MicrodriveControlForm() override;

 protected:
  wxMenu* m_menuTools = nullptr;
  wxToolBarToolBase* m_toolQuickLoad = nullptr;
  wxToolBarToolBase* m_toolMap = nullptr;
};

class MicrodriveNewForm : public wxDialog {
 public:
  MicrodriveNewForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxString& title = wxGetTranslation("Create Microdrive Cartridge"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE);
  ~MicrodriveNewForm() override;

  // The explanation of the image file's read-only marker byte.
  static wxString ReadOnlyMarkerText();

 protected:
  wxStaticText* m_staticPrompt = nullptr;
  wxStaticText* m_staticSectors = nullptr;
  wxSpinCtrl* m_spinSectors = nullptr;
  wxStaticText* m_staticCapacity = nullptr;
  wxStaticText* m_staticName = nullptr;
  wxTextCtrl* m_textName = nullptr;
  wxButton* m_buttonDate = nullptr;
  wxRadioBox* m_radioFormatting = nullptr;
  wxCheckBox* m_checkCat = nullptr;
  wxStaticText* m_staticReadOnlyNote = nullptr;
  wxCheckBox* m_checkReadWriteByte = nullptr;
  wxButton* m_buttonCreate = nullptr;
  wxButton* m_buttonCancel = nullptr;
};
