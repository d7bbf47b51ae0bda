/*
 * Runs the SQLite wrapper against real files in temporary folders, from opening and single-value
 * queries through prepared statements to transactions, vacuuming and the corruption flag. Expected
 * results are plain SQLite codes: 0 for success, 100 for a row, 101 for done. The wrapper also
 * answers 12 where there is no connection, no statement or no step to report on. Tests that care
 * about what was truly committed look at the same file through a second, raw connection. Several
 * tests depend on closing or resetting in a set order, because open statements hold locks and
 * cached pages can hide what is on disk.
 */
#include "core/database/sqlite_db.h"

#include <gtest/gtest.h>

#include <fstream>

#include "db_test_util.h"
#include "test_support.h"

namespace fs = std::filesystem;
using dbtest::RawDb;

namespace {

// Each test gets its own folder and a newly opened database in it. If the opening in SetUp fails,
// GoogleTest skips the test body, so the tests can use db without checking it first.
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = velvtest::MakeTempDir("db");
    path = dir / "test.sqlite";
    ASSERT_EQ(db.Open(path), 0);
  }
  fs::path dir;
  fs::path path;
  Database db;
};

// Without a handle a call must return a failure value and leave its outputs alone, so callers can
// go on after a failed opening.
TEST(DatabaseNoHandle, EveryOperationCopesWithoutAConnection) {
  Database db;
  EXPECT_FALSE(db.HasHandle());
  EXPECT_EQ(db.Execute("SELECT 1;"), 12);
  EXPECT_EQ(db.GetLastResult(), 0) << "nothing is stored without a handle";
  EXPECT_EQ(db.PrepareSQL("SELECT 1;"), nullptr);
  EXPECT_EQ(db.GetTable("SELECT 1;"), nullptr);
  // A value other than 0 or 1 shows that the failed query did not write to its output.
  int32_t v = 7;
  EXPECT_FALSE(db.QueryInt("SELECT 1;", v));
  EXPECT_EQ(v, 7);
  EXPECT_EQ(db.SetUserVersion(1), 12);
  EXPECT_EQ(db.GetChanges(), 0);
  // The same 101 is returned when a vacuum is not due, so a caller cannot tell the two apart by
  // this result.
  EXPECT_EQ(db.VacuumIfWorthwhile(), 101);
  DbTransaction tx(db);
  EXPECT_EQ(tx.GetBeginResult(), 12);
  EXPECT_FALSE(tx.IsActive());

  // A statement without a handle answers 12 to stepping, binding and resetting alike, instead of
  // passing a null pointer on.
  Statement none(nullptr, nullptr);
  EXPECT_EQ(none.Step(), 12);
  EXPECT_EQ(none.BindInt(1, 3), 12);
  EXPECT_EQ(none.LastResult(), 12);
  EXPECT_EQ(none.Reset(), 12);
}

TEST_F(DatabaseTest, OpeningAFolderThatCannotExistFails) {
  Database other;
  // A path below a regular file stands for a folder we cannot write to.
  velvtest::WriteFileText(dir / "plain", "x");
  EXPECT_EQ(other.Open(dir / "plain" / "x.sqlite"), 14);
  EXPECT_FALSE(other.HasHandle());
  // Unlike calls made with no connection, a failed opening does store its result: 14 can still be
  // read after the handle is gone. It does not count as corruption.
  EXPECT_EQ(other.GetLastResult(), 14);
  EXPECT_FALSE(other.IsCorrupt());
}

// Numbers and text treat NULL differently. A NULL number succeeds and gives 0, while NULL text
// fails and keeps the caller's old value. Having no row fails for a number too, which is how it
// differs from a NULL.
TEST_F(DatabaseTest, SingleValueQueries) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(a, b TEXT); INSERT INTO t VALUES(NULL, NULL);"), 0);
  int32_t i = 5;
  EXPECT_FALSE(db.QueryInt("SELECT a FROM t WHERE 0;", i)) << "no row";
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(db.QueryInt("SELECT a FROM t;", i)) << "NULL reads as 0";
  EXPECT_EQ(i, 0);
  std::string s = "keep";
  EXPECT_FALSE(db.QueryString("SELECT b FROM t;", s)) << "NULL text is a failure";
  EXPECT_EQ(s, "keep");
  int64_t big = 0;
  // This is 2 to the power of 40, too large for 32 bits, so a narrowed read would show.
  EXPECT_TRUE(db.QueryInt64("SELECT 1099511627776;", big));
  EXPECT_EQ(big, 1099511627776LL);
  EXPECT_TRUE(db.QueryString("SELECT 'abc';", s));
  EXPECT_EQ(s, "abc");
  EXPECT_FALSE(db.QueryInt("SELECT nonsense FROM nowhere;", i));
  EXPECT_EQ(db.GetLastResult(), 1);
}

