// The "Library" options page on the real main window: the folder list
// loads with the old main folder first, Add, Remove and Explore work on the
// rows only, and OK rescans the library exactly when the folders or the
// inclusions changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>

#include "../dialog_test_util.h"
#include "../gui_fixture.h"
#include "options_test_controls.h"
#include "options_window_fixture.h"
#include "core/database/config.h"
#include "core/database/trevix3.h"
#include "options/options_dialog.h"
#include "options/options_pages_display.h"

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// Fills the configured folder list, opens the page, works its rows and compares the configuration
// and the database after OK or Cancel. A rescan is detected through the database's scanned mark: a
// test lowers it before the dialog and looks whether OK raised it again. The folder chooser and
// the process starter are static hooks on the page, replaced for the length of a step and then
// restored. The fixture saves the folder list and the four related settings, and keeps the test's
// files in one temporary folder that TearDown deletes.
constexpr std::size_t kLibraryPage = 18;

// Returns the text in row order, so comparing it with a list of paths checks the order too.
std::vector<std::string> Rows(const wxListCtrl* list) {
  std::vector<std::string> rows;
  for (long i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i).utf8_string());
  return rows;
}

// Selects the row and tells the list's handlers, as a click does.
void SelectWithEvent(wxListCtrl* list, long row) {
  list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // The event carries the list but no row number, so a handler has to read the row from the list's
  // selection. That is why the selection is set first.
  wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
  event.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(event);
}

