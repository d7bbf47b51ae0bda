// The "Start-up and Shut Down", "General" and "Advanced" pages.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include "core/database/config.h"
#include "message_boxes.h"
#include "options/options_logic.h"
#include "options/options_pages.h"
#include "widgets.h"

// ---- Start-up and Shut Down -------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageStartup, OptionsStartupForm)
  EVT_CHECKBOX(1002, OptionsPageStartup::OnLoadAutoSaveClicked)
wxEND_EVENT_TABLE()

bool OptionsPageStartup::LoadFromConfig() {
  const Config& config = Config::Get();
  // Entries 0 to 8 are added in the order of the Model values, so an entry's index is also its
  // model number. This holds only while the choice starts out empty, since nothing clears it here.
  for (int model = 0; model <= 8; ++model) {
    m_choiceStartupMachine->Append(Utf8ToWxString(ModelToString(static_cast<Model>(model))));
  }
  // This entry lands at index 9, after the nine models, so a StartupModel of 9 stands for the last
  // used machine rather than for a Model value. The 10 on the next line is the resulting number of
  // entries.
  m_choiceStartupMachine->Append(_("Machine Last Used"));
  m_choiceStartupMachine->SetSelection(options::ChoiceIndex(config.StartupModel, 10));
  // Loading the saved state decides the machine, so the choice is greyed while that is on.
  // OnLoadAutoSaveClicked keeps the two in step afterwards.
  m_choiceStartupMachine->Enable(!config.AutomaticLoadState);
  m_checkLoadAutoSave->SetValue(config.AutomaticLoadState);
  m_checkShowMessagesWindow->SetValue(config.ShowLogOnStartup);
  m_checkReopenTools->SetValue(config.ReopenToolsOnStartup);
  m_checkSaveState->SetValue(config.AutomaticSaveState);
  FillSnippetChoice(m_choiceRunSnippet, static_cast<int64_t>(std::min<uint64_t>(config.AutorunSnippetNum, 11)));
  return true;
}

bool OptionsPageStartup::SaveToConfig() {
  Config& config = Config::Get();
  // The index is stored as it is, matching the order LoadFromConfig filled in. GetSelection gives
  // -1 when nothing is selected, which becomes 0, the first model. A greyed choice still reports
  // its selection, so the chosen machine survives while the automatic load is on.
  config.StartupModel = std::max(0, m_choiceStartupMachine->GetSelection());
  config.AutomaticLoadState = m_checkLoadAutoSave->GetValue();
  config.ShowLogOnStartup = m_checkShowMessagesWindow->GetValue();
  config.ReopenToolsOnStartup = m_checkReopenTools->GetValue();
  config.AutomaticSaveState = m_checkSaveState->GetValue();
  const int snippet = m_choiceRunSnippet->GetSelection();
  // No selection (-1) is stored as 0, and it is tested before the cast because -1 would turn into
  // a huge unsigned number. Larger indices are capped at 10.
  config.AutorunSnippetNum = snippet < 0 ? 0u : std::min<uint64_t>(static_cast<uint64_t>(snippet), 10);
  return true;
}

// Changes the control alone; the configuration is written in SaveToConfig. The event carries the
// box's new state, so ticking it greys the machine choice at once.
void OptionsPageStartup::OnLoadAutoSaveClicked(wxCommandEvent& event) {
  m_choiceStartupMachine->Enable(!event.IsChecked());
}

// ---- General ---------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageGeneral, OptionsGeneralForm)
  EVT_BUTTON(1007, OptionsPageGeneral::OnBringBackMessages)
  EVT_BUTTON(1002, OptionsPageGeneral::OnSpeedDown)
  EVT_BUTTON(1004, OptionsPageGeneral::OnSpeedUp)
  EVT_BUTTON(1005, OptionsPageGeneral::OnSpeedNormal)
wxEND_EVENT_TABLE()

OptionsPageGeneral::OptionsPageGeneral(wxWindow* parent) : OptionsGeneralForm(parent) {
  // With no suppressed messages there is nothing to bring back, so the button starts out disabled.
  m_buttonBringBack->Enable(!Config::Get().messages_shown.empty());
}

bool OptionsPageGeneral::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkPreviewLoad->SetValue(config.LoadSnapshotPreview);
  m_checkPreviewSave->SetValue(config.SaveSnapshotPreview);
  m_checkPreviewBASIC->SetValue(config.PreviewShowBASIC);
  m_checkPreviewUserVars->SetValue(config.PreviewShowUserVars);
  m_checkPreviewAssembly->SetValue(config.PreviewAssembly);
  // The slider can only show its own range, so a stored speed beyond either end appears as that
  // end, and a later save stores what the slider shows.
  m_sliderSpeed->SetValue(options::ClampValue(config.EmulationSpeedPercent, m_sliderSpeed->GetMin(),
                                              m_sliderSpeed->GetMax()));
  m_checkPauseWhenMinimised->SetValue(config.PauseWhenMinimised);
  m_checkShowInfoMessages->SetValue(config.ShowInformationBarMessages);
  // A stored duration outside 0 to 999 is pulled to the nearer limit before it is shown: 1500
  // appears as 999.
  m_spinMessageSeconds->SetValue(options::ClampValue(config.InformationBarMessageDuration, 0, 999));
  m_checkSpoolMaxSpeed->SetValue(config.gen_spool_at_max_speed);
  return true;
}

