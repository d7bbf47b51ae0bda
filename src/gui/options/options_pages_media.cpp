// The "Tapes", "Snapshots" and "Recordings" pages.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/spinctrl.h>

#include "core/database/config.h"
#include "core/host/video_recorder.h"
#include "options/options_logic.h"
#include "options/options_pages.h"
#include "widgets.h"

// ---- Tapes ---------------------------------------------------------------------

bool OptionsPageTapes::LoadFromConfig() {
  const Config& config = Config::Get();
  // Models fill positions 0 to 8 in the order of their numbers, so a position here is also a model
  // number. The entries are appended to whatever the choice already holds, so this relies on the
  // list starting empty.
  for (int model = 0; model <= 8; ++model) {
    m_choiceLoadModel->Append(Utf8ToWxString(ModelToString(static_cast<Model>(model))));
  }
  m_choiceLoadModel->Append(_("Current Machine"));
  // Ten entries: nine models at 0 to 8, then "Current Machine" at 9. The 10 has to grow with the
  // list if a model is added above.
  m_choiceLoadModel->SetSelection(options::ChoiceIndex(config.TapeLoadModel, 10));
  m_checkAutoLoad->SetValue(config.TapeAutoLoad);
  m_checkFlashLoad->SetValue(config.TapeFlashLoad);
  m_checkUnthrottledLoad->SetValue(config.TapeUnthrottledLoad);
  m_checkAutoStopStart->SetValue(config.TapeAutoStopStart);
  m_checkShowBrowser->SetValue(config.TapeAutoShowBrowser);
  return true;
}

bool OptionsPageTapes::SaveToConfig() {
  Config& config = Config::Get();
  // GetSelection gives wxNOT_FOUND, which is -1, when nothing is selected; std::max turns that
  // into 0, the first model, so a negative position is never stored. Position 9 is stored as it is
  // and means the current machine.
  config.TapeLoadModel = std::max(0, m_choiceLoadModel->GetSelection());
  config.TapeAutoLoad = m_checkAutoLoad->GetValue();
  config.TapeFlashLoad = m_checkFlashLoad->GetValue();
  config.TapeUnthrottledLoad = m_checkUnthrottledLoad->GetValue();
  config.TapeAutoStopStart = m_checkAutoStopStart->GetValue();
  config.TapeAutoShowBrowser = m_checkShowBrowser->GetValue();
  return true;
}

// ---- Snapshots -------------------------------------------------------------------

bool OptionsPageSnapshots::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkControllerOverrides->SetValue(config.AllowControllerOverrides);
  m_checkShowMachineState->SetValue(config.ShowMachineStateOnLoad);
  m_checkCompressSZX->SetValue(config.CompressSZXSnapshot);
  m_checkEmbedTapes->SetValue(config.EmbedSZXTapeImages);
  m_checkCompressZ80->SetValue(config.CompressZ80Snapshot);
  return true;
}

bool OptionsPageSnapshots::SaveToConfig() {
  Config& config = Config::Get();
  // Boxes and settings pair up exactly as in LoadFromConfig; a setting added to one method needs
  // its line in the other, or the user's change is lost.
  config.AllowControllerOverrides = m_checkControllerOverrides->GetValue();
  config.ShowMachineStateOnLoad = m_checkShowMachineState->GetValue();
  config.CompressSZXSnapshot = m_checkCompressSZX->GetValue();
  config.EmbedSZXTapeImages = m_checkEmbedTapes->GetValue();
  config.CompressZ80Snapshot = m_checkCompressZ80->GetValue();
  return true;
}

// ---- Recordings ------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageRecordings, OptionsRecordingsForm)
  EVT_CHECKBOX(1006, OptionsPageRecordings::OnAutoRollbacksClicked)
  EVT_CHECKBOX(1010, OptionsPageRecordings::OnDestinationWidthClicked)
  EVT_CHECKBOX(1012, OptionsPageRecordings::OnDestinationHeightClicked)
  EVT_BUTTON(1015, OptionsPageRecordings::OnDefaultBitRates)
