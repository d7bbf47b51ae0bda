// An emitter may cause a log line while the hub delivers to it (the database
// emitter's failing SQLite call is logged through the hub). That must neither
// dead-lock on the hub's lock nor loop.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "log_test_support.h"

using logtest::Received;
using logtest::RecordingEmitter;
using logtest::Texts;
using ::testing::ElementsAre;

namespace {

// Runs fn on another thread; a dead-lock ends the test program instead of
// hanging it.
template <typename Fn>
void WithinDeadline(Fn fn) {
  // Both this function and the worker hold the task through a shared_ptr, so it lives until the
  // last of them is done with it.
  auto task = std::make_shared<std::packaged_task<void()>>(fn);
  auto done = task->get_future();
  std::thread worker([task] { (*task)(); });
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "dead-locked in the log hub\n");
    std::fflush(stderr);
    // A stuck worker can't be joined, and destroying a std::thread that is still joinable calls
    // std::terminate. _Exit ends the process at once, with a status that tells the run failed, and
    // runs no destructors.
    std::_Exit(3);
  }
  worker.join();
  // Rethrows on the test's thread whatever fn threw on the worker; without it the exception would
  // stay unseen in the future.
  done.get();
}

// With a start position of 0, rfind can match only at index 0, so this is a prefix test that
// doesn't search the rest of the line.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// For "[TEST] hello" the hub first serves all three emitters, while the lines their hooks log wait
// in order. Then "[SQLT] ..." goes to window and debug, as its third argument excludes the DB
// kind, and "[DBGO] ..." goes to db and window, but not back to the emitter that logged it. Only
// after that does Log return and "[TEST] again" start the same round.
TEST(VelvyLogReentry, LineLoggedFromEmitIsDeliveredAfterwardsToTheOthers) {
  WithinDeadline([] {
    VelvyLog hub;
    hub.EnableHistory();
    std::vector<Received> db, window, debug;
    // Like the database emitter with SQLite's log routed into the hub.
    hub.AddEmitter(std::make_unique<RecordingEmitter>(
        VelvyLogEmitterType::DB, &db, [&hub](const std::string& text) {
          if (StartsWith(text, "[TEST]"))
            hub.Log(1, "[SQLT] failed writing: " + text, VelvyLogEmitterType::DB);
        }));
    hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &window));
    // One that logs without excluding any kind: it still never gets its own.
    hub.AddEmitter(std::make_unique<RecordingEmitter>(
        VelvyLogEmitterType::DebugOutput, &debug, [&hub](const std::string& text) {
          if (StartsWith(text, "[TEST]")) hub.Log(0, "[DBGO] saw: " + text);
        }));

    hub.Log(0, "[TEST] hello");
    hub.Log(0, "[TEST] again");

    EXPECT_THAT(Texts(db), ElementsAre("[TEST] hello", "[DBGO] saw: [TEST] hello",
                                       "[TEST] again", "[DBGO] saw: [TEST] again"));
    EXPECT_THAT(Texts(window),
                ElementsAre("[TEST] hello", "[SQLT] failed writing: [TEST] hello",
                            "[DBGO] saw: [TEST] hello", "[TEST] again",
                            "[SQLT] failed writing: [TEST] again", "[DBGO] saw: [TEST] again"));
    EXPECT_THAT(Texts(debug), ElementsAre("[TEST] hello", "[SQLT] failed writing: [TEST] hello",
                                          "[TEST] again", "[SQLT] failed writing: [TEST] again"));
    // Each "[TEST]" line brings one "[SQLT]" and one "[DBGO]" line, so 2 * 3 = 6. A line counts
    // once, however many emitters get it.
    EXPECT_EQ(hub.HistorySize(), 6u);
  });
}

// These hooks have no prefix filter, so only the hub can end the chain. "[TEST] start" makes both
// log an echo; each echo reaches the other emitter, whose hook logs again while a queued line is
// being delivered, and that further line is dropped. Both emitters are of the Window kind, which
// shows that an emitter is kept from its own line by identity and not by kind.
TEST(VelvyLogReentry, EmittersThatLogEveryLineDoNotFeedEachOtherForever) {
  WithinDeadline([] {
    VelvyLog hub;
    std::vector<Received> a, b;
    hub.AddEmitter(std::make_unique<RecordingEmitter>(
        VelvyLogEmitterType::Window, &a, [&hub](const std::string&) { hub.Log(0, "[AAAA] echo"); }));
    hub.AddEmitter(std::make_unique<RecordingEmitter>(
        VelvyLogEmitterType::Window, &b, [&hub](const std::string&) { hub.Log(0, "[BBBB] echo"); }));
    hub.Log(0, "[TEST] start");
    EXPECT_THAT(Texts(a), ElementsAre("[TEST] start", "[BBBB] echo"));
    EXPECT_THAT(Texts(b), ElementsAre("[TEST] start", "[AAAA] echo"));
  });
}

