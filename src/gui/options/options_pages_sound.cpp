// The "Audio" and "ZX Printer" pages.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include "core/database/config.h"
#include "options/options_logic.h"
#include "options/options_pages.h"

namespace {

// A volume outside the slider's 0 to 100 shows the nearer end.
void SetVolume(wxSlider* slider, int64_t value) { slider->SetValue(options::ClampValue(value, 0, 100)); }

}  // namespace

// ---- Audio -----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageAudio, OptionsAudioForm)
  EVT_BUTTON(1012, OptionsPageAudio::OnSelectAll)
  EVT_BUTTON(1013, OptionsPageAudio::OnSelectNone)
  EVT_BUTTON(1014, OptionsPageAudio::OnDefaultVolumes)
wxEND_EVENT_TABLE()

bool OptionsPageAudio::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkBeeper->SetValue(config.EmulateBeeper);
  m_checkAY->SetValue(config.EmulateAY);
  m_checkTapeNoise->SetValue(config.TapeHearNoises);
  m_checkSpeech->SetValue(config.HearSpeech);
  m_checkSamples->SetValue(config.HearSamples);
  m_checkBeeperFiltering->SetValue(config.FilteredBeeper);
  m_checkSpeechSubtitles->SetValue(config.LogSpeech);
  // A stored volume of 130 shows as 100, and SaveToConfig then writes that 100 back, so an
  // out-of-range setting is brought into range by saving the page.
  SetVolume(m_sliderBeeper, config.BeeperVolume);
  SetVolume(m_sliderAY, config.AYVolume);
  SetVolume(m_sliderTapeNoise, config.TapeVolume);
  SetVolume(m_sliderSpeech, config.SpeechVolume);
  SetVolume(m_sliderSamples, config.SamplesVolume);
  return true;
}

bool OptionsPageAudio::SaveToConfig() {
  Config& config = Config::Get();
  // The switches and the volumes are stored independently: a source that is turned off keeps its
  // slider's value for when it is turned on again.
  config.EmulateBeeper = m_checkBeeper->GetValue();
  config.EmulateAY = m_checkAY->GetValue();
  config.TapeHearNoises = m_checkTapeNoise->GetValue();
  config.HearSpeech = m_checkSpeech->GetValue();
  config.HearSamples = m_checkSamples->GetValue();
  config.FilteredBeeper = m_checkBeeperFiltering->GetValue();
  config.LogSpeech = m_checkSpeechSubtitles->GetValue();
  config.BeeperVolume = m_sliderBeeper->GetValue();
  config.AYVolume = m_sliderAY->GetValue();
  config.TapeVolume = m_sliderTapeNoise->GetValue();
  config.SpeechVolume = m_sliderSpeech->GetValue();
  config.SamplesVolume = m_sliderSamples->GetValue();
  return true;
}

void OptionsPageAudio::OnSelectAll(wxCommandEvent&) {
  // Covers just the five sources that have a volume slider. Beeper filtering and speech subtitles
  // are not sources of sound and keep their state.
  for (wxCheckBox* check : {m_checkBeeper, m_checkAY, m_checkTapeNoise, m_checkSpeech, m_checkSamples}) {
    check->SetValue(true);
  }
}

void OptionsPageAudio::OnSelectNone(wxCommandEvent&) {
  // The same five boxes as in OnSelectAll; a new source has to be added to both lists. The sliders
  // are not moved.
  for (wxCheckBox* check : {m_checkBeeper, m_checkAY, m_checkTapeNoise, m_checkSpeech, m_checkSamples}) {
    check->SetValue(false);
  }
}

void OptionsPageAudio::OnDefaultVolumes(wxCommandEvent&) {
  // Tape noise starts far below the rest, at 20 against 100. Only the sliders move here: the
  // switches stay as they are, and the configuration changes when the page is saved.
  m_sliderBeeper->SetValue(100);
  m_sliderAY->SetValue(100);
  m_sliderTapeNoise->SetValue(20);
  m_sliderSpeech->SetValue(100);
  m_sliderSamples->SetValue(100);
}

// ---- ZX Printer --------------------------------------------------------------------

bool OptionsPageZXPrinter::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkShowWhenPresent->SetValue(config.ShowZXPrinterWhenPresent);
  m_checkShowWhenInUse->SetValue(config.ShowZXPrinterWhenAccessed);
  // Held to 0 to 65535 before it reaches the control, so a stored 70000 shows as 65535 and a
  // negative count as 0.
  m_spinExportLines->SetValue(options::ClampValue(config.ZXPrinterExportLines, 0, 65535));
  m_checkSaveRollInSZX->SetValue(config.ZXPrinterSaveRollInSZX);
  return true;
}

bool OptionsPageZXPrinter::SaveToConfig() {
  Config& config = Config::Get();
  config.ShowZXPrinterWhenPresent = m_checkShowWhenPresent->GetValue();
  config.ShowZXPrinterWhenAccessed = m_checkShowWhenInUse->GetValue();
  // Taken as the control gives it, with no second limit here, so the control's own range bounds
  // what the user can store.
  config.ZXPrinterExportLines = m_spinExportLines->GetValue();
  config.ZXPrinterSaveRollInSZX = m_checkSaveRollInSZX->GetValue();
  return true;
}