TEST_F(DatabaseTest, UserVersionIsWritten) {
  EXPECT_EQ(db.SetUserVersion(1), 0);
  int32_t v = 0;
  ASSERT_TRUE(db.QueryInt("PRAGMA user_version;", v));
  EXPECT_EQ(v, 1);
}

TEST_F(DatabaseTest, StatementBindsReadsAndResets) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(i INTEGER, j INTEGER, s TEXT, b BLOB);"), 0);
  auto ins = db.PrepareSQL("INSERT INTO t VALUES(?,?,?,?);");
  ASSERT_NE(ins, nullptr);
  // StepResult answers 12 until the first step, and again after a reset, so a stale result is not
  // mistaken for a current one.
  EXPECT_EQ(ins->StepResult(), 12);
  // The first argument is the index of the first parameter, counted from 1. The values after it go
  // to the following parameters in order, each bound by its C++ type.
  EXPECT_EQ(ins->Bind(1, int32_t{-2}, int64_t{0x1234567890LL}, std::string("h\xC3\xA9llo"),
                      std::vector<uint8_t>{}),
            0);
  EXPECT_EQ(ins->Step(), 101);
  EXPECT_EQ(ins->Reset(), 0);
  EXPECT_EQ(ins->StepResult(), 12);

  EXPECT_EQ(db.GetChanges(), 1);
  // The finished insert has committed itself, as no transaction is open, so another connection can
  // already see the row.
  RawDb raw(path);
  EXPECT_EQ(raw.Text("SELECT typeof(b) || length(b) FROM t;"), "blob0")
      << "an empty byte vector binds a blob of no bytes";

  // The constants 300 and 70000 are too large for 8 and 16 bits, so the narrow getters below have
  // something to cut off.
  auto sel = db.PrepareSQL("SELECT i, j, s, b, 300, 70000 FROM t;");
  ASSERT_NE(sel, nullptr);
  ASSERT_EQ(sel->Step(), 100);
  int32_t i = 0;
  int64_t j = 0;
  std::string s;
  std::u16string w;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  bool flag = false;
  EXPECT_TRUE(sel->GetColumnInt(0, i));
  EXPECT_EQ(i, -2);
  EXPECT_TRUE(sel->GetColumnInt64(1, j));
  EXPECT_EQ(j, 0x1234567890LL);
  EXPECT_TRUE(sel->GetColumnString(2, s));
  EXPECT_EQ(s, "h\xC3\xA9llo");
  EXPECT_TRUE(sel->GetColumnWString(2, w));
  EXPECT_EQ(w, u"h\u00e9llo");
  EXPECT_TRUE(sel->GetColumnUInt8(4, u8));
  // Only the low byte is kept: 300 - 256 = 44. Likewise 70000 - 65536 = 4464 for the 16-bit getter
  // below. Neither reports a failure.
  EXPECT_EQ(u8, 300 & 0xFF);
  EXPECT_TRUE(sel->GetColumnUInt16(5, u16));
  EXPECT_EQ(u16, 70000 & 0xFFFF);
  // Column 0 holds -2, so true means not zero rather than equal to 1.
  EXPECT_TRUE(sel->GetColumnBool(0, flag));
  EXPECT_TRUE(flag);
  int64_t size = -1;
  // A blob of no bytes comes back as a null pointer with size 0, so the size has to be read as
  // well as the pointer.
  EXPECT_EQ(sel->GetBlob(size, 3), nullptr);
  EXPECT_EQ(size, 0);
  // Outside the row: what a NULL column gives.
  i = 9;
  // A column past the end follows the rule for NULL: a number succeeds with 0, text fails and
  // keeps its value.
  EXPECT_TRUE(sel->GetColumnInt(17, i));
  EXPECT_EQ(i, 0);
  s = "keep";
  EXPECT_FALSE(sel->GetColumnString(17, s));
  EXPECT_EQ(s, "keep");
}

