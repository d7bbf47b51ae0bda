// The "Display" and "Keyboard" pages.

#include "options/options_pages_display.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "app.h"
#include "core/database/config.h"
#include "core/peripherals/controller_profiles.h"
#include "options/comcon_config_dlg.h"
#include "options/options_dialog.h"
#include "options/profile_config_dlg.h"
#include "widgets.h"

namespace {

constexpr unsigned kComconJoystick = static_cast<unsigned>(EmulatedJoystick::comcon);
// Must equal the number of names in GetEmulatedJoystickNames: handlers take an index from 13 up as
// no joystick.
constexpr unsigned kJoystickCount = 13;

// The theme the application applied when it started (0 when it applied
// none, or in a host other than the program itself).
int32_t ThemeInUse() {
  if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) return app->AppliedTheme();
  return 0;
}

// Shows the first entry holding the value. An unlisted one shows entry 0, and StoreValue then
// writes that entry's value on OK: a stored theme of 7 appears as Default and becomes 0.
void SelectValue(wxChoice* choice, const std::vector<int32_t>& values, int32_t value) {
  int selection = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == value) {
      selection = static_cast<int>(i);
      break;
    }
  }
  choice->SetSelection(selection);
}

void StoreValue(const wxChoice* choice, const std::vector<int32_t>& values, int32_t& setting) {
  const int selection = choice->GetSelection();
  if (selection != wxNOT_FOUND && static_cast<std::size_t>(selection) < values.size()) {
    setting = values[static_cast<std::size_t>(selection)];
  }
}

}  // namespace

// The position of each name is its EmulatedJoystick number, since the pages cast between list
// index and enum both ways. Reordering or inserting here without the enum would store a different
// joystick than the one shown. Translation happens on each call.
std::vector<wxString> GetEmulatedJoystickNames() {
  return {_("None"),
          _("Native Cursor Keys"),
          _("Cursor Keys Joystick (Including AGF and Protek)"),
          _("ZX Interface 2, Port 1"),
          _("ZX Interface 2, Port 2"),
          _("Kempston Joystick Interface"),
          _("Fuller Box / Master Unit Joystick"),
          _("Boldfield Joystick Interface"),
          _("COMCON Programmable Joystick Interface"),
          _("Kempston '55' Joystick Interface"),
          _("Mikro-Gen Analogue Joystick Interface"),
          _("Mikro-Gen Digital Joystick Interface"),
          _("Zebra Systems Ltd. Joystick Interface")};
}

void SetChoiceItems(wxChoice* choice, const std::vector<wxString>& items, unsigned index) {
  choice->Freeze();
  choice->Clear();
  for (const wxString& item : items) choice->Append(item);
  // An empty list gets no selection, as there is no row 0 to select; an index past the end falls
  // back to row 0.
  if (!items.empty()) choice->SetSelection(index < items.size() ? static_cast<int>(index) : 0);
  choice->Thaw();
}

void ManageProfilesFor(OptionsPage* page, wxChoice* choice, unsigned input) {
  if (page->optionsDialog == nullptr) return;
  const int selection = choice->GetSelection();
  const std::string name =
      selection == wxNOT_FOUND ? std::string() : choice->GetString(static_cast<unsigned>(selection)).utf8_string();
  // The dialog gets the working profiles held by the options dialog, not the program's own, so
  // Cancel of the options can still discard edits.
  ProfileConfigDlg dialog(page, page->optionsDialog->profiles.get(), static_cast<int>(input), name);
  dialog.ShowModal();
  // Refilled whatever the modal result, because the set of profiles may have changed; this also
  // reselects the input's current profile.
  page->FillProfileChoice(choice, input);
}

void ConfigureKeysFor(OptionsPage* page, unsigned input) {
  // An input without an active profile has no keys to configure, so no dialog opens. The null test
  // of optionsDialog must come first, as profiles is reached through it.
  if (page->optionsDialog == nullptr || page->optionsDialog->profiles->GetActive(static_cast<int>(input)) == nullptr) {
    return;
  }
  COMCONConfigDlg dialog(page, page->optionsDialog->profiles.get(), static_cast<int>(input));
  dialog.ShowModal();
}

// ---- Display ---------------------------------------------------------------------

OptionsPageDisplay::OptionsPageDisplay(wxWindow* parent) : OptionsDisplayForm(parent) {
  // Named by what each does here: the first blits through the device
  // context, pixels kept sharp; the other two draw through a graphics
  // context, which smooths the enlarged picture (asking for fast and for
  // best interpolation).
  const char* themes[] = {"Default", "Light", "Dark"};
  const char* renderers[] = {"Device context: sharp pixels", "Graphics context: smoothed, fast",
                             "Graphics context: smoothed, best quality"};
  // Each push_back pairs with the Append before it, so row i of a choice matches element i of its
  // value list, which SelectValue and StoreValue rely on. One loop serves both because each has
  // three entries.
  for (int32_t i = 0; i < 3; ++i) {
    m_choiceTheme->Append(wxGetTranslation(themes[i]));
    themeValues.push_back(i);
    m_choiceRenderer->Append(wxGetTranslation(renderers[i]));
    rendererValues.push_back(i);
  }
}

