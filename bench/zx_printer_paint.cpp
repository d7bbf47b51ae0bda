// The ZX Printer window's repaint: the paper (256 x 200) drawn into the
// client area, and the same after a changed roll has been rendered anew.
// Goal: at most 5 ms per repaint.
//
// Usage: bench_zx_printer_paint [rounds]   (needs an X display: xvfb-run)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "gui_bench_support.h"
#include "host_access.h"
#include "media/zx_printer_win.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
  if (rounds <= 0) return 2;
  // The toolkit sees no arguments: the first is the benchmark's own.
  bench::GuiBench gui("velvprinterbench", 1, argv);
  if (!gui.Ok()) return 2;

  MachineHost host;
  if (host.CreateMachineWithPeripheralSet(Model::spectrum_48k,
                                          {static_cast<int32_t>(PeripheralId::zx_printer)}) == nullptr) {
    return 1;
  }
  ZXPrinter* printer = GetZXPrinter(*host.GetMachine());
  if (printer == nullptr) return 1;
  std::vector<uint8_t> roll(300 * 32);
  for (std::size_t i = 0; i < roll.size(); ++i) roll[i] = static_cast<uint8_t>(i * 37);
  if (!printer->SetRoll(roll)) return 1;

  auto* win = new ZXPrinterWin(nullptr, HostHandle(host), [] {});
  win->Show();
  wxEventLoop& loop = gui.Loop();
  for (int i = 0; i < 20; ++i) bench::RunEvents(loop);

  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) win->PaintNow();
  const double paint = Ms(start) / rounds;

  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    printer->FeedPaper(1);
    win->RefreshFromPrinter();
    win->PaintNow();
  }
  const double fed = Ms(start) / rounds;
  std::printf("Repaint: %.3f ms; new row rendered and repainted: %.3f ms (goal <= 5 ms)\n", paint, fed);
  win->Destroy();
  bench::RunEvents(loop);
  return 0;
}
