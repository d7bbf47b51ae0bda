// The "Memory" window under a virtual X server on a paused 48K: four tabs,
// the first following SP and showing the system variables with changed
// bytes marked, symbols and breakpoints on some of them, in a window of
// 800 x 600. Prints the time of one full paint of the dump (median and
// 99th percentile; goal at most 5 ms), drawn into a memory drawing context
// and as a real repaint, and the cost of the window's one-second timer
// (its tick plus the repaint it asks for) as a share of one core (goal at
// most 1%). Run it through bench/gui_bench.sh gui_memory_dump (xvfb-run).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/evtloop.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "memory/memory_dump_view.h"
#include "memory/memory_page.h"
#include "memory/memory_win.h"

namespace {

using bench::RunEvents;

std::pair<double, double> Summary(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvmemorybench", argc, argv);
  if (!gui.Ok()) return 2;

  Config& config = Config::Get();
  config.DebuggerTrackChangedMemory = true;
  config.DebuggerAutoExpireTrackedMemory = true;
  config.DebuggerShowFullAddress = true;
  config.memory_tabs.tabs.clear();

  MachineHost host;
  Machine* machine = host.CreateMachine(Model::spectrum_48k);
  if (!machine) {
    std::fprintf(stderr, "No 48K machine (ROMs?)\n");
    return 2;
  }
  host.SetPaused(true);
  machine->GetZ80().SP = 0x5C00;
  // Symbols on every eighth byte of the view, breakpoints on a few.
  const std::filesystem::path symbols = gui.Base() / "bench.sym";
  {
    std::ofstream out(symbols);
    for (int i = 0; i < 64; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "var_%02d: EQU 0x%08X\n", i, 0x5C00 + 8 * i);
      out << line;
    }
  }
  host.Debugger().GetSymbols().LoadSymbols(SymbolCollection::kProgramSlot, AssemblerImportType::sjasmplus, symbols);
  for (int i = 0; i < 8; ++i) {
    Breakpoint breakpoint;
    breakpoint.type = i % 2 ? MachineBreakpoints::bp_memory_write : MachineBreakpoints::bp_opcode_read;
    breakpoint.address = static_cast<uint16_t>(0x5C03 + 37 * i);
    machine->Breakpoints().AddBreakpoint(breakpoint);
  }

  wxEventLoop& loop = gui.Loop();
  auto* memory = new DebuggerMemory(nullptr, HostHandle(host), {});
  memory->SetClientSize(800, 600);
  memory->Show();
  memory->ShowAddress(1, "SP", true, "");
  for (int i = 0; i < 50; ++i) RunEvents(loop);
  DebuggerMemoryPageDump* dump = memory->GetTab(1)->GetDump();
  const wxSize size = dump->GetClientSize();

  wxBitmap bitmap(size.x, size.y);
  const auto draw = [&] {
    wxMemoryDC dc(bitmap);
    dump->Draw(dc, size.x, size.y);
  };
  draw();
  // Every other byte of the view changes once, so the marks are drawn too.
  const int shown = dump->GetBytesPerRow() * dump->GetVisibleRows();
  for (int i = 0; i < shown; i += 2) {
    const auto at = static_cast<uint16_t>(0x5C00 + i);
    machine->WriteByte(at, static_cast<uint8_t>(machine->ReadByte(at) + 1));
  }

  std::vector<double> drawTimes;
  for (int i = 0; i < 400; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    draw();
    drawTimes.push_back(Ms(t0));
  }
  std::vector<double> paintTimes;
  for (int i = 0; i < 200; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    dump->Refresh(false);
    dump->Update();
    paintTimes.push_back(Ms(t0));
    if (i % 20 == 0) RunEvents(loop);
  }

  // The timer: with "Update While Running" the selected tab repaints every
  // tick; without, only when a mark expires or Follow moves it.
  const auto tickCost = [&](bool whileRunning) {
    config.DebuggerUpdateMemoryWhileRunning = whileRunning;
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      memory->Tick();
      dump->Update();
      times.push_back(Ms(t0));
    }
    return Summary(times);
  };
  const auto busy = tickCost(true);
  const auto quiet = tickCost(false);

  const auto d = Summary(drawTimes);
  const auto p = Summary(paintTimes);
  std::printf("Memory dump, %d bytes a row x %d rows, %dx%d (goal <= 5 ms)\n", dump->GetBytesPerRow(),
              dump->GetVisibleRows(), size.x, size.y);
  std::printf("  draw into memory: median %.3f ms, p99 %.3f ms\n", d.first, d.second);
  std::printf("  window repaint:   median %.3f ms, p99 %.3f ms\n", p.first, p.second);
  std::printf("Timer tick with four tabs, once a second (goal <= 1%% of a core)\n");
  std::printf("  updating while running: median %.3f ms (%.3f%%), p99 %.3f ms\n", busy.first, busy.first / 10.0,
              busy.second);
  std::printf("  not updating:           median %.3f ms (%.3f%%), p99 %.3f ms\n", quiet.first,
              quiet.first / 10.0, quiet.second);

  memory->Destroy();
  for (int i = 0; i < 50; ++i) RunEvents(loop);
  return 0;
}
