// The library search window in the real main window, on a library folder of
// files the test writes: rescan, the filter by text and extension, loading
// an entry (its "#" and date columns), Lucky Dip on a seeded generator,
// copying a path, handing a folder to the file manager, and verifying a
// recording.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "clipboard.h"
#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/rzx/rzx_generator.h"
#include "../gui_fixture.h"
#include "machine_run_thread.h"
#include "media/search_win.h"
#include "test_support.h"
#include "tool_windows.h"

namespace guitest {
// Drives the search window from outside: menu events, filter text and list events go in, and
// results, cells, status text, Config and the database are read back. SetUp() points the
// process-wide Config at a fresh five-file library before the main window opens, and TearDown()
// closes that window before putting the archive settings back. Tests that need entries begin with
// OpenScanned(), because the list is filled by a rescan. Refreshes and loads finish later than the
// command that starts them, so the helpers and tests poll with WaitFor() before reading results.
// Dialogs are answered by a DialogScript that has to exist before the command raising them.
Trevix3& TestDb();
}

namespace {

using namespace guitest;
namespace fs = std::filesystem;

// A 48K snapshot that starts the ROM from its reset address.
std::vector<uint8_t> ResetSnapshot() {
  // A 27-byte header followed by 48K of RAM, which the format maps from 0x4000 up. The stack
  // pointer set below therefore points at file offset 27 + 0x4000, where the zeros give the start
  // address 0.
  std::vector<uint8_t> sna(27 + 49152, 0);
  sna[23] = 0x00;  // SP = 0x8000, where the program counter 0 is popped from
  sna[24] = 0x80;
  // Interrupt mode 1, the mode the 48K ROM works in.
  sna[25] = 1;
  return sna;
}

// A short 48K recording made on a host of its own.
void RecordInputFile(const fs::path& path) {
  MachineHost host;
  // A failed ASSERT here leaves only this helper, so SetUp() still runs on to open the window. The
  // failure is fatal all the same, so the test body is skipped and TearDown() runs.
  ASSERT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  host.SetPaused(false);
  // Five updates pass before recording starts, so it begins on a machine already running; the five
  // after StartRecording() are what the file covers.
  for (int i = 0; i < 5; ++i) host.UpdateNow();
  RZXGenerator& generator = host.Recording().GetRZXGenerator();
  ASSERT_EQ(generator.StartRecording(), Status::ok);
  for (int i = 0; i < 5; ++i) host.UpdateNow();
  ASSERT_EQ(generator.StopRecording(), Status::ok);
  ASSERT_EQ(generator.WriteFile(path.string()), Status::ok);
}

// Holds what a test changes outside itself: the temporary library, the two archive settings to put
// back, and the main window that TearDown() closes.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library = velvtest::MakeTempDir("library");
    Config& config = Config::Get();
    savedArchiveFolder = config.ArchiveFolder;
    savedIncludeDefault = config.IncludeDefaultArchive;
    config.ArchiveFolder = library;
    // Without the default archive the temporary folder is the only source, which the exact file
    // counts in the tests depend on.
    config.IncludeDefaultArchive = false;
    config.recent_library_folders.Clear();
    config.SrchFilter.clear();
    config.SrchNewestFirst = false;
    // Message 7 is the introduction shown at the first opening. Marking it as shown keeps an
    // unanswered dialog out of the other tests; the layout test erases the mark to see it.
    config.MarkMessageShown(7);
    velvtest::WriteFileBytes(library / "jetpac.sna", ResetSnapshot());
    velvtest::WriteFileBytes(library / "manic miner.sna", ResetSnapshot());
    fs::create_directories(library / "tapes");
    velvtest::WriteFileBytes(library / "tapes" / "jetset.tap", {19, 0, 0, 0});
    // The double quote in the name is deliberate: the path commands must pass it on without
    // escaping it. Such a name needs a file system that allows the character.
    velvtest::WriteFileBytes(library / "tapes" / "quote\"name.tap", {19, 0, 0, 0});
    RecordInputFile(library / "play.rzx");
    StartupOptions options;
    options.machine = Model::spectrum_48k;
    w = OpenMainWindow(options);
  }
  void TearDown() override {
    // The window has to go first, so that it does not run on, or write out, the settings restored
    // below.
    CloseMainWindow(w);
    Config& config = Config::Get();
    config.ArchiveFolder = savedArchiveFolder;
    config.IncludeDefaultArchive = savedIncludeDefault;
    config.SrchFilter.clear();
    config.SrchNewestFirst = false;
  }

  // Returns null after a recorded failure if the window is missing, since ASSERT cannot be used in
  // a function that returns a value; callers check the result. It waits for the pending refresh so
  // that Results() can be read at once. It may also be called with the window already open, as the
  // columns test does through OpenScanned().
  SearchWin* Open() {
    PostCommand(w, tool_windows::CommandOfWindow(ToolWindowId::SearchWin));
    auto* win = dynamic_cast<SearchWin*>(w->GetToolWindow(ToolWindowId::SearchWin));
    EXPECT_NE(win, nullptr);
    if (win != nullptr) WaitFor([win] { return !win->IsRefreshPending(); }, 5);
    if (win != nullptr) WaitForShown(win);
    return win;
  }
  SearchWin* OpenScanned() {
    SearchWin* win = Open();
    DialogScript script;
    script.Expect("Library Folders Scanned", wxID_OK);
    Command(win, 1005);
    EXPECT_TRUE(script.AllAnswered());
    // Three files in the library root and two in tapes make five. This holds only while the filter
    // is empty, as SetUp() leaves it.
    EXPECT_TRUE(WaitFor([win] { return win->Results().size() == 5; }, 10));
    return win;
  }
  // Sends the menu event straight to the frame's handler, so a command arrives even when its menu
  // item is disabled. The handler runs inside ProcessEvent(); RunPendingEvents() then deals with
  // whatever it queued. The checked flag travels in the event's integer, where IsChecked() looks
  // for it, and matters only to toggles such as 1008.
  static void Command(wxFrame* win, int id, bool checked = false) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(win);
    event.SetInt(checked ? 1 : 0);
    win->GetEventHandler()->ProcessEvent(event);
    RunPendingEvents();
  }
  static wxListCtrl* List(SearchWin* win) { return dynamic_cast<wxListCtrl*>(win->FindWindow(1011)); }
  static wxSearchCtrl* Box(SearchWin* win) { return dynamic_cast<wxSearchCtrl*>(win->FindWindow(1010)); }
  // Changing the text only schedules a refresh, so the results are still the old ones until the
  // wait is over.
  static void Filter(SearchWin* win, const std::string& text) {
    Box(win)->SetValue(wxString::FromUTF8(text));
    WaitFor([win] { return !win->IsRefreshPending(); }, 5);
    RunPendingEvents();
  }
  // The index into Results() is also the row in the list, and the tests use it as both. It holds
  // only until the results are next rebuilt or reordered; -1 means no such file name.
  static long Find(SearchWin* win, const std::string& name) {
    for (std::size_t i = 0; i < win->Results().size(); ++i) {
      if (fs::path(win->Results()[i].name).filename() == name) return static_cast<long>(i);
    }
    return -1;
  }
  static void Select(SearchWin* win, long item) {
    List(win)->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    RunPendingEvents();
  }
  static wxString Cell(SearchWin* win, long item, int column) { return List(win)->GetItemText(item, column); }

  fs::path library;
  fs::path savedArchiveFolder;
  bool savedIncludeDefault = true;
  MainWin* w = nullptr;
};

