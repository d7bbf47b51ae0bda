// The host's doors for other threads: jobs posted to the thread that runs the
// ticks, and the frame and status record published at the end of a tick.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/machine/display_render.h"
#include "core/tape/tape_deck.h"
#include "host_fixture.h"

namespace {

using hosttest::HostTest;
using hosttest::kMs;

TEST_F(HostTest, PostedJobsRunInOrderOnTheTickingThreadAtTheNextTick) {
  struct Ran {
    int thread;
    int index;
    std::thread::id on;
  };
  std::vector<Ran> ran;  // written by the jobs only
  constexpr int kJobs = 200;
  auto poster = [&](int thread) {
    for (int i = 0; i < kJobs; ++i) {
      host->Post([&ran, thread, i](MachineHost&) { ran.push_back({thread, i, std::this_thread::get_id()}); });
    }
  };
  std::thread a(poster, 0);
  std::thread b(poster, 1);
  a.join();
  b.join();
  EXPECT_TRUE(ran.empty());  // nothing runs before a tick

  host->Update(0);
  ASSERT_EQ(ran.size(), 2u * kJobs);
  int next[2] = {0, 0};
  for (const Ran& r : ran) {
    EXPECT_EQ(r.on, std::this_thread::get_id());
    EXPECT_EQ(r.index, next[r.thread]++);  // each thread's jobs in the order posted
  }

  // A job posted by a job waits for the next tick, and so do jobs posted
  // while a job runs a tick of its own: the order of posting holds.
  std::vector<int> order;
  host->Post([&order](MachineHost& h) {
    order.push_back(1);
    h.Post([&order](MachineHost&) { order.push_back(3); });
    h.UpdateNow();
  });
  host->Post([&order](MachineHost&) { order.push_back(2); });
  host->Update(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  host->Update(2);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(HostTest, AJobThatThrowsLeavesTheJobsBehindItQueued) {
  std::vector<int> order;
  host->Post([&order](MachineHost&) { order.push_back(1); });
  host->Post([](MachineHost&) { throw std::runtime_error("job failed"); });
  host->Post([&order](MachineHost&) { order.push_back(3); });
  EXPECT_THROW(host->Update(0), std::runtime_error);
  EXPECT_EQ(order, (std::vector<int>{1}));
  host->Post([&order](MachineHost&) { order.push_back(4); });
  host->Update(1);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
}

TEST_F(HostTest, StatusRecordIsTheStateAtTheEndOfTheLastTick) {
  HostStatus status = host->GetStatus();  // as built
  EXPECT_EQ(status.model, Model::none);
  EXPECT_EQ(status.executionState, ExecutionState::Paused);
  EXPECT_FALSE(status.tapePresent);

  Make48K();
  EXPECT_EQ(host->GetStatus().model, Model::none);  // nothing published between ticks
  host->Update(0);
  host->Update(20 * kMs);
  status = host->GetStatus();
  EXPECT_EQ(status.model, Model::spectrum_48k);
  EXPECT_EQ(status.executionState, ExecutionState::Running);
  EXPECT_EQ(status.frameCount, 2u);
  EXPECT_EQ(status.frameCount, host->GetFrameCount());
  EXPECT_TRUE(status.throttle);
  EXPECT_EQ(status.tapeStatus, TapeDeckStatus::stopped);

  // A job's change shows after the tick it ran in.
  host->Post([](MachineHost& h) {
    h.SetPaused(true);
    h.SetThrottle(false);
  });
  host->Update(40 * kMs);
  status = host->GetStatus();
  EXPECT_EQ(status.executionState, ExecutionState::Paused);
  EXPECT_FALSE(status.throttle);
}

TEST_F(HostTest, AFrameIsPublishedOnlyWhenAskedAndOnlyOnceFinished) {
  Machine& m = Make48K();
  host->SetThrottle(false);
  PublishedFrame frame;
  host->Update(0);
  EXPECT_FALSE(host->GetPublishedFrame(frame));  // nobody asked

  // One request, one picture: the display as the recorders render it.
  host->RequestFrame(false);
  host->Update(1);
  ASSERT_TRUE(host->GetPublishedFrame(frame));
  EXPECT_EQ(frame.frameCount, host->GetFrameCount());
  EXPECT_EQ(frame.width, 256u);
  EXPECT_EQ(frame.height, 192u);
  EXPECT_FALSE(frame.includesBorder);
  std::vector<uint8_t> expected;
  uint32_t width = 0;
  uint32_t height = 0;
  RenderDisplayToIndexed(m.GetDisplay(), expected, false, false, width, height);
  EXPECT_EQ(frame.pixels, expected);
  const uint64_t first = frame.serial;
  EXPECT_FALSE(host->GetPublishedFrame(frame));  // nothing newer
  host->Update(2);
  EXPECT_FALSE(host->GetPublishedFrame(frame));  // the request was used up
  EXPECT_EQ(frame.serial, first);

  // With the border.
  host->RequestFrame(true);
  host->Update(3);
  ASSERT_TRUE(host->GetPublishedFrame(frame));
  EXPECT_TRUE(frame.includesBorder);
  EXPECT_EQ(frame.width, m.GetDisplay().widthWithBorder);
  EXPECT_EQ(frame.height, m.GetDisplay().heightWithBorder);
  EXPECT_EQ(frame.pixels.size(), std::size_t{frame.width} * frame.height);

  // A frame stopped by a breakpoint is not published half drawn: the
  // request waits for the end of the frame.
  for (uint16_t a = 0; a < 3; ++a) m.WriteByte(static_cast<uint16_t>(0x8000 + a), a == 2 ? 0x18 : 0x00);
  m.WriteByte(0x8003, 0xFC);  // NOP NOP JR back
  m.GetZ80().PC = 0x8000;
  m.GetZ80().IFF1 = m.GetZ80().IFF2 = 0;
  Breakpoint bp;
  bp.type = MachineBreakpoints::bp_opcode_read;
  bp.address = 0x8001;
  bp.oneShot = true;
  ASSERT_NE(m.Breakpoints().AddBreakpoint(bp), 0u);
  host->RequestFrame(false);
  host->Update(4);
  ASSERT_NE(m.GetScheduler().GetNextDueIndex(), 0u);
  EXPECT_FALSE(host->GetPublishedFrame(frame));
  host->SetPaused(false);
  host->Update(5);
  ASSERT_TRUE(host->GetPublishedFrame(frame));
  EXPECT_EQ(frame.frameCount, host->GetFrameCount());
}

// A window's thread posts commands and reads the published state while the
// host's thread ticks: every picture it reads is whole, and every command
// runs on the host's thread.
TEST_F(HostTest, AWindowThreadPostsAndReadsWhileTheHostTicks) {
  Make48K();
  host->SetThrottle(false);
  const std::thread::id hostThread = std::this_thread::get_id();
  std::atomic<bool> stop{false};
  std::atomic<int> jobsRun{0};
  std::atomic<int> jobsElsewhere{0};
  std::atomic<int> framesSeen{0};
  int badFrames = 0;  // read after the join
  std::thread window([&] {
    PublishedFrame frame;
    while (!stop.load()) {
      host->RequestFrame(framesSeen % 2 == 0);
      if (host->GetPublishedFrame(frame)) {
        ++framesSeen;
        if (frame.pixels.size() != std::size_t{frame.width} * frame.height) ++badFrames;
      }
      (void)host->GetStatus();
      host->Post([&](MachineHost& h) {
        if (std::this_thread::get_id() != hostThread) ++jobsElsewhere;
        ++jobsRun;
        h.SetThrottle(false);
      });
      std::this_thread::yield();
    }
  });
  // At least 60 ticks, and on until the window thread has read a frame and
  // had a job run meanwhile: on a loaded machine it may get no time at all
  // during the first ones. The bound only keeps a broken host from hanging.
  constexpr int kMaxTicks = 200000;
  int tick = 0;
  while (tick < kMaxTicks && (tick < 60 || framesSeen.load() == 0 || jobsRun.load() == 0)) {
    EXPECT_TRUE(host->Update(++tick));
    std::this_thread::yield();
  }
  stop = true;
  window.join();
  host->Update(tick + 1);  // the jobs still queued
  EXPECT_GT(jobsRun.load(), 0);
  EXPECT_EQ(jobsElsewhere.load(), 0);
  EXPECT_GT(framesSeen.load(), 0);
  EXPECT_LT(tick, kMaxTicks);
  EXPECT_EQ(badFrames, 0);
}

}  // namespace
