#include "core/database/log_emitter_db.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "core/database/sqlite_log_route.h"
#include "core/database/trevix3.h"
#include "db_test_util.h"
#include "test_support.h"

namespace fs = std::filesystem;
using dbtest::LogCapture;

namespace {

// SQLite takes its log function only before it initialises, so the route is
// set up before any test opens a database, as the programs do at start-up.
const bool g_routed = RouteSqliteLogToHub();

class DbEmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_routed);
    dir = velvtest::MakeTempDir("emit");
    db.SetStorageMode(1);
    db.SetDatabasePath(dir / "Velvane.sqlite");
    ASSERT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
    handle = VelvyLog::Get().AddEmitter(std::make_unique<VelvyLogEmitterDB>(db.GetDatabase()));
    ASSERT_NE(handle, 0u);
  }
  void TearDown() override {
    // The emitter goes before the database closes.
    VelvyLog::Get().RemoveEmitter(handle);
    db.CloseDatabase();
  }
  std::vector<std::string> StoredTexts() {
    std::vector<std::string> texts;
    db.ReadDBLog([&](const std::vector<VelvyLog::Entry>& batch) {
      for (const auto& e : batch) texts.push_back(e.text);
      return true;
    });
    return texts;
  }

  fs::path dir;
  Trevix3 db;
  uint64_t handle = 0;
};

TEST_F(DbEmitterTest, EveryLineBecomesARow) {
  VelvyLog::Get().Log(2, "[TEST] first line");
  VelvyLog::Get().Log(0, "[TEST] second line");
  VelvyLog::Get().Log(0, "short");  // dropped by the hub
  std::vector<VelvyLog::Entry> rows;
  db.ReadDBLog([&](const std::vector<VelvyLog::Entry>& batch) {
    rows.insert(rows.end(), batch.begin(), batch.end());
    return true;
  });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "[TEST] first line");
  EXPECT_EQ(rows[0].severity, 2);
  EXPECT_EQ(rows[1].severity, 0);
  EXPECT_EQ(rows[0].time.substr(0, 2), "20");
  EXPECT_EQ(rows[0].time[10], 'T');
  EXPECT_EQ(db.GetLogCount(), 2);
}

// SQLite reports a failing statement through its log; the line reaches the
// other emitters as "[SQLT] ", never the database emitter, and nothing
// dead-locks although the emitter runs SQLite under the hub's lock.
TEST_F(DbEmitterTest, SqliteMessagesOfAFailingStatementSkipTheDatabase) {
  LogCapture capture;
  EXPECT_NE(db.GetDatabase().Execute("SELECT * FROM no_such_table;"), 0);
  EXPECT_TRUE(capture.Contains("[SQLT] no such table: no_such_table"));
  VelvyLog::Get().Log(0, "[TEST] after the failure");
  auto texts = StoredTexts();
  EXPECT_EQ(texts, std::vector<std::string>{"[TEST] after the failure"});
}

TEST_F(DbEmitterTest, LineIsLostWhileTheTableIsMissingAndTheNextOneIsKept) {
  LogCapture capture;
  ASSERT_EQ(db.GetDatabase().Execute("DROP TABLE log;"), 0);
  VelvyLog::Get().Log(0, "[TEST] lost line");
  EXPECT_TRUE(capture.Contains("[TEST] lost line")) << "the other emitters still get it";
  // SQLite's complaint about the emitter's own failure is delivered once
  // SQLite has returned, and again not to the database.
  db.GetDatabase().Execute("SELECT 1;");
  EXPECT_TRUE(capture.Contains("[SQLT] no such table: log"));
  ASSERT_EQ(db.GetDatabase().Execute(Trevix3::Schema()[4]), 0);
  VelvyLog::Get().Log(0, "[TEST] kept line");
  EXPECT_EQ(StoredTexts(), std::vector<std::string>{"[TEST] kept line"});
}

TEST_F(DbEmitterTest, ReopenedConnectionGetsAFreshStatement) {
  VelvyLog::Get().Log(0, "[TEST] before closing");
  db.GetDatabase().Close();
  VelvyLog::Get().Log(0, "[TEST] while closed");  // lost: no connection
  ASSERT_EQ(db.GetDatabase().Open(dir / "Velvane.sqlite"), 0);
  VelvyLog::Get().Log(0, "[TEST] after reopening");
  EXPECT_EQ(StoredTexts(),
            (std::vector<std::string>{"[TEST] before closing", "[TEST] after reopening"}));
}

// One thread logs (the emitter takes the hub's lock, then the connection)
// while another runs failing statements on the same connection (SQLite holds
// the connection while it reports them). Both must run to the end.
TEST_F(DbEmitterTest, LoggingAndFailingStatementsOnTwoThreadsDoNotDeadlock) {
  LogCapture capture;
  std::atomic<bool> go{false};
  auto logger = std::async(std::launch::async, [&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) VelvyLog::Get().Log(0, "[TEST] line " + std::to_string(i));
  });
  auto failer = std::async(std::launch::async, [&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 300; ++i) db.GetDatabase().Execute("SELECT * FROM missing_table;");
  });
  go = true;
  const auto deadline = std::chrono::seconds(120);
  if (logger.wait_for(deadline) != std::future_status::ready ||
      failer.wait_for(deadline) != std::future_status::ready) {
    std::fprintf(stderr, "dead-lock between the log hub and the database connection\n");
    std::abort();
  }
  EXPECT_EQ(db.GetLogCount(), 300);
  EXPECT_GE(capture.Count("[SQLT] no such table: missing_table"), 1);
  int32_t sqlt = -1;
  ASSERT_TRUE(db.GetDatabase().QueryInt("SELECT count(*) FROM log WHERE log_text LIKE '[SQLT]%';",
                                        sqlt));
  EXPECT_EQ(sqlt, 0);
}

}  // namespace
