// The microdrive map window's sector map under a virtual X server:
// repainting the map of a full 254-sector cartridge (goal: at most 5 ms a
// paint), through the window's own paint path and drawn into a memory
// picture alone, for a blank formatted cartridge and for one whose sectors
// alternate between every fill. Run it through
// bench/gui_bench.sh gui_microdrive_map.

#include <chrono>
#include <cstdio>

#include <wx/dcmemory.h>
#include <wx/evtloop.h>

#include "bench_support.h"
#include "gui_bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "core/machine/peripheral.h"
#include "core/storage/interface1.h"
#include "core/storage/microdrive.h"
#include "machine_run_thread.h"
#include "main_win.h"
#include "media/microdrive_map.h"
#include "media/microdrive_units.h"

namespace {

using bench::RunEvents;
using bench::RunFor;
using Clock = std::chrono::steady_clock;

// A quick-formatted 254-sector cartridge in unit 1; `mixed` marks the
// sectors in turn unformatted, free, in use, data and last record.
size_t MakeCartridge(MainWin& window, bool mixed) {
  HostGuard guard(*window.Runner());
  Microdrive* unit = microdrive_units::UnitOf(&guard.Host(), 1);
  if (unit == nullptr) return 0;
  NewCartridgeOptions options;
  options.cartname = "BENCH";
  options.formatter = CartridgeFormatter::quick;
  options.sectors = 254;
  if (unit->NewCartridge(options) != Status::ok) return 0;
  if (mixed) {
    for (size_t i = 0; i < unit->m_sectors.size(); ++i) {
      MDRSector& sector = unit->m_sectors[i];
      sector.selected = false;
      switch (i % 5) {
        case 0: sector.recformatted = false; break;
        case 1: break;
        case 2: sector.bytes[mdr::kRecFlag] = 0x00; sector.bytes[mdr::kRecLen + 1] = 0x02; break;
        case 3: sector.bytes[mdr::kRecFlag] = 0x04; sector.bytes[mdr::kRecLen + 1] = 0x02; break;
        default: sector.bytes[mdr::kRecFlag] = 0x06; break;
      }
    }
  }
  return unit->m_sectors.size();
}

double PaintMs(MicrodriveMapView& view, wxEventLoopBase& loop, int rounds) {
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    view.Refresh();
    view.Update();
    RunEvents(loop);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
}

// The same rounds of event processing without a repaint: what the paint
// figure holds of the rest of the program.
double EventsMs(wxEventLoopBase& loop, int rounds) {
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) RunEvents(loop);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
}

double DrawMs(MicrodriveMapView& view, int rounds, size_t& cells) {
  wxBitmap bitmap(view.GetClientSize());
  wxMemoryDC dc(bitmap);
  const auto t0 = Clock::now();
  for (int i = 0; i < rounds; ++i) cells = view.Draw(dc);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  bench::GuiBench gui("velvmdrvmapbench", argc, argv);
  if (!gui.Ok()) return 2;
  Config& config = Config::Get();
  config.ShowMicrodriveWhenPresent = false;
  config.ShowMicrodriveWhenAccessed = false;
  config.ShowMicrodriveMapToo = false;
  RegisterMicrodriveMap();

  wxEventLoop& loop = gui.Loop();
  auto* window = gui.OpenWindow(Model::spectrum_48k);
  {
    HostGuard guard(*window->Runner());
    guard.Host().GetMachine()->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true, 2);
  }
  if (!window->OpenToolWindow(ToolWindowId::MicrodriveMap)) return 1;
  auto* map = dynamic_cast<MicrodriveMap*>(window->GetToolWindow(ToolWindowId::MicrodriveMap));
  if (map == nullptr) return 1;
  RunFor(loop, 0.5);
  MicrodriveMapView& view = *map->GetView();

  constexpr int kRounds = 500;
  std::printf("Microdrive sector map, view client %dx%d (goal: <= 5 ms a paint)\n", view.GetClientSize().x,
              view.GetClientSize().y);
  // Each paint takes the machine lock, so with the emulation running it
  // waits for the tick under way; held, the figure is the map's own.
  for (const bool mixed : {false, true}) {
    const size_t sectors = MakeCartridge(*window, mixed);
    map->RequestUnit(1);
    map->ProcessPending();
    RunFor(loop, 0.2);
    for (const bool held : {false, true}) {
      window->Runner()->SetHold(held);
      RunFor(loop, 0.1);
      PaintMs(view, loop, 5);
      const double paint = PaintMs(view, loop, kRounds);
      const double events = EventsMs(loop, kRounds);
      size_t cells = 0;
      const double draw = DrawMs(view, kRounds, cells);
      std::printf("  %s, emulation %s: %zu sectors, %zu cells drawn; paint %.3f ms (events alone %.3f ms), "
                  "draw alone %.3f ms\n",
                  mixed ? "every fill in turn" : "blank formatted", held ? "held" : "running", sectors, cells,
                  paint, events, draw);
    }
    window->Runner()->SetHold(false);
  }
  return 0;
}
