// The tick: pacing with times given by the test, pausing, single steps and
// what ends a frame early.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/tape/tape_deck.h"
#include "host_fixture.h"
#include "test_support.h"

namespace {

using hosttest::Ev;
using hosttest::HostTest;
using hosttest::kMs;
using Events = std::vector<std::pair<int, int>>;

class TickTest : public HostTest {
 protected:
  // Puts code at 0x8000 and runs it with interrupts off.
  velvz80::Z80& RunCodeAt8000(const std::vector<uint8_t>& code) {
    Machine& m = *host->GetMachine();
    for (std::size_t i = 0; i < code.size(); ++i) {
      m.WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
    }
    velvz80::Z80& z = m.GetZ80();
    z.PC = 0x8000;
    z.IFF1 = z.IFF2 = 0;
    return z;
  }
  // Changes the host's own settings value, as a front end does.
  template <class Change>
  void ChangeSettings(Change change) {
    MachineSettings settings = host->GetSettings();
    change(settings);
    host->ApplySettings(settings);
  }
};

TEST_F(TickTest, FramePeriodFollowsTheHostsSpeedSetting) {
  const struct {
    int32_t speed;
    int64_t period;
  } cases[] = {{100, 20 * kMs}, {300, 6666000}, {50, 40 * kMs}, {0, 20 * kMs}};
  Make48K();
  // The program's settings say 1 %: the host paces by its own value alone.
  Config::Get().EmulationSpeedPercent = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    ChangeSettings([&](MachineSettings& s) { s.EmulationSpeedPercent = c.speed; });
    EXPECT_EQ(host->FramePeriodNanoseconds(), c.period);
    EXPECT_EQ(MachineHost::FramePeriodNanoseconds(c.speed), c.period);
    host->ResetFramePacing();
    const int64_t start = 1000;
    EXPECT_TRUE(host->Update(start));  // the first tick is always due
    EXPECT_EQ(host->GetNextFrameDue(), start + c.period);
    EXPECT_FALSE(host->Update(start + c.period - 1));
    EXPECT_TRUE(host->Update(start + c.period));
    EXPECT_EQ(host->GetNextFrameDue(), start + 2 * c.period);
  }
  Config::Get().EmulationSpeedPercent = 100;
}

// Two hosts side by side, each at the speed of its own settings, over the
// same stretch of time: the fast one runs six frames to the slow one's one, whatever the
// program's settings say.
TEST_F(TickTest, TwoHostsRunAtTheirOwnSpeeds) {
  Make48K();
  ChangeSettings([](MachineSettings& s) { s.EmulationSpeedPercent = 300; });
  MachineHost slow;
  MachineSettings half = slow.GetSettings();
  half.EmulationSpeedPercent = 50;
  slow.ApplySettings(half);
  ASSERT_NE(slow.CreateMachine(Model::spectrum_48k), nullptr);
  slow.SetPaused(false);
  const uint64_t fastStart = host->GetFrameCount();
  const uint64_t slowStart = slow.GetFrameCount();
  for (int64_t now = 0; now < 240 * kMs; now += kMs) {
    host->Update(now);
    slow.Update(now);
  }
  // 240 ms: 36 frames at 6.666 ms, 6 at 40 ms (the first tick runs one).
  EXPECT_EQ(host->GetFrameCount() - fastStart, 36u);
  EXPECT_EQ(slow.GetFrameCount() - slowStart, 6u);
}

TEST_F(TickTest, MissedFramesAreSkippedNotCaughtUp) {
  Machine& m = Make48K();
  host->Update(0);
  const int64_t due = *host->GetNextFrameDue();
  const uint64_t frames = host->GetFrameCount();
  const uint64_t tstates = m.GetTotalTStates();
  EXPECT_TRUE(host->Update(due + 95 * kMs));
  EXPECT_EQ(host->GetFrameCount(), frames + 1);
  EXPECT_EQ(m.GetTotalTStates() - tstates, m.GetFrameLength());  // one frame only
  EXPECT_EQ(host->GetNextFrameDue(), due + 100 * kMs);
  EXPECT_FALSE(host->Update(due + 99 * kMs));
}

TEST_F(TickTest, UnthrottledTicksRunBackToBackWithoutMovingTheSchedule) {
  Make48K();
  host->Update(0);
  const int64_t due = *host->GetNextFrameDue();
  host->SetThrottle(false);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(host->Update(i));
  EXPECT_EQ(host->GetNextFrameDue(), due);
}

