#pragma once

// The pages "ZX Interface 1", "Floppy Disks", "Debugger", "Assembler",
// "ROM Management" and "Logging" of the options dialog.

#include <array>
#include <cstdint>
#include <vector>

#include "core/database/config.h"
#include "layouts/options_peripherals_form.h"
#include "layouts/options_storage_form.h"
#include "layouts/options_tools_form.h"

class wxChoice;
class wxCommandEvent;
class wxTextCtrl;

// Clears the choice and lists the producers of symbol and listing files,
// the entry index being the AssemblerImportType value; selects nothing.
void FillAssemblerChoice(wxChoice* choice);

// "ZX Interface 1".
class OptionsPageIF1 : public OptionsIF1Form {
 public:
  explicit OptionsPageIF1(wxWindow* parent) : OptionsIF1Form(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

  std::vector<Model> cartridgeModelRows;  // the model of each row of the load-model choice
};

// "Floppy Disks".
class OptionsPageFloppyDisk : public OptionsFloppyDiskForm {
 public:
  explicit OptionsPageFloppyDisk(wxWindow* parent) : OptionsFloppyDiskForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnHighlightSectorsToggled(wxCommandEvent& event);
  void EnableColdTime(bool enable);
  wxDECLARE_EVENT_TABLE();
};

// "Debugger".
class OptionsPageDebugger : public OptionsDebuggerForm {
 public:
  explicit OptionsPageDebugger(wxWindow* parent) : OptionsDebuggerForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnAutoLoadSymbolsToggled(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// "Assembler".
class OptionsPageAssembler : public OptionsAssemblerForm {
 public:
  explicit OptionsPageAssembler(wxWindow* parent) : OptionsAssemblerForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnRunOnErrorClicked(wxCommandEvent& event);
  void OnBrowseProgram(wxCommandEvent& event);
  void EnableErrorProgram(bool enable);
  wxDECLARE_EVENT_TABLE();
};

// "ROM Management": a working copy of the per-ROM settings, edited one ROM
// at a time; OK stores it, reloads the symbols of the ROMs that changed,
// empties the ROM cache and asks for a reset when a custom image changed.
class OptionsPageROMs : public OptionsROMsForm {
 public:
  explicit OptionsPageROMs(wxWindow* parent);
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

  // Shows the settings of one ROM in the "Custom ROMs" group.
  void ShowRomSlot(ROMType type);
  // The number of cached symbol and listing files, and Clear Cache enabled
  // when there are any.
  void UpdateCacheStatus();
  // The ROM of the selected entry.
  ROMType SelectedRom() const;

  std::vector<ROMType> romChoiceTypes;
  std::array<RomSlotSettings, kRomSlotCount> romSlots{};

 private:
  void OnRomSelected(wxCommandEvent& event);
  void OnUseCustomRomClicked(wxCommandEvent& event);
  void OnUseSymbolFileClicked(wxCommandEvent& event);
  void OnUseListingFileClicked(wxCommandEvent& event);
  void OnAssemblerSelected(wxCommandEvent& event);
  void OnBrowseRom(wxCommandEvent& event);
  void OnBrowseSymbolFile(wxCommandEvent& event);
  void OnBrowseListingFile(wxCommandEvent& event);
  void OnClearCache(wxCommandEvent& event);
  void OnViewCache(wxCommandEvent& event);
  RomSlotSettings& SelectedSlot();
  // Asks for a file; when one is chosen it becomes the path and its switch
  // is set.
  void BrowseFor(const wxString& title, const wxString& wildcard, std::filesystem::path RomSlotSettings::*path,
                 bool RomSlotSettings::*use);
  void LimitPathFields();
  void EnableAssemblerChoice();
  wxDECLARE_EVENT_TABLE();
};

// "Logging".
class OptionsPageLogging : public OptionsLoggingForm {
 public:
  explicit OptionsPageLogging(wxWindow* parent) : OptionsLoggingForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
  void OnPageShown(bool firstTime) override;

  // The ten level choices in the order of their settings.
  std::array<wxChoice*, 10> LevelChoices() const;

 private:
  void OnLogInfo(wxCommandEvent& event);
  void OnLogClear(wxCommandEvent& event);
  void OnLogExport(wxCommandEvent& event);
  void OnAllNone(wxCommandEvent& event);
  // Enables Clear and Export unless the log table is known to be empty.
  void ProbeDatabaseLog();
  wxDECLARE_EVENT_TABLE();
};
