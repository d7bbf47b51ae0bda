// The "Z80 Registers" window's refresh after a single step under a virtual
// X server: a paused 48K steps one instruction, then the window reads every
// register, shows it with its change colour and repaints. Prints the time
// of one refresh (median and 99th percentile of many), the goal being at
// most 5 ms. Run it through bench/gui_bench.sh gui_registers_refresh.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <wx/evtloop.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "debugger/debugger_reg_win.h"
#include "machine_run_thread.h"
#include "main_win.h"

namespace {

using bench::RunEvents;
using bench::RunFor;

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvregsbench", argc, argv);
  if (!gui.Ok()) return 2;
  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);
  {
    HostGuard guard(*window->Runner());
    guard.Host().SetPaused(true);
  }
  auto* regs = new DebuggerRegWin(window, window->Runner()->Host(), {});
  regs->Show();
  RunFor(loop, 0.3);

  std::vector<double> times;
  std::vector<double> shown;  // without the paint
  for (int i = 0; i < 400; ++i) {
    {
      HostGuard guard(*window->Runner());
      guard.Host().SingleStep();
    }
    const auto t0 = std::chrono::steady_clock::now();
    regs->Reload(true);
    const auto t1 = std::chrono::steady_clock::now();
    regs->Update();
    const auto t2 = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
    shown.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    RunEvents(loop);
  }
  std::sort(times.begin(), times.end());
  std::sort(shown.begin(), shown.end());
  std::printf("Registers window refresh after a step, 48K (goal <= 5 ms)\n");
  std::printf("  median %.3f ms, p99 %.3f ms\n", times[times.size() / 2],
              times[times.size() * 99 / 100]);
  std::printf("  of which reading and showing: median %.3f ms, p99 %.3f ms\n",
              shown[shown.size() / 2], shown[shown.size() * 99 / 100]);

  regs->Destroy();
  return 0;
}