TEST_F(DatabaseTest, WideTextRoundTripAndPrepareWithText) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(s TEXT);"), 0);
  // The emoji takes two UTF-16 units but a single four-byte UTF-8 sequence. Converting unit by
  // unit would break it, and the byte comparison below would fail.
  auto ins = db.PrepareWithText("INSERT INTO t VALUES(?);", u"\u20ac \U0001F600 x");
  ASSERT_NE(ins, nullptr);
  EXPECT_EQ(ins->Step(), 101);
  std::string s;
  ASSERT_TRUE(db.QueryString("SELECT s FROM t;", s));
  EXPECT_EQ(s, "\xE2\x82\xAC \xF0\x9F\x98\x80 x");
  auto sel = db.PrepareSQL("SELECT s FROM t;");
  ASSERT_EQ(sel->Step(), 100);
  fs::path p("untouched");
  EXPECT_TRUE(sel->GetColumnPath(0, p));
  EXPECT_EQ(p.string(), s);
  EXPECT_EQ(db.PrepareWithText("SELECT 1;", u"no parameter"), nullptr)
      << "a failing bind drops the statement";
}

TEST_F(DatabaseTest, FailedStepIsKeptUntilTheNextReset) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(k INTEGER UNIQUE);"), 0);
  auto ins = db.PrepareSQL("INSERT INTO t VALUES(?);");
  ASSERT_NE(ins, nullptr);
  // The key 1 goes in once. ResetKeepBindings leaves it bound, so the second step inserts 1 again
  // and breaks the UNIQUE rule.
  ins->BindInt(1, 1);
  EXPECT_EQ(ins->Step(), 101);
  ins->ResetKeepBindings();
  EXPECT_EQ(ins->Step(), 19) << "constraint";
  EXPECT_EQ(ins->ResetKeepBindings(), 19);
  EXPECT_EQ(ins->LastResult(), 19);
  EXPECT_EQ(ins->BindInt(1, 2), 0);
  EXPECT_EQ(ins->LastResult(), 19) << "successful binds do not clear it";
  // Only the full reset clears the kept failure. ResetKeepBindings above answered with the 19 and
  // left it in place.
  EXPECT_EQ(ins->Reset(), 0);
  EXPECT_EQ(ins->LastResult(), 0);
  // A failing bind is kept in the statement only.
  EXPECT_EQ(ins->BindInt(5, 1), 25);
  // The statement has one parameter, so binding number 5 is out of range. The connection's own
  // last result stays 0.
  EXPECT_EQ(ins->LastResult(), 25);
  EXPECT_EQ(db.GetLastResult(), 0);
}

// The cells form one flat array with the column names first, so row r, column c sits at (r + 1) *
// columnCount + c. With two columns, the "x" of row 1 is cells[4]. Cell(c) does this sum for
// currentRow, which starts at 0.
TEST_F(DatabaseTest, GetTableGivesNamesThenCells) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(a, b); INSERT INTO t VALUES(1, NULL); "
                       "INSERT INTO t VALUES('x', 2);"),
            0);
  auto table = db.GetTable("SELECT a, b FROM t ORDER BY rowid;");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount, 2);
  EXPECT_EQ(table->columnCount, 2);
  EXPECT_STREQ(table->cells[0], "a");
  EXPECT_STREQ(table->Cell(0), "1");
  EXPECT_EQ(table->Cell(1), nullptr);
  table->currentRow = 1;
  EXPECT_STREQ(table->Cell(0), "x");
  EXPECT_EQ(db.GetTable("SELECT * FROM missing;"), nullptr);
  EXPECT_EQ(db.GetLastResult(), 1);
}

