// The library search window's filter: a library of 20,000 files, and the
// time from a keystroke in the search box to the rebuilt list (the query,
// the result vector and the virtual list's count and column widths).
// Goal: at most 100 ms per keystroke.
//
// Usage: bench_library_search [files]   (needs an X display: xvfb-run)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/srchctrl.h>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "gui_bench_support.h"
#include "host_access.h"
#include "media/search_win.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (files <= 0) return 2;
  // The toolkit sees no arguments: the first is the benchmark's own.
  bench::GuiBench gui("velvsearchbench", 1, argv, bench::GuiBench::Sound::as_stored);
  if (!gui.Ok()) return 2;

  const char* kinds[] = {".sna", ".z80", ".tap", ".tzx", ".szx"};
  const fs::path library = gui.Base() / "library";
  for (int i = 0; i < files; ++i) {
    const fs::path folder = library / ("set" + std::to_string(i / 500));
    if (i % 500 == 0) fs::create_directories(folder);
    std::ofstream(folder / ("game " + std::to_string(i) + kinds[i % 5])) << "x";
  }
  Config& config = Config::Get();
  config.ArchiveFolder = library;
  config.IncludeDefaultArchive = false;
  config.SrchFilter.clear();
  config.MarkMessageShown(7);
  const auto scanStart = Clock::now();
  gui.Database().ClearCache();
  gui.Database().ScanArchive();
  gui.Database().SetScanned(true);
  std::printf("Scanned %u files in %.0f ms\n", gui.Database().GetFileCount(), Ms(scanStart));

  MachineHost host;
  host.CreateMachine(Model::spectrum_48k);
  auto* win = new SearchWin(nullptr, HostHandle(host), [] {});
  win->Show();
  wxEventLoop& loop = gui.Loop();
  bench::RunEvents(loop);
  std::printf("Listed %zu entries\n", win->Results().size());

  auto* box = dynamic_cast<wxSearchCtrl*>(win->FindWindow(1010));
  const char* keystrokes[] = {"g", "ga", "gam", "game", "game ", "game 1", "game 12", "game 123",
                              "game 12", "game 1", "game 1 ext:tap", "game", "", "1", "19", "199"};
  double worst = 0;
  double total = 0;
  for (const char* text : keystrokes) {
    const auto start = Clock::now();
    box->SetValue(text);
    bench::RunEvents(loop);
    const double ms = Ms(start);
    std::printf("  \"%s\": %zu results, %.1f ms\n", text, win->Results().size(), ms);
    worst = std::max(worst, ms);
    total += ms;
  }
  const std::size_t count = sizeof keystrokes / sizeof keystrokes[0];
  std::printf("Filter over %d files: mean %.1f ms, worst %.1f ms per keystroke (goal <= 100 ms)\n", files,
              total / count, worst);
  win->Destroy();
  bench::RunEvents(loop);
  return 0;
}
