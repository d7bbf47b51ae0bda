// The floppy disk window's sector map under a virtual X server: repainting
// the map of a formatted 80-track double-sided disk (goal: at most 5 ms a
// paint), through the window's own paint path and drawn into a memory
// picture alone, with every sector fading and with none. Run it through
// bench/gui_bench.sh gui_disk_map.

#include <chrono>
#include <cstdio>
#include <thread>

#include <wx/dcmemory.h>
#include <wx/evtloop.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/storage/fdc.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "media/disk_control.h"
#include "media/disk_control_map.h"

namespace {

using bench::RunEvents;
using Clock = std::chrono::steady_clock;

void RunFor(wxEventLoopBase& loop, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    RunEvents(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Formats the disk in drive A as 80 tracks on two sides; `fresh` stamps
// every sector as just written, so that each paint computes its fade.
size_t MakeDisk(MainWin& window, bool fresh) {
  HostGuard guard(*window.Runner());
  Machine* machine = guard.Host().GetMachine();
  FDC* fdc = machine->GetFloppyController();
  if (fdc->CreateBlankDisk(0, true, false) != Status::ok) return 0;
  DiskImage& disk = fdc->GetDrive(0).disk;
  disk.tracks = 80;
  disk.sides = 2;
  if (disk.Format(fresh ? DiskAccessTime(machine->GetTotalTStates()) : DiskAccessTime()) != Status::ok) return 0;
  size_t sectors = 0;
  for (const DiskTrack& track : disk.trackList) sectors += track.sectors.size();
  return sectors;
}

double PaintMs(DiskControlMap& map, wxEventLoopBase& loop, int rounds) {
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    map.Refresh();
    map.Update();
    RunEvents(loop);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
}

double DrawMs(DiskControlMap& map, int rounds) {
  wxBitmap bitmap(1000, 1000);
  wxMemoryDC dc(bitmap);
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) map.Draw(dc);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvdiskmapbench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();
  config.EmulateBeeper = false;
  config.EmulateAY = false;
  config.ShowFloppyDiskMap = true;
  config.ShowFloppyDiskMapScaled = false;
  config.ShowFloppyDiskMapSectorAccess = true;
  config.FloppyDiskMapSectorAccessColdTime = 1000;
  config.ShowFloppyWhenPresent = false;
  config.ShowFloppyWhenAccessed = false;
  RegisterDiskControl();

  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_plus3);
  if (!window->OpenToolWindow(ToolWindowId::DiskControl)) return 1;
  auto* control = dynamic_cast<DiskControl*>(window->GetToolWindow(ToolWindowId::DiskControl));
  if (control == nullptr) return 1;
  control->SetSize(1000, 1000);
  RunFor(loop, 0.5);
  DiskControlMap& map = *control->GetMap();
  map.SetDrive(0);

  constexpr int kRounds = 200;
  std::printf("Sector map of an 80-track double-sided disk, map client %dx%d (goal: <= 5 ms a paint)\n",
              map.GetClientSize().x, map.GetClientSize().y);
  for (const bool fresh : {false, true}) {
    const size_t sectors = MakeDisk(*window, fresh);
    RunFor(loop, 0.2);
    PaintMs(map, loop, 5);
    const double paint = PaintMs(map, loop, kRounds);
    const double draw = DrawMs(map, kRounds);
    std::printf("  %s: %zu sectors, %zu boxes drawn; paint %.3f ms, draw alone %.3f ms\n",
                fresh ? "every sector fading" : "no sector fading", sectors, map.GetCells().size(),
                paint, draw);
  }
  return 0;
}