TEST(VelvyLogReentry, ReplayToAnEmitterThatLogs) {
  WithinDeadline([] {
    VelvyLog hub;
    hub.EnableHistory();
    // Logged before any emitter exists, so these two lines can reach db only through the replay.
    hub.Log(0, "[MAIN] one");
    hub.Log(0, "[MAIN] two");
    std::vector<Received> other, db;
    hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &other));
    hub.AddEmitter(std::make_unique<RecordingEmitter>(
        VelvyLogEmitterType::DB, &db, [&hub](const std::string& text) {
          if (StartsWith(text, "[MAIN]"))
            hub.Log(1, "[SQLT] failed: " + text, VelvyLogEmitterType::DB);
        }));
    // The replay hands the two "[MAIN]" lines to db alone. The lines db logs meanwhile go to other
    // and into the history (2 + 2 = 4), but the running replay doesn't pick them up for db.
    ASSERT_TRUE(hub.ReplayHistory(VelvyLogEmitterType::DB));
    EXPECT_THAT(Texts(db), ElementsAre("[MAIN] one", "[MAIN] two"));
    EXPECT_THAT(Texts(other), ElementsAre("[SQLT] failed: [MAIN] one", "[SQLT] failed: [MAIN] two"));
    EXPECT_EQ(hub.HistorySize(), 4u);
  });
}

TEST(VelvyLogReentry, ManagingTheHubFromEmitIsRefused) {
  WithinDeadline([] {
    VelvyLog hub;
    hub.EnableHistory();
    // Each result starts with a value that a refused call doesn't give, such as 99 or true, so the
    // checks below also fail if the hook never ran.
    uint64_t added = 99, captureHandle = 0;
    bool removed = true, replayed = true;
    size_t seenCount = 0, captured = 99;
    uint64_t self = 0;
    captureHandle = hub.AddEmitter(std::make_unique<VelvyLogEmitterNull>());
    // The hook captures self by reference because the handle is known only once AddEmitter
    // returns, which is before the first Log call. The null list makes the emitter run its hook
    // without recording.
    self = hub.AddEmitter(std::make_unique<RecordingEmitter>(
        VelvyLogEmitterType::Window, nullptr, [&](const std::string&) {
          added = hub.AddEmitter(std::make_unique<VelvyLogEmitterNull>());
          removed = hub.RemoveEmitter(self);
          replayed = hub.ReplayHistory(VelvyLogEmitterType::Window);
          captured = hub.GetCapturedText(captureHandle, true, true, true).size();
          seenCount = hub.EmitterCount();
          hub.EnableHistory();
          hub.LimitHistory(1);
        }));
    hub.Log(0, "[TEST] go");
    // The second line is what shows that LimitHistory(1) had no effect: with the limit in force
    // the history would hold 1 line instead of 2.
    hub.Log(0, "[TEST] go on");
    EXPECT_EQ(added, 0u);
    EXPECT_FALSE(removed);
    EXPECT_FALSE(replayed);
    EXPECT_EQ(captured, 0u);
    // Reading the count does work from Emit. It is still 2 on the second line, so neither
    // AddEmitter call nor RemoveEmitter changed the list.
    EXPECT_EQ(seenCount, 2u);
    EXPECT_EQ(hub.HistorySize(), 2u) << "the history limit was not changed from Emit";
    // The same call that was refused inside Emit succeeds here, outside any delivery.
    EXPECT_TRUE(hub.RemoveEmitter(self));
  });
}

TEST(VelvyLogReentry, EmitterDestructorMayLog) {
  // Logs through a plain pointer while being destroyed, so the hub must still be able to take a
  // line at that moment.
  struct LoggingOnDestruction : VelvyLogEmitterNull {
    explicit LoggingOnDestruction(VelvyLog* hub) : hub(hub) {}
    ~LoggingOnDestruction() override { hub->Log(0, "[TEST] emitter going away"); }
    VelvyLog* hub;
  };
  WithinDeadline([] {
    // Declared before the hub and so destroyed after it: the recording emitter, owned by the hub,
    // writes into this list.
    std::vector<Received> got;
    VelvyLog hub;
    hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &got));
    uint64_t h = hub.AddEmitter(std::make_unique<LoggingOnDestruction>(&hub));
    EXPECT_TRUE(hub.RemoveEmitter(h));
    EXPECT_THAT(Texts(got), ElementsAre("[TEST] emitter going away"));
    // Left in place on purpose, so that its destructor logs while the hub itself is being
    // destroyed.
    hub.AddEmitter(std::make_unique<LoggingOnDestruction>(&hub));
  });
}

TEST(VelvyLogReentry, ManyThreadsWithAnEmitterThatLogs) {
  constexpr int kThreads = 4, kLines = 300;
  WithinDeadline([] {
    VelvyLog hub;
    std::vector<Received> window;
    hub.AddEmitter(std::make_unique<RecordingEmitter>(
        VelvyLogEmitterType::DB, nullptr, [&hub](const std::string& text) {
          if (StartsWith(text, "[TEST]")) hub.Log(1, "[SQLT] " + text, VelvyLogEmitterType::DB);
        }));
    // The list has no lock of its own. The test relies on the hub calling Emit for one line at a
    // time, whichever thread logs.
    hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &window));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&hub, t] {
        for (int i = 0; i < kLines; ++i)
          hub.Log(0, "[TEST] thread " + std::to_string(t) + " line " + std::to_string(i));
      });
    }
    // All logging must have ended before the list is read without a lock.
    for (auto& th : threads) th.join();
    // 4 threads * 300 lines, each with its "[SQLT]" line, give 2400. ASSERT leaves the test on a
    // wrong count, which keeps window[i + 1] below within the list.
    ASSERT_EQ(window.size(), size_t{2 * kThreads * kLines});
    // Each queued line follows the line that caused it.
    for (size_t i = 0; i < window.size(); i += 2) {
      EXPECT_EQ(window[i + 1].text, "[SQLT] " + window[i].text);
    }
  });
}
