#include "media/tape_browser_win.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/wupdlock.h>

#include "core/database/config.h"
#include "core/database/settings_lists.h"
#include "core/host/machine_host.h"
#include "core/tape/block_description.h"
#include "core/tape/tape_deck.h"
#include "media/tape_block_rows.h"
#include "host_lock.h"
#include "recent_menus.h"
#include "tool_windows.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

constexpr int kLastRecentTapeId = TapeBrowserWin::kFirstRecentId + 9;
constexpr int32_t kRecentMenuKey = static_cast<int32_t>(ToolWindowId::TapeBrowserWin);

bool IsRunningPhase(TapePhase phase) { return !IsIdleTapePhase(phase); }

}  // namespace

wxBEGIN_EVENT_TABLE(TapeBrowserWin, TapeBrowserForm)
  EVT_IDLE(TapeBrowserWin::OnIdle)
  EVT_MENU(wxID_NEW, TapeBrowserWin::OnNewTape)
  EVT_MENU(wxID_OPEN, TapeBrowserWin::OnOpenTape)
  EVT_MENU(tape_browser_id::kPlay, TapeBrowserWin::OnPlay)
  EVT_MENU(tape_browser_id::kPause, TapeBrowserWin::OnPause)
  EVT_MENU(tape_browser_id::kEject, TapeBrowserWin::OnEject)
  EVT_MENU(tape_browser_id::kRecord, TapeBrowserWin::OnRecord)
  EVT_MENU(wxID_SAVE, TapeBrowserWin::OnSaveTape)
  EVT_MENU(wxID_SAVEAS, TapeBrowserWin::OnSaveTapeAs)
  EVT_MENU(tape_browser_id::kBlockData, TapeBrowserWin::OnToggleBlockData)
  EVT_MENU(tape_browser_id::kMoreInfo, TapeBrowserWin::OnToggleMoreInfo)
  EVT_MENU(tape_browser_id::kSaveBlock, TapeBrowserWin::OnSaveBlock)
  EVT_MENU(tape_browser_id::kViewPrograms, TapeBrowserWin::OnViewPrograms)
  EVT_LIST_ITEM_ACTIVATED(tape_browser_id::kBlockList, TapeBrowserWin::OnBlockActivated)
  EVT_CLOSE(TapeBrowserWin::OnCloseWindow)
  EVT_MENU_OPEN(TapeBrowserWin::OnMenuOpen)
  EVT_MENU_CLOSE(TapeBrowserWin::OnMenuClose)
  EVT_MENU_RANGE(TapeBrowserWin::kFirstRecentId, kLastRecentTapeId, TapeBrowserWin::OnRecentTape)
  EVT_MENU(wxID_CLOSE, TapeBrowserWin::OnCloseCommand)
wxEND_EVENT_TABLE()

TapeBrowserWin::TapeBrowserWin(wxWindow* parent, MachineHost& host, std::function<void()> onClose)
    : TapeBrowserForm(parent, wxID_ANY, "Tape Browser", wxDefaultPosition, wxSize(500, 300)),
      m_host(host),
      m_onClose(std::move(onClose)) {
  using namespace tape_browser_id;
  KeepRoomForContents(this, kListRoom);  // the headings and a few rows
  m_placement = std::make_unique<WinCapture>(this, ToolWindowId::TapeBrowserWin);
  m_baseTitle = GetTitle().utf8_string();

  ConfigureColumns(true);
  m_toolBar->ToggleTool(kMoreInfo, Config::Get().TapeBrowserShowMoreInfo);
  m_host.AddObserver(this);
}

TapeBrowserWin::~TapeBrowserWin() {
  // A window deleted without Destroy (its parent going) leaves the host here.
  if (!m_closed) {
    m_closed = true;
    m_host.RemoveObserver(this);
    if (m_onClose) std::exchange(m_onClose, nullptr)();
  }
}

bool TapeBrowserWin::Destroy() {
  if (!m_closed) {
    m_closed = true;
    m_host.RemoveObserver(this);
    if (m_onClose) std::exchange(m_onClose, nullptr)();
  }
  return TapeBrowserForm::Destroy();
}

void TapeBrowserWin::OnCloseWindow(wxCloseEvent&) { Destroy(); }

void TapeBrowserWin::OnCloseCommand(wxCommandEvent&) { Close(); }

void TapeBrowserWin::Notify(int code, int value) {
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::TapeInserted:
    case ObserverEvent::TapeEjected: m_rebuild.store(true); break;
    case ObserverEvent::TapeBlockChanged: m_pendingBlock.store(value); break;
    case ObserverEvent::TapePositionChanged: m_pendingProgress.store(value); break;
    case ObserverEvent::TapeStateChanged: m_stateRefresh.store(true); break;
    default: break;
  }
}