class OptionsLibraryTest : public OptionsWindowTest {
 protected:
  void SetUp() override {
    OptionsWindowTest::SetUp();
    Config& config = Config::Get();
    // The tests dereference this pointer through Database(). A fatal failure here keeps the test
    // body from running, but TearDown still runs.
    ASSERT_NE(config.database, nullptr);
    // Copied path by path, because the tests clear the list itself.
    m_folders.assign(config.recent_library_folders.Items().begin(), config.recent_library_folders.Items().end());
    m_archiveFolder = config.ArchiveFolder;
    m_includeSupplied = config.IncludeDefaultArchive;
    m_includeZip = config.IncludeCompressedFilesInArchive;
    m_rescan = config.ArchiveRescanBeforeUse;
    // The process id keeps two test programs running at once out of each other's files.
    m_dir = fs::temp_directory_path() / ("velv_library_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override {
    OptionsWindowTest::TearDown();
    Config& config = Config::Get();
    // Emptied first, as Append adds to what is there; the saved folders then go back in their old
    // order.
    SetFolders({});
    for (const fs::path& folder : m_folders) config.recent_library_folders.Append(folder);
    config.ArchiveFolder = m_archiveFolder;
    config.IncludeDefaultArchive = m_includeSupplied;
    config.IncludeCompressedFilesInArchive = m_includeZip;
    config.ArchiveRescanBeforeUse = m_rescan;
    std::error_code error;
    // With an error code passed in, a failed delete does not throw out of TearDown.
    fs::remove_all(m_dir, error);
  }
  static std::unique_ptr<Options> Open() { return OptionsWindowTest::Open(kLibraryPage); }
  static OptionsPageArchives* PageOf(Options& dialog) {
    auto* page = dynamic_cast<OptionsPageArchives*>(dialog.Page(kLibraryPage));
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Replaces the whole list; the order given is the order of the rows in the dialog.
  static void SetFolders(const std::vector<fs::path>& folders) {
    RecentList& list = Config::Get().recent_library_folders;
    list.Clear();
    for (const fs::path& folder : folders) list.Append(folder);
  }
  // Creates the folder on disk. A test that needs an absent one builds the path from m_dir and
  // leaves it uncreated.
  fs::path MakeFolder(const std::string& name) {
    const fs::path folder = m_dir / name;
    fs::create_directories(folder);
    return folder;
  }
  static Trevix3& Database() { return *Config::Get().database; }

  std::vector<fs::path> m_folders;
  fs::path m_archiveFolder;
  bool m_includeSupplied = true;
  bool m_includeZip = false;
  bool m_rescan = true;
  fs::path m_dir;
};


TEST_F(OptionsLibraryTest, LoadsFoldersAndOkWithoutChangesDoesNotRescan) {
  Config& config = Config::Get();
  const fs::path present = MakeFolder("present");
  // Never created, so this row must come up red and cannot be explored.
  const fs::path missing = m_dir / "missing";
  SetFolders({present, missing});
  // Left empty so that no old main folder adds a row ahead of the two.
  config.ArchiveFolder.clear();
  config.IncludeDefaultArchive = false;
  config.IncludeCompressedFilesInArchive = true;
  config.ArchiveRescanBeforeUse = true;
  // A rescan would set this to true, so false after OK means that none was made.
  Database().SetScanned(false);
  {
    auto dialog = Open();
    auto* page = PageOf(*dialog);
    wxListCtrl* list = page->m_listFolders;
    EXPECT_EQ(Rows(list), (std::vector<std::string>{present.string(), missing.string()}));
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_EQ(Selected(list), 0);
    EXPECT_FALSE(page->m_checkIncludeSupplied->GetValue());
    EXPECT_TRUE(page->m_checkIncludeZip->GetValue());
    EXPECT_TRUE(page->m_checkRescan->GetValue());
    EXPECT_TRUE(page->m_buttonExploreFolder->IsEnabled());
    // Row 1 is the absent folder. Row 0 exists and must have another colour, or red would say
    // nothing.
    EXPECT_EQ(list->GetItemTextColour(1), wxColour(255, 0, 0));
    EXPECT_NE(list->GetItemTextColour(0), wxColour(255, 0, 0));
    SelectWithEvent(list, 1);
    EXPECT_TRUE(page->m_buttonRemoveFolder->IsEnabled());
    // An absent folder can still be removed from the list, but there is nothing to explore.
    EXPECT_FALSE(page->m_buttonExploreFolder->IsEnabled());
    // This switch is neither a folder nor an inclusion, so OK stores it without a rescan.
    page->m_checkRescan->SetValue(false);
    // Filling the list above may have raised the mark. It is cleared directly before OK, so a
    // raised mark afterwards would be OK's doing.
    config.recent_library_folders.modified = false;
    Click(dialog->okButton);
  }
  EXPECT_FALSE(Database().IsScanned());
  EXPECT_FALSE(config.recent_library_folders.modified);
  EXPECT_FALSE(config.ArchiveRescanBeforeUse);
  EXPECT_FALSE(Database().IsRescanDue());
}

TEST_F(OptionsLibraryTest, AddedFolderIsScannedOnOk) {
  Config& config = Config::Get();
  SetFolders({});
  config.ArchiveFolder.clear();
  const fs::path games = MakeFolder("my games");
  // A 48K SNA file is 27 bytes of registers and 49152 of memory, 49179 together. The unnamed
  // stream closes at the end of the statement, so the file is complete before any scan.
  std::ofstream(games / "game.sna", std::ios::binary) << std::string(27 + 49152, '\0');
  Database().SetScanned(false);
  {
    auto dialog = Open();
    auto* page = PageOf(*dialog);
    EXPECT_FALSE(page->m_buttonRemoveFolder->IsEnabled());
    auto savedChooser = OptionsPageArchives::s_chooseFolder;
    // An empty name stands for a cancelled chooser and must add no row.
    OptionsPageArchives::s_chooseFolder = [](wxWindow*) { return std::string(); };
    Click(page->m_buttonAddFolder);  // cancelled
    EXPECT_EQ(page->m_listFolders->GetItemCount(), 0);
    OptionsPageArchives::s_chooseFolder = [&games](wxWindow*) { return games.string(); };
    Click(page->m_buttonAddFolder);
    OptionsPageArchives::s_chooseFolder = savedChooser;
    EXPECT_EQ(Rows(page->m_listFolders), std::vector<std::string>{games.string()});
    // The new row becomes the selected one, and so Explore below has a folder to open.
    EXPECT_EQ(Selected(page->m_listFolders), 0);
    // Explore hands the folder, spaces and all, to the opener as one argument.
    std::vector<std::string> started;
    // The replacement writes into a local vector, so the old hook must return before this block
    // ends.
    auto saved = OptionsPageArchives::s_startProcess;
    OptionsPageArchives::s_startProcess = [&started](const std::vector<std::string>& argv) { started = argv; };
    Click(page->m_buttonExploreFolder);
    OptionsPageArchives::s_startProcess = saved;
    EXPECT_EQ(started, (std::vector<std::string>{"xdg-open", games.string()}));
    Click(dialog->okButton);
  }
  // Checked with ASSERT because the next line reads element 0.
  ASSERT_EQ(config.recent_library_folders.Size(), 1u);
  EXPECT_EQ(config.recent_library_folders.Items()[0], games);
  EXPECT_TRUE(Database().IsScanned());
  const auto counts = Database().GetFolderCounts();
  bool found = false;
  // Looks for the one folder with its one file and accepts other entries in the counts.
  for (const auto& [folder, count] : counts) found = found || (folder == games && count == 1);
  EXPECT_TRUE(found);
}

// The old main folder shows first; the first OK moves it into the list and
// rescans, the next OK does nothing. A zip switch alone also rescans.
TEST_F(OptionsLibraryTest, OldMainFolderMovesIntoTheListAndSwitchesRescan) {
  Config& config = Config::Get();
  const fs::path x = MakeFolder("x"), y = MakeFolder("y"), z = MakeFolder("z");
  // With x as the old main folder and y and z in the list, the rows must read x, y, z.
  config.ArchiveFolder = x;
  SetFolders({y, z});
  Database().SetScanned(false);
  {
    auto dialog = Open();
    EXPECT_EQ(Rows(PageOf(*dialog)->m_listFolders),
              (std::vector<std::string>{x.string(), y.string(), z.string()}));
    Click(dialog->okButton);
  }
  // The setting is emptied as its folder moves to the front of the list, so x does not appear
  // twice next time.
  EXPECT_TRUE(config.ArchiveFolder.empty());
  EXPECT_EQ(std::vector<fs::path>(config.recent_library_folders.Items().begin(),
                                  config.recent_library_folders.Items().end()),
            (std::vector<fs::path>{x, y, z}));
  EXPECT_TRUE(Database().IsScanned());
  // Lowered again because the first OK raised it; the second OK has nothing to move and must leave
  // it down.
  Database().SetScanned(false);
  {
    auto dialog = Open();
    Click(dialog->okButton);
  }
  EXPECT_FALSE(Database().IsScanned());
  // Starts off so that ticking the box is a real change. The folders stay the same, leaving the
  // switch as the only cause for a rescan.
  config.IncludeCompressedFilesInArchive = false;
  {
    auto dialog = Open();
    PageOf(*dialog)->m_checkIncludeZip->SetValue(true);
    Click(dialog->okButton);
  }
  EXPECT_TRUE(Database().IsScanned());
  EXPECT_TRUE(config.IncludeCompressedFilesInArchive);
}

TEST_F(OptionsLibraryTest, RemoveSelectsTheNeighbourAndAddStopsAtTen) {
  struct Case {
    std::size_t rows;
    long removed;
    long selectedAfter;
  };
  // With three rows, removing row 0 selects the new row 0, and removing the last, row 2, selects
  // row 1. Removing the one row there is leaves nothing selected, -1, and Remove is disabled.
  const Case cases[] = {{3, 0, 0}, {3, 2, 1}, {1, 0, -1}};
  Config::Get().ArchiveFolder.clear();
  for (const Case& c : cases) {
    std::vector<fs::path> folders;
    // These folders are not created; removing rows does not need them on disk.
    for (std::size_t i = 0; i < c.rows; ++i) folders.push_back(m_dir / ("f" + std::to_string(i)));
    SetFolders(folders);
    auto dialog = Open();
    auto* page = PageOf(*dialog);
    SelectWithEvent(page->m_listFolders, c.removed);
    Click(page->m_buttonRemoveFolder);
    EXPECT_EQ(page->m_listFolders->GetItemCount(), static_cast<int>(c.rows - 1)) << c.removed;
    EXPECT_EQ(Selected(page->m_listFolders), c.selectedAfter) << c.rows << " " << c.removed;
    EXPECT_EQ(page->m_buttonRemoveFolder->IsEnabled(), c.selectedAfter >= 0);
    Click(dialog->cancelButton);
    // The rows went from the dialog only, so after Cancel the stored list has its full length.
    EXPECT_EQ(Config::Get().recent_library_folders.Size(), c.rows);
  }
  std::vector<fs::path> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(m_dir / ("t" + std::to_string(i)));
  SetFolders(ten);
  auto dialog = Open();
  auto* page = PageOf(*dialog);
  EXPECT_FALSE(page->m_buttonAddFolder->IsEnabled());
  // Takes the list from ten rows to nine, which makes room for Add again.
  Click(page->m_buttonRemoveFolder);
  EXPECT_TRUE(page->m_buttonAddFolder->IsEnabled());
  Click(dialog->cancelButton);
}

}  // namespace