TEST_F(SearchTest, LayoutHasItsToolsColumnsAndMenus) {
  // The first opening ever tells where the files come from, once.
  Config::Get().messages_shown.erase(7);
  SearchWin* win = nullptr;
  {
    DialogScript script;
    script.Expect("Search looks for supported files in the archive folders", wxID_OK);
    win = Open();
    EXPECT_TRUE(script.AllAnswered());
  }
  ASSERT_NE(win, nullptr);
  Filter(win, "x");
  EXPECT_EQ(win->GetTitle(), "Search Library");
  wxToolBar* tools = win->GetToolBar();
  EXPECT_EQ(tools->GetId(), 1009);
  EXPECT_EQ(tools->FindById(1002)->GetLabel(), "Lucky Dip");
  EXPECT_EQ(tools->FindById(1002)->GetShortHelp(), "Select A Random Game");
  EXPECT_EQ(tools->FindById(1005)->GetLabel(), "Rescan");
  EXPECT_TRUE(tools->FindById(1008)->CanBeToggled());
  wxMenuBar* bar = win->GetMenuBar();
  EXPECT_EQ(bar->FindItem(1002)->GetItemLabel(), "Lucky &Dip\tALT-D");
  EXPECT_TRUE(bar->FindItem(1008)->IsCheckable());
  EXPECT_TRUE(List(win)->GetWindowStyleFlag() & wxLC_SINGLE_SEL);
  ASSERT_EQ(List(win)->GetColumnCount(), 5);
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT);
  List(win)->GetColumn(2, column);
  EXPECT_EQ(column.GetText(), "#");
}