// ---- The block list ----------------------------------------------------------------

void TapeBrowserWin::ConfigureColumns(bool initial) {
  {
    wxWindowUpdateLocker frozen(m_listCtrlBlocks);
    if (initial) {
      m_listCtrlBlocks->InsertColumn(0, wxGetTranslation("#"));
      m_listCtrlBlocks->InsertColumn(1, wxGetTranslation("Block Details"));
      m_listCtrlBlocks->InsertColumn(2, wxGetTranslation("Length"));
    }
    const bool showData = Config::Get().TapeBrowserShowData;
    if (showData && m_dataColumn == 0) {
      m_dataColumn = 3;
      m_listCtrlBlocks->InsertColumn(m_dataColumn, wxGetTranslation("Data"));
    } else if (!showData && m_dataColumn != 0) {
      m_listCtrlBlocks->DeleteColumn(m_dataColumn);
      m_dataColumn = 0;
    }
  }
  RebuildBlockList();
}

namespace {

// One block's rows in the list, made on the host's thread.
struct TapeListBlock {
  std::string details;
  uint64_t length = 0;
  std::string data;
  bool checksumError = false;
  std::vector<std::string> lines;
};

struct TapeListContents {
  std::vector<TapeListBlock> blocks;
  uint64_t current = 0;
  TapeBrowserWin::DeckLook look;
};

}  // namespace

void TapeBrowserWin::RebuildBlockList() {
  ++m_rebuilds;
  m_rowToBlock.clear();
  m_blockToRow.clear();
  const bool moreInfo = Config::Get().TapeBrowserShowMoreInfo;
  const bool withData = m_dataColumn != 0;
  // The rows' texts are made from the deck's blocks in one job (a tape may
  // have thousands); the list is filled from them here.
  const TapeListContents contents = OnDeck([moreInfo, withData](TapeDeck& deck) {
    TapeListContents made;
    made.current = deck.currentBlock;
    made.look = LookOf(deck);
    std::vector<CassetteBlock>& blocks = deck.blocks.Blocks();
    made.blocks.reserve(blocks.size());
    for (CassetteBlock& block : blocks) {
      TapeListBlock& row = made.blocks.emplace_back();
      row.details = TapeBlockDescription(block);
      if (!moreInfo && !block.GetDescriptionLines().empty()) row.details += "...";
      row.length = block.imageLength;
      if (withData) row.data = TapeBlockDataText(block);
      row.checksumError = block.checksumError;
      if (moreInfo) row.lines = block.GetDescriptionLines();
    }
    return made;
  });
  {
    wxWindowUpdateLocker frozen(m_listCtrlBlocks);
    m_listCtrlBlocks->DeleteAllItems();
    // Each column is as wide as the larger of its heading and its texts:
    // the headings are measured on the empty list (the texts of a tape of
    // thousands of blocks by their longest few).
    const int columns = m_listCtrlBlocks->GetColumnCount();
    FitListColumns(m_listCtrlBlocks);
    std::vector<int> headings;
    for (int column = 0; column < columns; ++column) headings.push_back(m_listCtrlBlocks->GetColumnWidth(column));
    m_highlighted.reset();
    m_shownProgress.reset();
    m_pendingBlock.store(-1);
    m_pendingProgress.store(-1);

    const uint64_t current = contents.current;
    m_blockCount = contents.blocks.size();
    m_rowToBlock.reserve(contents.blocks.size());
    m_blockToRow.reserve(contents.blocks.size());
    long row = 0;
    ColumnFit fits[4];
    for (std::size_t index = 0; index < contents.blocks.size(); ++index) {
      const TapeListBlock& block = contents.blocks[index];
      m_rowToBlock.push_back(static_cast<int64_t>(index));
      m_blockToRow.push_back(static_cast<int32_t>(row));
      const wxString number = wxString::Format("%llu", static_cast<unsigned long long>(index + 1));
      const wxString detailsText = Utf8ToWxString(block.details);
      m_listCtrlBlocks->InsertItem(row, number);
      m_listCtrlBlocks->SetItem(row, 1, detailsText);
      const wxString lengthText = wxString::Format("%llu", static_cast<unsigned long long>(block.length));
      m_listCtrlBlocks->SetItem(row, 2, lengthText);
      fits[0].Offer(number);
      fits[2].Offer(lengthText);
      fits[1].Offer(detailsText);
      if (m_dataColumn != 0) {
        const wxString data = wxString::FromAscii(block.data.c_str());
        m_listCtrlBlocks->SetItem(row, m_dataColumn, data);
        fits[3].Offer(data);
      }
      if (index == current) {
        m_listCtrlBlocks->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_highlighted = static_cast<uint32_t>(index);
      }
      if (block.checksumError) m_listCtrlBlocks->SetItemTextColour(row, wxColour(255, 0, 0));
      ++row;
      for (const std::string& line : block.lines) {
        m_rowToBlock.push_back(static_cast<int64_t>(index));
        const wxString lineText = Utf8ToWxString("     " + line);
        m_listCtrlBlocks->InsertItem(row, number);
        m_listCtrlBlocks->SetItem(row, 1, lineText);
        fits[1].Offer(lineText);
        ++row;
      }
    }
    UpdateTitleAndStatus(contents.look);
    HighlightBlock(static_cast<uint32_t>(current), true);
    for (int column = 0; column < columns && column < 4; ++column) {
      const ColumnFit& fit = fits[column];
      if (fit.Empty()) continue;
      m_listCtrlBlocks->SetColumnWidth(
          column, std::max(headings[static_cast<std::size_t>(column)], fit.Width(m_listCtrlBlocks)));
    }
  }
  m_statusBar->SetStatusText(wxEmptyString, 2);
}