TEST_F(TickTest, APlayingTapeLoadsUnthrottledOnlyWhenAskedAndOnlyWhilePlaying) {
  Make48K();
  auto tape = std::make_shared<DataSource>();
  tape->SetPath(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"));
  ASSERT_EQ(host->GetTapeDeck()->InsertTape(tape), Status::ok);
  host->Update(0);
  host->GetTapeDeck()->Play();
  ASSERT_EQ(host->GetTapeDeck()->GetStatus(), TapeDeckStatus::playing);

  ChangeSettings([](MachineSettings& s) { s.TapeUnthrottledLoad = false; });
  Config::Get().TapeUnthrottledLoad = true;  // the program's value is not the host's
  EXPECT_FALSE(host->Update(1));
  Config::Get().TapeUnthrottledLoad = false;
  ChangeSettings([](MachineSettings& s) { s.TapeUnthrottledLoad = true; });
  EXPECT_TRUE(host->Update(2));
  EXPECT_TRUE(host->Update(3));
  host->GetTapeDeck()->Pause();
  EXPECT_FALSE(host->Update(4));
}

TEST_F(TickTest, PausedTicksOnlyBlinkFlashWhenAFrameIsDue) {
  Machine& m = Make48K();
  host->Update(0);
  EXPECT_TRUE(host->SetPaused(false) == false);
  EXPECT_FALSE(host->SetPaused(true));
  const uint64_t tstates = m.GetTotalTStates();
  const uint64_t frames = host->GetFrameCount();
  const int64_t due = *host->GetNextFrameDue();
  EXPECT_FALSE(host->Update(due - 1));
  EXPECT_TRUE(host->Update(due));
  EXPECT_EQ(host->GetFrameCount(), frames + 1);
  EXPECT_EQ(m.GetTotalTStates(), tstates);
}

TEST_F(TickTest, SetPausedAnnouncesOnlyChanges) {
  Make48K();
  EXPECT_FALSE(host->SetPaused(true));
  EXPECT_TRUE(host->SetPaused(true));
  EXPECT_TRUE(host->SetPaused(false));
  EXPECT_FALSE(host->SetPaused(false));
  EXPECT_EQ(observer.events, (Events{Ev(ObserverEvent::ExecutionStateChanged, 1),
                                     Ev(ObserverEvent::ExecutionStateChanged, 0)}));
}

TEST_F(TickTest, UpdateNowTurnsTheThrottleOffForItsOwnTick) {
  Make48K();
  host->Update(0);  // the next frame is 20 ms away
  EXPECT_TRUE(host->UpdateNow());
  EXPECT_TRUE(host->GetThrottle());
  EXPECT_EQ(observer.Of({ObserverEvent::ThrottleChanged}),
            (Events{Ev(ObserverEvent::ThrottleChanged, 0), Ev(ObserverEvent::ThrottleChanged, 1)}));

  host->SetThrottle(false);
  observer.events.clear();
  EXPECT_TRUE(host->UpdateNow());
  EXPECT_TRUE(observer.Of({ObserverEvent::ThrottleChanged}).empty());
}

TEST_F(TickTest, SingleStepRunsOneInstructionThenPauses) {
  Make48K();
  velvz80::Z80& z = RunCodeAt8000({0x00, 0x00});  // NOP NOP
  host->SingleStep();
  EXPECT_EQ(z.PC, 0x8001);
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  EXPECT_EQ(host->Debugger().GetLastStepDuration(), 4u);
  EXPECT_EQ(observer.events, (Events{Ev(ObserverEvent::ExecutionStateChanged, 1),
                                     Ev(ObserverEvent::SingleStepped, 0)}));
  host->SingleStep();
  EXPECT_EQ(z.PC, 0x8002);
}

TEST_F(TickTest, ABreakpointStopsTheFrameAndTheNextTickContinuesIt) {
  Machine& m = Make48K();
  // NOP NOP NOP NOP, JR back to the start.
  velvz80::Z80& z = RunCodeAt8000({0x00, 0x00, 0x00, 0x00, 0x18, 0xFA});
  Breakpoint bp;
  bp.type = MachineBreakpoints::bp_opcode_read;
  bp.address = 0x8002;
  bp.oneShot = true;
  ASSERT_NE(m.Breakpoints().AddBreakpoint(bp), 0u);

  EXPECT_TRUE(host->Update(5 * kMs));
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  EXPECT_EQ(z.PC, 0x8002);
  EXPECT_NE(m.GetScheduler().GetNextDueIndex(), 0u);  // the frame is unfinished
  EXPECT_EQ(observer.Of({ObserverEvent::ExecutionStateChanged}),
            (Events{Ev(ObserverEvent::ExecutionStateChanged, 1)}));

  host->SetPaused(false);
  host->SetThrottle(false);
  const uint64_t completed = m.GetCompletedFrameTStates();
  EXPECT_TRUE(host->Update(9 * kMs));
  EXPECT_EQ(host->GetLastFrameStart(), 5 * kMs);  // the same frame went on
  EXPECT_EQ(m.GetScheduler().GetNextDueIndex(), 0u);
  EXPECT_EQ(m.GetCompletedFrameTStates(), completed + m.GetFrameLength());
  EXPECT_TRUE(host->Update(10 * kMs));
  EXPECT_EQ(host->GetLastFrameStart(), 10 * kMs);  // a new frame
}

TEST_F(TickTest, EndlessPrefixesPauseTheHostOnceTheFrameEnds) {
  Machine& m = Make48K();
  // Nothing but DD prefixes anywhere in memory.
  std::vector<uint8_t> rom(16384, 0xDD);
  ASSERT_TRUE(m.SetROMImages(memview(rom.data(), rom.size())));
  for (uint32_t a = 0x4000; a <= 0xFFFF; ++a) m.WriteByte(static_cast<uint16_t>(a), 0xDD);
  RunCodeAt8000({});
  host->SetThrottle(false);

  int ticks = 0;
  while (host->GetExecutionState() == ExecutionState::Running && ticks < 10) {
    EXPECT_TRUE(host->Update(++ticks));
  }
  ASSERT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  // The processor gives up inside its run of prefixes; the frame in
  // progress is still brought to its end.
  EXPECT_EQ(m.GetScheduler().GetNextDueIndex(), 0u);
  EXPECT_LT(m.GetZ80().TStates, m.GetFrameLength());
  EXPECT_EQ(observer.Of({ObserverEvent::ExecutionStateChanged}),
            (Events{Ev(ObserverEvent::ExecutionStateChanged, 1)}));
  MessageForUser out;
  ASSERT_TRUE(host->PopMessageForUser(out));
  EXPECT_EQ(out.text, "Emulation has been paused due to running 64K's worth of DD/FD prefixes!");
  EXPECT_EQ(out.style, MessageStyle::info);
}

}  // namespace
