#pragma once

// TapeBrowserWin: the "Tape Browser" tool window. It lists the blocks of
// the tape in the host's cassette deck (one row per block, and optionally
// one per line of additional information), follows the deck while it plays
// (the current block selected and scrolled into view, the progress through
// it in the status bar) and carries the tape commands (tape_browser_commands.cpp).
//
// The deck tells the window what changed through IObserver::Notify, on
// whatever thread changed it; Notify only records the news in atomics, and
// the idle handler applies the latest of each on the GUI thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine/observer.h"
#include "host_lock.h"
#include "layouts/tape_browser_form.h"

class MachineHost;
class TapeDeck;
enum class TapeDeckStatus : uint8_t;
class WinCapture;
class wxCommandEvent;
class wxIdleEvent;
class wxListEvent;
class wxMenuEvent;
class wxCloseEvent;

class TapeBrowserWin : public TapeBrowserForm, public IObserver {
 public:
  // The ids of the recent tapes menu's items: ten from this one.
  static constexpr int kFirstRecentId = 16408;

  TapeBrowserWin(wxWindow* parent, HostHandle host, std::function<void()> onClose);
  ~TapeBrowserWin() override;

  void Notify(int code, int value) override;
  // Leaves the host (observer list, closed callback) before the frame goes.
  bool Destroy() override;
  // The first status field tells the deck's state: a help text shows there
  // only while the pointer is on an item that has one (the tools have
  // none), and the state comes back after it.
  void DoGiveHelp(const wxString& help, bool show) override;

  // Read by the tests.
  wxListCtrl* BlockList() const { return m_listCtrlBlocks; }
  wxToolBar* ToolBar() const { return m_toolBar; }
  wxMenu* RecentTapesMenu() const { return m_menuRecentTapes; }
  const std::vector<int64_t>& RowBlocks() const { return m_rowToBlock; }
  std::optional<uint32_t> HighlightedBlock() const { return m_highlighted; }
  // How often the list was rebuilt.
  uint64_t RebuildCount() const { return m_rebuilds; }
  // How often a progress was shown.
  uint64_t ProgressUpdates() const { return m_progressUpdates; }

  // What the title, the status bar and the tool bar show of the deck, read
  // from it in one job.
  struct DeckLook {
    bool present = false;
    bool modified = false;
    bool empty = true;
    bool running = false;
    bool paused = false;
    bool recordingPhase = false;
    TapeDeckStatus status{};
    std::string fullPath;
    std::string displayPath;
  };
  static DeckLook LookOf(const TapeDeck& deck);

  void ConfigureColumns(bool initial);
  void RebuildBlockList();
  // The title, status and tool bar as the deck is now (one job).
  void RefreshDeckState();
  void UpdateTitleAndStatus(const DeckLook& look);
  void UpdateToolbar(const DeckLook& look);
  void HighlightBlock(uint32_t index, bool fromRebuild);
  void ShowBlockProgress(uint32_t percent);

 private:
  void OnIdle(wxIdleEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuClose(wxMenuEvent& event);
  void OnCloseWindow(wxCloseEvent& event);
  void OnCloseCommand(wxCommandEvent& event);
  void RefreshRecentTapes();

  // Commands (tape_browser_commands.cpp).
  void OnNewTape(wxCommandEvent& event);
  void OnOpenTape(wxCommandEvent& event);
  void OnRecentTape(wxCommandEvent& event);
  void OnPlay(wxCommandEvent& event);
  void OnPause(wxCommandEvent& event);
  void OnRecord(wxCommandEvent& event);
  void OnEject(wxCommandEvent& event);
  void OnSaveTape(wxCommandEvent& event);
  void OnSaveTapeAs(wxCommandEvent& event);
  void OnToggleBlockData(wxCommandEvent& event);
  void OnToggleMoreInfo(wxCommandEvent& event);
  void OnSaveBlock(wxCommandEvent& event);
  void OnViewPrograms(wxCommandEvent& event);
  void OnBlockActivated(wxListEvent& event);
  // The block of the list's selected row, -1 for none; a job checks it
  // against the deck (SelectedBlockOf).
  int64_t SelectedRowBlock() const;
  static std::optional<uint64_t> SelectedBlockOf(const TapeDeck& deck, int64_t block);
  // Save: to the tape's own file, or through SaveTapeWithDialog when it has
  // none. Save As asks for a file of a type able to hold every block.
  void SaveTapeToFile();
  void SaveTapeWithDialog();
  // Runs work(deck) on the host's thread and returns what it returns.
  template <class Work>
  auto OnDeck(Work&& work);
  // ConfirmLoseTapeChanges for the main host's deck as it is now.
  bool ConfirmLoseChanges(const std::string& caption);

  std::unique_ptr<WinCapture> m_placement;
  HostHandle m_host;
  std::string m_baseTitle;
  std::string m_lastTitle;
  std::vector<int64_t> m_rowToBlock;
  uint64_t m_blockCount = 0;
  std::vector<int32_t> m_blockToRow;
  std::function<void()> m_onClose;
  std::optional<uint32_t> m_highlighted;
  std::atomic<int32_t> m_pendingBlock{-1};
  std::optional<uint32_t> m_shownProgress;
  std::atomic<int32_t> m_pendingProgress{-1};
  int32_t m_dataColumn = 0;
  std::atomic<bool> m_rebuild{false};
  std::atomic<bool> m_stateRefresh{false};
  bool m_helpShown = false;
  bool m_closed = false;
  uint64_t m_rebuilds = 0;
  uint64_t m_progressUpdates = 0;

  wxDECLARE_EVENT_TABLE();
};

template <class Work>
auto TapeBrowserWin::OnDeck(Work&& work) {
  return OnHost(m_host, [&work](MachineHost& host) { return work(*host.GetTapeDeck()); });
}

// Installs the window as the maker of the "Tape Browser".
void RegisterTapeBrowser();

// The lost-changes question of New, Open, Eject and the recent tapes: true
// at once unless a modified tape is in the deck (`changed`), else true only
// for a Yes (Escape is a No).
bool ConfirmLoseTapeChanges(wxWindow* parent, bool changed, const std::string& caption);