// ---- Title, status bar and tool bar ------------------------------------------------

TapeBrowserWin::DeckLook TapeBrowserWin::LookOf(const TapeDeck& deck) {
  DeckLook look;
  look.present = deck.tapePresent;
  look.modified = deck.modified;
  look.empty = deck.blocks.Empty();
  look.running = IsRunningPhase(deck.phase);
  look.paused = deck.paused;
  look.recordingPhase = deck.phase == TapePhase::Recording;
  look.status = deck.GetStatus();
  if (deck.dataSource) {
    look.fullPath = deck.dataSource->GetPath().string();
    look.displayPath = deck.dataSource->GetDisplayPath();
  }
  return look;
}

void TapeBrowserWin::RefreshDeckState() {
  UpdateTitleAndStatus(OnDeck([](const TapeDeck& deck) { return LookOf(deck); }));
}

void TapeBrowserWin::UpdateTitleAndStatus(const DeckLook& look) {
  const std::string title =
      TapeBrowserTitle(m_baseTitle, look.present, look.fullPath, look.displayPath, look.modified);
  if (title != m_lastTitle) {
    m_lastTitle = title;
    SetTitle(Utf8ToWxString(title));
  }
  if (look.present) {
    m_statusBar->SetStatusText(wxGetTranslation(TapeDeckStatusText(look.status)), 0);
  } else {
    m_statusBar->SetStatusText(wxGetTranslation("No Tape Present"), 0);
    m_statusBar->SetStatusText(wxEmptyString, 1);
  }
  UpdateToolbar(look);
}

void TapeBrowserWin::UpdateToolbar(const DeckLook& look) {
  using namespace tape_browser_id;
  const bool present = look.present;
  const bool running = look.running;
  const bool idlePhase = !running;  // awaiting a choice, stopped or recording
  const auto set = [this](int id, bool pressed, bool enabled) {
    m_toolBar->ToggleTool(id, pressed);
    m_toolBar->EnableTool(id, enabled);
  };
  set(kPlay, present && running, present && look.status != TapeDeckStatus::recording && !look.empty);
  set(kPause, present && running && look.paused, present && running);
  set(kRecord, present && look.recordingPhase, idlePhase);
  m_toolBar->EnableTool(kEject, present);
  m_toolBar->EnableTool(wxID_SAVE, present && look.modified);
  m_toolBar->EnableTool(kViewPrograms, present);
  m_toolBar->EnableTool(wxID_NEW, true);
  m_toolBar->EnableTool(wxID_OPEN, true);
  m_toolBar->EnableTool(kMoreInfo, true);
}

void TapeBrowserWin::HighlightBlock(uint32_t index, bool fromRebuild) {
  if (index < m_blockToRow.size()) {
    const long row = m_blockToRow[index];
    if (!fromRebuild && row < m_listCtrlBlocks->GetItemCount()) {
      m_listCtrlBlocks->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      m_listCtrlBlocks->EnsureVisible(row);
      ShowBlockProgress(0);
    }
    m_highlighted = index;
  }
  m_statusBar->SetStatusText(wxGetTranslation(TapeBlockPositionText(index, m_blockCount)), 1);
}

void TapeBrowserWin::ShowBlockProgress(uint32_t percent) {
  m_shownProgress = percent;
  ++m_progressUpdates;
  m_statusBar->SetStatusText(wxString::Format("%u%%", percent), 2);
}

