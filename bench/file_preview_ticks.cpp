// The file preview's private machine as the open dialog runs it: a tick of
// the host every 10 ms on the GUI thread and, after each finished frame, the
// picture rendered for the panel. Runs a booted 48K with a tape loading for
// five seconds of real time and prints the processor time taken as a share
// of one core (goal: at most 5%), beside the same machine ticked without
// the picture.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "machine_bitmap.h"
#include "platform/folders.h"

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Ticks the host as the preview's 10 ms timer does for `seconds`; the share
// of one core used.
double Run(MachineHost& host, bool render, double seconds) {
  MachineBitmap bitmap;
  bitmap.withBorder = false;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadSeconds();
  auto next = start;
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
    (void)host.Update(MachineHost::SteadyNow());
    if (Machine* machine = host.GetMachine(); machine && machine->IsDisplayFrameReady()) {
      machine->SetDisplayFrameReady(false);
      if (render) bitmap.RenderScreen(machine->GetDisplay());
    }
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
  return (ThreadSeconds() - cpuStart) / seconds;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const bench::PrivateFolders folders("velvpreviewbench");
  if (!folders.Ok()) return 2;
  FoldersWin::Get().SetBaseFolder(folders.Base(), AppMode::Development);
  Config::Get().SetDefaults();
  std::printf("CPU: %s\n", bench::CpuModel().c_str());

  MachineHost host;
  host.SetPreview(true);
  MachineSettings settings = host.GetSettings();
  settings.TapeAutoLoad = true;
  settings.TapeFlashLoad = true;
  host.ApplySettings(settings);
  if (host.CreateMachine(Model::spectrum_48k) == nullptr) {
    std::printf("no machine (ROMs missing?)\n");
    return 1;
  }
  host.SetMute(true);
  const fs::path tape = fs::path(bench::SharedFolder()) / "testdata/tapes/sierpinsky.tap";
  if (host.LoadFile(tape, false) != Status::ok) std::printf("tape not loaded: %s\n", tape.c_str());
  const double plain = Run(host, false, 5.0);
  const double drawn = Run(host, true, 5.0);
  std::printf("preview ticks: %.2f%% of one core with the picture, %.2f%% without (goal 5%%)\n",
              drawn * 100.0, plain * 100.0);
  return 0;
}
