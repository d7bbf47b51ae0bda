// The console program's library is its own: the screen saver's records in
// the shared database (which files it has shown, and how often) stay as they
// were when a script of the console program scans and searches the library.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/trevix3.h"
#include "run_velvcon.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

// Seeds a database file with set 0 rows and settings, lets the console program run against it,
// then opens the same file again to compare. The inner block ends before the run, so the seeding
// objects are destroyed by then.
TEST(VelvconLibrary, LeavesTheScreenSaversRecordsAlone) {
  const fs::path dir = velvtest::MakeTempDir("libset");
  const fs::path config = velvtest::MakeTempDir("config");
  const fs::path saverFiles = velvtest::MakeTempDir("saverlib");
  const fs::path ownFiles = velvtest::MakeTempDir("ownlib");
  // 49179 bytes is the size of a 48K .sna snapshot: a 27-byte header and 49152 bytes of RAM.
  velvtest::WriteFileBytes(saverFiles / "saver one.sna", std::vector<uint8_t>(49179, 0));
  velvtest::WriteFileBytes(saverFiles / "saver two.sna", std::vector<uint8_t>(49179, 0));
  velvtest::WriteFileBytes(ownFiles / "mine.sna", std::vector<uint8_t>(49179, 0));
  const fs::path database = config / "Harrowmere" / "Velvane.sqlite";
  fs::create_directories(database.parent_path());
  {
    // The saver's library: set 0, one file shown three times.
    Trevix3 db;
    // Mode and path are set before OpenDatabase, so that it opens the file under the config
    // folder.
    db.SetStorageMode(Trevix3::kStorageFile);
    db.SetDatabasePath(database);
    ASSERT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
    ASSERT_EQ(db.GetDatabase().Execute(
                  "INSERT INTO archive (arc_set, arc_name, arc_date_added, arc_selections, arc_selected, "
                  "arc_omit, arc_date_last_selected, arc_sortval) VALUES "
                  "(0, '" + (saverFiles / "saver one.sna").string() + "', '2026-01-01 10:00:00', 3, 1, 0, "
                  "'2026-01-02 10:00:00', 1), "
                  "(0, '" + (saverFiles / "saver two.sna").string() + "', '2026-01-01 10:00:00', 0, 0, 0, '', 2);"),
              0);
    // The folder to scan holds neither of the set 0 files, so their names could reach the output
    // only from the seeded rows.
    ConfigSerialiser serialiser(Config::Get(), &db.GetDatabase());
    ASSERT_TRUE(serialiser.WriteKey("ArchiveFolder", ownFiles));
    // With the default archive left in, its files could add to the counts expected below.
    ASSERT_TRUE(serialiser.WriteKey("IncludeDefaultArchive", false));
    ASSERT_TRUE(serialiser.WriteKey("ArchiveRescanBeforeUse", true));
  }
  // Lua's print puts a tab between its arguments, hence the \t in the expected text.
  // files_in_library stands last in its call, so all three of its results are printed.
  const auto run = RunVelvcon(
      {"--machine", "48k", "--postscript",
       "print('counts', velv.files_in_library()) for _, f in ipairs(velv.find_in_library('')) do "
       "print('found', f) end"},
      dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  // Its own folder: one file found, added, none removed.
  EXPECT_TRUE(Contains(run.output, "counts\t1\t1\t0")) << run.output;
  EXPECT_TRUE(Contains(run.output, "found\t" + (ownFiles / "mine.sna").string())) << run.output;
  EXPECT_FALSE(Contains(run.output, "saver one")) << run.output;

  Trevix3 db;
  db.SetStorageMode(Trevix3::kStorageFile);
  db.SetDatabasePath(database);
  ASSERT_TRUE(db.OpenDatabase());
  int32_t rows = 0;
  ASSERT_TRUE(db.GetDatabase().QueryInt("SELECT COUNT(*) FROM archive WHERE arc_set=0;", rows));
  EXPECT_EQ(rows, 2);
  int32_t shown = 0;
  // The pattern skips the temporary folder's path and matches one seeded row, inserted with a
  // count of 3.
  ASSERT_TRUE(db.GetDatabase().QueryInt(
      "SELECT arc_selections FROM archive WHERE arc_set=0 AND arc_name LIKE '%saver one.sna';", shown));
  EXPECT_EQ(shown, 3);
  // This row shows that the run wrote to this very database, so the unchanged set 0 is not the
  // result of it using another file.
  ASSERT_TRUE(db.GetDatabase().QueryInt("SELECT COUNT(*) FROM archive WHERE arc_set=1;", rows));
  EXPECT_EQ(rows, 1);
}

}  // namespace
