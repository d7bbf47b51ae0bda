// The "ZX Interface 1", "Floppy Disks" and "Debugger" pages.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/database/config.h"
#include "core/machine/peripheral.h"
#include "options/options_dialog.h"
#include "options/options_logic.h"
#include "options/options_pages_tools.h"
#include "options/options_tools_logic.h"
#include "widgets.h"

// Rows follow kAssemblerNames, so a row number is the stored assembler type. Clear drops the
// selection too, so the caller selects a row afterwards.
void FillAssemblerChoice(wxChoice* choice) {
  wxArrayString names;
  for (const char* name : options::kAssemblerNames) names.Add(wxGetTranslation(name));
  choice->Clear();
  choice->Append(names);
}

// ---- ZX Interface 1 ----------------------------------------------------------------

namespace {

// The peripheral id of the ZX Interface 1.
constexpr int32_t kInterface1Id = 4;

}  // namespace

bool OptionsPageIF1::LoadFromConfig() {
  const Config& config = Config::Get();
  // Holds the model of each row of the choice, so SaveToConfig can turn a row back into a model;
  // both are cleared together to keep them in step if the page loads again.
  cartridgeModelRows.clear();
  m_choiceCartridgeLoadModel->Clear();
  for (Model model : options::kCartridgeLoadModels) {
    m_choiceCartridgeLoadModel->Append(model == Model::none ? _("Current Machine")
                                                            : Utf8ToWxString(ModelToString(model)));
    cartridgeModelRows.push_back(model);
  }
  // A model with no row (a +3, say) shows no selection and is kept.
  m_choiceCartridgeLoadModel->SetSelection(wxNOT_FOUND);
  for (std::size_t row = 0; row < cartridgeModelRows.size(); ++row) {
    // The setting holds the enum's number, so the row is found by value, not by position.
    if (static_cast<int32_t>(cartridgeModelRows[row]) == config.MicrodriveCartridgeLoadModel) {
      m_choiceCartridgeLoadModel->SetSelection(static_cast<int>(row));
    }
  }
  m_choiceMicrodriveCount->Clear();
  // Rows run from 0 up to and including the maximum, so the row number is the count itself and
  // needs no lookup table.
  for (int count = 0; count <= options::kMaxMicrodrives; ++count) {
    m_choiceMicrodriveCount->Append(wxString::Format("%d", count));
  }
  // A stored count outside the rows, -1 for instance, shows no selection, and SaveToConfig then
  // leaves it as it is.
  const bool countShown = config.IF1Microdrives >= 0 && config.IF1Microdrives <= options::kMaxMicrodrives;
  m_choiceMicrodriveCount->SetSelection(countShown ? config.IF1Microdrives : wxNOT_FOUND);
  m_checkShowMicrodriveWhenPresent->SetValue(config.ShowMicrodriveWhenPresent);
  m_checkShowMicrodriveWhenAccessed->SetValue(config.ShowMicrodriveWhenAccessed);
  m_checkShowMicrodriveMap->SetValue(config.ShowMicrodriveMapToo);
  return true;
}

bool OptionsPageIF1::SaveToConfig() {
  Config& config = Config::Get();
  // Taken before the store below, since config is the live settings object and the old count would
  // be lost.
  const int32_t countBefore = config.IF1Microdrives;
  const int row = m_choiceCartridgeLoadModel->GetSelection();
  // wxNOT_FOUND is -1, so the row >= 0 test keeps the stored model when nothing is selected, and
  // it comes before the cast to an unsigned type.
  if (row >= 0 && static_cast<std::size_t>(row) < cartridgeModelRows.size()) {
    config.MicrodriveCartridgeLoadModel = static_cast<int32_t>(cartridgeModelRows[static_cast<std::size_t>(row)]);
  }
  const int count = m_choiceMicrodriveCount->GetSelection();
  if (count >= 0 && count <= options::kMaxMicrodrives) config.IF1Microdrives = count;
  config.ShowMicrodriveWhenPresent = m_checkShowMicrodriveWhenPresent->GetValue();
  config.ShowMicrodriveWhenAccessed = m_checkShowMicrodriveWhenAccessed->GetValue();
  config.ShowMicrodriveMapToo = m_checkShowMicrodriveMap->GetValue();

  // The units are built with the Interface 1: a running one needs a reset.
  if (config.IF1Microdrives != countBefore && optionsDialog != nullptr &&
      (optionsDialog->running.peripherals & PeripheralBit(kInterface1Id)) != 0) {
    // ORed in, so reasons left by pages stored earlier survive. Going from 2 drives to 4 with the
    // interface attached sets bit value 4; with it detached, or with the count still 2, nothing is
    // asked.
    optionsDialog->resetReasons |= options::Interface1Config;
  }
  return true;
}

// ---- Floppy Disks -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageFloppyDisk, OptionsFloppyDiskForm)
  EVT_CHECKBOX(1006, OptionsPageFloppyDisk::OnHighlightSectorsToggled)
wxEND_EVENT_TABLE()

bool OptionsPageFloppyDisk::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkFloppyAutoBoot->SetValue(config.FloppyAutoBoot);
  m_checkShowFloppyWhenPresent->SetValue(config.ShowFloppyWhenPresent);
  m_checkShowFloppyWhenAccessed->SetValue(config.ShowFloppyWhenAccessed);
  m_checkHighlightSectorAccess->SetValue(config.ShowFloppyDiskMapSectorAccess);
  // The spin control's own limits bound the stored value, so a number outside them shows as the
  // nearest limit, and OK stores that limit.
  m_spinColdTime->SetValue(options::ClampValue(config.FloppyDiskMapSectorAccessColdTime,
                                               m_spinColdTime->GetMin(), m_spinColdTime->GetMax()));
  // SetValue sends no checkbox event, so the handler does not run and the dependent controls are
  // set here.
  EnableColdTime(config.ShowFloppyDiskMapSectorAccess);
  return true;
}

