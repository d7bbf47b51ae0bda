// The "ZX Spectrum" and "ZX80, ZX81, Jupiter ACE" pages.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>

#include "core/database/config.h"
#include "core/machine/peripheral.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages.h"

namespace {

// The reasons are bits added with OR, so what other pages have already recorded is kept. A page
// without a dialog has nowhere to record them, and the call does nothing.
void AddResetReasons(OptionsPage& page, uint32_t reasons) {
  if (page.optionsDialog != nullptr) page.optionsDialog->resetReasons |= reasons;
}

// Copies the settings that are weighed for a reset into a separate value, so the state before and
// after a save can be compared. SubstitutePentagon128K is not among them, so changing it alone
// gives no difference. A new setting that should call for a reset has to be copied here too.
options::SpectrumHardware SpectrumSettings(const Config& config) {
  options::SpectrumHardware hardware;
  hardware.lateTimings = config.LateTimings;
  hardware.issue2 = config.Issue2;
  hardware.plus3DriveB = config.EnablePlus3DriveB;
  hardware.multiface128 = config.Multiface128For48kSpectrum;
  hardware.multiface1Visible = config.Multiface1Visible;
  hardware.genuineKempston = config.GenuineKempstonJoystickInterface;
  return hardware;
}

// The counterpart for the ZX80, ZX81 and Jupiter ACE. The options that show errors are left out,
// so they do not take part in the comparison.
options::Zx8xHardware Zx8xSettings(const Config& config) {
  options::Zx8xHardware hardware;
  hardware.zx80UseZX81ROM = config.ZX80UseZX81ROM;
  hardware.zx80RAM = config.ZX80RAMSize;
  hardware.zx81RAM = config.ZX81RAMSize;
  hardware.jupiterRAM = config.JupiterRAMSize;
  return hardware;
}

// Turns the selected entry back into kilobytes. The choice must have been filled from the same
// list in the same order, because only the index links them. No selection (-1) or an index of N or
// more falls back to entry 0.
template <std::size_t N>
uint16_t SelectedSize(const wxChoice* choice, const std::array<options::RamSizeEntry, N>& list) {
  const int index = choice->GetSelection();
  return list[static_cast<std::size_t>(index >= 0 && static_cast<std::size_t>(index) < N ? index : 0)]
      .kilobytes;
}

}  // namespace

// ---- ZX Spectrum ----------------------------------------------------------------

bool OptionsPageSpectrum::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkLateTimings->SetValue(config.LateTimings);
  // One flag drives both buttons of the pair, so exactly one is on. SaveToConfig therefore reads
  // just one button of each pair; the Multiface pair below works the same way.
  m_radioIssue2->SetValue(config.Issue2);
  m_radioIssue3->SetValue(!config.Issue2);
  m_radioMultiface128->SetValue(config.Multiface128For48kSpectrum);
  m_radioMultiface1->SetValue(!config.Multiface128For48kSpectrum);
  m_checkMultiface1Visible->SetValue(config.Multiface1Visible);
  m_checkPentagon->SetValue(config.SubstitutePentagon128K);
  m_checkPlus3DriveB->SetValue(config.EnablePlus3DriveB);
  m_checkGenuineKempston->SetValue(config.GenuineKempstonJoystickInterface);
  return true;
}

bool OptionsPageSpectrum::SaveToConfig() {
  Config& config = Config::Get();
  // Has to be taken before the assignments below. Taken later, it would equal the new settings and
  // no difference could be found.
  const options::SpectrumHardware before = SpectrumSettings(config);
  config.LateTimings = m_checkLateTimings->GetValue();
  config.Issue2 = m_radioIssue2->GetValue();
  config.EnablePlus3DriveB = m_checkPlus3DriveB->GetValue();
  config.Multiface128For48kSpectrum = m_radioMultiface128->GetValue();
  config.Multiface1Visible = m_checkMultiface1Visible->GetValue();
  config.SubstitutePentagon128K = m_checkPentagon->GetValue();
  config.GenuineKempstonJoystickInterface = m_checkGenuineKempston->GetValue();

  // The settings are already stored at this point. Without a dialog or a running machine there is
  // nothing to reset, so the save ends successfully here.
  if (optionsDialog == nullptr || optionsDialog->running.model == Model::none) return true;
  const Options::RunningMachine& machine = optionsDialog->running;
  // The peripherals of the running machine form a bit mask, and each test picks out one bit. The
  // results go into the comparison along with the model, since the settings for these two devices
  // concern the machine that is running now.
  const bool multiface = (machine.peripherals & PeripheralBit(PeripheralId::multiface)) != 0;
  const bool kempston = (machine.peripherals & PeripheralBit(PeripheralId::kempston_joystick)) != 0;
  AddResetReasons(*this, options::SpectrumResetReasons(before, SpectrumSettings(config), machine.model,
                                                       multiface, kempston));
  return true;
}

