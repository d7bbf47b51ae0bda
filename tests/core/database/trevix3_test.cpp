/*
 * Checks how the application database is opened, created, upgraded and closed, including files
 * that are damaged, locked, unreachable or of a later layout. Most tests prepare a file first,
 * often through a raw connection, then open it with the same sequence of calls and inspect the
 * file, the log or the connection afterwards. The result of opening and the open flag are
 * separate: opening can fail while the connection remains usable. Damage is noticed while the
 * database is in use but acted on at closing, so the order of reading, closing and checking
 * matters. Inner scopes close one connection before the next step touches the file.
 */
#include "core/database/trevix3.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "db_test_util.h"
#include "test_support.h"

namespace fs = std::filesystem;
using dbtest::LogCapture;
using dbtest::RawDb;

namespace {

// Opens a Trevix3 as the application does at start-up.
bool OpenLikeTheApplication(Trevix3& db, const fs::path& path, bool wal = true) {
  // The mode, library set, journal choice and path are set before OpenDatabase. Any earlier
  // database is closed before the path changes.
  db.SetStorageMode(1);
  db.SetLibrarySet(1);
  db.SetUseWAL(wal);
  db.CloseDatabase();
  db.SetDatabasePath(path);
  bool ok = db.OpenDatabase();
  // The open flag follows the handle, not ok, so a database whose schema failed still counts as
  // open.
  db.SetOpen(db.GetDatabase().HasHandle());
  return ok;
}

// Overwrites the root page of a table with junk, so reading it fails with 11.
void DamageTable(const fs::path& path, const std::string& table) {
  int64_t root = 0;
  int64_t pageSize = 0;
  {
    // The scope closes this connection before the file is overwritten behind SQLite's back.
    RawDb raw(path);
    root = raw.Int("SELECT rootpage FROM sqlite_master WHERE name='" + table + "';");
    pageSize = raw.Int("PRAGMA page_size;");
    // Moves the pages from the write-ahead log into the main file and empties the log. An intact
    // copy of the page left in the log would be read in place of the junk.
    raw.Exec("PRAGMA wal_checkpoint(TRUNCATE);");
  }
  // Page 1 holds the file header and the schema. Junk there would stop the file from being
  // recognised at all, a different case from one damaged table.
  ASSERT_GT(root, 1);
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // With pages of 16384 bytes, a root page of 5 starts at 4 * 16384 = 65536.
  f.seekp(static_cast<std::streamoff>((root - 1) * pageSize));
  std::string junk(static_cast<size_t>(pageSize), '\xA5');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Only names the path and creates no file there, so a test can begin with no database or put its
// own file in place.
class Trevix3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("trv");
    path = dir / "Velvane.sqlite";
  }
  fs::path dir;
  fs::path path;
};

TEST_F(Trevix3Test, NewDatabaseHasTheWholeSchema) {
  // The finished file is read with the separate sqlite3 program, so the checks do not rely on the
  // wrapper under test.
  VELV_REQUIRE_TOOL("sqlite3");
  {
    Trevix3 db;
    ASSERT_TRUE(OpenLikeTheApplication(db, path));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_FALSE(db.GetDatabase().InTransaction());
  }
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(dbtest::Sqlite3Tool(path, "PRAGMA user_version;"), "1");
  EXPECT_EQ(dbtest::Sqlite3Tool(path, "PRAGMA journal_mode;"), "wal");
  EXPECT_EQ(dbtest::Sqlite3Tool(path, "PRAGMA page_size;"), "16384");
  std::string tables;
  // The rows of sqlite_master are read by rowid, in order of creation, so this comparison covers
  // the order of TableNames as well as the names.
  for (const char* t : Trevix3::TableNames()) tables += std::string(tables.empty() ? "" : "|") + t;
  EXPECT_EQ(dbtest::Sqlite3Tool(path, "SELECT group_concat(name, '|') FROM (SELECT name FROM "
                                      "sqlite_master WHERE type='table' ORDER BY rowid);"),
            tables);
  EXPECT_EQ(Trevix3::TableNames().size(), 19u);
  EXPECT_EQ(dbtest::Sqlite3Tool(path, "SELECT cfg_key || '=' || cfg_value FROM configuration;"),
            "created by=Velvane 2.0.7");
  // Declared column types exactly as created, for a table of each shape.
  EXPECT_EQ(dbtest::Sqlite3Tool(path, "SELECT group_concat(name || ':' || type, ',') FROM "
                                      "pragma_table_info('breakpoints');"),
            "brk_id:,brk_machine:INTEGER,brk_type:INTEGER,brk_address:INTEGER,"
            "brk_addressmask:INTEGER,brk_rom:INTEGER,brk_ram:INTEGER,brk_enabled:INTEGER,"
            "brk_oneshot:INTEGER,brk_condition:TEXT,brk_hitcounttype:INTEGER,"
            "brk_hitcount:INTEGER,brk_hitcountparam:INTEGER,brk_text:TEXT");
  EXPECT_EQ(dbtest::Sqlite3Tool(path, "SELECT group_concat(name || ':' || type, ',') FROM "
                                      "pragma_table_info('archive');"),
            "arc_id:INTEGER,arc_set:INTEGER,arc_name:TEXT,arc_date_added:TEXT,"
            "arc_selections:INTEGER,arc_selected:INTEGER,arc_omit:INTEGER,"
            "arc_date_last_selected:TEXT,arc_sortval:INTEGER");
}