void TapeBrowserWin::DoGiveHelp(const wxString& help, bool show) {
  if (show && !help.empty()) {
    m_statusBar->SetStatusText(help, 0);
    m_helpShown = true;
  } else if (m_helpShown) {
    m_helpShown = false;
    m_stateRefresh.store(true);  // the state written again when idle
  }
}

// ---- Idle time and menus ----------------------------------------------------------------

void TapeBrowserWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_closed) return;
  if (m_rebuild.exchange(false)) RebuildBlockList();
  const int32_t block = m_pendingBlock.exchange(-1);
  if (block != -1 && (!m_highlighted || *m_highlighted != static_cast<uint32_t>(block))) {
    HighlightBlock(static_cast<uint32_t>(block), false);
  }
  const int32_t progress = m_pendingProgress.exchange(-1);
  if (progress != -1 && (!m_shownProgress || *m_shownProgress != static_cast<uint32_t>(progress))) {
    ShowBlockProgress(static_cast<uint32_t>(progress));
  }
  if (m_stateRefresh.exchange(false)) RefreshDeckState();
}

void TapeBrowserWin::RefreshRecentTapes() {
  RecentList& list = Config::Get().recent_tapes;
  if (!list.NeedsMenuRefresh(kRecentMenuKey, m_menuRecentTapes)) return;
  m_menubar->Freeze();
  FillRecentMenu(list, m_menuRecentTapes, kFirstRecentId);
  m_menubar->Thaw();
  list.StampMenu(kRecentMenuKey, m_menuRecentTapes);
}

void TapeBrowserWin::OnMenuOpen(wxMenuEvent& event) {
  using namespace tape_browser_id;
  wxMenu* menu = event.GetMenu();
  const auto enable = [this](int id, bool on) {
    if (wxMenuItem* item = m_menubar->FindItem(id)) item->Enable(on);
  };
  if (menu == m_menuFile) {
    struct Items {
      bool play, pause, record, eject, save, saveAs;
    };
    const Items items = OnDeck([](TapeDeck& deck) {
      const bool present = deck.tapePresent;
      const bool running = IsRunningPhase(deck.phase);
      return Items{present && deck.GetStatus() != TapeDeckStatus::recording && !deck.blocks.Empty(),
                   present && running,
                   !running,
                   present,
                   present && deck.modified,
                   !deck.blocks.Empty() || (deck.dataSource && !deck.dataSource->GetData().empty())};
    });
    enable(kPlay, items.play);
    enable(kPause, items.pause);
    enable(kRecord, items.record);
    enable(kEject, items.eject);
    enable(wxID_SAVE, items.save);
    enable(wxID_SAVEAS, items.saveAs);
  }
  // The submenu is brought up to date with its menu too: the toolkit does
  // not always report a submenu of its own.
  if (menu == m_menuFile || menu == m_menuRecentTapes) RefreshRecentTapes();
  if (menu == m_menuView) {
    const Config& config = Config::Get();
    m_menuView->Check(kBlockData, config.TapeBrowserShowData);
    m_menuView->Check(kMoreInfo, config.TapeBrowserShowMoreInfo);
  }
  if (menu == m_menuTools) {
    const int64_t block = SelectedRowBlock();
    const auto [savable, present] = OnDeck([block](TapeDeck& deck) {
      const std::optional<uint64_t> index = SelectedBlockOf(deck, block);
      return std::pair(index && IsSingleSavableTapeBlock(deck.GetBlocks()[*index].type), deck.tapePresent);
    });
    enable(kSaveBlock, savable);
    enable(kViewPrograms, present);
  }
  event.Skip();
}

void TapeBrowserWin::OnMenuClose(wxMenuEvent& event) {
  event.Skip();
  RefreshDeckState();
}

int64_t TapeBrowserWin::SelectedRowBlock() const {
  const long row = m_listCtrlBlocks->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0 || static_cast<std::size_t>(row) >= m_rowToBlock.size()) return -1;
  return m_rowToBlock[static_cast<std::size_t>(row)];
}

std::optional<uint64_t> TapeBrowserWin::SelectedBlockOf(const TapeDeck& deck, int64_t block) {
  if (!deck.tapePresent || block < 0 || static_cast<uint64_t>(block) >= deck.GetBlocks().size()) return std::nullopt;
  return static_cast<uint64_t>(block);
}

// ---- Registration ---------------------------------------------------------------------

void RegisterTapeBrowser() {
  tool_windows::RegisterMaker(ToolWindowId::TapeBrowserWin,
                              [](wxWindow* parent, MachineHost& host, std::function<void()> onClose) {
                                return new TapeBrowserWin(parent, host, std::move(onClose));
                              });
}
