#pragma once

// MicrodriveMap: "Microdrive Map", one unit of the Interface 1 at a time:
// its image, volume name, capacity, free space and files, a map with one
// cell per sector in image order, and the details of the selected file.
// Saves a file's data to the host, types a LOAD command for it and opens
// the sector list. With "Live View" on it follows the unit the emulated
// machine last accessed. Every refresh and every repaint reads a copy of the
// unit's cartridge taken in one job (microdrive_units::CopyCartridge).

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <wx/colour.h>
#include <wx/window.h>

#include "core/machine/observer.h"
#include "core/storage/mdr_sector.h"
#include "layouts/microdrive_map_form.h"
#include "media/host_link.h"
#include "media/microdrive_units.h"
#include "win_capture.h"
#include "host_access.h"

class MachineHost;
class Microdrive;
class wxCloseEvent;
class wxCommandEvent;
class wxDC;
class wxIdleEvent;
class wxMenuEvent;
class wxPaintEvent;

// The sector map of the map window: cells of 11 by 11 pixels on a 12-pixel
// pitch, as many columns as the width takes, filled by the sector's state.
class MicrodriveMapView : public wxWindow {
 public:
  static constexpr int kCellPitch = 12;
  static const wxColour kUnformatted;
  static const wxColour kSelected;
  static const wxColour kFree;
  static const wxColour kData;
  static const wxColour kInUse;

  MicrodriveMapView(wxWindow* parent, HostHandle host, const int* unit);

  // Draws the cells of the unit shown into the context, which covers the
  // view; the number of cells drawn.
  size_t Draw(wxDC& dc);
  // The fill of a sector's cell.
  static const wxColour& CellColour(const MDRSector& sector);

 private:
  void OnPaint(wxPaintEvent& event);

  HostHandle m_host;
  const int* m_unit;
};

class MicrodriveMap : public MicrodriveMapForm, public IObserver {
 public:
  MicrodriveMap(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~MicrodriveMap() override;

  void Notify(int code, int value) override;

  // Asks the window to show the unit at its next idle time; dropped unless
  // live view is on.
  void RequestUnit(int unit) { m_pendingUnit.store(unit); }
  int CurrentUnit() const { return m_currentUnit; }
  bool IsLiveView() const { return m_liveView; }
  void SetLiveView(bool on);
  MicrodriveMapView* GetView() const { return m_view; }
  // Runs what idle time runs for pending requests and notifications.
  void ProcessPending();

 private:
  void OnIdle(wxIdleEvent& event);
  void OnSaveFileAs(wxCommandEvent& event);
  void OnLiveView(wxCommandEvent& event);
  void OnSectorList(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void OnQuickLoad(wxCommandEvent& event);
  void OnFileChosen(wxCommandEvent& event);
  void OnMenuOpen(wxMenuEvent& event);

  // Called on the host's thread (in OnDrive's work).
  Microdrive* UnitShown(MachineHost* host) const;
  // Runs work(host) on the host's thread (where it may use UnitShown and the
  // host) and returns what it returns.
  template <class Work>
  auto OnDrive(Work&& work) const;
  void RefreshCartridge();
  void ShowFileDetails(const microdrive_units::CartridgeRecord& unit);
  void ClearFileDetails();
  // The 10-byte name of the choice's selected entry; false for none.
  bool SelectedName(MicrodriveName& name, wxString& text) const;

  std::unique_ptr<WinCapture> m_placement;
  HostHandle m_host;
  int m_currentUnit = 0;
  HostLink m_link;
  wxString m_savedTitle;
  std::map<std::string, MicrodriveName> m_fileNames;
  std::atomic<int> m_pendingUnit{-1};
  std::atomic<bool> m_refreshPending{false};
  bool m_liveView = false;
  MicrodriveMapView* m_view = nullptr;

  wxDECLARE_EVENT_TABLE();
};

// Installs the map window's maker in the tool-window registry.
void RegisterMicrodriveMap();
