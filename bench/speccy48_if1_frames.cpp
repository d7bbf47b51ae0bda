// The 48K Spectrum with and without an Interface 1 attached, side by side:
// with the interface, reads of its three paging addresses (0x0008, 0x1708,
// 0x0700) take the machine's full memory path and every port access is
// offered to it. Runs the two machines in alternating slices of frames, in
// the two cases of bench_speccy48_frames:
//
//  idle       the ROM at the BASIC prompt (booted first, outside the timing).
//  contended  a tight loop in contended RAM with interrupts off.
//
// and prints frames per second for each machine and the ratio with/without
// (the Interface 1 should stay above 0.85), over all slices and over the best
// slice of each. The ROMs are roms/48.rom and roms/if1-2.rom under
// VELV_SHARED (or the build's default shared folder).
// Usage: bench_speccy48_if1_frames [frames per slice] [rounds]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/peripheral_factory.h"
#include "platform/folders.h"

#include "bench_support.h"
#include "speccy_contended_loop.h"

namespace {

namespace fs = std::filesystem;

// A machine owner that builds peripherals through the core's factory.
class FactoryContext : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> argument) override {
    return CorePeripheralFactory::Create(machine, id, argument);
  }
};

double TimeFrames(Speccy& m, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) m.RunFrame();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// A 48K booted to the BASIC prompt, with an Interface 1 of two units when
// asked; null when it cannot be set up.
std::unique_ptr<Speccy48> Booted(MachineContext& context, bool interface1) {
  auto m = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), context);
  if (m->Initialise() != Status::ok) return nullptr;
  if (interface1 && !m->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if1), true, 2)) {
    return nullptr;
  }
  m->ColdReset();
  for (int i = 0; i < 150; ++i) m->RunFrame();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 12;
  if (frames <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: %s [frames] [rounds]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s\n", bench::CpuModel().c_str());

  // The ROM cache reads the support folder's "Roms": make one that points at
  // the shared ROMs.
  const fs::path base = fs::temp_directory_path() / ("velv_bench_if1_" + std::to_string(::getpid()));
  bench::MakeRomBase(base);
  std::error_code ec;
  FoldersWin::Get().SetBaseFolder(base, AppMode::Development);

  FactoryContext context;
  // Four machines: plain and with the interface, idle and in the loop. The
  // two of a case take turns, a slice of frames each, so that a change in
  // the load of the host falls on both; each slice's best time counts.
  std::unique_ptr<Speccy48> machines[2][2];  // [interface][case]
  for (int withIF1 = 0; withIF1 < 2; ++withIF1) {
    for (int c = 0; c < 2; ++c) {
      machines[withIF1][c] = Booted(context, withIF1 != 0);
      if (!machines[withIF1][c]) {
        std::fprintf(stderr, "cannot set up the 48K%s (ROMs under %s/roms?)\n",
                     withIF1 ? " with an Interface 1" : "", bench::SharedFolder().c_str());
        fs::remove_all(base, ec);
        return 1;
      }
      if (c == 1) bench::EnterContendedLoop(*machines[withIF1][c]);
    }
  }
  fs::remove_all(base, ec);

  const char* names[2] = {"idle", "contended"};
  for (int c = 0; c < 2; ++c) {
    double total[2] = {0, 0};
    double best[2] = {1e30, 1e30};
    for (int round = 0; round < rounds; ++round) {
      for (int withIF1 = 0; withIF1 < 2; ++withIF1) {
        const double took = TimeFrames(*machines[withIF1][c], frames);
        total[withIF1] += took;
        best[withIF1] = std::min(best[withIF1], took);
      }
    }
    std::printf("%-10s plain %9.1f frames/s, with Interface 1 %9.1f frames/s: ratio %.3f "
                "(best slices %9.1f and %9.1f: ratio %.3f)\n",
                names[c], rounds * frames / total[0], rounds * frames / total[1], total[0] / total[1],
                frames / best[0], frames / best[1], best[0] / best[1]);
  }
  return 0;
}
