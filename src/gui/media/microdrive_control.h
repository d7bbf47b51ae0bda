#pragma once

// MicrodriveControl: "Microdrive Control", the units of the Interface 1
// with the cartridge each holds. Creates, inserts, saves, locks, ejects and
// reverts cartridges, keeps a recent-cartridges menu and the busy unit in
// the status bar, and opens the map, the BASIC listing, the check, Quick
// Load and the sector list of the current unit. Every read of the units
// happens under the main host's lock; the emulation thread only raises a
// flag that idle time consumes.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/foundations/status.h"
#include "core/machine/observer.h"
#include "host_lock.h"
#include "layouts/microdrive_form.h"
#include "media/host_link.h"
#include "win_capture.h"

class MachineHost;
class Microdrive;
class MicrodriveChain;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxListEvent;
class wxMenuEvent;

class MicrodriveControl : public MicrodriveControlForm, public IObserver {
 public:
  static constexpr int kFirstRecentId = 16388;
  static constexpr int kRecentMenuKey = 1;

  MicrodriveControl(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~MicrodriveControl() override;

  void Notify(int code, int value) override;

  // The unit the commands act on: 1..8, 0 for none.
  int CurrentUnit() const { return m_currentUnit; }
  // Reads the units again (what idle time does after a notification).
  void RefreshNow();

  // The row texts of a unit, as the list shows them.
  static std::string UnitColumnText(const Microdrive& unit);
  static std::string ImageColumnText(const Microdrive& unit);

 private:
  void OnIdle(wxIdleEvent& event);
  void OnEject(wxCommandEvent& event);
  void OnCreateCartridge(wxCommandEvent& event);
  void OnInsertCartridge(wxCommandEvent& event);
  void OnSaveCartridge(wxCommandEvent& event);
  void OnSaveCartridgeAs(wxCommandEvent& event);
  void OnRevertCartridge(wxCommandEvent& event);
  void OnViewMap(wxCommandEvent& event);
  void OnLockCartridge(wxCommandEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnViewPrograms(wxCommandEvent& event);
  void OnCheckCartridge(wxCommandEvent& event);
  void OnSectorList(wxCommandEvent& event);
  void OnQuickLoad(wxCommandEvent& event);
  void OnDriveSelected(wxListEvent& event);
  void OnDriveActivated(wxListEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnRecentCartridge(wxCommandEvent& event);

  // What the list, the menus and the tool bar show of the drives, read on
  // the host's thread.
  struct UnitView {
    std::string unitText, imageText;
    bool modified = false;  // with a cartridge in
    bool motorOn = false;
  };
  struct DriveView {
    bool present = false;  // the current unit exists
    bool usable = false;   // and the drives are idle
    bool cartridge = false, modified = false, locked = false;
  };
  struct DrivesView {
    std::vector<UnitView> units;
    DriveView current;
  };
  DrivesView ReadDrives() const;
  DriveView ReadCurrentDrive(MachineHost* host) const;  // on the host's thread
  void PopulateList(const DrivesView& view);
  void UpdateState();
  void UpdateMenus(const DriveView& drive, bool toolbar, wxMenu* menu);
  void RebuildRecentMenu();

  // The current unit, when the machine has an Interface 1 that has it.
  Microdrive* CurrentDrive(MachineHost* host) const;
  // Runs work(host) on the host's thread (where it may use CurrentDrive and the
  // host) and returns what it returns.
  template <class Work>
  auto OnDrives(Work&& work) const;
  // Asks before the current unit's changes are thrown away: false when
  // the user says No. On Yes the unit is remembered, and DropChanges
  // clears its modified flag right before the cartridge goes, so that
  // ejecting it does not write the refused changes back to its file.
  bool ConfirmDiscardChanges(const wxString& caption);
  void DropChanges(MachineHost* host);
  Status ChooseImageToLoad(std::filesystem::path& path);
  Status ChooseImageToSaveAs(std::filesystem::path& path);
  // Loads the file into the current unit (the host's own load when the
  // machine has no Interface 1) and shows a failure.
  void LoadImageIntoUnit(const std::filesystem::path& path);
  void ShowError(const wxString& caption, const wxString& leadLine, const std::string& path, Status status);
  void ShowMap(int unit);

  std::unique_ptr<WinCapture> m_placement;
  HostHandle m_host;
  HostLink m_link;
  int m_currentUnit = 0;
  // The unit whose changes the user agreed to throw away; 0 for none.
  int m_discardUnit = 0;
  std::atomic<bool> m_refreshPending{false};

  wxDECLARE_EVENT_TABLE();
};

template <class Work>
auto MicrodriveControl::OnDrives(Work&& work) const {
  if (m_host == nullptr) return work(nullptr);
  return OnHost(m_host, [&work](MachineHost& host) { return work(&host); });
}

// Installs the microdrive window's maker in the tool-window registry.
void RegisterMicrodriveControl();
