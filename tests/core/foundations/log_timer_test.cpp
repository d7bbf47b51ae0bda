/*
 * Checks when a ScopedTimer writes its "[TIMR]" line and what the line says. The fixture adds a
 * capturing emitter to the process-wide hub before each test and removes it afterwards, and the
 * tests read the lines back through it. Most timers sit in an inner block, because their
 * destructor may report and the lines are read after it.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/foundations/scoped_timer.h"
#include "core/foundations/velvy_log.h"

namespace {

// Captures the process-wide hub's "[TIMR] " lines for one test.
class TimerLines : public ::testing::Test {
 protected:
  void SetUp() override {
    auto e = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"TIMR"});
    // Has to come before the move, which gives the emitter to the hub and leaves only the handle.
    e->SetCapture(true);
    m_handle = VelvyLog::Get().AddEmitter(std::move(e));
    ASSERT_NE(m_handle, 0u);
  }
  void TearDown() override { VelvyLog::Get().RemoveEmitter(m_handle); }
  std::vector<std::string> Lines() {
    // Reading also takes the lines out: the second call in ReportAfterStopLogsTheKeptFigureOnce
    // expects 1 line, not 2.
    return VelvyLog::Get().GetCapturedText(m_handle, false, true, true);
  }
  uint64_t m_handle = 0;
};

TEST_F(TimerLines, NeverStoppedReportsOnceAtDestruction) {
  {
    ScopedTimer t("Loading \"x.tzx\"");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(Lines().empty());
  }
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m,
                               std::regex(R"(\[TIMR\] Loading "x\.tzx" took ([0-9.e+-]+)ms\.)")))
      << lines[0];
  double ms = std::stod(m[1]);
  EXPECT_GE(ms, 2.0);
  // Six digits and the decimal point make 7 characters, as in "2.12345".
  EXPECT_LE(m[1].length(), 7) << "six significant digits at most";
}

TEST_F(TimerLines, StoppedEarlyReportsNothingMore) {
  float seconds = 0;
  {
    ScopedTimer t("step");
    seconds = t.Stop();
    EXPECT_TRUE(t.IsStopped());
    // Exact comparison holds because a stopped timer returns its kept value and doesn't measure
    // again.
    EXPECT_EQ(t.GetElapsed(), seconds);
    t.StopAndReport();  // already stopped: nothing
  }
  EXPECT_GE(seconds, 0.0f);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(TimerLines, ReportAfterStopLogsTheKeptFigureOnce) {
  {
    ScopedTimer t("Read configuration");
    t.Stop();
    t.Report();
  }
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[TIMR] Read configuration took ", 0), 0u) << lines[0];

  // Restarting makes it report again.
  {
    // "first" is stopped but never reported, so the destructor logs only "second".
    ScopedTimer t("first");
    t.Stop();
    t.Start("second");
  }
  lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("[TIMR] second took ", 0), 0u) << lines[0];
}

}  // namespace