wxEND_EVENT_TABLE()

OptionsPageRecordings::OptionsPageRecordings(wxWindow* parent)
    : OptionsRecordingsForm(parent, wxSize(563, 442)) {
  // The ranges come before the values, because a spin control holds a value to the range it has at
  // that moment.
  m_spinVideoBitRate->SetRange(options::kMinVideoBitRate, options::kMaxVideoBitRate);
  m_spinDestHeight->SetRange(options::kMinEncodeHeight, options::kMaxEncodeHeight);
  m_spinDestWidth->SetRange(options::kMinEncodeWidth, options::kMaxEncodeWidth);
  // These starting values last until LoadFromConfig puts the configured ones in their place.
  m_spinVideoBitRate->SetValue(options::kMaxVideoBitRate);
  m_spinDestWidth->SetValue(options::kMaxEncodeWidth);
  m_spinDestHeight->SetValue(options::kMaxEncodeHeight);
}

namespace {

// A setting shown in a spin control: values outside its range show its
// nearest end.
void SetSpin(wxSpinCtrl* spin, int64_t value) {
  // The value arrives as 64 bits and is limited before it reaches the control, so a huge setting
  // can't wrap when narrowed. With a range of 1 to 50, a stored 70 shows 50, and SaveToConfig then
  // stores that 50.
  spin->SetValue(options::ClampValue(value, spin->GetMin(), spin->GetMax()));
}

}  // namespace

bool OptionsPageRecordings::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkGIFBorder->SetValue(config.GIFIncludeBorder);
  m_checkGIFTransparency->SetValue(config.GIFOptimiseTransparency);
  m_checkGIFSubWindow->SetValue(config.GIFOptimiseSubWindow);
  SetSpin(m_spinGIFRate, config.GIFTargetFPS);

  m_checkRZXCompress->SetValue(config.CompressRZXPlaybackData);
  m_checkRZXLastFrame->SetValue(config.RZXLastFrameOptimisation);
  m_checkRZXRebuild->SetValue(config.RZXRebuildSnapshotsOnImport);
  m_checkRZXRollbacks->SetValue(config.RZXAutoRollbacks);
  SetSpin(m_spinRollbackMinutes, config.RZXAutoRollbackMinutes);
  // SetValue on a check box sends no click event, so OnAutoRollbacksClicked does not run here and
  // the field has to be enabled or greyed by hand. The width and height fields below need the
  // same.
  m_spinRollbackMinutes->Enable(config.RZXAutoRollbacks);

  // Cleared first, so that loading the page again does not list the rates twice.
  m_choiceAACRate->Clear();
  for (int32_t rate : options::kAacRates) m_choiceAACRate->Append(wxString::Format("%d", rate));
  // The setting holds a rate, the choice a position in kAacRates. AacRateIndex goes one way here
  // and AacRateOfIndex the other way in SaveToConfig, so the rows must stay in the table's order.
  m_choiceAACRate->SetSelection(options::AacRateIndex(config.AVAACAverageBytesPerSecond));

  m_checkAVBorder->SetValue(config.AVVideoIncludeBorder);
  SetSpin(m_spinVideoBitRate, config.AVVideoBitsPerSecond);
  m_checkDestWidth->SetValue(config.AVVideoApplyEncodeWidthOverride);
  // The width is shown even while its override is off, so the user finds the earlier number again
  // after ticking the box.
  SetSpin(m_spinDestWidth, config.AVVideoOverrideEncodeWidth);
  m_spinDestWidth->Enable(config.AVVideoApplyEncodeWidthOverride);
  m_checkDestHeight->SetValue(config.AVVideoApplyEncodeHeightOverride);
  SetSpin(m_spinDestHeight, config.AVVideoOverrideEncodeHeight);
  m_spinDestHeight->Enable(config.AVVideoApplyEncodeHeightOverride);

  m_choiceVideoProfile->Clear();
  // The order of this list fixes what the setting means: 0 is Baseline, 1 Main and 2 High.
  // SaveToConfig stores the bare position, so reordering the rows would change the profile of
  // existing settings.
  for (VideoProfile profile : {VideoProfile::Baseline, VideoProfile::Main, VideoProfile::High}) {
    m_choiceVideoProfile->Append(Utf8ToWxString(VideoProfileToString(profile)));
  }
  m_choiceVideoProfile->SetSelection(options::ChoiceIndex(config.AVVideoProfile, 3));
  return true;
}

