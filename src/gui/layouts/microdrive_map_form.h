#pragma once

// The layouts of the microdrive cartridge viewers: MicrodriveMapForm, the
// "Microdrive Map" frame (the cartridge's fields, its file choice, the
// details of one file and a sizer whose area receives the sector map), and
// MicrodriveDetails, the dialog listing every sector of a cartridge in a
// grid with a checksum summary. The layouts bind no events; MicrodriveMap
// and MicrodriveSectors supply the behaviour.

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/intl.h>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGrid;
class wxMenu;
class wxMenuBar;
class wxMenuItem;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

namespace microdrive_map_form_id {
// The map frame.
inline constexpr int kLiveView = 1001;
inline constexpr int kSectorList = 1002;
inline constexpr int kCartName = 1003;
inline constexpr int kCapacity = 1004;  // also the "Available:" field
inline constexpr int kFiles = 1005;
inline constexpr int kFilenames = 1006;
inline constexpr int kQuickLoad = 1007;
// The sector list dialog.
inline constexpr int kInUseOnly = 1001;
inline constexpr int kViewSector = 1002;
}  // namespace microdrive_map_form_id

class MicrodriveMapForm : public wxFrame {
 public:
  MicrodriveMapForm(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxString& title = wxGetTranslation("Microdrive Map"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(-1, -1),
                    long style = wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU | wxTAB_TRAVERSAL);
  ~MicrodriveMapForm() override;

  // The help text of "Live View".
  static wxString FollowAccessText();

 protected:
  wxMenuBar* m_menubar = nullptr;
  wxMenu* m_menuFile = nullptr;
  wxMenuItem* m_menuItemLiveView = nullptr;
  wxMenu* m_menuTools = nullptr;
  wxStaticText* m_staticTextImageLabel = nullptr;
  wxTextCtrl* m_textCtrlImage = nullptr;
  wxBoxSizer* m_bSizerMap = nullptr;
  wxStaticText* m_staticTextCartNameLabel = nullptr;
  wxTextCtrl* m_textCtrlCartName = nullptr;
  wxStaticText* m_staticTextCapacityLabel = nullptr;
  wxTextCtrl* m_textCtrlCapacity = nullptr;
  wxStaticText* m_staticTextAvailableLabel = nullptr;
  wxTextCtrl* m_textCtrlAvailable = nullptr;
  wxStaticText* m_staticTextFilesLabel = nullptr;
  wxTextCtrl* m_textCtrlFiles = nullptr;
  wxStaticText* m_staticTextFilenamesLabel = nullptr;
  wxChoice* m_choiceFilenames = nullptr;
  wxButton* m_buttonQuickLoad = nullptr;
  wxStaticText* m_staticTextFilenameLabel = nullptr;
  wxStaticText* m_staticTextFilename = nullptr;
  wxStaticText* m_staticTextTypeLabel = nullptr;
  wxStaticText* m_staticTextType = nullptr;
  wxStaticText* m_staticTextStartAddressLabel = nullptr;
  wxStaticText* m_staticTextStartAddress = nullptr;
  wxStaticText* m_staticTextLengthLabel = nullptr;
  wxStaticText* m_staticTextLength = nullptr;
  wxStaticText* m_staticTextProgramLengthLabel = nullptr;
  wxStaticText* m_staticTextProgramLength = nullptr;
  wxStaticText* m_staticTextStartLineLabel = nullptr;
  wxStaticText* m_staticTextStartLine = nullptr;
  wxStaticText* m_staticTextFilenameHexLabel = nullptr;
  wxStaticText* m_staticTextFilenameHex = nullptr;
};

class MicrodriveDetails : public wxDialog {
 public:
  MicrodriveDetails(wxWindow* parent, const wxString& title = wxEmptyString);
  ~MicrodriveDetails() override;

 protected:
  wxGrid* m_gridSectors = nullptr;
  wxCheckBox* m_checkBoxInUseOnly = nullptr;
  wxButton* m_buttonViewSector = nullptr;
  wxStaticLine* m_staticLine = nullptr;
  wxStaticText* m_staticTextHeaderErrorsLabel = nullptr;
  wxStaticText* m_staticTextHeaderErrors = nullptr;
  wxStaticText* m_staticTextRecordErrorsLabel = nullptr;
  wxStaticText* m_staticTextRecordErrors = nullptr;
  wxStaticText* m_staticTextDataErrorsLabel = nullptr;
  wxStaticText* m_staticTextDataErrors = nullptr;
  wxStaticText* m_staticTextTagLabel = nullptr;
  wxStaticText* m_staticTextTag = nullptr;
  wxButton* m_buttonOK = nullptr;
};