bool OptionsPageGeneral::SaveToConfig() {
  Config& config = Config::Get();
  config.LoadSnapshotPreview = m_checkPreviewLoad->GetValue();
  config.SaveSnapshotPreview = m_checkPreviewSave->GetValue();
  config.PreviewShowBASIC = m_checkPreviewBASIC->GetValue();
  config.PreviewShowUserVars = m_checkPreviewUserVars->GetValue();
  config.PreviewAssembly = m_checkPreviewAssembly->GetValue();
  // The limits here are independent of the slider's own range and keep the stored percentage at 1
  // or more, so a speed of 0 is not written from this page.
  config.EmulationSpeedPercent = options::ClampValue(m_sliderSpeed->GetValue(), 1, 100000);
  config.PauseWhenMinimised = m_checkPauseWhenMinimised->GetValue();
  config.ShowInformationBarMessages = m_checkShowInfoMessages->GetValue();
  config.InformationBarMessageDuration = m_spinMessageSeconds->GetValue();
  config.gen_spool_at_max_speed = m_checkSpoolMaxSpeed->GetValue();
  return true;
}

// Unlike the other settings on this page, this one acts on the configuration as soon as the
// question is answered with Yes, without waiting for SaveToConfig. Any other answer leaves the
// list as it was.
void OptionsPageGeneral::OnBringBackMessages(wxCommandEvent&) {
  const int answer = ShowMessageBox(_("Bring back all suppressed messages?").utf8_string(), "Velvane",
                                    wxYES_NO | wxICON_QUESTION, this);
  if (answer != wxID_YES) return;
  Config& config = Config::Get();
  if (!config.messages_shown.empty()) {
    // The modified flag is raised only when there are entries to remove, so an already empty list
    // is not marked as changed.
    config.messages_shown_modified = true;
    config.messages_shown.clear();
  }
  // The list is empty by now on either path, which is the same condition under which the
  // constructor disables the button.
  m_buttonBringBack->Enable(false);
}

// The speed buttons only move the slider, starting from where it stands now and not from the
// stored speed. The new value reaches the configuration through SaveToConfig.
void OptionsPageGeneral::OnSpeedDown(wxCommandEvent&) {
  m_sliderSpeed->SetValue(options::SpeedDown(m_sliderSpeed->GetValue()));
}

void OptionsPageGeneral::OnSpeedUp(wxCommandEvent&) {
  m_sliderSpeed->SetValue(options::SpeedUp(m_sliderSpeed->GetValue()));
}

// The slider counts in percent, so 100 is normal speed.
void OptionsPageGeneral::OnSpeedNormal(wxCommandEvent&) { m_sliderSpeed->SetValue(100); }

// ---- Advanced ----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageAdvanced, OptionsAdvancedForm)
  EVT_CHECKBOX(1003, OptionsPageAdvanced::OnHiddenNumbersClicked)
wxEND_EVENT_TABLE()

bool OptionsPageAdvanced::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkVerboseInformation->SetValue(config.VerboseInformation);
  m_checkHiddenNumbers->SetValue(config.gen_show_hidden_numbers);
  m_checkHiddenNumbersWhenDifferent->SetValue(config.gen_show_hidden_numbers_only_when_different);
  m_checkHideMachineCodeLines->SetValue(config.gen_show_basic_lines_containing_code);
  m_checkShowVersion->SetValue(config.gen_show_version_num);
  m_checkShowManifestVersion->SetValue(config.gen_show_manifest_version);
  // The "when different" option narrows the hidden numbers option, so it can be changed only while
  // that one is on. Its tick stays visible when greyed.
  m_checkHiddenNumbersWhenDifferent->Enable(config.gen_show_hidden_numbers);
  return true;
}

bool OptionsPageAdvanced::SaveToConfig() {
  Config& config = Config::Get();
  config.VerboseInformation = m_checkVerboseInformation->GetValue();
  config.gen_show_hidden_numbers = m_checkHiddenNumbers->GetValue();
  // Stored even when the box is greyed, so the user's choice returns when hidden numbers are
  // switched on again.
  config.gen_show_hidden_numbers_only_when_different = m_checkHiddenNumbersWhenDifferent->GetValue();
  config.gen_show_basic_lines_containing_code = m_checkHideMachineCodeLines->GetValue();
  config.gen_show_version_num = m_checkShowVersion->GetValue();
  config.gen_show_manifest_version = m_checkShowManifestVersion->GetValue();
  return true;
}

// Applies the rule of LoadFromConfig to the box's new state. It enables or greys the dependent box
// without altering its tick.
void OptionsPageAdvanced::OnHiddenNumbersClicked(wxCommandEvent&) {
  m_checkHiddenNumbersWhenDifferent->Enable(m_checkHiddenNumbers->GetValue());
}
