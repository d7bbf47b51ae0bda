// The debugger window under a virtual X server, on a paused 48K: Step Into
// from the command to the repainted disassembly view (goal at most 30 ms),
// and refilling the breakpoint list with 500 breakpoints (goal at most
// 20 ms). Prints the median and the 99th percentile of many runs of each.
// Run it through bench/gui_bench.sh gui_debugger (xvfb-run).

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
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "debugger/debugger_win.h"
#include "debugger/disassembly_view.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "tool_windows.h"

namespace {

using bench::RunEvents;
using bench::RunFor;
using Clock = std::chrono::steady_clock;

std::pair<double, double> Summary(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvdbgbench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();
  config.DebuggerShowCallStack = true;
  config.DebuggerShowSymbols = true;
  config.DebuggerShowBreakpointHitMsg = false;
  config.ReopenToolsOnStartup = false;

  tool_windows::RegisterBuiltIns();
  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);
  window->OpenDebugger();
  RunFor(loop, 0.5);
  auto* debugger = dynamic_cast<DebuggerWin*>(window->GetToolWindow(ToolWindowId::DebuggerWin));
  if (debugger == nullptr) {
    std::fprintf(stderr, "The debugger did not open\n");
    return 1;
  }
  wxDisassemblerWindow* view = debugger->GetDisassemblyView();

  // Step Into over ROM code: the command, the queued reactions, the paint.
  std::vector<double> steps;
  for (int i = 0; i < 300; ++i) {
    const auto t0 = Clock::now();
    wxCommandEvent command(wxEVT_MENU, debugger_id::kStepInto);
    command.SetEventObject(debugger);
    debugger->GetEventHandler()->ProcessEvent(command);
    RunEvents(loop);
    view->Update();
    steps.push_back(Ms(t0));
  }

  // The breakpoint list with as many breakpoints as a machine takes.
  {
    HostGuard guard(*window->Runner());
    Machine& machine = *guard.Host().GetMachine();
    for (uint32_t i = 0; i < MachineBreakpoints::kMaxBreakpoints; ++i) {
      Breakpoint breakpoint;
      breakpoint.address = static_cast<uint16_t>(0x8000 + 3 * i);
      breakpoint.enabled = i % 3 != 0;
      if (i % 7 == 0) breakpoint.condition = "a=1";
      machine.Breakpoints().AddBreakpoint(breakpoint);
    }
  }
  RunFor(loop, 0.2);
  std::vector<double> lists;
  for (int i = 0; i < 100; ++i) {
    const auto t0 = Clock::now();
    debugger->UpdateBreakpointsView();
    lists.push_back(Ms(t0));
    if (i % 10 == 0) RunEvents(loop);
  }
  const std::size_t rows = debugger->BreakpointIds().size();

  const auto step = Summary(steps);
  const auto list = Summary(lists);
  std::printf("Step Into, command to repainted view (goal <= 30 ms): median %.3f ms, p99 %.3f ms\n", step.first,
              step.second);
  std::printf("Breakpoint list refill, %zu breakpoints (goal <= 20 ms): median %.3f ms, p99 %.3f ms\n", rows,
              list.first, list.second);

  return 0;  // the harness closes the window
}
