// Saving a disassembly of all 64 KB of a 48K Spectrum to a file, as the
// debugger's "Save Disassembly" does: one DisassembleToFile over
// 0x0000-0xFFFF, with the address column, without it, and labelled. Prints
// the median of five runs of each against the goal of 1 s.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/host/machine_host.h"
#include "platform/folders.h"

int main() {
  const bench::PrivateFolders folders("velvdisasmbench");
  if (!folders.Ok()) return 2;
  FoldersWin::Get().SetBaseFolder(folders.Base(), AppMode::Development);
  Config::Get().SetDefaults();
  std::printf("CPU: %s\n", bench::CpuModel().c_str());

  MachineHost host;
  if (host.CreateMachine(Model::spectrum_48k) == nullptr) {
    std::printf("no machine (ROMs missing?)\n");
    return 1;
  }
  const std::filesystem::path out = folders.Base() / "all.asm";
  struct Case {
    const char* name;
    bool addresses;
    bool labels;
  };
  for (const Case c : {Case{"addresses", true, false}, Case{"plain", false, false}, Case{"labelled", false, true}}) {
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
      const auto start = std::chrono::steady_clock::now();
      DisassemblerWrapper wrapper(host);
      const Status status =
          wrapper.DisassembleToFile(out, PageDescriptor{0, RAMPage::any, ROMType::any}, 0xFFFF, c.addresses, c.labels);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (status != Status::ok) {
        std::printf("disassembly failed\n");
        return 1;
      }
      times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    std::printf("64 KB %-10s median %.3f s (goal 1 s: %.3f of it), file %ju bytes\n", c.name, times[2],
                times[2] / 1.0, static_cast<uintmax_t>(std::filesystem::file_size(out)));
  }
  return 0;
}
