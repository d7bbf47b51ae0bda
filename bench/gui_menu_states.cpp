// The main window's menu states under a virtual X server: a 48K running,
// then paused, every menu of the menu bar brought up to date as if each
// were opened in turn. Prints the time of one full update (median and
// 99th percentile of many), the goal being at most 2 ms. Run it through
// bench/gui_bench.sh gui_menu_states (xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <wx/evtloop.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "machine_run_thread.h"
#include "main_win.h"

namespace {

using bench::RunEvents;
using bench::RunFor;

// Milliseconds of one full update: median and 99th percentile.
std::pair<double, double> Measure(MainWin& window, wxEventLoopBase& loop) {
  std::vector<double> times;
  for (int i = 0; i < 400; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    window.UpdateAllMenus();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (i % 20 == 0) RunEvents(loop);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvmenubench", argc, argv);
  if (!gui.Ok()) return 2;
  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);
  // The first update builds the menus that depend on the machine.
  window->UpdateAllMenus();

  const auto running = Measure(*window, loop);
  {
    HostGuard guard(*window->Runner());
    guard.Host().SetPaused(true);
  }
  RunFor(loop, 0.2);
  const auto paused = Measure(*window, loop);
  std::printf("Full menu-state update, 48K (goal <= 2 ms)\n");
  std::printf("  running: median %.3f ms, p99 %.3f ms\n", running.first, running.second);
  std::printf("  paused:  median %.3f ms, p99 %.3f ms\n", paused.first, paused.second);

  return 0;
}
