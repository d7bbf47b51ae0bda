/*
 * Exercises how Trevix3 indexes a library of files on disk, picks entries without repeats and
 * searches the index. The fixture builds a small tree of supported, unsupported and excluded files
 * and opens a database that asks for its folders through a callback, so a test may still change
 * the tree or the settings before the first scan. Scanning fills the archive table, and picking,
 * listing and searching then work on its rows. The files hold a single letter, so names and
 * folders decide the results, not contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/database/trevix3.h"
#include "db_test_util.h"
#include "test_support.h"

namespace fs = std::filesystem;
using dbtest::LogCapture;

namespace {

// A set ignores order but also hides duplicates, so a test that cares about double rows has to
// compare the size of All() as well.
std::set<std::string> Names(const std::vector<ArchiveEntry>& entries) {
  std::set<std::string> out;
  for (const auto& e : entries) out.insert(e.name);
  return out;
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("lib");
    root = dir / "games";
    snapshots = dir / "Snapshots";
    fs::create_directories(root / "sub");
    fs::create_directories(root / "excluded" / "deeper");
    fs::create_directories(root / ".VelvaneExcludeMe");  // a folder of that name excludes nothing
    fs::create_directories(snapshots);
    Touch(root / "Elite.Z80");
    Touch(root / "tapes.TAP");
    Touch(root / "readme.txt");
    Touch(root / "noextension");
    Touch(root / "collection.zip");
    Touch(root / "sub" / "elite2.sna");
    Touch(root / "sub" / "100 percent.tzx");
    // As a regular file this name excludes its folder and everything below it, so both hidden.z80
    // and deeper/hidden2.z80 must stay out of the index.
    Touch(root / "excluded" / ".VelvaneExcludeMe");
    Touch(root / "excluded" / "hidden.z80");
    Touch(root / "excluded" / "deeper" / "hidden2.z80");
    Touch(root / ".VelvaneExcludeMe" / "shown.szx");
    settings.libraryFolders = {root};
    settings.includeDefaultArchive = false;
    settings.snapshotFolder = snapshots;
    Open();
  }
  // Also used to imitate a second program run on the same file. Such a test resets db first, so
  // that the old object is gone before the file is opened again.
  void Open() {
    db = std::make_unique<Trevix3>();
    db->SetStorageMode(1);
    db->SetLibrarySet(1);
    db->SetDatabasePath(dir / "Velvane.sqlite");
    ASSERT_TRUE(db->OpenDatabase());
    db->SetOpen(true);
    // The lambda returns a copy of the settings as they are when it is called, so changes a test
    // makes after SetUp still count.
    db->SetLibrarySettingsSource([this] { return settings; });
  }
  static void Touch(const fs::path& p) { velvtest::WriteFileText(p, "x"); }
  std::string Column(const std::string& sql) {
    std::string out;
    db->GetDatabase().QueryString(sql.c_str(), out);
    return out;
  }
  std::vector<ArchiveEntry> All() {
    std::vector<ArchiveEntry> v;
    db->ListEntries(v, false);
    return v;
  }

  fs::path dir, root, snapshots;
  LibrarySettings settings;
  // Declared after settings and therefore destroyed before it, so the callback does not outlive
  // what it reads.
  std::unique_ptr<Trevix3> db;
};

TEST_F(LibraryTest, ScanFindsSupportedFilesAndHonoursExclusions) {
  LogCapture log;
  db->EnsureScanned();
  EXPECT_TRUE(db->IsScanned());
  // Six of the eleven files remain. readme.txt, noextension, the marker file and the two hidden
  // snapshots drop out, while upper-case extensions such as .Z80 are accepted.
  const std::set<std::string> expected = {
      (root / "Elite.Z80").string(),          (root / "tapes.TAP").string(),
      (root / "collection.zip").string(),     (root / "sub" / "elite2.sna").string(),
      (root / "sub" / "100 percent.tzx").string(), (root / ".VelvaneExcludeMe" / "shown.szx").string()};
  EXPECT_EQ(Names(All()), expected);
  EXPECT_EQ(db->GetFileCount(), 6u);
  EXPECT_EQ(db->GetAddedCount(), 6u);
  EXPECT_EQ(db->GetRemovedCount(), 0u);
  // The snapshots folder is scanned when nothing else was found only.
  EXPECT_EQ(db->GetFolderCounts().count(snapshots), 0u);
  EXPECT_EQ(db->GetFolderCounts().at(root), 6);
  EXPECT_TRUE(log.Contains("[TRV3] Scanning library folder: " + root.string()));
  EXPECT_TRUE(log.Contains("[TRV3] 6 total files in the library, 6 added, 0 no longer in library"));
  EXPECT_TRUE(log.Contains("[TRV3]   6 supported files found in " + root.string()));
  EXPECT_FALSE(log.Contains("Excluding")) << "a sub-folder is skipped silently";
  EXPECT_FALSE(db->IsLiveTableAttached());
  // New rows: no selection yet, an empty last-selection date.
  EXPECT_EQ(Column("SELECT group_concat(DISTINCT arc_selections || '/' || arc_selected || '/' || "
                   "arc_omit || '/' || arc_date_last_selected || '/' || arc_set) FROM archive;"),
            "0/0/0//1");
}

TEST_F(LibraryTest, ExcludedTopFolderIsLoggedAndCountsZero) {
  LogCapture log;
  // The steps are driven by hand because the excluded folder is not among the configured ones. The
  // table is filled only by the last call.
  db->ClearCache();
  db->ScanFolder(root / "excluded");
  db->UpdateArchiveTable();
  EXPECT_TRUE(log.Contains("[TRV3] Excluding following folder from Trevix: \"" +
                           (root / "excluded").string() + "\""));
  // at() throws for an unknown key, so this also requires the excluded folder to be recorded, with
  // a count of 0.
  EXPECT_EQ(db->GetFolderCounts().at(root / "excluded"), 0);
  EXPECT_TRUE(All().empty());
}

TEST_F(LibraryTest, SnapshotsFolderIsScannedWhenNothingElseWasFound) {
  Touch(snapshots / "saved.szx");
  settings.libraryFolders = {dir / "missing"};
  LogCapture log;
  db->EnsureScanned();
  EXPECT_TRUE(log.Contains("[TRV3] Scanning the Velvane snapshots folder: " + snapshots.string()));
  // A folder that does not exist is counted as 0 and does not stop the scan.
  EXPECT_EQ(db->GetFolderCounts().at(dir / "missing"), 0);
  EXPECT_EQ(Names(All()), std::set<std::string>{(snapshots / "saved.szx").string()});
}

TEST_F(LibraryTest, FileReachedTwiceIsOneRowCountedTwice) {
  settings.libraryFolders = {root, root / "sub"};
  db->EnsureScanned();
  EXPECT_EQ(All().size(), 6u);
  // The file count adds up finds, not rows: 6 under root plus 2 again under sub make 8, while the
  // table holds 6.
  EXPECT_EQ(db->GetFileCount(), 8u);
  EXPECT_EQ(db->GetFolderCounts().at(root), 6);
  EXPECT_EQ(db->GetFolderCounts().at(root / "sub"), 2);
}

TEST_F(LibraryTest, RescanRemovesDeletedFilesAndKeepsSelectionState) {
  db->EnsureScanned();
  const std::string elite = (root / "Elite.Z80").string();
  ArchiveEntry entry;
  // The name alone identifies the row; the call fills in the new selection count and date.
  entry.name = elite;
  ASSERT_TRUE(db->MarkSelected(entry));
  EXPECT_EQ(entry.selections, 1);
  EXPECT_EQ(entry.dateLastSelected.size(), 19u);

  fs::remove(root / "tapes.TAP");
  Touch(root / "new.p");
  db->ClearCache();
  db->ScanArchive();
  // Both counters describe this scan only: tapes.TAP went and new.p came.
  EXPECT_EQ(db->GetRemovedCount(), 1u);
  EXPECT_EQ(db->GetAddedCount(), 1u);
  EXPECT_EQ(Column("SELECT arc_selections || '/' || arc_selected FROM archive WHERE arc_name='" +
                   elite + "';"),
            "1/1");
  EXPECT_EQ(Column("SELECT arc_selections || '/' || arc_selected || '/' || "
                   "arc_date_last_selected FROM archive WHERE arc_name LIKE '%new.p';"),
            "0/0/");
}

TEST_F(LibraryTest, RandomPicksRepeatNothingUntilTheCycleEnds) {
  fs::remove_all(root);
  fs::create_directories(root);
  for (const char* n : {"a.z80", "b.z80", "c.z80"}) Touch(root / n);
  db->EnsureScanned();

  // Reads the rows still unselected in this cycle, in arc_sortval order, which is the order in
  // which SelectNext must return them. Step gives 100, SQLITE_ROW, for each row.
  auto sortOrder = [&] {
    std::vector<std::string> order;
    auto stmt = db->GetDatabase().PrepareSQL(
        "SELECT arc_name FROM archive WHERE arc_selected=0 ORDER BY arc_sortval;");
    std::string n;
    while (stmt->Step() == 100 && stmt->GetColumnString(0, n)) order.push_back(n);
    return order;
  };

  ArchiveEntry entry;
  // Without recording the same entry comes back and nothing changes.
  const auto order = sortOrder();
  ASSERT_EQ(order.size(), 3u);
  ASSERT_TRUE(db->SelectNext(entry, false));
  EXPECT_EQ(entry.name, order[0]);
  ASSERT_TRUE(db->SelectNext(entry, false));
  EXPECT_EQ(entry.name, order[0]);
  EXPECT_EQ(Column("SELECT sum(arc_selections) FROM archive;"), "0");

  LogCapture log;
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(db->SelectNext(entry, true));
    EXPECT_EQ(entry.name, order[i]);
    EXPECT_EQ(entry.selections, 1);
  }
  EXPECT_FALSE(log.Contains("All files selected"));
  // The cycle ends not with the third pick but with the fourth, which finds nothing left, clears
  // the selected marks and then picks.
  ASSERT_TRUE(db->SelectNext(entry, true));
  EXPECT_TRUE(log.Contains("[TRV3] All files selected. All files are eligible for selection again."));
  EXPECT_EQ(entry.selections, 2);
  // Four recorded picks in total, but only the first pick of the new cycle is marked as selected.
  EXPECT_EQ(Column("SELECT sum(arc_selections) || '/' || sum(arc_selected) FROM archive;"), "4/1");
  // The order is read again here, because the one read before the reset need not hold for the new
  // cycle.
  const auto next = sortOrder();
  ASSERT_EQ(next.size(), 2u);
  std::set<std::string> cycle = {entry.name, next[0], next[1]};
  EXPECT_EQ(cycle.size(), 3u) << "the new cycle again holds every file once";

  // The cycle continues where it stopped in the next run.
  db.reset();
  Open();
  // The new object has scanned nothing itself. With the rescan off it must go on from the stored
  // rows, and the file count below still has to be 3.
  db->SetRescanDue(false);
  ASSERT_TRUE(db->SelectNext(entry, true));
  EXPECT_EQ(entry.name, next[0]);
  EXPECT_EQ(db->GetFileCount(), 3u);
}

TEST_F(LibraryTest, OmittedRowsAreNeverPickedButStillListed) {
  db->EnsureScanned();
  ASSERT_EQ(db->GetDatabase().Execute("UPDATE archive SET arc_omit=1;"), 0);
  LogCapture log;
  ArchiveEntry entry;
  EXPECT_FALSE(db->SelectNext(entry, true));
  EXPECT_EQ(log.Count("All files selected"), 2) << "the set is reset twice, then nothing";
  // Only picking respects arc_omit; listing, searching and access by position still return these
  // rows.
  EXPECT_EQ(All().size(), 6u);
  std::vector<ArchiveEntry> found;
  EXPECT_EQ(db->Search(found, "elite", false), 2u);
  EXPECT_TRUE(db->GetEntryAt(entry, 0, false));
}

TEST_F(LibraryTest, EntriesByPosition) {
  db->EnsureScanned();
  std::set<std::string> seen;
  ArchiveEntry entry;
  // The file count works as the upper bound only because no folder here is reached twice; with
  // overlapping folders it exceeds the number of rows.
  for (uint64_t i = 0; i < db->GetFileCount(); ++i) {
    ASSERT_TRUE(db->GetEntryAt(entry, i, false));
    seen.insert(entry.name);
  }
  EXPECT_EQ(seen, Names(All()));
  // Positions run from 0 to count - 1. One past the end fails and also empties the entry, so the
  // name from the last round does not linger.
  EXPECT_FALSE(db->GetEntryAt(entry, db->GetFileCount(), false));
  EXPECT_TRUE(entry.name.empty());
  ASSERT_TRUE(db->GetEntryAt(entry, 1, true));
  EXPECT_EQ(entry.selections, 1);
}

TEST(LibraryFilter, SplitsExtensionsAndNameText) {
  struct Case {
    std::string filter;
    std::vector<std::string> extensions;
    std::string name;
  };
  // The lower-case prefix "ext:" starts a comma list that ends at the first space. Its parts
  // become lower case with a dot in front, and empty parts are dropped. The rest is the name, with
  // outer spaces removed and inner runs reduced to one. "EXT:" is not the prefix, so it stays name
  // text.
  const Case cases[] = {
      {"ext:Z80,tap", {".z80", ".tap"}, ""},
      {"ext:z80,SNA  elite", {".z80", ".sna"}, "elite"},
      {"  jet   set willy ", {}, "jet set willy"},
      {"ext:", {}, ""},
      {"ext:,,tzx,", {".tzx"}, ""},
      {"EXT:z80", {}, "EXT:z80"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ext;
    std::string name;
    ParseLibraryFilter(c.filter, ext, name);
    EXPECT_EQ(ext, c.extensions) << c.filter;
    EXPECT_EQ(name, c.name) << c.filter;
  }
}

// No scan is requested here, so the first Search has to fill the index itself, including the two
// files added below.
TEST_F(LibraryTest, SearchByNameAndExtension) {
  Touch(root / "ELITE.tap");
  Touch(root / "1000 games.z80");
  struct Case {
    std::string filter;
    std::set<std::string> names;
  };
  // With both kinds of filter a file must pass each: ELITE.tap matches "elite" but is neither .z80
  // nor .sna. The percent sign acts as a wildcard, so "100%" finds "1000 games.z80" and "100
  // percent.tzx", though neither contains the sign.
  const Case cases[] = {
      {"ext:z80,SNA  elite", {(root / "Elite.Z80").string(), (root / "sub" / "elite2.sna").string()}},
      {"ElItE", {(root / "Elite.Z80").string(), (root / "sub" / "elite2.sna").string(),
                 (root / "ELITE.tap").string()}},
      {"EXT:z80", {}},
      {"100%", {(root / "1000 games.z80").string(), (root / "sub" / "100 percent.tzx").string()}},
      {"ext:zip", {(root / "collection.zip").string()}},
  };
  for (const auto& c : cases) {
    std::vector<ArchiveEntry> found;
    EXPECT_EQ(db->Search(found, c.filter, false), c.names.size()) << c.filter;
    EXPECT_EQ(Names(found), c.names) << c.filter;
  }
  std::vector<ArchiveEntry> all;
  EXPECT_EQ(db->Search(all, "ext:", true), 8u) << "the whole set";
  EXPECT_EQ(all.front().dateAdded.size(), 19u);
}

}  // namespace
