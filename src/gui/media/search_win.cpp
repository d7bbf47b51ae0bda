#include "media/search_win.h"

#include <algorithm>
#include <system_error>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/app.h>
#include <wx/utils.h>

#include "app_services.h"
#include "clipboard.h"
#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_types.h"
#include "core/foundations/formatting.h"
#include "core/foundations/scoped_timer.h"
#include "core/host/machine_host.h"
#include "host_lock.h"
#include "media/rzx_verifier_win.h"
#include "message_boxes.h"
#include "options/options_dialog.h"
#include "platform/desktop/desktop_services.h"
#include "tool_window_owner.h"
#include "tool_windows.h"
#include "widgets.h"
#include "win_capture.h"

namespace {

constexpr uint32_t kSearchInfoMessage = 7;
constexpr unsigned kLibraryPage = 18;
constexpr const char* kSearchInfoText =
    "Search looks for supported files in the archive folders, as configured in Options->Library";

// The file-name part of a stored path: the text after its last separator.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The stored column widths: up to five numbers, anything else counting as
// 0 (fitted).
std::array<int, 5> ParseColumnWidths(const std::string& text) {
  std::array<int, 5> widths{};
  std::size_t at = 0;
  for (int& width : widths) {
    if (at > text.size()) break;
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string piece = text.substr(at, comma - at);
    if (!piece.empty() && piece.size() < 6 && piece.find_first_not_of("0123456789") == std::string::npos) {
      width = std::stoi(piece);
    }
    at = comma + 1;
  }
  return widths;
}

std::string JoinColumnWidths(const std::array<int, 5>& widths) {
  std::string text;
  for (int width : widths) text += (text.empty() ? "" : ",") + std::to_string(width);
  return text;
}

// The folder part: the path without its file name and the separators
// before it; a root folder keeps its own separator.
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  std::size_t end = slash;
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? std::string("/") : path.substr(0, end);
}

}  // namespace

std::string SnapSearchListCtrl::CellBytes(long item, long column) const {
  if (m_results == nullptr || item < 0 || static_cast<std::size_t>(item) >= m_results->size()) return {};
  const ArchiveEntry& entry = (*m_results)[static_cast<std::size_t>(item)];
  switch (column) {
    case 0: return FileNamePart(entry.name);
    case 1: return FolderPart(entry.name);
    case 2: return std::to_string(entry.selections);
    case 3: return entry.dateLastSelected.empty() ? std::string() : utils::UTCToLocalTimestamp(entry.dateLastSelected);
    case 4: return entry.dateAdded;
    default: return {};
  }
}

wxString SnapSearchListCtrl::OnGetItemText(long item, long column) const {
  // Names are bytes: one that is not UTF-8 is still shown.
  return Utf8ToWxString(CellBytes(item, column));
}

std::function<bool(const std::filesystem::path&)> SearchWin::s_openFolder =
    [](const std::filesystem::path& folder) { return platform::OpenWithDesktop(folder); };

SearchWin::SearchWin(wxWindow* parent, HostHandle host, std::function<void()> onClose)
    : SearchFrame(parent, wxID_ANY, _("Search Library"), wxDefaultPosition, wxSize(500, 387)),
      m_host(host),
      m_onClose(std::move(onClose)) {
  // Room for the tool bar, the search field and a few rows, whatever size
  // the window is given.
  KeepRoomForContents(this, m_searchCtrl->GetBestSize().y + kListRoom);
  m_capture = std::make_unique<WinCapture>(this, ToolWindowId::SearchWin);
  m_toolBar->ToggleTool(kNewestFirst, Config::Get().SrchNewestFirst);

  const char* columns[] = {"File", "Directory", "#", "Date Selected", "Date Added"};
  for (long i = 0; i < 5; ++i) {
    m_listCtrlResults->InsertColumn(i, wxGetTranslation(columns[i]), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
  }
  m_userWidths = ParseColumnWidths(Config::Get().SrchColumnWidths);

  Bind(wxEVT_IDLE, &SearchWin::OnIdle, this);
  Bind(wxEVT_TEXT, &SearchWin::OnFilterChanged, this, kSearchField);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &SearchWin::OnItemActivated, this, kResults);
  Bind(wxEVT_LIST_COL_END_DRAG, &SearchWin::OnColumnDragged, this, kResults);
  Bind(wxEVT_MENU, &SearchWin::OnRescan, this, kRescan);
  Bind(wxEVT_MENU, &SearchWin::OnNewestFirst, this, kNewestFirst);
  Bind(wxEVT_MENU, &SearchWin::OnLuckyDip, this, kLuckyDip);
  Bind(wxEVT_MENU, &SearchWin::OnSetLibraryFolders, this, kSetLibraryFolders);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
  Bind(wxEVT_MENU, &SearchWin::OnLoadFile, this, kLoadFile);
  Bind(wxEVT_MENU, &SearchWin::OnVerifyRZX, this, kVerifyRZX);
  Bind(wxEVT_MENU, &SearchWin::OnOpenContainingFolder, this, kOpenContainingFolder);
  Bind(wxEVT_MENU, &SearchWin::OnCopySelectedPath, this, kCopySelectedPath);
  Bind(wxEVT_MENU_OPEN, &SearchWin::OnMenuOpen, this);
  Bind(wxEVT_MENU_CLOSE, &SearchWin::OnMenuClose, this);
  Bind(wxEVT_TOOL_ENTER, &SearchWin::OnToolEnter, this, kToolBar);
  Bind(wxEVT_CLOSE_WINDOW, &SearchWin::OnClose, this);

  m_host->AddObserver(this);
  // Raises the text event, which takes the filter over.
  m_searchCtrl->SetValue(wxString::FromUTF8(Config::Get().SrchFilter));
}

