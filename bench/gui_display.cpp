// The windowed program's display path under a virtual X server: the 48K at
// scale 2 with its full border for ten seconds, running a program that
// changes an attribute of the screen in every frame (a new picture each
// frame). Prints the processor time the whole program takes (as a share of
// one core), the displayed and the emulated frame rates, the time from a
// frame's finish on the emulation thread to its paint on the screen (median
// and 99th percentile) and the time from start to the first painted frame.
// It fails (exit status 2) when it cannot measure that time: no frame
// painted meanwhile, or every time zero. Run it through
// bench/gui_bench.sh gui_display (xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "main_win.h"
#include "machine_run_thread.h"

namespace {

using bench::RunEvents;

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvguibench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();
  config.DisplayBorder = 100;  // full border (percent)

  wxEventLoop& loop = gui.Loop();

  const auto start = std::chrono::steady_clock::now();
  auto* window = gui.OpenWindow(Model::spectrum_48k, 0.0);
  while (window->Picture().PaintedFrames() == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    RunEvents(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double firstFrame =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  window->SetDisplayScale(2.0);
  {
    // EI; HALT; INC (0x5800); JR back: one attribute more each frame.
    HostGuard guard(*window->Runner());
    Machine* machine = guard.Host().GetMachine();
    if (machine == nullptr) {
      std::fprintf(stderr, "No 48K machine (ROMs?)\n");
      return 2;
    }
    const uint8_t program[] = {0xFB, 0x76, 0x21, 0x00, 0x58, 0x34, 0x18, 0xF8};
    for (uint16_t i = 0; i < sizeof program; ++i) machine->WriteByte(static_cast<uint16_t>(0x8000 + i), program[i]);
    machine->GetZ80().SP = 0x7FF0;
    machine->GetZ80().PC = 0x8000;
  }

  // Settle, then measure.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    RunEvents(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  constexpr double kSeconds = 10.0;
  const uint64_t painted0 = window->Picture().PaintedFrames();
  const uint64_t emulated0 = window->Host().GetStatus().frameCount;
  const std::size_t latency0 = window->Picture().PaintLatencies().size();
  const double cpu0 = ProcessSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  // The program's own event loop, as it runs for a user.
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(0); });
  stop.StartOnce(static_cast<int>(kSeconds * 1000));
  loop.Run();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = ProcessSeconds() - cpu0;
  const double displayed = (window->Picture().PaintedFrames() - painted0) / wall;
  const double emulated = (window->Host().GetStatus().frameCount - emulated0) / wall;
  std::vector<float> latencies(window->Picture().PaintLatencies().begin() + static_cast<long>(std::min(latency0, window->Picture().PaintLatencies().size())),
                               window->Picture().PaintLatencies().end());
  std::sort(latencies.begin(), latencies.end());
  if (latencies.empty() || latencies.back() <= 0.0f) {
    std::fprintf(stderr, "gui_display: cannot measure the finish-to-screen time: %s\n",
                 latencies.empty() ? "no frame was painted" : "every time measured is zero");
    return 2;
  }
  const auto pct = [&](double p) {
    return static_cast<double>(latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))]);
  };
  std::printf("48K, scale 2, full border, %.0f s\n", wall);
  std::printf("  CPU use (share of one core):       %.1f%% (goal <= 20%%)\n", 100.0 * cpu / wall);
  std::printf("  displayed frames per second:       %.1f (goal 50)\n", displayed);
  std::printf("  emulated frames per second:        %.1f\n", emulated);
  std::printf("  publish-to-screen latency median:  %.2f ms (goal <= 15; %zu frames)\n", pct(0.5), latencies.size());
  std::printf("  publish-to-screen latency p99:     %.2f ms (goal <= 35)\n", pct(0.99));
  std::printf("  start to first painted frame:      %.3f s (goal <= 2)\n", firstFrame);

  return 0;
}
