/*
 * Checks how the log hub keeps lines and hands them over later. Once history is on, logged lines
 * are stored with their time and severity, and ReplayHistory delivers them to an emitter that is
 * already registered, chosen by kind. The recording emitters write into vectors held by the test,
 * which are then compared. Each test has a hub of its own, so no history carries over.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundations/velvy_log.h"
#include "log_test_support.h"

using logtest::Received;
using logtest::RecordingEmitter;
using logtest::Texts;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(VelvyLogHistory, ReplayGoesToTheFirstEmitterOfTheKindOnly) {
  VelvyLog hub;
  // Logged before history is on, so it must be missing from the replay and from the final count of
  // 3.
  hub.Log(0, "[MAIN] before history");
  hub.EnableHistory();
  hub.Log(0, "[MAIN] start");
  hub.Log(2, "[FOLD] second");

  // False means that no emitter of this kind is registered; the kept lines are not lost by the
  // attempt.
  EXPECT_FALSE(hub.ReplayHistory(VelvyLogEmitterType::DebugOutput));

  std::vector<Received> first, second;
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::DebugOutput, &first));
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::DebugOutput, &second));
  EXPECT_TRUE(hub.ReplayHistory(VelvyLogEmitterType::DebugOutput));
  EXPECT_THAT(Texts(first), ElementsAre("[MAIN] start", "[FOLD] second"));
  EXPECT_EQ(first[1].severity, 2);
  EXPECT_THAT(second, IsEmpty());

  // Emitters added later get only what is logged after them, unless replayed.
  hub.Log(0, "[MAIN] third");
  EXPECT_THAT(Texts(second), ElementsAre("[MAIN] third"));
  EXPECT_EQ(hub.HistorySize(), 3u);
}

TEST(VelvyLogHistory, ReplayWithHistoryOffDeliversNothing) {
  VelvyLog hub;
  std::vector<Received> got;
  hub.Log(0, "[MAIN] not kept");
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::DB, &got));
  // The result reports that a receiver was found, not that anything was delivered, so it is true
  // even with an empty history.
  EXPECT_TRUE(hub.ReplayHistory(VelvyLogEmitterType::DB));
  EXPECT_THAT(got, IsEmpty());
  EXPECT_EQ(hub.HistorySize(), 0u);
}

TEST(VelvyLogHistory, ReplayedEntriesKeepTheirOriginalTimeStamps) {
  VelvyLog hub;
  hub.EnableHistory();
  std::vector<Received> live, replayed;
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &live));
  hub.Log(1, "[MAIN] stamped once");
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::DB, &replayed));
  ASSERT_TRUE(hub.ReplayHistory(VelvyLogEmitterType::DB));
  ASSERT_EQ(live.size(), 1u);
  ASSERT_EQ(replayed.size(), 1u);
  // The time is taken once, in Log, and stored with the line. The live copy serves as the
  // reference for the replayed one.
  EXPECT_EQ(replayed[0].time, live[0].time);
  EXPECT_EQ(replayed[0].severity, 1);
}

TEST(VelvyLogHistory, LimitKeepsTheNewestLines) {
  VelvyLog hub;
  hub.EnableHistory();
  for (int i = 0; i < 5; ++i) hub.Log(0, "[TEST] line " + std::to_string(i));
  hub.LimitHistory(3);
  EXPECT_EQ(hub.HistorySize(), 3u);
  hub.Log(0, "[TEST] line 5");
  std::vector<Received> got;
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &got));
  ASSERT_TRUE(hub.ReplayHistory(VelvyLogEmitterType::Window));
  EXPECT_THAT(Texts(got), ElementsAre("[TEST] line 3", "[TEST] line 4", "[TEST] line 5"));

  // A limit of 0 drops what is held and keeps later lines out as well.
  hub.LimitHistory(0);
  hub.Log(0, "[TEST] line 6");
  EXPECT_EQ(hub.HistorySize(), 0u);
}

// Stopped, the history keeps what it holds for every later replay and adds
// nothing more.
TEST(VelvyLogHistory, StoppedItKeepsWhatItHeld) {
  VelvyLog hub;
  hub.EnableHistory();
  hub.Log(0, "[TEST] at start-up");
  hub.StopHistory();
  hub.Log(0, "[TEST] later");
  EXPECT_EQ(hub.HistorySize(), 1u);
  for (int window = 0; window < 2; ++window) {
    std::vector<Received> got;
    const uint64_t handle = hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &got));
    ASSERT_TRUE(hub.ReplayHistory(VelvyLogEmitterType::Window));
    EXPECT_THAT(Texts(got), ElementsAre("[TEST] at start-up"));
    // Needed before the pass ends: the emitter points at this pass's vector, and as the first of
    // its kind it would also receive the next pass's replay.
    hub.RemoveEmitter(handle);
  }
}

// A program that keeps history and never replays (or replays only at
// start-up) must not grow it for the rest of its run.
TEST(VelvyLogHistory, HistoryIsBoundedByDefault) {
  VelvyLog hub;
  hub.EnableHistory();
  // Ten lines too many, so numbers 0 to 9 are dropped and the oldest one left is 10.
  const size_t total = VelvyLog::kDefaultHistoryLimit + 10;
  for (size_t i = 0; i < total; ++i) hub.Log(0, "[TEST] " + std::to_string(i));
  EXPECT_EQ(hub.HistorySize(), VelvyLog::kDefaultHistoryLimit);

  std::vector<Received> got;
  hub.AddEmitter(std::make_unique<RecordingEmitter>(VelvyLogEmitterType::Window, &got));
  ASSERT_TRUE(hub.ReplayHistory(VelvyLogEmitterType::Window));
  // Stops the test here on a wrong size, since front() and back() must not be called on an empty
  // vector.
  ASSERT_EQ(got.size(), VelvyLog::kDefaultHistoryLimit);
  EXPECT_EQ(got.front().text, "[TEST] 10");
  EXPECT_EQ(got.back().text, "[TEST] " + std::to_string(total - 1));
}
