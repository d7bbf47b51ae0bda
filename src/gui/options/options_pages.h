#pragma once

// The pages of the options dialog: each derives from its layout and loads
// and stores its settings.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "layouts/options_audio_form.h"
#include "layouts/options_general_form.h"
#include "layouts/options_machines_form.h"
#include "layouts/options_media_form.h"
#include "layouts/options_peripherals_form.h"
#include "options/options_page.h"

class MachineHost;
class wxCommandEvent;

// "Start-up and Shut Down".
class OptionsPageStartup : public OptionsStartupForm {
 public:
  explicit OptionsPageStartup(wxWindow* parent) : OptionsStartupForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnLoadAutoSaveClicked(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// "General".
class OptionsPageGeneral : public OptionsGeneralForm {
 public:
  explicit OptionsPageGeneral(wxWindow* parent);
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnBringBackMessages(wxCommandEvent& event);
  void OnSpeedDown(wxCommandEvent& event);
  void OnSpeedUp(wxCommandEvent& event);
  void OnSpeedNormal(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// "Advanced".
class OptionsPageAdvanced : public OptionsAdvancedForm {
 public:
  explicit OptionsPageAdvanced(wxWindow* parent) : OptionsAdvancedForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnHiddenNumbersClicked(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// "ZX Spectrum".
class OptionsPageSpectrum : public OptionsSpectrumForm {
 public:
  explicit OptionsPageSpectrum(wxWindow* parent) : OptionsSpectrumForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
};

// "ZX80, ZX81, Jupiter ACE".
class OptionsPageZX80 : public OptionsZX80Form {
 public:
  explicit OptionsPageZX80(wxWindow* parent) : OptionsZX80Form(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
  static void FillRAMChoice(wxChoice* choice, uint32_t size);
};

// "Tapes".
class OptionsPageTapes : public OptionsTapesForm {
 public:
  explicit OptionsPageTapes(wxWindow* parent) : OptionsTapesForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
};

// "Snapshots".
class OptionsPageSnapshots : public OptionsSnapshotsForm {
 public:
  explicit OptionsPageSnapshots(wxWindow* parent) : OptionsSnapshotsForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
};

// "Recordings".
class OptionsPageRecordings : public OptionsRecordingsForm {
 public:
  explicit OptionsPageRecordings(wxWindow* parent);
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnAutoRollbacksClicked(wxCommandEvent& event);
  void OnDestinationWidthClicked(wxCommandEvent& event);
  void OnDestinationHeightClicked(wxCommandEvent& event);
  void OnDefaultBitRates(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// "Audio".
class OptionsPageAudio : public OptionsAudioForm {
 public:
  explicit OptionsPageAudio(wxWindow* parent) : OptionsAudioForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

 private:
  void OnSelectAll(wxCommandEvent& event);
  void OnSelectNone(wxCommandEvent& event);
  void OnDefaultVolumes(wxCommandEvent& event);
  wxDECLARE_EVENT_TABLE();
};

// "ZX Printer".
class OptionsPageZXPrinter : public OptionsZXPrinterForm {
 public:
  explicit OptionsPageZXPrinter(wxWindow* parent) : OptionsZXPrinterForm(parent) {}
  bool LoadFromConfig() override;
  bool SaveToConfig() override;
};

// "Peripherals": the peripherals each model gets, and the per-file
// customisations (keyed by the file's SHA-1) with their model, peripherals
// and controller profile.
class OptionsPagePeripherals : public OptionsPeripheralsForm {
 public:
  struct SnapshotEntry {
    std::string digest;
    Model model = Model::none;
  };

  explicit OptionsPagePeripherals(wxWindow* parent);
  ~OptionsPagePeripherals() override;
  bool LoadFromConfig() override;
  bool SaveToConfig() override;

  // Adds the file at the path (UTF-8) as a customisation, or selects the
  // one it already has; false (after an error box) when it cannot be.
  bool AddSnapshot(const std::string& path, const std::string& caption, bool select);
  // Selects an entry of the machine-or-snapshot list as the user does.
  void SelectEntry(int index);
  // Toggles a row of the peripheral list as the user does.
  void TogglePeripheralRow(unsigned row, bool checked);
  // How Browse asks for files; tests replace it (empty: cancelled).
  static std::function<std::vector<std::string>(wxWindow* parent, const wxString& wildcard)>
      s_chooseFiles;

  int32_t selection = 9;
  std::map<Model, PeripheralSet> modelPeripherals;
  std::vector<SnapshotCustomisation> customisations;
  std::vector<SnapshotEntry> snapshotEntries;
  std::vector<int32_t> listedPeripherals;

 private:
  void OnMachineOrSnapshotSelected(wxCommandEvent& event);
  void OnControllerProfileSelected(wxCommandEvent& event);
  void OnPeripheralToggled(wxCommandEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnForget(wxCommandEvent& event);
  void RefreshPeripheralList();
  void FillControllerProfiles();
  void AppendSnapshotEntry(const SnapshotCustomisation& customisation, bool select);
  SnapshotCustomisation* SelectedCustomisation();

  std::unique_ptr<MachineHost> probeHost;
  wxDECLARE_EVENT_TABLE();
};
