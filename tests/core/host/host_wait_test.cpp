// Waiting between ticks: when the next tick has work, and what ends a
// throttled host's sleep early.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/scripting/lua_interface.h"
#include "core/tape/tape_deck.h"
#include "host_fixture.h"
#include "test_support.h"

namespace {

using hosttest::HostTest;
using hosttest::kMs;

TEST_F(HostTest, TheNextTickIsDueWhenItsFrameOrItsScriptIs) {
  const int64_t period = host->FramePeriodNanoseconds();
  // Without a machine nothing is due: the longest wait.
  EXPECT_EQ(host->GetNextTickTime(5 * kMs), 5 * kMs + MachineHost::kMaxTickWait);

  Make48K();
  EXPECT_EQ(host->GetNextTickTime(5 * kMs), 5 * kMs);  // the first tick is always due
  host->Update(0);
  EXPECT_EQ(host->GetNextTickTime(5 * kMs), period);  // running, throttled: the next frame
  EXPECT_EQ(host->GetNextTickTime(period + 3), period + 3);  // late: at once

  host->SetPaused(true);  // a paused Spectrum still blinks FLASH on time
  EXPECT_EQ(host->GetNextTickTime(5 * kMs), period);
  host->SetPaused(false);

  host->SetThrottle(false);  // unthrottled, every tick runs a frame
  EXPECT_EQ(host->GetNextTickTime(5 * kMs), 5 * kMs);
  host->SetThrottle(true);

  // A tape loading unthrottled, only while it plays.
  auto tape = std::make_shared<DataSource>();
  tape->SetPath(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"));
  ASSERT_EQ(host->GetTapeDeck()->InsertTape(tape), Status::ok);
  host->GetTapeDeck()->Play();
  MachineSettings unthrottled = host->GetSettings();
  unthrottled.TapeUnthrottledLoad = true;
  host->ApplySettings(unthrottled);
  EXPECT_EQ(host->GetNextTickTime(5 * kMs), 5 * kMs);
  host->GetTapeDeck()->Pause();
  EXPECT_EQ(host->GetNextTickTime(5 * kMs), period);
}

TEST_F(HostTest, AScriptWaitingForTheTickBoundsTheWait) {
  LuaInterface& lua = *host->Scripting().GetLuaInterface();
  const int64_t before = MachineHost::SteadyNow();
  // A sleeping script: its wake time, when it comes before anything else.
  ASSERT_TRUE(lua.RunScriptData("velv.sleep(0.25)", "sleep.lua"));
  ASSERT_TRUE(lua.IsSleeping());
  EXPECT_EQ(host->GetNextTickTime(before), lua.GetWakeTime());
  lua.ResumeScript(lua.GetWakeTime());
  ASSERT_FALSE(lua.IsScriptRunning());

  // A script that yielded without a wake time is resumed once a frame.
  ASSERT_TRUE(lua.RunScriptData("coroutine.yield()", "yield.lua"));
  ASSERT_TRUE(lua.IsScriptRunning());
  EXPECT_EQ(host->GetNextTickTime(before), before + host->FramePeriodNanoseconds());
}

// A throttled 48K at 1 % speed: the next frame is two seconds away, past the
// longest wait, so only a wake-up ends the sleep well before one second.
TEST_F(HostTest, APostedJobAMessageOrWakeEndsAThrottledSleepAtOnce) {
  const struct {
    const char* what;
    std::function<void(MachineHost&)> wake;
  } cases[] = {
      {"message", [](MachineHost& h) { h.AddMessageForUser("news", MessageStyle::info, 0); }},
      {"wake", [](MachineHost& h) { h.Wake(); }},
      {"posted job", [](MachineHost& h) { h.Post([](MachineHost& owner) { owner.SetPaused(true); }); }},
  };
  Make48K();
  MachineSettings slowest = host->GetSettings();
  slowest.EmulationSpeedPercent = 1;
  host->ApplySettings(slowest);
  ASSERT_GT(host->FramePeriodNanoseconds(), MachineHost::kMaxTickWait);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host->SetPaused(false);
    host->ResetFramePacing();
    host->UpdateAtCurrentTime();
    ASSERT_GT(host->GetNextTickTime(MachineHost::SteadyNow()), MachineHost::SteadyNow() + 500 * kMs);

    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      c.wake(*host);
    });
    const auto start = std::chrono::steady_clock::now();
    host->WaitForNextTick();
    const auto slept = std::chrono::steady_clock::now() - start;
    other.join();
    EXPECT_LT(slept, std::chrono::milliseconds(800));
    host->UpdateAtCurrentTime();  // runs the job, when there was one
    MessageForUser message;
    while (host->PopMessageForUser(message)) {
    }
  }
  EXPECT_TRUE(host->IsPaused());  // the job ran on this thread's tick
}

TEST_F(HostTest, AThrottledWaitEndsWhenTheFrameIsDueAndTheTickRunsIt) {
  Make48K();
  host->UpdateAtCurrentTime();
  host->Wake();
  host->WaitForNextTick();  // uses up any wake-up left from building the machine
  const int64_t due = *host->GetNextFrameDue();
  host->WaitForNextTick();
  EXPECT_GE(MachineHost::SteadyNow(), due);
  EXPECT_TRUE(host->UpdateAtCurrentTime());
}

}  // namespace
