#pragma once

// The "Display", "Keyboard" and "Library" pages of the options dialog, and
// the helpers the joystick lists share.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "layouts/options_display_form.h"

class wxChoice;
class wxCommandEvent;
class wxListEvent;

// The texts of the emulated joysticks, indexed by EmulatedJoystick.
std::vector<wxString> GetEmulatedJoystickNames();
// Replaces the choice's entries and selects index, or entry 0 when the index
// is past the end.
void SetChoiceItems(wxChoice* choice, const std::vector<wxString>& items, unsigned index);
// Opens the profile manager over the page for the input, starting at the
// profile the choice shows, then refills the choice.
void ManageProfilesFor(OptionsPage* page, wxChoice* choice, unsigned input);
// Opens the key assignments of the input's active profile over the page.
void ConfigureKeysFor(OptionsPage* page, unsigned input);

// "Display": the user-interface theme (applied at the next start) and the
// machine display's renderer (at the next repaint).
class OptionsPageDisplay : public OptionsDisplayForm {
 public:
  explicit OptionsPageDisplay(wxWindow* parent);
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
  bool RequiresRestart() override;

  std::vector<int32_t> themeValues;
  std::vector<int32_t> rendererValues;
};

// "Keyboard": the Shift and Ctrl mapping, and the keyboard's controller
// profile and the joystick it emulates (in the dialog's working profiles).
class OptionsPageKeyboard : public OptionsKeyboardForm {
 public:
  explicit OptionsPageKeyboard(wxWindow* parent) : OptionsKeyboardForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
  void RefreshEmulates();

 private:
  void OnProfileChanged(wxCommandEvent& event);
  void OnEmulatesChanged(wxCommandEvent& event);
  void OnManageProfiles(wxCommandEvent& event);
  void OnConfigure(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// "Library": the library folders (at most 10; an old single main folder
// shows as the first row until the next change), whether the supplied
// snapshots and .zip files are included, and the rescan each session. A
// change to the folders or the inclusions rescans the library on OK.
class OptionsPageArchives : public OptionsArchivesForm {
 public:
  static constexpr int kMaxFolders = 10;

  explicit OptionsPageArchives(wxWindow* parent);
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
  void OnPageShown(bool firstTime) override;

  // Inserts a row at index (red when the folder does not exist) and
  // advances the index.
  void AddFolderItem(const std::string& path, long& index);
  void UpdateButtons();
  // How "Explore" starts the desktop's folder opener: an argument vector,
  // no shell. Tests replace it.
  static std::function<void(const std::vector<std::string>& argv)> s_startProcess;
  // How Add asks for a folder (UTF-8; empty: cancelled). Tests replace it.
  static std::function<std::string(wxWindow* parent)> s_chooseFolder;

 private:
  void FitFolderColumn();
  void OnFolderSelected(wxListEvent& event);
  void OnAddFolder(wxCommandEvent& event);
  void OnRemoveFolder(wxCommandEvent& event);
  void OnExploreFolder(wxCommandEvent& event);
  long SelectedRow() const;
  void SelectRow(long row);
  wxDECLARE_EVENT_TABLE();
};

// "Joysticks": per player (controller inputs 1 and 2), the physical
// controller, its profile and the joystick that profile emulates, all in
// the dialog's working profiles.
class OptionsPageJoysticks : public OptionsJoysticksForm {
 public:
  explicit OptionsPageJoysticks(wxWindow* parent) : OptionsJoysticksForm(parent) {}
  bool LoadFromConfig() override;
  void ShowControllerNames();
  // player: 1 or 2.
  void RefreshPlayer(int player);

 private:
  struct PlayerControls {
    wxStaticText* name;
    wxChoice* profile;
    wxChoice* emulates;
    wxButton* manage;
    wxButton* configure;
  };
  PlayerControls Controls(int player) const;
  void OnProfileSelected(wxCommandEvent& event);
  void OnEmulatesSelected(wxCommandEvent& event);
  void OnManageProfiles(wxCommandEvent& event);
  void OnConfigure(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};
