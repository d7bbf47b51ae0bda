// The first version's list file and registry values.

#include <zlib.h>

#include "core/database/config.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "platform/registry.h"
#include "saver_fixture.h"
#include "trevix_import.h"

namespace {

namespace fs = std::filesystem;
using namespace trevix_import;

// Makes list files in memory, imports them into a fresh in-memory database and checks the rows,
// the status and the log. RecordBytes() lays out a record, TrevixFile() compresses the records
// behind a header, and Import() writes the result to disk and hands it to ImportTrevixFile(). The
// lengths form a chain: the header gives that of the first record, and each record that of the
// next, so Length() and RecordBytes() must agree. The last test goes through
// ImportEarlierVersion() instead, which takes the registry values too.
struct Record {
  int64_t added;
  int32_t selections;
  bool selected;
  std::string path;
  // False leaves out the zero byte after the path. Length() leaves it out as well, so the lengths
  // still agree and the missing zero is the one thing wrong.
  bool zero = true;
};

// Lowest byte first, whatever the machine's own order: 24 becomes the bytes 18 00 00 00 in
// hexadecimal.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// The fixed part takes 8 + 4 + 4 + 4 + 1 = 21 bytes, and the path follows it. The length stored
// here belongs to the next record, not to this one.
std::string RecordBytes(const Record& r, uint32_t nextLength) {
  std::string out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(static_cast<uint64_t>(r.added) >> (8 * i)));
  Put32(out, 0);
  Put32(out, nextLength);
  Put32(out, static_cast<uint32_t>(r.selections));
  out.push_back(r.selected ? 1 : 0);
  out += r.path;
  if (r.zero) out.push_back('\0');
  return out;
}

// The 21 fixed bytes, the path and its zero: "/a.z80" gives 21 + 6 + 1 = 28.
uint32_t Length(const Record& r) { return static_cast<uint32_t>(21 + r.path.size() + (r.zero ? 1 : 0)); }

// A list file; `firstLength` and `cut` (bytes dropped from the end) make the
// damaged ones.
std::string TrevixFile(const std::vector<Record>& records, uint32_t offset8 = 24,
                       std::optional<uint32_t> firstLength = std::nullopt) {
  std::string body;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The last record has no successor and stores 0 as the next length.
    body += RecordBytes(records[i], i + 1 < records.size() ? Length(records[i + 1]) : 0);
  }
  // Room for the worst case. compress2 then sets `size` to the bytes really used, and the string
  // is cut to that, so that no filler follows the stream.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string packed(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()), 6),
            Z_OK);
  packed.resize(size);
  // The four letters and five 32-bit numbers make a header of 24 bytes; the compressed stream
  // starts right after it.
  std::string out = "TRVL";
  Put32(out, 24);
  Put32(out, offset8);
  Put32(out, static_cast<uint32_t>(records.size()));
  // A given `firstLength` changes this field alone; the records behind it stay as they were.
  Put32(out, firstLength ? *firstLength : (records.empty() ? 0 : Length(records[0])));
  Put32(out, 0);
  return out + packed;
}

class TrevixImport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("trevix");
    db.SetStorageMode(0);  // in memory
    ASSERT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
  }
  // Uses the same file name each time, so a later call replaces the earlier file. Rows go into set
  // 0 of the test's database.
  TrevixResult Import(const std::string& bytes) {
    velvtest::WriteFileText(dir / "Trevix.dat", bytes);
    return ImportTrevixFile(dir / "Trevix.dat", db.GetDatabase(), 0);
  }
  std::string Query(const std::string& sql) {
    std::string out;
    EXPECT_TRUE(db.GetDatabase().QueryString(sql.c_str(), out)) << sql;
    return out;
  }
  fs::path dir;
  Trevix3 db;
  velvtest::LogCapture log{{"VL1I"}};
};

TEST_F(TrevixImport, GoodFileFillsTheSetWithUtcDates) {
  // The second time is a day plus 3661 seconds, that is 1 hour, 1 minute and 1 second, hence
  // 01:01:01 on 2 January. A conversion to local time would shift both dates wherever the zone is
  // not UTC.
  const std::vector<Record> records = {{0, 3, true, "/games/a.z80"}, {86400 + 3661, 0, false, "/games/b.tap"}};
  const TrevixResult r = Import(TrevixFile(records));
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(CountSet(db.GetDatabase(), 0), 2);
  EXPECT_EQ(Query("select arc_date_added from archive where arc_name='/games/a.z80';"), "1970-01-01 00:00:00");
  EXPECT_EQ(Query("select arc_date_added from archive where arc_name='/games/b.tap';"), "1970-01-02 01:01:01");
  // Joins three columns to check them at once. The record holds no date of last selection, so that
  // column reads "none".
  EXPECT_EQ(Query("select arc_selections || ',' || arc_selected || ',' || arc_date_last_selected from archive "
                  "where arc_name='/games/a.z80';"),
            "3,1,none");
  EXPECT_TRUE(log.Contains("[VL1I] Successfully read information for 2 files from the Trevix state"));
}

