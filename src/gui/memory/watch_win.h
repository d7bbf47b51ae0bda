#pragma once

// WatchWin: the "Watch" tool window. A two-column list of the settings'
// watch expressions (row i is entry i) and their values as the host renders
// them, red when an expression does not evaluate. Values are re-rendered
// on the idle pass after each one-second tick, after machine events, a
// memory edit or a change of number style; the rows themselves are built
// only when the window opens and changed by its own commands. Expressions
// are added below the selected row, edited in place, deleted one or all at
// once, and shown in a tab of the memory window.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "core/machine/observer.h"
#include "layouts/watch_form.h"

class MachineHost;
class WinCapture;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxListEvent;
class wxMenuEvent;
class wxTimerEvent;

class WatchWin : public WatchForm, public IObserver {
 public:
  static constexpr int kTimerId = 16385;
  // The message id of "Delete all watches?".
  static constexpr int kDeleteAllMessageId = 11;

  WatchWin(wxWindow* parent, MachineHost* host, std::function<void()> onClose);
  ~WatchWin() override;

  void Notify(int code, int value) override;

  // Inserts the expression below the selected row (at the top when none is
  // selected), selects it and renders its value.
  void AddWatch(const std::string& expression);
  // Re-renders every value (rebuild: first rebuilds every row).
  void PopulateWatchList(bool rebuild);
  wxListCtrl* GetList() const { return m_listCtrl; }
  bool IsRefreshPending() const { return m_refreshPending.load(); }

  // Asks for a new expression ("Add Watch"): false when cancelled. Tests
  // replace it.
  static std::function<bool(wxWindow* parent, std::string& expression)> s_askExpression;

 private:
  // A watch's value as shown, and whether it could be worked out.
  struct WatchValue {
    bool ok = false;
    std::string text;
  };
  // The values of the expressions, read on the host's thread in one job.
  std::vector<WatchValue> FormatWatches(const std::vector<std::string>& expressions) const;
  void UpdateWatchValue(long row, const std::string& expression);
  void ShowWatchValue(long row, const WatchValue& value);
  // Each column as wide as its heading and texts; the values' never narrower.
  void FitColumns();
  void ViewInMemory(int tab);
  long SelectedRow() const;

  void OnIdle(wxIdleEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnEndLabelEdit(wxListEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnCloseItem(wxCommandEvent& event);
  void OnCopyValue(wxCommandEvent& event);
  void OnAddWatch(wxCommandEvent& event);
  void OnAddWatchFromSymbol(wxCommandEvent& event);
  void OnEditWatch(wxCommandEvent& event);
  void OnDeleteWatch(wxCommandEvent& event);
  void OnDeleteAllWatches(wxCommandEvent& event);
  void OnViewInMemory(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);
  void OnHexadecimal(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  std::unique_ptr<WinCapture> m_capture;
  MachineHost* m_host;
  std::function<void()> m_onClose;
  std::atomic<bool> m_refreshPending{false};
  wxTimer m_timer;
  bool m_observing = false;
};

// Installs the maker of the "Watch" window and the hook through which other
// windows add watches to it.
void RegisterWatchWindow();