// Fills a database with one-page rows, then frees them one by one: below a
// quarter of free pages nothing happens, at a quarter the file is vacuumed.
TEST(DatabaseVacuum, VacuumsAtAQuarterOfFreePages) {
  fs::path dir = velvtest::MakeTempDir("vac");
  Database db;
  ASSERT_EQ(db.Open(dir / "v.sqlite"), 0);
  ASSERT_EQ(db.Execute("PRAGMA page_size=1024; PRAGMA auto_vacuum=0; CREATE TABLE t(x);"), 0);
  {
    DbTransaction tx(db);
    // A 1024-byte page holds one row of 900 bytes but not two, so each later delete frees about
    // one page.
    for (int i = 0; i < 96; ++i)
      ASSERT_EQ(db.Execute("INSERT INTO t VALUES(randomblob(900));"), 0);
  }
  int32_t pages = 0;
  ASSERT_TRUE(db.QueryInt("PRAGMA main.page_count", pages));
  ASSERT_GE(pages, 90);
  bool vacuumed = false;
  for (int i = 0; i < 60 && !vacuumed; ++i) {
    ASSERT_EQ(db.Execute("DELETE FROM t WHERE rowid=(SELECT min(rowid) FROM t);"), 0);
    int32_t freePages = 0;
    ASSERT_TRUE(db.QueryInt("PRAGMA main.freelist_count", freePages));
    ASSERT_TRUE(db.QueryInt("PRAGMA main.page_count", pages));
    // The limit is computed in whole numbers: for 98 pages, 98 * 25 / 100 gives 24, so the vacuum
    // is due at 24 free pages and not at 23.
    const bool due = freePages >= pages * 25 / 100;
    int32_t rc = db.VacuumIfWorthwhile();
    if (!due) {
      EXPECT_EQ(rc, 101) << freePages << " of " << pages;
      int32_t after = 0;
      db.QueryInt("PRAGMA main.freelist_count", after);
      EXPECT_EQ(after, freePages);
    } else {
      EXPECT_EQ(rc, 0);
      int32_t after = -1;
      db.QueryInt("PRAGMA main.freelist_count", after);
      EXPECT_EQ(after, 0);
      vacuumed = true;
    }
  }
  // Guards against a loop that ends without reaching the limit, which would leave the vacuum
  // branch untested.
  EXPECT_TRUE(vacuumed);

  // A file of fewer than 4 pages is always vacuumed.
  Database small;
  ASSERT_EQ(small.Open(dir / "s.sqlite"), 0);
  // One schema page and one table page make 2 pages. None of them is free, yet the vacuum runs.
  ASSERT_EQ(small.Execute("CREATE TABLE t(x);"), 0);
  EXPECT_EQ(small.VacuumIfWorthwhile(), 0);
}

TEST_F(DatabaseTest, TransactionCommitsAtScopeEnd) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(x);"), 0);
  {
    DbTransaction tx(db);
    EXPECT_EQ(tx.GetBeginResult(), 0);
    EXPECT_TRUE(db.InTransaction());
    db.Execute("INSERT INTO t VALUES(1);");
  }
  EXPECT_FALSE(db.InTransaction());
  // An uncommitted row would be invisible to this second connection, so a count of 1 proves the
  // commit.
  RawDb raw(path);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM t;"), 1);
}

TEST_F(DatabaseTest, TransactionRollsBackOnRequest) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(x);"), 0);
  {
    DbTransaction tx(db);
    db.Execute("INSERT INTO t VALUES(1);");
    EXPECT_EQ(tx.Rollback(), 0);
    EXPECT_FALSE(tx.IsActive());
    EXPECT_EQ(tx.Rollback(), 12) << "nothing left to roll back";
  }
  EXPECT_FALSE(db.InTransaction());
  int32_t n = -1;
  ASSERT_TRUE(db.QueryInt("SELECT count(*) FROM t;", n));
  EXPECT_EQ(n, 0);
}

TEST_F(DatabaseTest, TransactionWhoseBeginFailedCommitsNothing) {
  // The transaction is opened by hand and left open. SQLite does not nest BEGIN, so the
  // DbTransaction below cannot start its own.
  ASSERT_EQ(db.Execute("CREATE TABLE t(x); BEGIN; INSERT INTO t VALUES(1);"), 0);
  {
    DbTransaction inner(db);
    EXPECT_NE(inner.GetBeginResult(), 0) << "a transaction is open already";
    EXPECT_FALSE(inner.IsActive());
  }
  EXPECT_TRUE(db.InTransaction()) << "no COMMIT was issued for the outer transaction";
  // ROLLBACK succeeds only while a transaction is open, which confirms again that the inner object
  // did not end the outer one.
  EXPECT_EQ(db.Execute("ROLLBACK;"), 0);
}