bool OptionsPageFloppyDisk::SaveToConfig() {
  Config& config = Config::Get();
  config.FloppyAutoBoot = m_checkFloppyAutoBoot->GetValue();
  config.ShowFloppyWhenPresent = m_checkShowFloppyWhenPresent->GetValue();
  config.ShowFloppyWhenAccessed = m_checkShowFloppyWhenAccessed->GetValue();
  config.ShowFloppyDiskMapSectorAccess = m_checkHighlightSectorAccess->GetValue();
  // Stored even while the control is disabled, so switching the highlight off does not lose the
  // time.
  config.FloppyDiskMapSectorAccessColdTime = m_spinColdTime->GetValue();
  return true;
}

void OptionsPageFloppyDisk::OnHighlightSectorsToggled(wxCommandEvent& event) {
  EnableColdTime(event.IsChecked());
}

// The labels are greyed with the spin control so that the three read as one setting.
void OptionsPageFloppyDisk::EnableColdTime(bool enable) {
  m_labelColdAfter->Enable(enable);
  m_spinColdTime->Enable(enable);
  m_labelColdUnit->Enable(enable);
}

// ---- Debugger ----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(OptionsPageDebugger, OptionsDebuggerForm)
  EVT_CHECKBOX(1004, OptionsPageDebugger::OnAutoLoadSymbolsToggled)
wxEND_EVENT_TABLE()

bool OptionsPageDebugger::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkExposeSysVars->SetValue(config.DebuggerExposeSysVars);
  m_checkAutoLoadSource->SetValue(config.DebuggerAutoLoadSource);
  m_checkAutoLoadSymbols->SetValue(config.DebuggerAutoLoadSymbols);
  m_checkResolveInHex->SetValue(config.DebuggerResolveInHex);
  m_checkUnderlineHyperlink->SetValue(config.DebuggerUnderlineHyperlinks);
  m_checkUppercaseDisassembly->SetValue(config.DebuggerUppercaseDisassembly);
  m_checkBlankLineAfterBranch->SetValue(config.DebuggerBlankLineAfterBranch);
  m_checkShowStepTimes->SetValue(config.DebuggerShowSingleStepTimes);
  // The setting is a number, the control a tick: 1 is ticked, and any other value shows as
  // unticked and becomes 0 on OK.
  m_checkStepTimesAtLineEnd->SetValue(config.DebuggerShowSingleStepTimesPosition == 1);
  m_checkSaveBreakpoints->SetValue(config.DebuggerSaveBreakpoints);
  m_checkBreakpointHitMessage->SetValue(config.DebuggerShowBreakpointHitMsg);
  m_checkShowAllDisplayWrites->SetValue(config.DebuggerShowAllDisplayWritesImmediately);

  FillAssemblerChoice(m_choiceSymbolProducer);
  // Enabled from the setting, as the handler runs only on the user's clicks.
  m_choiceSymbolProducer->Enable(config.DebuggerAutoLoadSymbols);
  const int type = config.DebuggerAssemblerType;
  // Checked against the list because the selection must name an existing row; an unknown type
  // shows none.
  const bool known = type >= 0 && static_cast<std::size_t>(type) < options::kAssemblerNames.size();
  m_choiceSymbolProducer->SetSelection(known ? type : wxNOT_FOUND);
  return true;
}

bool OptionsPageDebugger::SaveToConfig() {
  Config& config = Config::Get();
  const bool expose = m_checkExposeSysVars->GetValue();
  // Compared with the old setting before it is overwritten: OK's host job is told of a symbol
  // change only when the box really changed, and the flag is never cleared here.
  if (expose != config.DebuggerExposeSysVars) {
    config.DebuggerExposeSysVars = expose;
    if (optionsDialog != nullptr) optionsDialog->romSymbolsChanged = true;
  }
  config.DebuggerAutoLoadSource = m_checkAutoLoadSource->GetValue();
  config.DebuggerAutoLoadSymbols = m_checkAutoLoadSymbols->GetValue();
  config.DebuggerResolveInHex = m_checkResolveInHex->GetValue();
  config.DebuggerUnderlineHyperlinks = m_checkUnderlineHyperlink->GetValue();
  config.DebuggerUppercaseDisassembly = m_checkUppercaseDisassembly->GetValue();
  config.DebuggerBlankLineAfterBranch = m_checkBlankLineAfterBranch->GetValue();
  config.DebuggerShowSingleStepTimes = m_checkShowStepTimes->GetValue();
  config.DebuggerShowSingleStepTimesPosition = m_checkStepTimesAtLineEnd->GetValue() ? 1 : 0;
  config.DebuggerSaveBreakpoints = m_checkSaveBreakpoints->GetValue();
  config.DebuggerShowBreakpointHitMsg = m_checkBreakpointHitMessage->GetValue();
  config.DebuggerShowAllDisplayWritesImmediately = m_checkShowAllDisplayWrites->GetValue();
  // A stored producer the list does not know is kept until the user picks one.
  const int type = m_choiceSymbolProducer->GetSelection();
  if (type != wxNOT_FOUND) config.DebuggerAssemblerType = type;
  return true;
}

// Only the list's enabled state changes; its selection stays, and SaveToConfig stores it even when
// greyed.
void OptionsPageDebugger::OnAutoLoadSymbolsToggled(wxCommandEvent& event) {
  m_choiceSymbolProducer->Enable(event.IsChecked());
}
