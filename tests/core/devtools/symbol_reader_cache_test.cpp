// The symbol reader cache on a real database file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/database/trevix3.h"
#include "core/devtools/symbol_reader.h"
#include "core/devtools/symbol_reader_cache.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a new fixture object, and so its own temporary directory and its own open
// database file, which lets the row counts below be exact. A fatal failure in SetUp skips the test
// body, but TearDown still runs.
class SymbolCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("symcache");
    // Storage mode and path are set before OpenDatabase, which has to know them to open the file.
    db.SetStorageMode(Trevix3::kStorageFile);
    db.SetDatabasePath(dir / "Velvane.sqlite");
    ASSERT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
  }
  void TearDown() override { db.CloseDatabase(); }

  int64_t Count(const char* sql) {
    // The result of the query is not checked. Minus one is a value no COUNT(*) gives, so a failed
    // query that leaves n alone cannot pass for an empty table.
    int64_t n = -1;
    db.GetDatabase().QueryInt64(sql, n);
    return n;
  }
  fs::path WriteSymbols(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    velvtest::WriteFileText(p, text);
    return p;
  }

  fs::path dir;
  Trevix3 db;
};

TEST_F(SymbolCacheTest, StoreThenLoadThenStaleAfterTouch) {
  const fs::path file = WriteSymbols("game.sym", "start: EQU 0x00008000\nloop: EQU 0x00008003\n");
  SymbolReaderCache cache(&db);
  SymbolReader parsed;
  ASSERT_TRUE(parsed.LoadSymbolFile(20, AssemblerImportType::automatic, file));
  cache.StoreContainer(file, parsed, SymbolReader::kSymbols);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM dbgcache;"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob WHERE blb_type=2;"), 1);
  // Works as a plain column read because the table holds one row. The file was parsed as
  // automatic, yet the entry keeps the detected type, which comes back below as sjasmplus.
  EXPECT_EQ(Count("SELECT dch_srctype FROM dbgcache;"), 1);

  SymbolReader cached;
  ASSERT_TRUE(cache.LoadContainer(file, cached, SymbolReader::kSymbols));
  EXPECT_EQ(cached.GetSymbolType(), AssemblerImportType::sjasmplus);
  PageDescriptor at;
  ASSERT_TRUE(cached.FindAddress("loop", at));
  EXPECT_EQ(at.address, 0x8003);
  // 0x8003 lies between 0x8000 and 0xBFFF, so default paging put it in RAM page 2; the page has to
  // survive the trip through the blob.
  EXPECT_EQ(at.ramPage, RAMPage::page_2);
  // Stored as symbols, it is not a listing.
  SymbolReader other;
  EXPECT_FALSE(cache.LoadContainer(file, other, SymbolReader::kListing));

  // A new last-write time makes the entry stale: it goes, blob and all.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
  // The shift is ten seconds because cache times are shown in whole seconds; a smaller one could
  // be lost in rounding.
  EXPECT_FALSE(cache.LoadContainer(file, cached, SymbolReader::kSymbols));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM dbgcache;"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob;"), 0);
  // A missing file is stale too.
  cache.StoreContainer(file, parsed, SymbolReader::kSymbols);
  // Removed only after the store, since nothing is stored for a file that does not exist.
  fs::remove(file);
  EXPECT_FALSE(cache.LoadContainer(file, cached, SymbolReader::kSymbols));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM dbgcache;"), 0);
}