TEST_F(SearchTest, RescanFindsTheFilesAndTheFilterNarrowsThem) {
  SearchWin* win = OpenScanned();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->GetStatusBar()->GetStatusText(0), "Showing 5 of 5 files");
  EXPECT_EQ(List(win)->GetItemCount(), 5);

  Filter(win, "jet");
  EXPECT_EQ(win->Results().size(), 2u);
  // The first number counts the results shown, the second the whole library: "jet" matches
  // jetpac.sna and jetset.tap out of five.
  EXPECT_EQ(win->GetStatusBar()->GetStatusText(0), "Showing 2 of 5 files");
  // Text and extension must both match, which drops jetpac.sna and leaves one file.
  Filter(win, "jet ext:tap");
  ASSERT_EQ(win->Results().size(), 1u);
  EXPECT_EQ(Cell(win, 0, 0), "jetset.tap");
  EXPECT_EQ(Cell(win, 0, 1), wxString::FromUTF8((library / "tapes").string()));
  // Extensions separated by a comma are alternatives: two snapshots and one recording make three.
  Filter(win, "ext:sna,rzx");
  EXPECT_EQ(win->Results().size(), 3u);
  EXPECT_EQ(Config::Get().SrchFilter, "ext:sna,rzx");
  Filter(win, "");
  EXPECT_EQ(win->Results().size(), 5u);

  // With nothing selected the item commands do nothing.
  EXPECT_EQ(win->SelectedPath(), "");
  Command(win, 1001);
  Command(win, 1007);
  Command(win, 1004);
}

TEST_F(SearchTest, LoadingAnEntryCountsItAndLuckyDipPicksFromTheResults) {
  SearchWin* win = OpenScanned();
  ASSERT_NE(win, nullptr);
  const long jetpac = Find(win, "jetpac.sna");
  ASSERT_GE(jetpac, 0);
  // A scanned entry starts with no selections and no last-selected date, while column 4 is already
  // filled.
  EXPECT_EQ(Cell(win, jetpac, 2), "0");
  EXPECT_EQ(Cell(win, jetpac, 3), "");
  EXPECT_FALSE(Cell(win, jetpac, 4).empty());

  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, 1011);
  activated.m_itemIndex = jetpac;
  activated.SetEventObject(List(win));
  win->GetEventHandler()->ProcessEvent(activated);
  // The load finishes after the event returns, so the count is polled. The entry reference below
  // is taken only then and is used before the next filter replaces the results.
  ASSERT_TRUE(WaitFor([&] { return Cell(win, jetpac, 2) == "1"; }, 10));
  const ArchiveEntry& entry = win->Results()[static_cast<std::size_t>(jetpac)];
  EXPECT_EQ(Cell(win, jetpac, 3), wxString::FromUTF8(utils::UTCToLocalTimestamp(entry.dateLastSelected)));
  EXPECT_FALSE(Cell(win, jetpac, 3).empty());

  // Lucky Dip draws from the host's generator over the results shown.
  Filter(win, "ext:sna");
  ASSERT_EQ(win->Results().size(), 2u);
  const uint32_t seed = 1234;
  {
    // The host is held only while seeding; the guard is gone before Lucky Dip needs the host.
    HostGuard guard(*w->Runner());
    guard.Host().SeedRandom(seed);
  }
  // Repeats the draw in the test: same engine, seed and range, then the remainder by the number of
  // results, here 2. The prediction holds only if Lucky Dip makes the first draw after seeding, so
  // nothing that draws may come between the two.
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int32_t> range(0, 2147483647);
  const long expected = static_cast<long>(range(generator) % 2);
  // The pick may be jetpac.sna, already counted once above, so the test looks for a rise of one
  // and not for a fixed count.
  const int32_t before = win->Results()[static_cast<std::size_t>(expected)].selections;
  Command(win, 1002);
  ASSERT_TRUE(WaitFor([&] { return win->Results()[static_cast<std::size_t>(expected)].selections == before + 1; },
                      10));
  EXPECT_EQ(List(win)->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), expected);
  Filter(win, "nothing matches this");
  // With no results there is no row to pick, and a remainder by zero must not be reached; the
  // command just has to return.
  Command(win, 1002);
}

