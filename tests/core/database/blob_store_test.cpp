/*
 * Exercises how Trevix3 keeps blobs and log lines in a real SQLite file. Each test starts with a
 * new database in its own temporary folder. Blob tests write through InsertBlob, look at the raw
 * columns with SQL and read back through ReadBlob, while log tests insert rows directly and read
 * them with ReadDBLog or ExportDBLog. Some tests change a stored row by SQL first, so that the
 * reader meets values InsertBlob did not write.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/database/trevix3.h"
#include "db_test_util.h"
#include "test_support.h"

namespace fs = std::filesystem;
using dbtest::LogCapture;
using dbtest::RawDb;

namespace {

class BlobStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("blob");
    path = dir / "Velvane.sqlite";
    db.SetStorageMode(1);
    db.SetDatabasePath(path);
    // A fatal failure here makes gtest skip the test body, so no test runs on a database that did
    // not open.
    ASSERT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
  }
  // Label and stamp are emptied first, so text from an earlier read cannot pass for the result of
  // this one. The caller's data is left alone, which lets a test check that old bytes are
  // replaced.
  bool Read(int64_t id, std::vector<uint8_t>& data) {
    label.clear();
    stamp.clear();
    return db.ReadBlob(id, "test", label, stamp, data);
  }
  std::string Column(const std::string& sql) {
    std::string out;
    db.GetDatabase().QueryString(sql.c_str(), out);
    return out;
  }
  fs::path dir;
  fs::path path;
  Trevix3 db;
  std::string label;
  std::string stamp;
};

struct BlobCase {
  const char* name;
  std::vector<uint8_t> data;
  bool compress;
  // The expected blb_compression, which can differ from the request: compressing {1, 2, 3} is
  // asked for, yet 0 is stored.
  int storedCompression;
};

class BlobRoundTrip : public BlobStoreTest, public ::testing::WithParamInterface<BlobCase> {};

TEST_P(BlobRoundTrip, StoresAndReadsBack) {
  const BlobCase& c = GetParam();
  int64_t id = 0;
  ASSERT_TRUE(db.InsertBlob(c.data, 2, c.compress, "label.szx", id));
  ASSERT_GT(id, 0);
  const std::string where = " FROM blob WHERE blb_id=" + std::to_string(id) + ";";
  EXPECT_EQ(Column("SELECT blb_compression" + where), std::to_string(c.storedCompression));
  EXPECT_EQ(Column("SELECT blb_originalsize" + where), std::to_string(c.data.size()));
  EXPECT_EQ(Column("SELECT blb_type" + where), "2");
  // The leftover byte must vanish: a reader that appended would return one byte too many.
  std::vector<uint8_t> back{0xEE};
  ASSERT_TRUE(Read(id, back));
  EXPECT_EQ(back, c.data);
  EXPECT_EQ(label, "label.szx");
  EXPECT_EQ(stamp, Column("SELECT blb_timestamp" + where));
  EXPECT_EQ(stamp.size(), 19u) << "YYYY-MM-DD HH:MM:SS";
}

// The i / 13 term keeps the pattern from repeating every 256 bytes: index 0 gives 0, but index 256
// gives 1792 + 19, which is 19 as a byte.
std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 13);
  return v;
}

// A zlib stream carries a two-byte header and a four-byte checksum, so three bytes cannot get
// shorter and stay plain. The lambda turns the name field into the test name, so names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Blobs, BlobRoundTrip,
    ::testing::Values(BlobCase{"zeros_compressed", std::vector<uint8_t>(1000, 0), true, 1},
                      BlobCase{"zeros_plain", std::vector<uint8_t>(1000, 0), false, 0},
                      BlobCase{"tiny_not_shorter", {1, 2, 3}, true, 0},
                      BlobCase{"large_compressed", Counting(300000), true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlobStoreTest, EmptyBlobIsStoredButCannotBeRead) {
  LogCapture log;
  int64_t id = 0;
  ASSERT_TRUE(db.InsertBlob({}, 0, true, "empty", id));
  // The three parts are size, compression and data length. Compression stays 0 although it was
  // asked for, and the last 0 instead of "null" shows that the column holds an empty value, not
  // NULL.
  EXPECT_EQ(Column("SELECT blb_originalsize || ':' || blb_compression || ':' || "
                   "ifnull(length(blb_data), 'null') FROM blob;"),
            "0:0:0");
  std::vector<uint8_t> back;
  EXPECT_FALSE(Read(id, back));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(BlobStoreTest, ReadFailuresAreLogged) {
  LogCapture log;
  std::vector<uint8_t> back;
  EXPECT_FALSE(Read(4711, back));
  EXPECT_TRUE(log.Contains("[TRV3] Blob #4711 not found"));

  int64_t id = 0;
  ASSERT_TRUE(db.InsertBlob({1, 2, 3, 4}, 0, false, "x", id));
  auto& conn = db.GetDatabase();
  ASSERT_EQ(conn.Execute("UPDATE blob SET blb_compression=7;"), 0);
  EXPECT_FALSE(Read(id, back));
  EXPECT_TRUE(log.Contains("[TRV3] Unknown blob compression type 7 reading blob #" +
                           std::to_string(id)));

  // The four bytes were stored plain, so marking them as compressed hands the inflater data that
  // is no zlib stream.
  ASSERT_EQ(conn.Execute("UPDATE blob SET blb_compression=1;"), 0);
  EXPECT_FALSE(Read(id, back));
  EXPECT_TRUE(log.Contains("[TRV3] Zlib inflation error reading blob #" + std::to_string(id) +
                           ". Result: Compression error"));
}

// A row that claims more bytes than it holds must never make the reader copy
// past the stored bytes.
TEST_F(BlobStoreTest, RecordedSizeBeyondTheStoredBytesIsRefused) {
  LogCapture log;
  int64_t id = 0;
  ASSERT_TRUE(db.InsertBlob({1, 2, 3}, 0, false, "short", id));
  ASSERT_EQ(db.GetDatabase().Execute("UPDATE blob SET blb_originalsize=100000;"), 0);
  std::vector<uint8_t> back;
  EXPECT_FALSE(Read(id, back));
  EXPECT_TRUE(back.empty());
  EXPECT_TRUE(log.Contains("holds 3 bytes but records 100000"));

  // A compressed row whose stream expands past the recorded size is refused
  // as well, whatever the stream claims.
  ASSERT_TRUE(db.InsertBlob(std::vector<uint8_t>(50000, 1), 0, true, "bomb", id));
  // Two rows exist by now, so this update needs the WHERE clause that the first one could do
  // without.
  ASSERT_EQ(db.GetDatabase().Execute(
                ("UPDATE blob SET blb_originalsize=10 WHERE blb_id=" + std::to_string(id)).c_str()),
            0);
  EXPECT_FALSE(Read(id, back));
  // A partial result is allowed here, but never more than the ten recorded bytes.
  EXPECT_LE(back.size(), 10u);
  EXPECT_TRUE(log.Contains("Zlib inflation error reading blob #" + std::to_string(id) +
                           ". Result: Too big"));
}

// Fills the log table without the log hub. An ASSERT that fails in here leaves only this helper;
// the calling test goes on.
void AddLogLines(Trevix3& db, int count) {
  auto& conn = db.GetDatabase();
  DbTransaction tx(conn);
  auto ins = conn.PrepareSQL("INSERT INTO log VALUES(?,?,?)");
  ASSERT_NE(ins, nullptr);
  for (int i = 0; i < count; ++i) {
    // Inserted newest first: the reader must order them by time.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "2026-01-01T00:%02d:%02d.%06d", (count - i) / 3600 % 60,
                  (count - i) / 60 % 60, (count - i) % 60);
    ins->Bind(1, i % 3, std::string(stamp), "[TEST] line " + std::to_string(count - i));
    // 101 is SQLITE_DONE. The Reset after it is needed before the statement can be bound and run
    // for the next row.
    ASSERT_EQ(ins->Step(), 101);
    ins->Reset();
  }
}

TEST_F(BlobStoreTest, StoredLogComesInTimeOrderInBatches) {
  AddLogLines(db, 1001);
  EXPECT_EQ(db.GetLogCount(), 1001);
  std::vector<size_t> sizes;
  std::vector<std::string> texts;
  db.ReadDBLog([&](const std::vector<VelvyLog::Entry>& batch) {
    sizes.push_back(batch.size());
    for (const auto& e : batch) texts.push_back(e.text);
    return true;
  });
  EXPECT_EQ(sizes, (std::vector<size_t>{500, 500, 1}));
  ASSERT_EQ(texts.size(), 1001u);
  EXPECT_EQ(texts.front(), "[TEST] line 1");
  EXPECT_EQ(texts.back(), "[TEST] line 1001");

  int calls = 0;
  db.ReadDBLog([&](const std::vector<VelvyLog::Entry>&) {
    ++calls;
    // Returning false stops the reading, so the other two batches are not delivered.
    return false;
  });
  EXPECT_EQ(calls, 1);
}

TEST_F(BlobStoreTest, ExportWritesTimeAndTextPerLine) {
  AddLogLines(db, 3);
  const fs::path out = dir / "export.txt";
  // The longer old text would show up in the comparison if the export appended or did not
  // truncate.
  velvtest::WriteFileText(out, "old contents that must go away");
  ASSERT_EQ(db.ExportDBLog(out), Status::ok);
  std::ifstream in(out);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all,
            "2026-01-01T00:00:00.000001 [TEST] line 1\n"
            "2026-01-01T00:00:00.000002 [TEST] line 2\n"
            "2026-01-01T00:00:00.000003 [TEST] line 3\n");
}

TEST_F(BlobStoreTest, ExportOfAnEmptyLogMakesAnEmptyFile) {
  const fs::path out = dir / "empty.txt";
  ASSERT_EQ(db.ExportDBLog(out), Status::ok);
  EXPECT_TRUE(fs::exists(out));
  EXPECT_EQ(fs::file_size(out), 0u);
}

TEST_F(BlobStoreTest, ExportReportsFilesThatCannotBeWritten) {
  AddLogLines(db, 2000);
  velvtest::WriteFileText(dir / "plain", "x");
  // "plain" is a regular file, so nothing can be created beneath it and the opening itself fails.
  EXPECT_EQ(db.ExportDBLog(dir / "plain" / "log.txt"), Status::error_saving_file);
  if (fs::exists("/dev/full")) {
    EXPECT_EQ(db.ExportDBLog("/dev/full"), Status::error_saving_file)
        << "write failures after a successful opening are reported";
  }
}

}  // namespace