bool OptionsPageRecordings::SaveToConfig() {
  Config& config = Config::Get();
  config.GIFIncludeBorder = m_checkGIFBorder->GetValue();
  config.GIFOptimiseTransparency = m_checkGIFTransparency->GetValue();
  config.GIFOptimiseSubWindow = m_checkGIFSubWindow->GetValue();
  config.GIFTargetFPS = m_spinGIFRate->GetValue();
  config.CompressRZXPlaybackData = m_checkRZXCompress->GetValue();
  config.RZXLastFrameOptimisation = m_checkRZXLastFrame->GetValue();
  config.RZXRebuildSnapshotsOnImport = m_checkRZXRebuild->GetValue();
  config.RZXAutoRollbacks = m_checkRZXRollbacks->GetValue();
  config.RZXAutoRollbackMinutes = m_spinRollbackMinutes->GetValue();
  config.AVAACAverageBytesPerSecond = options::AacRateOfIndex(m_choiceAACRate->GetSelection());
  // Limited once more on the way out, so the stored rate keeps to the limits even if the control's
  // own range is changed. Width and height below are treated alike.
  config.AVVideoBitsPerSecond = options::ClampValue(m_spinVideoBitRate->GetValue(),
                                                    options::kMinVideoBitRate, options::kMaxVideoBitRate);
  // With no row selected, -1 becomes 0, the Baseline profile.
  config.AVVideoProfile = std::max(0, m_choiceVideoProfile->GetSelection());
  config.AVVideoIncludeBorder = m_checkAVBorder->GetValue();
  config.AVVideoApplyEncodeWidthOverride = m_checkDestWidth->GetValue();
  // Stored whether or not the override is on; the separate flag above decides if it applies.
  config.AVVideoOverrideEncodeWidth = options::ClampValue(m_spinDestWidth->GetValue(),
                                                          options::kMinEncodeWidth, options::kMaxEncodeWidth);
  config.AVVideoApplyEncodeHeightOverride = m_checkDestHeight->GetValue();
  config.AVVideoOverrideEncodeHeight = options::ClampValue(
      m_spinDestHeight->GetValue(), options::kMinEncodeHeight, options::kMaxEncodeHeight);
  return true;
}

void OptionsPageRecordings::OnAutoRollbacksClicked(wxCommandEvent& event) {
  // Only the control changes on a click; the setting itself waits for SaveToConfig, and the
  // minutes stay in the greyed field.
  m_spinRollbackMinutes->Enable(event.IsChecked());
}

void OptionsPageRecordings::OnDestinationWidthClicked(wxCommandEvent& event) {
  m_spinDestWidth->Enable(event.IsChecked());
}

void OptionsPageRecordings::OnDestinationHeightClicked(wxCommandEvent& event) {
  m_spinDestHeight->Enable(event.IsChecked());
}

void OptionsPageRecordings::OnDefaultBitRates(wxCommandEvent&) {
  // Selects the first rate of kAacRates by position, so the table's first entry serves as the
  // default. Both values reach the configuration only through SaveToConfig.
  m_choiceAACRate->SetSelection(0);
  m_spinVideoBitRate->SetValue(options::kDefaultVideoBitRate);
}