bool OptionsPageDisplay::LoadFromConfig() {
  const Config& config = Config::Get();
  SelectValue(m_choiceTheme, themeValues, config.UITheme);
  SelectValue(m_choiceRenderer, rendererValues, config.DisplayRenderer);
  return true;
}

bool OptionsPageDisplay::SaveToConfig() {
  Config& config = Config::Get();
  StoreValue(m_choiceTheme, themeValues, config.UITheme);
  StoreValue(m_choiceRenderer, rendererValues, config.DisplayRenderer);
  return true;
}

// Asked after SaveToConfig, so the settings already hold the chosen theme. It is compared with the
// theme applied at start, not with the earlier setting: with 0 in use, choosing 2 asks for a
// restart, and going back to 0 later does not.
bool OptionsPageDisplay::RequiresRestart() { return Config::Get().UITheme != ThemeInUse(); }

// ---- Keyboard --------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageKeyboard, OptionsKeyboardForm)
  EVT_CHOICE(1004, OptionsPageKeyboard::OnProfileChanged)
  EVT_CHOICE(1005, OptionsPageKeyboard::OnEmulatesChanged)
  EVT_BUTTON(1006, OptionsPageKeyboard::OnManageProfiles)
  EVT_BUTTON(1007, OptionsPageKeyboard::OnConfigure)
wxEND_EVENT_TABLE()

bool OptionsPageKeyboard::LoadFromConfig() {
  const int32_t shiftKeys = Config::Get().ShiftKeys;
  // A GTK radio group always has one button on, so a value without a button
  // shows the Ctrl mapping, which OK stores.
  m_radioShiftSymbolRight->SetValue(shiftKeys == 0);
  m_radioShiftSymbolCtrl->SetValue(shiftKeys != 0);
  FillProfileChoice(m_choiceKeyboardProfile, 0);
  RefreshEmulates();
  return true;
}

bool OptionsPageKeyboard::SaveToConfig() {
  // Just one button needs reading, as the two form a pair; a stored value such as 5 showed Ctrl
  // and is written back as 1.
  Config::Get().ShiftKeys = m_radioShiftSymbolRight->GetValue() ? 0 : 1;
  return true;
}

void OptionsPageKeyboard::RefreshEmulates() {
  unsigned joystick = 0;
  if (optionsDialog != nullptr) {
    if (const ControllerProfile* active = optionsDialog->profiles->GetActive(0)) {
      joystick = static_cast<unsigned>(active->emulatedJoystick);
    }
  }
  SetChoiceItems(m_choiceKeyboardEmulates, GetEmulatedJoystickNames(), joystick);
  // For the keyboard only the COMCON interface enables this button; the Joysticks page enables its
  // own for any emulated joystick.
  m_buttonConfigureCOMCON->Enable(joystick == kComconJoystick);
}

void OptionsPageKeyboard::OnProfileChanged(wxCommandEvent&) {
  if (optionsDialog == nullptr) return;
  ProfileManager& profiles = *optionsDialog->profiles;
  std::string name;
  const int selection = m_choiceKeyboardProfile->GetSelection();
  if (selection != wxNOT_FOUND) name = m_choiceKeyboardProfile->GetString(static_cast<unsigned>(selection)).utf8_string();
  // With nothing selected the default profile is asked for, so SelectProfile does not get an empty
  // name.
  if (name.empty()) name = ProfileManager::kDefaultName;
  // A profile without a record for the keyboard changes nothing.
  (void)profiles.SelectProfile(0, name);
  // The new profile may emulate another joystick, so its list and button follow.
  RefreshEmulates();
}

void OptionsPageKeyboard::OnManageProfiles(wxCommandEvent&) {
  ManageProfilesFor(this, m_choiceKeyboardProfile, 0);
}

void OptionsPageKeyboard::OnConfigure(wxCommandEvent&) { ConfigureKeysFor(this, 0); }

void OptionsPageKeyboard::OnEmulatesChanged(wxCommandEvent&) {
  // With no selection GetSelection gives -1, which the cast turns into a huge number, so one upper
  // bound test catches it and yields 0.
  auto index = static_cast<unsigned>(m_choiceKeyboardEmulates->GetSelection());
  if (index >= kJoystickCount) index = 0;
  if (optionsDialog != nullptr) {
    if (ControllerProfile* active = optionsDialog->profiles->GetActive(0)) {
      // Edits the working profile in place at once; nothing reaches the host until OK.
      active->emulatedJoystick = static_cast<EmulatedJoystick>(index);
    }
  }
  m_buttonConfigureCOMCON->Enable(index == kComconJoystick);
}