TEST_F(Trevix3Test, SecondOpeningChangesNothingAndDropsTheOldFileTable) {
  {
    Trevix3 db;
    ASSERT_TRUE(OpenLikeTheApplication(db, path));
  }
  {
    RawDb raw(path);
    // Changes the value that the first opening stored. If the second opening wrote it again,
    // "first run" would be gone, and a duplicate row would show in the count.
    raw.Exec("UPDATE configuration SET cfg_value='first run' WHERE cfg_key='created by';");
    raw.Exec("INSERT INTO guiconfig VALUES('Key', 'Value');");
    raw.Exec("CREATE TABLE file(x);");
  }
  {
    Trevix3 db;
    ASSERT_TRUE(OpenLikeTheApplication(db, path));
  }
  RawDb raw(path);
  EXPECT_EQ(raw.Text("SELECT cfg_value FROM configuration WHERE cfg_key='created by';"),
            "first run");
  EXPECT_EQ(raw.Int("SELECT count(*) FROM configuration;"), 1);
  EXPECT_EQ(raw.Text("SELECT cfg_value FROM guiconfig;"), "Value");
  EXPECT_EQ(raw.Int("PRAGMA user_version;"), 1);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM sqlite_master WHERE name='file';"), 0);
}

// A file of a later layout is read only: no table, column, journal mode or
// version is written, and every write fails.
TEST_F(Trevix3Test, LaterVersionIsOnlyRead) {
  {
    RawDb raw(path);
    raw.Exec("PRAGMA user_version=2; CREATE TABLE file(x); CREATE TABLE snapcustom (snc_uuid "
             "TEXT, snc_displayname TEXT, snc_model INTEGER, snc_peripherals INTEGER, "
             "snc_ambiguousmodel INTEGER, UNIQUE(snc_uuid)); INSERT INTO snapcustom "
             "VALUES('u', 'd', 1, 2, 0);");
  }
  // Taken once the raw connection is closed. Comparing all bytes also covers changes that no query
  // here asks about, such as dropping the file table.
  const auto before = velvtest::ReadFileBytes(path);
  {
    Trevix3 db;
    ASSERT_TRUE(OpenLikeTheApplication(db, path));
    EXPECT_TRUE(db.IsReadOnly());
    std::string name;
    EXPECT_TRUE(db.GetDatabase().QueryString("SELECT snc_displayname FROM snapcustom;", name));
    EXPECT_EQ(name, "d");
    // Opening succeeds and reading works, so a caller learns of the read-only state only from
    // IsReadOnly or from a failing write like this one.
    EXPECT_NE(db.GetDatabase().Execute("INSERT INTO snapcustom VALUES('v', 'e', 1, 2, 0);"), 0);
    db.CloseDatabase();
  }
  EXPECT_EQ(velvtest::ReadFileBytes(path), before);
}

TEST_F(Trevix3Test, OldSnapcustomGainsItsColumn) {
  {
    RawDb raw(path);
    raw.Exec("PRAGMA user_version=1; CREATE TABLE snapcustom (snc_uuid "
             "TEXT, snc_displayname TEXT, snc_model INTEGER, snc_peripherals INTEGER, "
             "snc_ambiguousmodel INTEGER, UNIQUE(snc_uuid)); INSERT INTO snapcustom "
             "VALUES('u', 'd', 1, 2, 0);");
  }
  Trevix3 db;
  ASSERT_TRUE(OpenLikeTheApplication(db, path));
  EXPECT_FALSE(db.IsReadOnly());
  std::string profile = "unset";
  // QueryString fails on NULL, so this success shows that the row stored earlier got an empty text
  // in the added column.
  EXPECT_TRUE(db.GetDatabase().QueryString("SELECT snc_profile FROM snapcustom;", profile));
  EXPECT_EQ(profile, "");
}