// A commit that meets another connection's lock must not leave the
// transaction open, or every later write of the run would vanish with it.
TEST_F(DatabaseTest, FailedCommitIsRolledBackNotLeftOpen) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(x); INSERT INTO t VALUES(0);"), 0);
  // Keeps the commit from waiting long for a lock that this same thread holds until later.
  db.SetBusyTimeout(50);
  RawDb reader(path);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader.Handle(), "SELECT x FROM t;", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);  // holds a shared lock
  int32_t commit = 0;
  {
    // The insert works beside the reader's shared lock, but in the default journal mode the commit
    // needs the file to itself and gets 5, busy.
    DbTransaction tx(db);
    ASSERT_EQ(db.Execute("INSERT INTO t VALUES(1);"), 0);
    commit = tx.Commit();
  }
  EXPECT_EQ(commit, 5);
  EXPECT_EQ(db.GetLastResult(), 5) << "the commit's failure stays visible";
  EXPECT_FALSE(db.InTransaction());
  // The statement must be finalized before its connection closes. Doing so also ends the read and
  // releases the lock.
  sqlite3_finalize(st);
  reader.Close();
  ASSERT_EQ(db.Execute("INSERT INTO t VALUES(2);"), 0);
  db.Close();
  RawDb check(path);
  // Row 1 went with the rolled-back transaction, and row 2 was committed on its own. Had the first
  // transaction stayed open, closing would have lost both.
  EXPECT_EQ(check.Text("SELECT group_concat(x) FROM t;"), "0,2");
}

TEST_F(DatabaseTest, CorruptionIsStickyUntilTheNextOpening) {
  ASSERT_EQ(db.Execute("CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(5000));"), 0);
  int32_t root = 0;
  ASSERT_TRUE(db.QueryInt("SELECT rootpage FROM sqlite_master WHERE name='t';", root));
  int32_t pageSize = 0;
  ASSERT_TRUE(db.QueryInt("PRAGMA page_size;", pageSize));
  // Closing drops the cached pages, so the next opening has to read the overwritten page from
  // disk.
  db.Close();
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite counts pages from 1, so page 2 of a file with 4096-byte pages starts at byte 4096.
    f.seekp(static_cast<std::streamoff>(root - 1) * pageSize);
    std::string junk(static_cast<size_t>(pageSize), '\xFF');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  // The first page, with the header and schema, is intact. Opening and preparing therefore work,
  // and only the step that reads the table finds the damage.
  ASSERT_EQ(db.Open(path), 0);
  EXPECT_FALSE(db.IsCorrupt());
  auto sel = db.PrepareSQL("SELECT length(x) FROM t;");
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->Step(), 11);
  EXPECT_TRUE(db.IsCorrupt()) << "a step that meets damage flags the connection";
  // Finalizes the statement so that it does not hold on to the connection when db opens another
  // file below.
  sel.reset();
  EXPECT_EQ(db.Execute("SELECT 1;"), 0);
  EXPECT_TRUE(db.IsCorrupt()) << "later successes do not clear it";
  ASSERT_EQ(db.Open(dir / "fresh.sqlite"), 0);
  EXPECT_FALSE(db.IsCorrupt());
}

TEST_F(DatabaseTest, FileThatIsNotADatabaseCountsAsCorrupt) {
  db.Close();
  velvtest::WriteFileText(path, std::string(4096, 'x'));
  ASSERT_EQ(db.Open(path), 0) << "SQLite reads the file lazily";
  int32_t v = 0;
  // The first real read finds that the header is not SQLite's. Result 26 sets the same flag as 11.
  EXPECT_FALSE(db.QueryInt("PRAGMA user_version;", v));
  EXPECT_EQ(db.GetLastResult(), 26);
  EXPECT_TRUE(db.IsCorrupt());
}

}  // namespace
