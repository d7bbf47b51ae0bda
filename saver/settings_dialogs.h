#pragma once

// The configuration mode's dialogs, on wxWidgets: the settings dialog, the
// script selection dialog it opens, and the display settings of the first
// screen. Only the configuration mode builds them; the saver's other modes
// never start the toolkit. Controls carry the numbers the dialogs have
// always used, so that a caller (and the tests) can find them by id.

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screen_settings.h"

class CVelvane;
class ScriptManager;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
struct ScriptEntry;

namespace saver_dialog {

// Control ids of the settings dialog.
enum SettingsId : int {
  kIdPlaySequential = 1010,
  kIdPlayRandom = 1012,
  kIdPlayAll = 1013,
  kIdPlaySelection = 1014,
  kIdSelect = 1015,
  kIdPlayTime = 1007,
  kIdHotKey = 1027,
  kIdArchiveFolder = 1020,
  kIdBrowse = 1008,
  kIdEmulateBeeper = 1016,
  kIdLog = 1018,
  kIdDisplaySettings = 1006,
  kIdAbout = 1021,
  kIdLogo = 111,
  kIdViewLog = 1009,
  kIdEmulateAY = 1017,
  kIdIncludeDefault = 1022,
  kIdVerticalSync = 1023,
};

// Control ids of the script selection dialog.
enum SelectionId : int {
  kIdAvailable = 1023,
  kIdAdd = 1008,
  kIdRemove = 1009,
  kIdSelected = 1024,
  kIdDetailsBox = 1029,
  kIdSummary = 1030,
  kIdDescription = 1031,
  kIdEmail = 1032,
  kIdWeb = 1033,
};

// Control ids of the display settings dialog.
enum DisplayId : int {
  kIdDisableHardware = 1101,
  kIdMode = 1102,
};

// The hot-key control's value of a key: the virtual-key code in the low
// byte, the modifier flags above it (1 Shift, 2 Ctrl, 4 Alt); 0 for keys
// with no virtual-key code.
int32_t HotKeyValue(int wxKeyCode, bool shift, bool control, bool alt);
// The text the hot-key control shows for a value ("None" for 0).
std::string HotKeyText(int32_t value);

// The about text: version and build, build date, author, libraries.
std::string AboutText();

// The hot-key control: a read-only field that takes the next key pressed;
// Backspace clears it.
class HotKeyCtrl : public wxTextCtrl {
 public:
  HotKeyCtrl(wxWindow* parent, int id, const wxPoint& at, const wxSize& size);
  // A key pressed in the control (a wx key code): Backspace clears it, a key
  // with a virtual-key code becomes the value, others are ignored.
  void HandleKey(int key, bool shift, bool control, bool alt);
  void SetHotKey(int32_t value);
  int32_t GetHotKey() const { return m_value; }

 private:
  int32_t m_value = 0;
};

class ScriptSelectionDialog : public wxDialog {
 public:
  ScriptSelectionDialog(wxWindow* parent, CVelvane& app);

  // OK: the selected flags from the list of selected scripts, saved to the
  // table `scripts`.
  void Accept();
  // "Add >>" and "<< Remove": the chosen items move to the other list.
  void MoveChosen(bool add);
  // The details of the list's item at `index`.
  void ShowScriptDetails(wxListBox* list, int index);

 private:
  void OnListSelection(wxCommandEvent& event);

  CVelvane& m_app;
  wxListBox* m_available = nullptr;
  wxListBox* m_selected = nullptr;
  wxStaticBox* m_detailsBox = nullptr;
  wxStaticText* m_summary = nullptr;
  wxStaticText* m_description = nullptr;
  wxStaticText* m_email = nullptr;
  wxStaticText* m_web = nullptr;
};

class DisplaySettingsDialog : public wxDialog {
 public:
  DisplaySettingsDialog(wxWindow* parent, ScreenSetting& screen);
  // OK: the choices into the screen's setting.
  void Accept();

 private:
  ScreenSetting& m_screen;
  wxCheckBox* m_disableHardware = nullptr;
  wxChoice* m_mode = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> m_modes;  // choice index 1 on
};

class SettingsDialog : public wxDialog {
 public:
  SettingsDialog(wxWindow* parent, CVelvane& app);

  // OK: the controls into the settings, then the settings written to the
  // database and the screen settings to the registry.
  void Accept();
  // The two play-selection buttons' texts and enabling for the counts.
  void UpdatePlaySelectionText(int scripts, int selected);
  // After the script selection dialog ended with OK.
  void AfterScriptSelection();
  // The folder chosen in the folder browser, shown until OK.
  void SetArchiveFolderText(const std::string& folder);
  HotKeyCtrl* GetHotKeyCtrl() const { return m_hotKey; }
  // The screen settings the display settings dialog edits.
  ScreenSettings& GetScreenSettings() { return m_screens; }

 private:
  void OnSelect(wxCommandEvent&);
  void OnBrowse(wxCommandEvent&);
  void OnViewLog(wxCommandEvent&);
  void OnDisplaySettings(wxCommandEvent&);
  int SelectedCount() const;

  CVelvane& m_app;
  ScreenSettings m_screens;
  wxRadioButton* m_playAll = nullptr;
  wxRadioButton* m_playSelection = nullptr;
  wxButton* m_select = nullptr;
  wxRadioButton* m_sequential = nullptr;
  wxRadioButton* m_random = nullptr;
  wxTextCtrl* m_playTime = nullptr;
  HotKeyCtrl* m_hotKey = nullptr;
  wxStaticText* m_archiveFolder = nullptr;
  wxCheckBox* m_beeper = nullptr;
  wxCheckBox* m_log = nullptr;
  wxCheckBox* m_ay = nullptr;
  wxCheckBox* m_includeDefault = nullptr;
  wxCheckBox* m_verticalSync = nullptr;
};

}  // namespace saver_dialog
