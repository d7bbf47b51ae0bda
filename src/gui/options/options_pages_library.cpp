// The "Library" page.

#include <filesystem>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "app_services.h"
#include "core/database/config.h"
#include "core/database/trevix3.h"
#include "platform/desktop/desktop_services.h"
#include "options/options_pages_display.h"
#include "widgets.h"

namespace fs = std::filesystem;

namespace {

// Passing an error_code selects the overload that does not throw, so a missing or unreadable path
// simply gives false instead of an exception in the middle of filling the list.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::path(path), error);
}

}  // namespace

// The result of StartProcess is dropped, so the page does not learn whether the opener started.
std::function<void(const std::vector<std::string>& argv)> OptionsPageArchives::s_startProcess =
    [](const std::vector<std::string>& argv) { (void)platform::StartProcess(argv); };

// Cancelling gives an empty string, which OnAddFolder takes as "nothing chosen". The dialog
// accepts existing folders only, so red rows come from stored folders or from ones that vanish
// later.
std::function<std::string(wxWindow* parent)> OptionsPageArchives::s_chooseFolder = [](wxWindow* parent) {
  wxDirDialog dialog(parent, _("Select Library Directory"), wxGetHomeDir(),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::string();
  return WxStringToPath(dialog.GetPath()).native();
};

wxBEGIN_EVENT_TABLE(OptionsPageArchives, OptionsArchivesForm)
  EVT_LIST_ITEM_SELECTED(1002, OptionsPageArchives::OnFolderSelected)
  EVT_BUTTON(1003, OptionsPageArchives::OnAddFolder)
  EVT_BUTTON(1004, OptionsPageArchives::OnRemoveFolder)
  EVT_BUTTON(1005, OptionsPageArchives::OnExploreFolder)
wxEND_EVENT_TABLE()

OptionsPageArchives::OptionsPageArchives(wxWindow* parent) : OptionsArchivesForm(parent) {
  // The column has to exist before LoadFromConfig inserts rows and before FitFolderColumn measures
  // column 0.
  m_listFolders->InsertColumn(0, _("Folder"));
}

// A missing folder is still listed, so saving the page does not drop it. The caller passes the
// same index again for the next row: starting at 0, two calls fill rows 0 and 1 and leave the
// index at 2.
void OptionsPageArchives::AddFolderItem(const std::string& path, long& index) {
  static const wxColour kMissing(255, 0, 0);
  const bool exists = IsFolder(path);
  // The row's text is read back as the folder's name: kept byte for byte.
  const long row = m_listFolders->InsertItem(index, PathToWxString(path));
  if (!exists) m_listFolders->SetItemTextColour(row, kMissing);
  ++index;
}

// Searching from -1 includes row 0. The result is -1 when no row is selected, and callers test for
// that before they use it.
long OptionsPageArchives::SelectedRow() const {
  return m_listFolders->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void OptionsPageArchives::SelectRow(long row) {
  m_listFolders->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Needs to run after each change to the rows or the selection, since the states are worked out
// afresh from the list. Add is disabled once there are 10 rows. Explore also checks the disk, so a
// folder that is missing can be removed but not opened.
void OptionsPageArchives::UpdateButtons() {
  const long selected = SelectedRow();
  m_buttonAddFolder->Enable(m_listFolders->GetItemCount() < kMaxFolders);
  m_buttonRemoveFolder->Enable(selected >= 0);
  m_buttonExploreFolder->Enable(selected >= 0 &&
                                IsFolder(WxStringToPath(m_listFolders->GetItemText(selected)).native()));
}

void OptionsPageArchives::OnPageShown(bool firstTime) {
  if (firstTime) FitFolderColumn();
}

void OptionsPageArchives::FitFolderColumn() {
  // As wide as the list, or as its heading and longest folder when wider.
  FitListColumns(m_listFolders);
  // The column is only ever widened here: with a 420 pixel list, a fitted width of 300 becomes
  // 420, while one of 600 stays.
  const int width = m_listFolders->GetClientSize().GetWidth();
  if (m_listFolders->GetColumnWidth(0) < width) m_listFolders->SetColumnWidth(0, width);
}

bool OptionsPageArchives::LoadFromConfig() {
  const Config& config = Config::Get();
  m_checkIncludeSupplied->SetValue(config.IncludeDefaultArchive);
  m_checkIncludeZip->SetValue(config.IncludeCompressedFilesInArchive);
  m_checkRescan->SetValue(config.ArchiveRescanBeforeUse);
  // One index runs through both sources, so the main folder, if set, takes row 0 and the listed
  // folders follow in their stored order.
  long index = 0;
  if (!config.ArchiveFolder.empty()) AddFolderItem(config.ArchiveFolder.string(), index);
  for (const fs::path& folder : config.recent_library_folders.Items()) AddFolderItem(folder.string(), index);
  if (!config.recent_library_folders.Empty()) SelectRow(0);
  UpdateButtons();
  return true;
}

bool OptionsPageArchives::SaveToConfig() {
  Config& config = Config::Get();
  // Rebuilt from the row texts, which are the page's only record of the folders.
  RecentList folders;
  for (long row = 0; row < m_listFolders->GetItemCount(); ++row) {
    folders.Append(WxStringToPath(m_listFolders->GetItemText(row)));
  }
  const auto& now = config.recent_library_folders.Items();
  bool foldersChanged = folders.Size() != now.size();
  // Compares position by position, so the same folders in another order count as a change. The
  // loop is skipped when the sizes differ, which keeps the index valid in both lists.
  for (std::size_t i = 0; !foldersChanged && i < now.size(); ++i) {
    foldersChanged = folders.Items()[i] != now[i];
  }
  if (config.IncludeDefaultArchive != m_checkIncludeSupplied->GetValue() ||
      config.IncludeCompressedFilesInArchive != m_checkIncludeZip->GetValue() || foldersChanged) {
    // LoadFromConfig put the main folder among the rows, so it is already part of the folders
    // gathered above. Left set, it would be listed a second time at the next load.
    config.ArchiveFolder.clear();
    config.IncludeDefaultArchive = m_checkIncludeSupplied->GetValue();
    config.IncludeCompressedFilesInArchive = m_checkIncludeZip->GetValue();
    if (foldersChanged) {
      config.recent_library_folders.Clear();
      for (const fs::path& folder : folders.Items()) config.recent_library_folders.Append(folder);
    }
    // Comes after the settings are stored, because the call is handed only the database and the
    // parent window, not the new folders.
    if (config.database != nullptr) ScanLibraryFolders(*config.database, this);
  }
  // Kept outside the block above, so changing this box alone does not start a scan. The setting is
  // stored even without a database.
  config.ArchiveRescanBeforeUse = m_checkRescan->GetValue();
  if (config.database != nullptr) config.database->SetRescanDue(config.ArchiveRescanBeforeUse);
  return true;
}

void OptionsPageArchives::OnFolderSelected(wxListEvent&) { UpdateButtons(); }

// The limit of kMaxFolders is kept by UpdateButtons, which disables the button; the rows are not
// counted again here.
void OptionsPageArchives::OnAddFolder(wxCommandEvent&) {
  const std::string folder = s_chooseFolder(this);
  if (folder.empty()) return;
  long index = m_listFolders->GetItemCount();
  AddFolderItem(folder, index);
  FitFolderColumn();
  // An existing selection is left alone; only when there is none, as after adding to an empty
  // list, does row 0 become selected.
  if (SelectedRow() < 0) SelectRow(0);
  UpdateButtons();
}

void OptionsPageArchives::OnRemoveFolder(wxCommandEvent&) {
  const long selected = SelectedRow();
  if (selected < 0) return;
  m_listFolders->DeleteItem(selected);
  // Selects the row above the removed one, so Remove can be pressed repeatedly: removing row 2
  // selects row 1, and removing row 0 selects the new row 0. An emptied list has no selection, and
  // UpdateButtons then disables Remove and Explore.
  if (m_listFolders->GetItemCount() > 0) SelectRow(selected > 0 ? selected - 1 : 0);
  UpdateButtons();
}

void OptionsPageArchives::OnExploreFolder(wxCommandEvent&) {
  const long selected = SelectedRow();
  if (selected < 0) return;
  // The folder is one argument of the opener, whatever characters it holds.
  s_startProcess({"xdg-open", WxStringToPath(m_listFolders->GetItemText(selected)).native()});
}
