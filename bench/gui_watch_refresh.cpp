// The "Watch" window's periodic refresh under a virtual X server: a paused
// 48K with 100 watches of different formats, each refresh re-rendering
// every value (memory under the watches changes between refreshes) and
// repainting. Prints the time of one refresh (median and 99th percentile of
// many), the goal being at most 10 ms for 100 watches. Run it through
// bench/gui_bench.sh gui_watch_refresh (xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/evtloop.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "memory/watch_win.h"

namespace {

using bench::RunEvents;
using bench::RunFor;

constexpr int kWatches = 100;

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvwatchbench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();

  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);
  {
    HostGuard guard(*window->Runner());
    guard.Host().SetPaused(true);
  }
  // Bytes, words, counters, text and expressions over registers.
  const char* const formats[] = {",b4", ",w2", ",t1", ",q1", ",f1", "", ",s8", ",b"};
  config.watches = WatchList();
  for (int i = 0; i < kWatches; ++i) {
    std::string watch = std::to_string(0x8000 + 8 * i) + formats[i % 8];
    if (i % 10 == 9) watch = "HL+" + std::to_string(i);
    config.watches.expressions.push_back(watch);
  }
  auto* watches = new WatchWin(window, window->Runner()->Host(), {});
  watches->SetSize(500, 1400);
  watches->Show();
  RunFor(loop, 0.3);

  std::vector<double> times;
  std::vector<double> rendered;  // without the paint
  for (int i = 0; i < 300; ++i) {
    {
      HostGuard guard(*window->Runner());
      Machine* machine = guard.Host().GetMachine();
      for (int k = 0; k < kWatches; ++k) {
        machine->WriteByte(static_cast<uint16_t>(0x8000 + 8 * k), static_cast<uint8_t>(i + k));
      }
    }
    const auto t0 = std::chrono::steady_clock::now();
    watches->PopulateWatchList(false);
    const auto t1 = std::chrono::steady_clock::now();
    watches->Update();
    const auto t2 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
    rendered.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    RunEvents(loop);
  }
  std::sort(times.begin(), times.end());
  std::sort(rendered.begin(), rendered.end());
  std::printf("Watch window refresh of %d watches, 48K (goal <= 10 ms)\n", kWatches);
  std::printf("  median %.3f ms, p99 %.3f ms\n", times[times.size() / 2], times[times.size() * 99 / 100]);
  std::printf("  of which rendering the values: median %.3f ms, p99 %.3f ms\n", rendered[rendered.size() / 2],
              rendered[rendered.size() * 99 / 100]);

  watches->Destroy();
  return 0;
}
