#pragma once

// The "Display", "Keyboard" and "Library" pages of the options dialog, and
// the helpers the joystick lists share.

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "layouts/options_display_form.h"

class wxChoice;
class wxCommandEvent;

// The texts of the emulated joysticks, indexed by EmulatedJoystick.
std::vector<wxString> GetEmulatedJoystickNames();
// Replaces the choice's entries and selects index, or entry 0 when the index
// is past the end.
void SetChoiceItems(wxChoice* choice, const std::vector<wxString>& items, unsigned index);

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
  wxDECLARE_EVENT_TABLE();
};