// The screen saver keeps its own records in the shared database: a file of
// its library elsewhere, and jetpac shown seven times. The window neither
// counts them nor rescans or marks them away.
TEST_F(SearchTest, TheScreenSaversRecordsStayApart) {
  Database& db = TestDb().GetDatabase();
  const std::string elsewhere = (velvtest::MakeTempDir("saverlib") / "saver.sna").string();
  // Emptying the table first makes the later count of exactly two rows in set 0 meaningful.
  ASSERT_EQ(db.Execute("DELETE FROM archive;"), 0);
  ASSERT_EQ(db.Execute("INSERT INTO archive (arc_set, arc_name, arc_date_added, arc_selections, arc_selected, "
                       "arc_omit, arc_date_last_selected, arc_sortval) VALUES "
                       "(0, '" + elsewhere + "', '2026-01-01 10:00:00', 2, 1, 0, '2026-01-02 10:00:00', 1), "
                       "(0, '" + (library / "jetpac.sna").string() +
                       "', '2026-01-01 10:00:00', 7, 1, 0, '2026-01-03 10:00:00', 2);"),
            0);
  SearchWin* win = OpenScanned();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->GetStatusBar()->GetStatusText(0), "Showing 5 of 5 files");
  const long jetpac = Find(win, "jetpac.sna");
  ASSERT_GE(jetpac, 0);
  // The saver's row for the same file holds 7, so a 0 here shows that the window reads a record of
  // its own.
  EXPECT_EQ(Cell(win, jetpac, 2), "0");
  wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, 1011);
  activated.m_itemIndex = jetpac;
  activated.SetEventObject(List(win));
  win->GetEventHandler()->ProcessEvent(activated);
  ASSERT_TRUE(WaitFor([&] { return Cell(win, jetpac, 2) == "1"; }, 10));

  int32_t count = 0;
  ASSERT_TRUE(db.QueryInt("SELECT COUNT(*) FROM archive WHERE arc_set=0;", count));
  // Both rows survive the rescan, including the one whose file lies outside the library and was
  // never written.
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(db.QueryInt("SELECT arc_selections FROM archive WHERE arc_set=0 AND arc_name LIKE '%jetpac.sna';",
                          count));
  EXPECT_EQ(count, 7);
}

