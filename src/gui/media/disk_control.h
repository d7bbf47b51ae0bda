#pragma once

// DiskControl: "Floppy Disk Control", the drives of the +3's floppy
// controller with the disk each holds. Creates, inserts, saves, locks,
// reverts, formats and ejects disks, keeps a recent-disks menu and the motor
// state in the status bar, and shows the selected drive's sector map below
// the list. Every read of the controller happens under the main host's
// lock; the emulation thread only raises flags that idle time consumes.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/foundations/status.h"
#include "core/machine/observer.h"
#include "layouts/floppy_form.h"
#include "media/host_link.h"
#include "win_capture.h"
#include "host_access.h"

class DiskControlMap;
class DiskImage;
class FDC;
class MachineHost;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxListEvent;
class wxMenu;
class wxMenuEvent;
class wxSizeEvent;

class DiskControl : public FloppyControlForm, public IObserver {
 public:
  static constexpr int kFirstRecentId = 16388;
  static constexpr int kRecentMenuKey = 9;

  DiskControl(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~DiskControl() override;

  void Notify(int code, int value) override;

  DiskControlMap* GetMap() const { return m_map; }
  // Reads the drives again and brings the list, the tools and the map up
  // to date (what idle time does after a notification).
  void RefreshAll();

  // The row texts of a unit, as the list shows them.
  static std::string DriveColumnText(uint8_t unit, const DiskImage& disk);
  static std::string ImageColumnText(const DiskImage& disk);

 private:
  void OnSize(wxSizeEvent& event);
  void OnIdle(wxIdleEvent& event);
  void OnEjectDisk(wxCommandEvent& event);
  void OnNewDisk(wxCommandEvent& event);
  void OnLoadDisk(wxCommandEvent& event);
  void OnSaveDisk(wxCommandEvent& event);
  void OnSaveDiskAs(wxCommandEvent& event);
  void OnRevertDisk(wxCommandEvent& event);
  void OnLockDisk(wxCommandEvent& event);
  void OnFormatDisk(wxCommandEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnDriveSelected(wxListEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnRecentDisk(wxCommandEvent& event);
  void OnViewDiskMap(wxCommandEvent& event);
  void OnViewDiskMapScaled(wxCommandEvent& event);

  void RefreshDriveList();
  void UpdateCommandStates(bool toolbar, bool motorText, wxMenu* menu);
  void ShowMap(bool show);
  void RefreshRecentMenu();
  bool ConfirmDiscardChanges(const wxString& caption);
  // Loads the file into the selected drive (the host's own load when the
  // machine has no controller) and shows a failure.
  void LoadDisk(const std::filesystem::path& path);
  // Runs work(the machine's disk controller, or null) on the host's thread
  // and returns what it returns.
  template <class Work>
  auto OnController(Work&& work) const;
  void SaveDiskAs();
  int SelectedRow() const;
  // The error box of a failed command: lead-in, path, status text.
  // Runs a controller action on the selected drive; a refusal or failure
  // is shown with the disk's path.
  void ActOnSelectedDisk(const wxString& caption, const wxString& leadIn,
                         const std::function<Status(FDC&, uint8_t)>& action);
  void ShowError(const wxString& caption, const wxString& leadIn, const std::string& path,
                 Status status);

  DiskControlMap* m_map = nullptr;
  int m_openWidth = 0;  // the width the window opens with
  std::unique_ptr<WinCapture> m_placement;
  HostHandle m_host;
  HostLink m_link;
  std::atomic<bool> m_drivesChanged{false};
  std::atomic<bool> m_mapDirty{false};
  std::atomic<bool> m_machineChanged{false};
  int32_t m_selectedDrive = 0;

  wxDECLARE_EVENT_TABLE();
};

// Installs the floppy disk window's maker in the tool-window registry.
void RegisterDiskControl();
