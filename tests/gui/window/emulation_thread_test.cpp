// The GUI thread changes the machine under the emulation thread: machine
// switches from the Machine menu and tapes inserted while the thread ticks
// and sleeps between ticks. Whatever the thread reads of the host outside
// its guard would race with these changes (and read a deleted machine);
// the sanitiser builds report it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/host/machine_host.h"
#include "core/tape/tape_deck.h"
#include "gui_fixture.h"
#include "machine_run_thread.h"
#include "test_support.h"

namespace {

using namespace guitest;

TEST(EmulationThreadTest, MachineSwitchesAndTapeInsertsWhileTheThreadTicks) {
  const std::filesystem::path tape = velvtest::SharedPath("testdata/tapes/sierpinsky.tap");
  VELV_REQUIRE_FILE(tape);
  StartupOptions options;
  options.machine = Model::spectrum_48k;
  MainWin* w = OpenMainWindow(options);
  const auto frames = [w] { return w->Host().GetStatus().frameCount; };
  // Until the thread has run two ticks of what the last change left: it has
  // gone back to sleeping between frames, where the next change finds it.
  const auto settle = [&] {
    const uint64_t from = frames();
    return WaitFor([&] { return frames() >= from + 2; }, 20);
  };

  const Model models[] = {Model::spectrum_128k, Model::spectrum_48k, Model::spectrum_plus3,
                          Model::spectrum_16k};
  for (int round = 0; round < 3; ++round) {
    for (Model model : models) {
      SCOPED_TRACE(ModelToString(model));
      PostCommand(w, mainwin_id::CommandOfModel(static_cast<int32_t>(model)));
      ASSERT_TRUE(settle());
      EXPECT_EQ(w->Host().GetStatus().model, model);

      ASSERT_TRUE(w->Files().LoadFile(tape.string(), false, true));
      ASSERT_TRUE(settle());
      EXPECT_TRUE(w->Host().GetStatus().tapePresent);
    }
  }
  {
    HostGuard guard(*w->Runner());
    EXPECT_TRUE(guard.Host().GetTapeDeck()->HasTape());
  }
  CloseMainWindow(w);
}

// Work handed to the emulation thread: it runs in the order handed over,
// with the host held (no tick runs while it does), and Call returns once it
// has run (its failure with it). A busy thread runs it; one sleeping between
// ticks with nothing queued lets it run here at once, under its guard; where
// no thread can take it (not started, or this thread holds the guard) it
// runs here instead of waiting for ever.
TEST(EmulationThreadTest, CallAndPostRunTheWorkOnTheHostsThread) {
  MachineHost host;
  ASSERT_NE(host.CreateMachine(Model::spectrum_48k), nullptr);
  MachineRunThread runner(host);
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id ranOn;
  runner.Call([&](MachineHost&) { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, self) << "not started: here";

  runner.Start();
  int posted = 0;
  runner.Post([&](MachineHost&) { posted = 7; });
  int seen = 0;
  runner.Call([&](MachineHost&) { seen = posted; });
  EXPECT_EQ(seen, 7) << "in the order handed over";

  // While the machine runs, the work has the host to itself.
  for (int i = 0; i < 5; ++i) {
    uint64_t before = 0;
    uint64_t after = 0;
    runner.Call([&](MachineHost& owned) {
      before = owned.GetFrameCount();
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
      while (std::chrono::steady_clock::now() < until) {
      }
      after = owned.GetFrameCount();
    });
    EXPECT_EQ(before, after) << "a frame ran beside the work";
  }

  // A thread busy with a tick takes the work itself: the first job holds
  // the thread until the second is queued behind it.
  std::atomic<bool> release{false};
  std::atomic<bool> firstStarted{false};
  std::thread::id firstOn;
  runner.Post([&](MachineHost&) {
    firstOn = std::this_thread::get_id();
    firstStarted.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!release.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  });
  // Once the first runs, the queue is empty until the second comes.
  ASSERT_TRUE(WaitFor([&] { return firstStarted.load(); }, 20));
  std::thread::id secondOn;
  std::thread caller([&] { runner.Call([&](MachineHost&) { secondOn = std::this_thread::get_id(); }); });
  const std::thread::id callerId = caller.get_id();
  EXPECT_TRUE(WaitFor([&] { return host.HasPostedJobs(); }, 20));
  release.store(true);
  caller.join();
  EXPECT_NE(firstOn, self);
  EXPECT_EQ(secondOn, firstOn) << "the busy thread ran it";
  EXPECT_NE(secondOn, callerId);

  runner.Call([](MachineHost& owned) { owned.SetPaused(true); });
  bool paused = false;
  runner.Call([&](MachineHost& owned) { paused = owned.IsPaused(); });
  EXPECT_TRUE(paused);

  EXPECT_THROW(runner.Call([](MachineHost&) { throw std::runtime_error("refused"); }), std::runtime_error);
  bool after = false;
  runner.Call([&](MachineHost&) { after = true; });
  EXPECT_TRUE(after) << "the thread goes on after a failed job";

  {
    HostGuard guard(runner);
    runner.Call([&](MachineHost&) { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, self) << "under this thread's guard: here";
  }
  runner.Stop();
}

}  // namespace