TEST_F(SearchTest, PathCommandsHandTheFileOnAsItIs) {
  SearchWin* win = OpenScanned();
  ASSERT_NE(win, nullptr);
  const long quoted = Find(win, "quote\"name.tap");
  ASSERT_GE(quoted, 0);
  Select(win, quoted);
  const std::string path = (library / "tapes" / "quote\"name.tap").string();
  EXPECT_EQ(win->SelectedPath(), path);

  Command(win, 1007);
  std::string copied;
  ASSERT_TRUE(GetClipboardText("test", copied, nullptr));
  EXPECT_EQ(copied, path);

  std::vector<fs::path> opened;
  // The folder opener is a replaceable static, swapped here so that calls are recorded and no file
  // manager starts. Being static it outlasts the window, hence the restore at the end.
  const auto saved = SearchWin::s_openFolder;
  SearchWin::s_openFolder = [&opened](const fs::path& folder) {
    opened.push_back(folder);
    return true;
  };
  Command(win, 1004);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], library / "tapes");
  // A file gone since the scan is reported, and nothing is started.
  fs::remove(path);
  {
    DialogScript script;
    script.Expect("The file does not exist:\n\n" + path, wxID_OK);
    Command(win, 1004);
    EXPECT_TRUE(script.AllAnswered());
  }
  SearchWin::s_openFolder = saved;
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(SearchTest, VerifyOpensTheVerifierOnRecordingsOnly) {
  SearchWin* win = OpenScanned();
  ASSERT_NE(win, nullptr);
  wxMenu* file = win->GetMenuBar()->GetMenu(0);
  // The enabled state of Verify is brought up to date when the menu opens, so the test sends that
  // event after each change of selection, before looking at the item.
  const auto openFileMenu = [&] {
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, file);
    win->GetEventHandler()->ProcessEvent(open);
  };
  Select(win, Find(win, "jetpac.sna"));
  openFileMenu();
  EXPECT_FALSE(file->IsEnabled(1003));
  Command(win, 1003);  // nothing for a snapshot

  Select(win, Find(win, "play.rzx"));
  openFileMenu();
  EXPECT_TRUE(file->IsEnabled(1003));
  DialogScript script;
  script.Expect("Verify RZX Recording", wxID_CANCEL);
  Command(win, 1003);
  EXPECT_TRUE(script.AllAnswered());
}

TEST_F(SearchTest, NewestFirstKeepsSettingToolAndMenuInStep) {
  SearchWin* win = OpenScanned();
  ASSERT_NE(win, nullptr);
  Command(win, 1008, true);
  EXPECT_TRUE(Config::Get().SrchNewestFirst);
  EXPECT_TRUE(win->GetToolBar()->GetToolState(1008));
  // Changing the order also schedules a refresh. It has to finish here, or the later checks of
  // IsRefreshPending() would see this one.
  ASSERT_TRUE(WaitFor([win] { return !win->IsRefreshPending(); }, 5));
  Command(win, 1008, false);
  EXPECT_FALSE(Config::Get().SrchNewestFirst);
  EXPECT_FALSE(win->GetToolBar()->GetToolState(1008));
  // The library folders are set in the options; leaving them with Cancel
  // changes nothing.
  {
    DialogScript script;
    script.Expect("Velvane Options", wxID_CANCEL);
    Command(win, 1006);
    EXPECT_TRUE(script.AllAnswered());
    EXPECT_FALSE(win->IsRefreshPending());
  }
  // An options change rebuilds the results.
  win->Notify(26, 0);
  EXPECT_TRUE(win->IsRefreshPending());
  // A second notification arriving while the rebuild is pending must not stop it from finishing.
  win->Notify(4, 0);
  ASSERT_TRUE(WaitFor([win] { return !win->IsRefreshPending(); }, 5));
}