// ---- Joysticks -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageJoysticks, OptionsJoysticksForm)
  EVT_CHOICE(1002, OptionsPageJoysticks::OnProfileSelected)
  EVT_CHOICE(1006, OptionsPageJoysticks::OnProfileSelected)
  EVT_CHOICE(1003, OptionsPageJoysticks::OnEmulatesSelected)
  EVT_CHOICE(1007, OptionsPageJoysticks::OnEmulatesSelected)
  EVT_BUTTON(1004, OptionsPageJoysticks::OnManageProfiles)
  EVT_BUTTON(1008, OptionsPageJoysticks::OnManageProfiles)
  EVT_BUTTON(1005, OptionsPageJoysticks::OnConfigure)
  EVT_BUTTON(1009, OptionsPageJoysticks::OnConfigure)
wxEND_EVENT_TABLE()

OptionsPageJoysticks::PlayerControls OptionsPageJoysticks::Controls(int player) const {
  // Any player other than 1 gets the second set, so callers pass only 1 or 2. The struct holds
  // pointers to the form's controls, so copies act on the same widgets.
  if (player == 1) {
    return {m_textControllerName1, m_choiceProfile1, m_choiceEmulates1, m_buttonManageProfiles1, m_buttonConfigure1};
  }
  return {m_textControllerName2, m_choiceProfile2, m_choiceEmulates2, m_buttonManageProfiles2, m_buttonConfigure2};
}

bool OptionsPageJoysticks::LoadFromConfig() {
  ShowControllerNames();
  RefreshPlayer(1);
  RefreshPlayer(2);
  FillProfileChoice(m_choiceProfile1, 1);
  FillProfileChoice(m_choiceProfile2, 2);
  return true;
}

void OptionsPageJoysticks::ShowControllerNames() {
  for (int player = 1; player <= 2; ++player) {
    wxString name = _("Not Present");
    if (optionsDialog != nullptr && optionsDialog->profiles->GetActive(player) != nullptr) {
      name = Utf8ToWxString(optionsDialog->profiles->GetSelection(player).controllerName);
    }
    Controls(player).name->SetLabel(name);
  }
}

void OptionsPageJoysticks::RefreshPlayer(int player) {
  const PlayerControls controls = Controls(player);
  const ControllerProfile* active =
      optionsDialog != nullptr ? optionsDialog->profiles->GetActive(player) : nullptr;
  if (active == nullptr) {
    controls.profile->Disable();
    controls.emulates->Disable();
    controls.manage->Disable();
    controls.configure->Disable();
    return;
  }
  const auto joystick = static_cast<unsigned>(active->emulatedJoystick);
  SetChoiceItems(controls.emulates, GetEmulatedJoystickNames(), joystick);
  // Needs a real joystick: 0 is None, and a number beyond the names shows as row 0 in the list, so
  // it must not enable the button either.
  controls.configure->Enable(joystick != 0 && joystick < kJoystickCount);
}

void OptionsPageJoysticks::OnProfileSelected(wxCommandEvent& event) {
  // Both players share the handler; the event table routes just 1002 and 1006 here, so anything
  // else is player 2.
  const int player = event.GetId() == 1002 ? 1 : 2;
  if (optionsDialog == nullptr) return;
  wxChoice* choice = Controls(player).profile;
  std::string name;
  const int selection = choice->GetSelection();
  if (selection != wxNOT_FOUND) name = choice->GetString(static_cast<unsigned>(selection)).utf8_string();
  if (name.empty()) name = ProfileManager::kDefaultName;
  // A profile without a record for the player's controller changes nothing.
  (void)optionsDialog->profiles->SelectProfile(player, name);
  // Read back from the active profile, so a selection that changed nothing shows the joystick
  // still in force.
  RefreshPlayer(player);
}

void OptionsPageJoysticks::OnEmulatesSelected(wxCommandEvent& event) {
  const int player = event.GetId() == 1003 ? 1 : 2;
  const PlayerControls controls = Controls(player);
  auto index = static_cast<unsigned>(controls.emulates->GetSelection());
  if (index >= kJoystickCount) index = 0;
  if (optionsDialog != nullptr) {
    if (ControllerProfile* active = optionsDialog->profiles->GetActive(player)) {
      active->emulatedJoystick = static_cast<EmulatedJoystick>(index);
    }
  }
  controls.configure->Enable(index != 0);
}

void OptionsPageJoysticks::OnManageProfiles(wxCommandEvent& event) {
  const int player = event.GetId() == 1004 ? 1 : 2;
  ManageProfilesFor(this, Controls(player).profile, static_cast<unsigned>(player));
}

void OptionsPageJoysticks::OnConfigure(wxCommandEvent& event) {
  // Ids 1005 and 1009 select the player; the result is the input number, 0 being the keyboard.
  ConfigureKeysFor(this, event.GetId() == 1005 ? 1u : 2u);
}