SearchWin::~SearchWin() {
  Teardown();
  m_listCtrlResults->SetResults(nullptr);
  m_results.clear();
  m_capture.reset();
}

void SearchWin::Teardown() {
  if (m_tornDown) return;
  m_tornDown = true;
  m_host->RemoveObserver(this);
}

void SearchWin::Notify(int code, int) {
  if (code == ToCode(ObserverEvent::OptionsChanged)) {
    m_refreshPending.store(true);
    wxWakeUpIdle();
  }
}

void SearchWin::OnClose(wxCloseEvent&) {
  Teardown();
  tool_windows::TellClosed(m_onClose);
  Destroy();
}

void SearchWin::OnFilterChanged(wxCommandEvent&) {
  const std::string text = m_searchCtrl->GetValue().utf8_string();
  if (m_filter && *m_filter == text) return;
  m_filter = text;
  m_refreshPending.store(true);
}

void SearchWin::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (m_tornDown) return;
  if (m_refreshPending.exchange(false)) {
    RebuildResults();
    ShowInfoMessage(this, kSearchInfoMessage, kSearchInfoText, "Search");
  }
  if (m_restoreStatus) {
    m_restoreStatus = false;
    m_statusBar->SetStatusText(m_statusText, 0);
  }
}

void SearchWin::RebuildResults() {
  Config& config = Config::Get();
  std::unique_ptr<ScopedTimer> timer;
  if (config.VerboseInformation) timer = std::make_unique<ScopedTimer>("Rebuild search results");
  m_results.clear();
  const std::string filter = m_filter.value_or(std::string());
  std::size_t count = 0;
  uint32_t total = 0;
  if (config.database != nullptr) {
    count = config.database->Search(m_results, filter, config.SrchNewestFirst);
    total = config.database->GetFileCount();
  }
  m_listCtrlResults->SetResults(&m_results);
  config.SrchFilter = filter;
  timer.reset();

  m_statusText = wxString::Format("Showing %zu of %u files", count, static_cast<unsigned>(total));
  m_statusBar->SetStatusText(m_statusText, 0);
  m_listCtrlResults->Freeze();
  m_listCtrlResults->SetItemCount(static_cast<long>(count));
  for (int column = 0; column < 5; ++column) FitColumn(column);
  m_listCtrlResults->Thaw();
  m_listCtrlResults->Refresh();
}

void SearchWin::FitColumn(int column) {
  const int user = m_userWidths[static_cast<std::size_t>(column)];
  if (user > 0) {
    m_listCtrlResults->SetColumnWidth(column, user);
    return;
  }
  // A virtual list measures only the rows on the screen (none before the
  // first rebuild), so the texts are measured here: the longest few of all
  // the results.
  m_listCtrlResults->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  const int heading = m_listCtrlResults->GetColumnWidth(column);
  ColumnFit fit;
  const long rows = static_cast<long>(m_results.size());
  for (long row = 0; row < rows; ++row) {
    const std::string text = m_listCtrlResults->CellBytes(row, column);
    if (fit.Wants(text.size())) fit.Offer(Utf8ToWxString(text));
  }
  const int contents = rows > 0 ? fit.Width(m_listCtrlResults) : 0;
  if (contents > heading) m_listCtrlResults->SetColumnWidth(column, contents);
}

void SearchWin::OnColumnDragged(wxListEvent& event) {
  event.Skip();
  const int column = event.GetColumn();
  if (column < 0 || column >= 5) return;
  // The list takes the new width once the event is over.
  CallAfter([this, column] {
    if (m_tornDown) return;
    m_userWidths[static_cast<std::size_t>(column)] = std::max(1, m_listCtrlResults->GetColumnWidth(column));
    Config::Get().SrchColumnWidths = JoinColumnWidths(m_userWidths);
  });
}

