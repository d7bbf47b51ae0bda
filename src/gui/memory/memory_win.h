#pragma once

// DebuggerMemory: the "Memory" tool window. Four memory tabs in a
// notebook, each with its own expression, pages and dump; the Edit menu
// acts on the selected tab (find, replace, write, poke, tab name), the View
// menu holds the display options all tabs share (full address,
// hexadecimal, native characters, tracking of changed bytes and their
// expiry after five seconds, updating while the machine runs). A
// one-second timer advances MemoryChangeTick, follows the selected tab's
// expression and drops old change marks; machine notifications are
// applied on the idle pass.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <wx/timer.h>

#include "core/machine/observer.h"
#include "layouts/memory_form.h"
#include "host_access.h"

class DebuggerMemoryPage;
class MachineHost;
class WinCapture;
class wxCloseEvent;
class wxCommandEvent;
class wxIdleEvent;
class wxMenuEvent;
class wxNotebook;
class wxTimerEvent;

class DebuggerMemory : public DebuggerMemForm, public IObserver {
 public:
  enum : int { kTimerId = 16385, kTabCount = 4 };

  DebuggerMemory(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~DebuggerMemory() override;

  void Notify(int code, int value) override;

  // The tab's saved name, or "Memory n".
  static wxString GetTabTitle(int tab);
  // Selects tab 1 to 4 (any other number keeps the selected one), shows
  // the expression there and, with a name, names the tab.
  void ShowAddress(int tab, const std::string& expression, bool follow, const std::string& name);
  // Stores a tab's name (UTF-8; empty for the default title) and retitles it.
  void SetTabName(int tab, const std::string& name);

  // The tab by number 1 to 4; null for any other.
  DebuggerMemoryPage* GetTab(int tab) const;
  // The selected tab; null when none.
  DebuggerMemoryPage* GetSelectedTab() const;
  wxNotebook* GetNotebook() const { return m_notebook; }
  // The timer's work: one tick of MemoryChangeTick, the selected tab's
  // follow step and the expiry of change marks.
  void Tick();

 private:
  void CreatePages();
  void Repaint();
  void LeaveObservers();

  void OnIdle(wxIdleEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnCloseItem(wxCommandEvent& event);
  void OnFind(wxCommandEvent& event);
  void OnPoke(wxCommandEvent& event);
  void OnEditTabName(wxCommandEvent& event);
  void OnGoToAddress(wxCommandEvent& event);
  void OnGoToSymbol(wxCommandEvent& event);
  void OnOption(wxCommandEvent& event);
  void OnClearChanges(wxCommandEvent& event);
  void OnRefresh(wxCommandEvent& event);

  std::unique_ptr<WinCapture> m_capture;
  HostHandle m_host;
  std::function<void()> m_onClose;
  std::unique_ptr<wxTimer> m_timer;
  std::atomic<bool> m_fullRefresh{false};
  std::atomic<bool> m_executionRefresh{false};
  std::atomic<bool> m_repaint{false};
  bool m_observing = false;
};

// Installs the maker of the "Memory" window and the way other windows show
// an address in it.
void RegisterMemoryWindow();