// The columns of the result list as the user handles them, with the mouse
// on the real header (a suite of its own, on its own X server).
class SearchColumnsTest : public SearchTest {
 protected:
  // Finds the header by its geometry: the child at the top of the list that is less than 60 pixels
  // high. Returns null if no child fits.
  static wxWindow* Header(wxListCtrl* list) {
    for (wxWindow* child : list->GetChildren()) {
      if (child->GetPosition().y == 0 && child->GetSize().y < 60) return child;
    }
    return nullptr;
  }
  // Whether every column shows its heading and its texts whole.
  static bool ColumnsShowTheirTexts(wxListCtrl* list, std::string& why) {
    for (int column = 0; column < list->GetColumnCount(); ++column) {
      wxListItem item;
      item.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(column, item);
      int widest = list->GetTextExtent(item.GetText()).x;
      for (long row = 0; row < list->GetItemCount(); ++row) {
        widest = std::max(widest, list->GetTextExtent(list->GetItemText(row, column)).x);
      }
      // Eight pixels are kept for the cell's margins: a widest text of 100 needs a column of at
      // least 108. With no rows the heading alone decides. The first column that is too narrow
      // ends the check and is described in why.
      if (list->GetColumnWidth(column) < widest + 8) {
        why = item.GetText().utf8_string() + ": " + std::to_string(list->GetColumnWidth(column)) + " for " +
              std::to_string(widest);
        return false;
      }
    }
    return true;
  }
};

// Fitted to the larger of heading and contents, with no results and with
// some; a width dragged by the user stays through new results, closing the
// window and the program closed and its settings read again as a start does.
TEST_F(SearchColumnsTest, ColumnsFitAndKeepTheWidthTheUserDragged) {
  // Opened without a rescan, so the fit to the headings alone is tested before any files are
  // listed.
  SearchWin* win = Open();
  ASSERT_NE(win, nullptr);
  std::string why;
  EXPECT_TRUE(ColumnsShowTheirTexts(List(win), why)) << "no results: " << why;
  win = OpenScanned();
  EXPECT_TRUE(ColumnsShowTheirTexts(List(win), why)) << "five results: " << why;

  // The edge between "File" and "Directory" dragged 70 pixels right.
  wxListCtrl* list = List(win);
  wxWindow* header = Header(list);
  ASSERT_NE(header, nullptr);
  win->Raise();
  DeliverInput();
  const int fitted = list->GetColumnWidth(0);
  // One pixel inside the right end of column 0, at half the header's height: a width of 120 gives
  // x = 119. The simulator works in screen coordinates, hence the conversion.
  const wxPoint edge = header->ClientToScreen(wxPoint(fitted - 1, header->GetClientSize().y / 2));
  wxUIActionSimulator sim;
  sim.MouseMove(edge);
  DeliverInput();
  sim.MouseDown();
  DeliverInput();
  // Seven steps of 10 pixels, each delivered separately, so the header sees a drag in progress and
  // not one jump.
  for (int dx = 10; dx <= 70; dx += 10) {
    sim.MouseMove(edge.x + dx, edge.y);
    DeliverInput();
  }
  sim.MouseUp();
  // Two pixels of tolerance allow for where the edge was gripped. The width actually reached is
  // kept below, and later comparisons with it are exact.
  ASSERT_TRUE(WaitFor([&] { return std::abs(list->GetColumnWidth(0) - (fitted + 70)) <= 2; }, 5))
      << fitted << " -> " << list->GetColumnWidth(0);
  const int dragged = list->GetColumnWidth(0);
  RunPendingEvents();
  Filter(win, "jet");
  EXPECT_EQ(list->GetColumnWidth(0), dragged);
  // Read after the filter, because an undragged column follows the contents shown.
  const int directory = list->GetColumnWidth(1);

  w->CloseToolWindow(ToolWindowId::SearchWin);
  RunPendingEvents();
  win = Open();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(List(win)->GetColumnWidth(0), dragged);
  EXPECT_EQ(List(win)->GetColumnWidth(1), directory);  // still fitted

  // The program closes (writing its settings) and starts again.
  CloseMainWindow(w);
  // Clears the widths in memory, so only the stored settings read below can bring the dragged
  // width back.
  Config::Get().SrchColumnWidths.clear();
  {
    ConfigSerialiser reader(Config::Get(), &TestDb().GetDatabase());
    reader.Read();
  }
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  // Stored in the fixture's member, so TearDown() closes this second window.
  w = OpenMainWindow(options);
  win = Open();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(List(win)->GetColumnWidth(0), dragged);
  // Forgets the dragged width before TearDown() closes the window and the settings are written
  // again, so later tests start with fitted columns.
  Config::Get().SrchColumnWidths.clear();
}

}  // namespace