// ---- ZX80, ZX81, Jupiter ACE ---------------------------------------------------------

void OptionsPageZX80::FillRAMChoice(wxChoice* choice, uint32_t size) {
  // Clearing first lets the choice be filled again without doubling its entries. The entries then
  // follow the table's order, which SelectedSize relies on when it maps the index back to a size.
  choice->Clear();
  for (const options::RamSizeEntry& entry : options::kZX8xRAMSizes) {
    // The table holds the untranslated text, which is looked up in the current language as the
    // choice is filled.
    choice->Append(wxGetTranslation(entry.text));
  }
  // The configuration holds a size, not an index, so it is looked up in the same table that
  // supplied the entries.
  choice->SetSelection(options::RamSizeIndex(options::kZX8xRAMSizes, size));
}

bool OptionsPageZX80::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkZX80BASICErrors->SetValue(config.ZX80ShowBASICErrors);
  m_checkZX80UseZX81ROM->SetValue(config.ZX80UseZX81ROM);
  m_checkZX81BASICErrors->SetValue(config.ZX81ShowBASICErrors);
  m_checkJupiterSystemErrors->SetValue(config.JupiterShowSystemErrors);
  FillRAMChoice(m_choiceZX80RAM, config.ZX80RAMSize);
  FillRAMChoice(m_choiceZX81RAM, config.ZX81RAMSize);
  // The Jupiter ACE has its own table of sizes, while FillRAMChoice is tied to the one the ZX80
  // and ZX81 share, so the same steps are repeated here.
  m_choiceJupiterRAM->Clear();
  for (const options::RamSizeEntry& entry : options::kJupiterRAMSizes) {
    m_choiceJupiterRAM->Append(wxGetTranslation(entry.text));
  }
  m_choiceJupiterRAM->SetSelection(options::RamSizeIndex(options::kJupiterRAMSizes, config.JupiterRAMSize));
  return true;
}

bool OptionsPageZX80::SaveToConfig() {
  Config& config = Config::Get();
  config.ZX80ShowBASICErrors = m_checkZX80BASICErrors->GetValue();
  config.ZX81ShowBASICErrors = m_checkZX81BASICErrors->GetValue();
  config.JupiterShowSystemErrors = m_checkJupiterSystemErrors->GetValue();
  // May follow the three error options, which the comparison does not include, but must come
  // before the ROM and RAM settings change.
  const options::Zx8xHardware before = Zx8xSettings(config);
  config.ZX80UseZX81ROM = m_checkZX80UseZX81ROM->GetValue();
  // Each choice is read with the table it was filled from. With the other table, the same index
  // could yield a different size.
  config.ZX80RAMSize = SelectedSize(m_choiceZX80RAM, options::kZX8xRAMSizes);
  config.ZX81RAMSize = SelectedSize(m_choiceZX81RAM, options::kZX8xRAMSizes);
  config.JupiterRAMSize = SelectedSize(m_choiceJupiterRAM, options::kJupiterRAMSizes);
  if (optionsDialog == nullptr || optionsDialog->running.model == Model::none) return true;
  // The second snapshot is read back from the configuration, so the comparison uses the sizes
  // actually stored, including any fallback to entry 0.
  AddResetReasons(*this, options::Zx8xResetReasons(before, Zx8xSettings(config), optionsDialog->running.model));
  return true;
}