TEST_F(Trevix3Test, PortableModeKeepsTheDefaultJournal) {
  Trevix3 db;
  ASSERT_TRUE(OpenLikeTheApplication(db, path, /*wal=*/false));
  std::string mode;
  ASSERT_TRUE(db.GetDatabase().QueryString("PRAGMA journal_mode;", mode));
  // This is SQLite's own default, which shows that no journal mode was set when WAL is off.
  EXPECT_EQ(mode, "delete");
}

TEST_F(Trevix3Test, MemoryDatabaseNeverTouchesAFile) {
  Trevix3 db;
  db.SetStorageMode(0);
  // The path is given although the mode is memory, to show that it is ignored.
  db.SetDatabasePath(path);
  ASSERT_TRUE(db.OpenDatabase());
  db.SetOpen(true);
  int32_t tables = 0;
  ASSERT_TRUE(db.GetDatabase().QueryInt(
      "SELECT count(*) FROM sqlite_master WHERE type='table';", tables));
  EXPECT_EQ(tables, 19);
  // Plants the result of a damaged database, for which closing would move a file aside. Here there
  // is no file to move, and the folder must stay empty.
  db.GetDatabase().StoreResult(11);
  db.CloseDatabase();
  EXPECT_FALSE(db.IsOpen());
  db.CloseDatabase();  // a second closing does nothing
  EXPECT_TRUE(fs::is_empty(dir));
}

// A schema text that fails must not leave its transaction open: every later
// write of the run would otherwise be rolled back with it.
TEST_F(Trevix3Test, FailedSchemaIsRolledBackAndLaterWritesLast) {
  {
    RawDb raw(path);
    // An index named like a table of the schema makes its CREATE fail.
    raw.Exec("PRAGMA user_version=1; CREATE TABLE other(x); CREATE INDEX log ON other(x);");
  }
  // Capturing starts before the opening, because the message is written during it.
  LogCapture log;
  {
    Trevix3 db;
    EXPECT_FALSE(OpenLikeTheApplication(db, path));
    EXPECT_TRUE(db.IsOpen()) << "the connection is there; the program goes on";
    EXPECT_FALSE(db.GetDatabase().InTransaction());
    EXPECT_TRUE(log.Contains("[TRV3] Unable to create the tables of the database \"" +
                             path.string() + "\": there is already an index named log"));
    // If the failed schema left its transaction open, this insert would still succeed but be lost
    // at closing. The 42 is therefore read back through a new connection.
    ASSERT_EQ(db.GetDatabase().Execute("INSERT INTO other VALUES(42);"), 0);
  }
  RawDb raw(path);
  EXPECT_EQ(raw.Int("SELECT x FROM other;"), 42);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM sqlite_master WHERE name='configuration';"), 0)
      << "the tables of the failed transaction were not committed";
}

TEST_F(Trevix3Test, FolderThatCannotHoldTheFileLeavesTheProgramRunning) {
  velvtest::WriteFileText(dir / "plain", "not a folder");
  LogCapture log;
  Trevix3 db;
  EXPECT_FALSE(OpenLikeTheApplication(db, dir / "plain" / "Velvane.sqlite"));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_TRUE(log.Contains("[TRV3] Unable to open the database \"" +
                           (dir / "plain" / "Velvane.sqlite").string() +
                           "\": unable to open database file (result 14)"));
  // Everything copes without a connection.
  int64_t id = -1;
  EXPECT_FALSE(db.InsertBlob({1, 2, 3}, 0, false, "x", id));
  // InsertBlob sets the id to 0 even when it fails, so the -1 from before does not survive. A
  // caller can take 0 as nothing stored.
  EXPECT_EQ(id, 0);
  EXPECT_EQ(db.GetLogCount(), 0);
  ArchiveEntry entry;
  EXPECT_FALSE(db.SelectNext(entry, true));
  db.CloseDatabase();
}