TEST_F(SymbolCacheTest, OneEntryPerFileWhateverTheLetterCase) {
  const fs::path lower = WriteSymbols("rom_a.sym", "a: EQU 0x00000038\n");
  const fs::path upper = WriteSymbols("ROM_A.SYM", "b: EQU 0x00000066\n");
  const fs::path lookalike = WriteSymbols("romxa.sym", "c: EQU 0x00000008\n");
  SymbolReaderCache cache(&db);
  SymbolReader a, b, c;
  ASSERT_TRUE(a.LoadSymbolFile(0, AssemblerImportType::automatic, lower));
  ASSERT_TRUE(b.LoadSymbolFile(0, AssemblerImportType::automatic, upper));
  ASSERT_TRUE(c.LoadSymbolFile(0, AssemblerImportType::automatic, lookalike));
  // The look-alike goes in first on purpose: if storing "rom_a.sym" took "_" as a wildcard, it
  // would then delete this entry and leave one row, not two.
  cache.StoreContainer(lookalike, c, SymbolReader::kSymbols);
  cache.StoreContainer(lower, a, SymbolReader::kSymbols);
  cache.StoreContainer(upper, b, SymbolReader::kSymbols);
  // The two spellings of one name leave one entry; the look-alike whose
  // name only matches "_" as a wildcard keeps its own.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM dbgcache;"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob;"), 2);
  SymbolReader out;
  // The upper-case file was stored last and replaced this entry. The load misses, and it must not
  // remove the entry of the other spelling, which the next line still finds.
  EXPECT_FALSE(cache.LoadContainer(lower, out, SymbolReader::kSymbols));
  EXPECT_TRUE(cache.LoadContainer(upper, out, SymbolReader::kSymbols));
  EXPECT_TRUE(cache.LoadContainer(lookalike, out, SymbolReader::kSymbols));

  std::vector<CachedSymbolFile> rows;
  ASSERT_TRUE(cache.ListCached(rows));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_GT(row.uncompressedSize, 0);
    EXPECT_GT(row.storedSize, 0);
    EXPECT_EQ(row.timeText, FormatCacheFileTime(row.fileTime));
  }

  // ClearAll passes on the result of the vacuum, where SQLite's 0 (OK) and 101 (DONE) both mean
  // success.
  const int32_t vacuum = cache.ClearAll();
  EXPECT_TRUE(vacuum == 0 || vacuum == 101) << vacuum;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM dbgcache;"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob;"), 0);
  // rows still holds two entries here, so an empty result shows that ListCached replaces the
  // vector's content.
  ASSERT_TRUE(cache.ListCached(rows));
  EXPECT_TRUE(rows.empty());
}

TEST_F(SymbolCacheTest, NothingStoredForAnEmptyReaderOrAMissingFile) {
  const fs::path file = WriteSymbols("none.sym", "05:0000 main\nnothing\n");
  SymbolReaderCache cache(&db);
  SymbolReader empty;
  // The file exists and has a readable line, but this reader never parsed it; the empty reader
  // alone prevents the store. The second store turns this round, with a filled reader and no file.
  cache.StoreContainer(file, empty, SymbolReader::kSymbols);
  SymbolReader some;
  some.AddSymbol(PageDescriptor{0x8000}, "x");
  cache.StoreContainer(dir / "missing.sym", some, SymbolReader::kSymbols);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM dbgcache;"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob;"), 0);
}

TEST_F(SymbolCacheTest, DamagedBlobIsRefused) {
  const fs::path file = WriteSymbols("bad.lst", "# file opened: x\n");
  SymbolReaderCache cache(&db);
  SymbolReader reader;
  reader.AddListingLine(PageDescriptor{0x8000}, "ld a,1");
  reader.SetListingType(AssemblerImportType::sjasmplus);
  cache.StoreContainer(file, reader, SymbolReader::kListing);
  ASSERT_EQ(Count("SELECT COUNT(*) FROM dbgcache WHERE dch_type=1;"), 1);
  // A count of four billion entries over a handful of bytes, stored plain.
  ASSERT_EQ(db.GetDatabase().Execute(
                "UPDATE blob SET blb_compression=0, blb_originalsize=8, "
                "blb_data=X'4301FFFFFFFF0000';"),
            0);
  // The file on disk is untouched, so the entry is not stale and the load gets as far as the blob.
  // Eight bytes are the six of the header and two more, too few for even a record with an empty
  // text, which takes seven.
  SymbolReader out;
  EXPECT_FALSE(cache.LoadContainer(file, out, SymbolReader::kListing));
  EXPECT_TRUE(out.GetListing().empty());
}

TEST(SymbolCacheTimeTest, FormatsLikeTheSimpleDateForm) {
  EXPECT_EQ(FormatCacheFileTime(0), "1970-Jan-01 00:00:00");
  // The number counts seconds from the epoch in UTC. After 20283 whole days 58577 seconds remain,
  // which is 16 * 3600 + 16 * 60 + 17.
  EXPECT_EQ(FormatCacheFileTime(1752509777), "2025-Jul-14 16:16:17");
}

}  // namespace
