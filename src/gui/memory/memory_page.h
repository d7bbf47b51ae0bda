#pragma once

// DebuggerMemoryPage: one tab of the "Memory" window. Its address
// expression (evaluated by the debugger's evaluator, saved per tab with
// its "Follow" flag) positions the dump view; the ROM and RAM choices pick
// the page the dump shows ("*" marks the page paged in); the status line
// describes the byte under the dump's cursor. Machine notifications are
// applied on the idle pass while the tab is in front.
//
// What the tab shows of the machine (the expression's value, the pages, the
// status line) is read in one job on the host's thread and shown from that
// record afterwards.
//
// Without a machine the tab shows no status and its page choices are
// disabled.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/page_descriptor.h"
#include "core/machine/observer.h"
#include "layouts/memory_form.h"
#include "host_access.h"

class DebuggerMemoryPageDump;
class MachineHost;
class wxCommandEvent;
class wxIdleEvent;

// The saved state of a memory tab; a default record is added (and marked
// for writing) when the tab has none.
MemoryTabSettings& GetMemoryTabSettings(int tab);

class DebuggerMemoryPage : public DebuggerMemPageForm, public IObserver {
 public:
  enum : int { kIdPagingChanged = 16484 };

  DebuggerMemoryPage(wxWindow* notebook, HostHandle host, int tab, uint16_t start);
  ~DebuggerMemoryPage() override;

  void Notify(int code, int value) override;

  // Shows the expression (stored with the Follow flag) and moves the dump.
  void GoToAddress(const std::string& expression, bool follow);
  // Evaluates the text and, when it evaluates, makes it the follow
  // expression and moves the dump (red field otherwise).
  void ApplyExpression(const std::string& text, bool clearChanges);
  // The memory window's refresh after a notification.
  void RefreshFromMachine(bool reevaluate, bool clearChanges);
  // Once a second while in front: with Follow on, moves the dump when the
  // expression's value changed.
  void FollowStep();
  // The status line for the dump's cursor, read on the host's thread.
  void UpdateStatus();
  // The symbol selector; on OK the symbol becomes the expression.
  void GoToSymbol();

  DebuggerMemoryPageDump* GetDump() const { return m_dump; }
  int GetTabNumber() const { return m_tab; }
  bool IsFollowing() const { return m_follow; }
  const std::string& GetFollowExpression() const { return m_followExpression; }
  wxString GetStatusLine() const;
  bool IsExpressionRed() const;

  // What one job read for the tab.
  struct Reading {
    bool machine = false;
    bool paused = false;
    bool symbols = false;
    std::optional<uint16_t> address;  // the expression's value, when asked for
    // The pages (when asked for): those the machine refers to, the ROM last
    // paged in, the RAM page paged in (when the machine pages RAM) and the
    // one at 0xC000.
    bool pages = false;
    std::vector<uint8_t> roms;
    std::vector<uint8_t> rams;
    uint8_t pagedRom = 255;
    std::optional<uint8_t> pagedRam;
    RAMPage topRam = RAMPage::any;
  };

 private:
  // One job: the expression evaluated (when not empty) and, with `pages`,
  // the pages.
  Reading Read(const std::string& expression, bool pages) const;
  // Evaluates the text to an address on the host's thread.
  bool Evaluate(const std::string& text, uint16_t& address);
  void SetFieldColour(bool ok);
  // Refills the ROM and RAM choices from a reading of the pages (disabled
  // without a machine).
  void ShowPageChoices(const Reading& reading);
  // The status line of the cursor's location, read on the host's thread;
  // nothing without a machine.
  std::optional<std::string> CursorStatusLine(const PageDescriptor& cursor) const;
  static std::string StatusLine(MachineHost& host, const PageDescriptor& where, uint8_t value);
  void SetStatusLine(const std::string& line);
  bool IsFrontTab() const;
  void Rebuild();

  void OnIdle(wxIdleEvent& event);
  void OnAddressEnter(wxCommandEvent& event);
  void OnFollow(wxCommandEvent& event);
  void OnPagingChanged(wxCommandEvent& event);
  void OnCursorMoved(wxCommandEvent& event);
  void OnBreakpointsChanged(wxCommandEvent& event);
  void OnSymbol(wxCommandEvent& event);
  void OnRamChoice(wxCommandEvent& event);
  void OnRomChoice(wxCommandEvent& event);

  wxWindow* m_parent;
  HostHandle m_host;
  int m_tab;
  DebuggerMemoryPageDump* m_dump = nullptr;
  std::string m_followExpression;
  std::vector<uint8_t> m_romIds;
  std::vector<uint8_t> m_ramIds;
  bool m_follow = false;
  std::atomic<bool> m_rebuildRequest{false};
  std::atomic<bool> m_statusRequest{false};
  std::optional<uint8_t> m_lastPagedRom;
  std::optional<uint8_t> m_lastPagedRam;
  bool m_observing = false;
};