TEST_F(TrevixImport, DamagedFilesAreReported) {
  const std::vector<Record> good = {{0, 1, false, "/a.z80"}, {0, 1, false, "/b.z80"}, {0, 1, false, "/c.z80"}};
  std::string truncated = TrevixFile(good);
  // More than the four bytes of zlib's checksum, so the compressed data loses its own end too,
  // while the header stays whole.
  truncated.resize(truncated.size() - 6);
  // The status depends on how far reading gets: "TRVL" alone is shorter than the header and counts
  // as an error opening the file, while 34 bytes with the wrong letters are read and found
  // unsupported.
  struct Case {
    const char* what;
    std::string bytes;
    Status status;
  } cases[] = {
      {"truncated stream", truncated, Status::incomplete},
      {"huge record length", TrevixFile(good, 24, 0x7FFFFFF0u), Status::malformed},
      {"path without its zero", TrevixFile({{0, 1, false, "/a.z80", false}}), Status::malformed},
      {"23 at offset 8", TrevixFile(good, 23), Status::unsupported},
      {"not a list file", std::string("XXXX") + std::string(30, '\0'), Status::unsupported},
      {"short header", "TRVL", Status::error_opening_file},
  };
  for (const Case& c : cases) {
    // Otherwise a message from the case before could satisfy the checks on this one.
    log.Clear();
    const TrevixResult r = Import(c.bytes);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(log.Contains("[VL1I] Error loading Trevix state: " + StatusToString(c.status))) << c.what;
    EXPECT_FALSE(log.Contains("Successfully read")) << c.what;
  }
  // A missing file is no error: nothing is imported and nothing logged.
  log.Clear();
  const TrevixResult none = ImportTrevixFile(dir / "absent.dat", db.GetDatabase(), 0);
  EXPECT_FALSE(none.opened);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TrevixImport, TransactionsOf3999Rows) {
  std::vector<Record> many;
  // 8000 rows are 3999 + 3999 + 2 and so need three transactions; with 4000 rows in each, two
  // would do.
  for (int i = 0; i < 8000; ++i) many.push_back({i, 0, false, "/f" + std::to_string(i) + ".z80"});
  const TrevixResult r = Import(TrevixFile(many));
  EXPECT_EQ(r.status, Status::ok);
  EXPECT_EQ(r.imported, 8000);
  EXPECT_EQ(r.transactions, 3);
}

TEST_F(TrevixImport, RegistryValuesAndAPopulatedSet) {
  const fs::path reg = platform::RegistryFilePath("Software\\Harrowmere Software\\Velvane");
  ASSERT_FALSE(reg.empty());
  fs::create_directories(reg.parent_path());
  // 303 characters in all, which must arrive uncut.
  const std::string longFolder = "/x/" + std::string(300, 'a');
  velvtest::WriteFileText(reg, "Play Selection=1\nPlay Mode=2\nPlay Time=30\nArchive Folder=" + longFolder +
                                   "\nHot Key=113\nEmulate AY=0\nLog=1\n");
  Config& config = Config::Get();
  // Set before the import to values that differ from the file's, so that a value taken over can be
  // told from one left alone: the 2 is refused and this 1 stays, while EmulateAY turns false.
  config.PlayMode = 1;
  config.EmulateAY = true;
  velvtest::WriteFileText(dir / "Trevix.dat", TrevixFile({{0, 0, false, "/a.z80"}}));
  // One row is enough to make the set count as populated. The list file is then passed over,
  // though it is good, while the registry values are still imported.
  ASSERT_EQ(db.GetDatabase().Execute("insert into archive (arc_set, arc_name) values (0, '/old.z80');"), 0);
  EXPECT_TRUE(ImportEarlierVersion(config, db.GetDatabase(), 0, dir / "Trevix.dat"));
  EXPECT_TRUE(log.Contains("[VL1I] Not importing VL1's file list as it's already populated for VL2"));
  EXPECT_TRUE(log.Contains("[VL1I] Imported configuration from VL1 registry"));
  // Still the one row inserted above; "/a.z80" was not added.
  EXPECT_EQ(CountSet(db.GetDatabase(), 0), 1);
  EXPECT_EQ(config.PlaySelection, 1);
  EXPECT_EQ(config.PlayMode, 1);  // 2 is not stored
  EXPECT_EQ(config.PlayTime, 30);
  EXPECT_EQ(config.ArchiveFolder, fs::path(longFolder));
  EXPECT_EQ(config.HotKey, 113);
  EXPECT_FALSE(config.EmulateAY);
  EXPECT_TRUE(config.Log);
  // The registry file and the shared Config outlast this test, so both are put back for whatever
  // runs after it.
  fs::remove(reg);
  config.Log = false;
  config.EmulateAY = true;
  config.HotKey = 0x70;
  config.PlayTime = 120;
  config.PlaySelection = 0;
  config.ArchiveFolder.clear();
}

}  // namespace