// One kind of damage. The expected result also decides how the file is made: 26 writes plain text,
// 11 builds a real database and spoils its log table. The name ends up in the test's name.
struct DamagedCase {
  const char* name;
  int32_t expectedResult;
  bool openFails;
};

class Trevix3DamagedTest : public Trevix3Test,
                           public ::testing::WithParamInterface<DamagedCase> {};

// A damaged file (11) or a file that is not a database (26) is moved aside,
// with its companion files, to the next free "_corrupted_N" name when the
// database closes; the next start creates a fresh file.
TEST_P(Trevix3DamagedTest, IsMovedAsideAtClosingAndRecreatedAtTheNextStart) {
  const DamagedCase& c = GetParam();
  std::vector<uint8_t> original;
  if (c.expectedResult == 26) {
    velvtest::WriteFileText(path, std::string(20000, 'n'));
  } else {
    {
      Trevix3 db;
      ASSERT_TRUE(OpenLikeTheApplication(db, path));
      for (int i = 0; i < 50; ++i)
        db.GetDatabase().Execute("INSERT INTO log VALUES(0, '2026', '[TEST] a line of text');");
    }
    DamageTable(path, "log");
  }
  // Read after the damage is done, so it can be compared with the file that is moved aside.
  original = velvtest::ReadFileBytes(path);
  // Takes the first free name, so the move has to go on to number 2. The text is 17 bytes long,
  // which is checked later to show that it was not overwritten.
  velvtest::WriteFileText(dir / "Velvane.sqlite_corrupted_1.sqlite", "an earlier victim");

  LogCapture log;
  // Another program reading the file keeps its WAL and shared-memory files
  // alive past our closing.
  RawDb other(path);
  if (c.expectedResult == 11) {
    // A read in WAL mode opens the -wal and -shm files. SQLite deletes them when the last
    // connection closes, so this one must stay open until the database under test has closed.
    ASSERT_EQ(other.Text("PRAGMA user_version;"), "1");
  }
  {
    Trevix3 db;
    EXPECT_EQ(OpenLikeTheApplication(db, path), !c.openFails);
    ASSERT_TRUE(db.IsOpen());
    if (!c.openFails) {
      // Opening does not read the log table, so this count is what meets the damage. It must come
      // before the corruption checks below.
      EXPECT_EQ(db.GetLogCount(), 0) << "the damaged table cannot be counted";
    }
    EXPECT_TRUE(db.GetDatabase().IsCorrupt());
    EXPECT_EQ(db.GetDatabase().GetLastResult(), c.expectedResult);
    if (c.expectedResult == 11) {
      ASSERT_TRUE(fs::exists(path.string() + "-wal"));
      ASSERT_TRUE(fs::exists(path.string() + "-shm"));
    } else {
      EXPECT_TRUE(log.Contains("(result 26)"));
    }
    db.CloseDatabase();
  }
  other.Close();
  const fs::path moved = dir / "Velvane.sqlite_corrupted_2.sqlite";
  ASSERT_TRUE(fs::exists(moved));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "Velvane.sqlite_corrupted_1.sqlite").size(), 17u);
  if (c.expectedResult == 26) {
    EXPECT_EQ(velvtest::ReadFileBytes(moved), original) << "nothing of the file is lost";
  } else {
    // The companions take the new name plus their suffix. SQLite finds a log by the name of its
    // database, so one left behind could be taken for part of the next file.
    EXPECT_TRUE(fs::exists(moved.string() + "-wal"));
    EXPECT_TRUE(fs::exists(moved.string() + "-shm"));
  }
  EXPECT_FALSE(fs::exists(path.string() + "-wal"));
  EXPECT_FALSE(fs::exists(path.string() + "-shm"));
  EXPECT_FALSE(fs::exists(path.string() + "-journal"));
  EXPECT_TRUE(log.Contains("[TRV3] Moved the damaged database \"" + path.string() + "\" to \"" +
                           moved.string() + "\""));

  // Nothing is left at the path, so this start creates a new database, with an empty log and
  // without the corruption flag.
  Trevix3 fresh;
  ASSERT_TRUE(OpenLikeTheApplication(fresh, path));
  EXPECT_FALSE(fresh.GetDatabase().IsCorrupt());
  EXPECT_EQ(fresh.GetLogCount(), 0);
  int64_t id = 0;
  EXPECT_TRUE(fresh.InsertBlob({1, 2, 3}, 0, false, "after", id));
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, Trevix3DamagedTest,
                         ::testing::Values(DamagedCase{"corrupt", 11, false},
                                           DamagedCase{"notadatabase", 26, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Trevix3Test, TruncatedFileIsTakenAsDamaged) {
  {
    Trevix3 db;
    ASSERT_TRUE(OpenLikeTheApplication(db, path, /*wal=*/false));
    // Declared after db, so it is destroyed first and commits the 200 rows before the database
    // closes.
    DbTransaction tx(db.GetDatabase());
    for (int i = 0; i < 200; ++i)
      db.GetDatabase().Execute("INSERT INTO log VALUES(0, '2026', '[TEST] a line of text');");
  }
  const auto size = fs::file_size(path);
  // Cuts the file in the middle of a page. For a file of 655360 bytes, 327780 remain, and the
  // header still promises the full number of pages.
  fs::resize_file(path, size / 2 + 100);
  Trevix3 db;
  // The result is deliberately left unchecked, as the test needs only a connection. The query
  // below is what must fail.
  OpenLikeTheApplication(db, path, false);
  ASSERT_TRUE(db.IsOpen());
  std::string text;
  // Joining the text of all rows forces SQLite to read the whole table, including pages that are
  // no longer there.
  EXPECT_FALSE(db.GetDatabase().QueryString("SELECT group_concat(log_text) FROM log;", text));
  EXPECT_EQ(db.GetDatabase().GetLastResult(), 11);
  EXPECT_TRUE(db.GetDatabase().IsCorrupt());
  db.CloseDatabase();
  EXPECT_TRUE(fs::exists(dir / "Velvane.sqlite_corrupted_1.sqlite"));
}

// Another program holding the write lock past the start-up's wait: the
// opening fails with a clear line, nothing stored is lost, and once the lock is gone
// the program writes again.
TEST_F(Trevix3Test, LockedDatabaseFailsCleanlyAndRecovers) {
  {
    Trevix3 db;
    ASSERT_TRUE(OpenLikeTheApplication(db, path));
    int64_t id = 0;
    ASSERT_TRUE(db.InsertBlob({9, 9, 9}, 0, false, "kept", id));
  }
  RawDb other(path);
  // BEGIN IMMEDIATE takes the write lock at once and keeps it until the COMMIT further down.
  // Reading remains possible in WAL mode.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO guiconfig VALUES('a', 'b');"), SQLITE_OK);
  LogCapture log;
  Trevix3 db;
  auto start = std::chrono::steady_clock::now();
  // A steady clock is used around this call, as changes to the system time cannot disturb it. The
  // limit of 1900 ms leaves a little room below the 2 seconds named in the log line.
  EXPECT_FALSE(OpenLikeTheApplication(db, path));
  // The opening waits as long as the write at exit would, then says so.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_TRUE(db.IsOpen());
  EXPECT_FALSE(db.GetDatabase().InTransaction());
  EXPECT_TRUE(log.Contains("[TRV3] The database \"" + path.string() +
                           "\" is held by another program: gave up waiting for it after 2 "
                           "seconds, as long as the write at exit waits, and going on with what "
                           "can be read"));

  // Shortens the wait, so the blocked insert below fails after about 100 ms.
  db.GetDatabase().SetBusyTimeout(100);
  int64_t id = 0;
  EXPECT_FALSE(db.InsertBlob({1}, 0, false, "blocked", id));
  EXPECT_TRUE(log.Contains("[TRV3] Unable to store a blob of 1 bytes: database is locked"));
  ASSERT_EQ(other.Exec("COMMIT;"), SQLITE_OK);
  other.Close();

  // The same connection writes again without being reopened, so the failed opening left nothing in
  // the way.
  EXPECT_TRUE(db.InsertBlob({1}, 0, false, "later", id));
  std::string label, stamp;
  std::vector<uint8_t> data;
  EXPECT_TRUE(db.ReadBlob(1, "test", label, stamp, data));
  EXPECT_EQ(label, "kept");
  db.CloseDatabase();
  RawDb check(path);
  // The two are "kept" and "later", so the blocked insert left no row behind. The other program's
  // row is there too.
  EXPECT_EQ(check.Int("SELECT count(*) FROM blob;"), 2);
  EXPECT_EQ(check.Text("SELECT cfg_value FROM guiconfig WHERE cfg_key='a';"), "b");
}

}  // namespace