long SearchWin::SelectedItem() const {
  return m_listCtrlResults->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

std::string SearchWin::SelectedPath() const {
  const long item = SelectedItem();
  if (item < 0 || static_cast<std::size_t>(item) >= m_results.size()) return {};
  return m_results[static_cast<std::size_t>(item)].name;
}

void SearchWin::OpenItem(long index) {
  const bool ctrl = wxGetKeyState(WXK_CONTROL);
  if (index < 0 || static_cast<std::size_t>(index) >= m_results.size()) return;
  ArchiveEntry& entry = m_results[static_cast<std::size_t>(index)];
  if (entry.name.empty()) return;
  ToolWindowOwner* owner = ToolWindowOwnerOf(GetParent());
  if (owner == nullptr || !owner->LoadFile(entry.name)) return;
  Trevix3* database = Config::Get().database;
  if (database != nullptr && database->MarkSelected(entry)) {
    m_listCtrlResults->RefreshItems(0, std::max<long>(0, m_listCtrlResults->GetItemCount() - 1));
    FitColumn(3);
  }
  if (ctrl) Close();
}

void SearchWin::OnItemActivated(wxListEvent& event) { OpenItem(event.GetIndex()); }

void SearchWin::OnLoadFile(wxCommandEvent&) { OpenItem(SelectedItem()); }

void SearchWin::OnLuckyDip(wxCommandEvent&) {
  if (m_results.empty()) return;
  const int32_t value = OnHost(m_host, [](MachineHost& host) { return host.DrawRandom(); });
  const long index = static_cast<long>(static_cast<uint64_t>(value) % m_results.size());
  m_listCtrlResults->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                  wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_listCtrlResults->EnsureVisible(index);
  OpenItem(index);
}

void SearchWin::OnVerifyRZX(wxCommandEvent&) {
  const std::string path = SelectedPath();
  if (path.empty() || FileTypeFromPath(path) != FileType::rzx) return;
  auto source = std::make_shared<DataSource>();
  source->SetPath(path);
  auto* verifier = new RZXVerifierWin(this, m_host, source, RZXVerifierMode::Verify);
  verifier->ShowModal();
  verifier->Destroy();
}

void SearchWin::OnOpenContainingFolder(wxCommandEvent&) {
  if (SelectedItem() < 0) return;
  const std::string path = SelectedPath();
  std::error_code error;
  const std::filesystem::path file = std::filesystem::u8path(path);
  if (!path.empty() && std::filesystem::is_regular_file(file, error)) {
    // The folder goes to the file manager as one argument of its own: no
    // command line is built and no shell sees the name.
    s_openFolder(file.parent_path());
    return;
  }
  ShowMessageBox("The file does not exist:\n\n" + path, "Open Containing Folder", wxOK | wxICON_EXCLAMATION,
                 this);
}

void SearchWin::OnCopySelectedPath(wxCommandEvent&) {
  if (SelectedItem() < 0) return;
  CopyTextToClipboard(SelectedPath(), "Copy Selected Path", this);
}

void SearchWin::OnRescan(wxCommandEvent&) {
  Config& config = Config::Get();
  if (config.database == nullptr) return;
  Trevix3& database = *config.database;
  ScanLibraryFolders(database, this);
  m_refreshPending.store(true);
  const std::string text = "Library Folders Scanned\n" + config.ArchiveFolder.string() + "\n\nTotal Files: " +
                           std::to_string(database.GetFileCount()) +
                           "\nFiles Added: " + std::to_string(database.GetAddedCount()) +
                           "\nFiles Removed: " + std::to_string(database.GetRemovedCount()) + "\n";
  ShowMessageBox(text, "Rescan Library", wxOK | wxICON_INFORMATION, this);
}

void SearchWin::OnNewestFirst(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  Config::Get().SrchNewestFirst = on;
  m_toolBar->ToggleTool(kNewestFirst, on);
  m_menuView->Check(kNewestFirst, on);
  m_refreshPending.store(true);
}

void SearchWin::OnSetLibraryFolders(wxCommandEvent&) {
  // The options on their "Library" page; OK tells the host's observers,
  // and this window rebuilds from that.
  Options dialog(this, kLibraryPage, m_host);
  dialog.ShowModal();
}

void SearchWin::OnMenuOpen(wxMenuEvent& event) {
  event.Skip();
  wxMenu* menu = event.GetMenu();
  if (menu == m_menuFile) {
    const std::string path = SelectedPath();
    m_menuFile->Enable(kVerifyRZX, !path.empty() && FileTypeFromPath(path) == FileType::rzx);
  } else if (menu == m_menuView) {
    m_menuView->Check(kNewestFirst, Config::Get().SrchNewestFirst);
  }
}

void SearchWin::OnMenuClose(wxMenuEvent& event) {
  event.Skip();
  m_restoreStatus = true;
}

void SearchWin::OnToolEnter(wxCommandEvent& event) {
  event.Skip();
  if (event.GetSelection() == -1) m_restoreStatus = true;
}

void RegisterSearchWin() {
  tool_windows::RegisterMaker(ToolWindowId::SearchWin,
                              [](wxWindow* parent, HostHandle host, std::function<void()> onClose) {
                                return new SearchWin(parent, host, std::move(onClose));
                              });
}
