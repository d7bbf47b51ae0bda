#pragma once

// ViewSysVarsWin: the "System Variables" tool window. Lists the system
// variables of the host's machine (its model's tables, with the Interface 1
// table while one is attached) with address, length, current value and
// description. Values are re-read once a second and after machine events;
// the list is rebuilt when the model or the Interface 1 changes, and the
// number columns follow the debugger's hexadecimal option. The selected
// variable can be added to the watch window or shown in a memory tab.
// Without a machine the list is empty and those commands are disabled.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "core/foundations/enums.h"
#include "core/machine/observer.h"
#include "core/machine/system_variables.h"
#include "layouts/watch_form.h"

class MachineHost;
class WinCapture;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxListEvent;
class wxMenuEvent;
class wxTimerEvent;

class ViewSysVarsWin : public ViewSysVarsForm, public IObserver {
 public:
  static constexpr int kTimerId = 16385;

  ViewSysVarsWin(wxWindow* parent, MachineHost* host, std::function<void()> onClose);
  ~ViewSysVarsWin() override;

  void Notify(int code, int value) override;

  // Reads the variables and brings the rows up to date (rebuilding them
  // when the machine changed).
  void RefreshSystemVariables();
  wxListCtrl* GetList() const { return m_listCtrl; }
  const std::vector<SystemVariable>& GetEntries() const { return m_entries; }
  bool IsRefreshPending() const { return m_refreshPending.load(); }

  // Whether Shift is held now (a held Shift keeps a pointer variable from
  // being followed). Tests replace it.
  static std::function<bool()> s_shiftHeld;

 private:
  // From the values read with m_entries (one per entry).
  void Rebuild(const std::vector<std::string>& values, bool hex);
  void WriteRow(long row, const SystemVariable& entry, const std::string& value, bool rebuild);
  void SetMachineCommandsEnabled(bool enabled);
  const SystemVariable* SelectedEntry() const;
  void AddToWatch();
  void ViewInMemory(int tab);

  void OnIdle(wxIdleEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnItemSelected(wxListEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnCloseItem(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);
  void OnHexadecimal(wxCommandEvent& event);
  void OnAddToWatch(wxCommandEvent& event);
  void OnViewInMemory(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::unique_ptr<WinCapture> m_capture;
  MachineHost* m_host;
  std::function<void()> m_onClose;
  std::vector<SystemVariable> m_entries;
  wxTimer m_timer;
  int32_t m_shownModel = kNoModel;  // kNoModel before the first build of the rows
  uint32_t m_shownInterface1 = 0;
  std::atomic<bool> m_refreshPending{false};
  bool m_shownHex = false;
  bool m_observing = false;
};

// Installs the maker of the "System Variables" window.
void RegisterSysVarsWindow();
