// The wildcards of the open and save dialogs: the time one
// BuildFileDialogFilter takes for "Load Supported File" (every class and
// type) and for "Save Snapshot" (the types a 48K and a 128K write), against
// the goal of 2 ms each.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "file_dialogs.h"
#include "platform/folders.h"

namespace {

template <typename F>
double MicrosecondsPerCall(F&& call, int calls) {
  const auto start = std::chrono::steady_clock::now();
  std::size_t sink = 0;
  for (int i = 0; i < calls; ++i) sink += call();
  const auto end = std::chrono::steady_clock::now();
  if (sink == 0) std::printf("(empty)\n");
  return std::chrono::duration<double, std::micro>(end - start).count() / calls;
}

}  // namespace

int main() {
  const bench::PrivateFolders folders("velvfilterbench");
  if (!folders.Ok()) return 2;
  FoldersWin::Get().SetBaseFolder(folders.Base(), AppMode::Development);
  Config::Get().SetDefaults();
  std::printf("CPU: %s\n", bench::CpuModel().c_str());

  MachineHost host;
  constexpr int kCalls = 2000;
  for (const Model model : {Model::spectrum_48k, Model::spectrum_128k}) {
    if (host.CreateMachine(model) == nullptr) {
      std::printf("no machine (ROMs missing?)\n");
      return 1;
    }
    const double load = MicrosecondsPerCall(
        [&] { return BuildFileDialogFilter(host, FileClass::unknown, false).length(); }, kCalls);
    const double save = MicrosecondsPerCall(
        [&] { return BuildFileDialogFilter(host, FileClass::unknown, true).length(); }, kCalls);
    std::printf("%-6s open dialog %8.1f us  save dialog %8.1f us  (goal 2000 us: %.4f and %.4f of it)\n",
                ModelToShortName(model).c_str(), load, save, load / 2000.0, save / 2000.0);
  }
  return 0;
}
