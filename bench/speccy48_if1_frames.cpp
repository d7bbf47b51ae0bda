// The 48K Spectrum with and without an Interface 1 attached, side by side:
// with the interface every opcode fetch in the ROM's paging areas (0x0000 to
// 0x07FF and 0x1400 to 0x17FF) takes the machine's full memory path, which
// checks the paging addresses. Runs the two machines in alternating rounds,
// each round `frames` frames of the two cases of bench_speccy48_frames:
//
//  idle       the ROM at the BASIC prompt (booted first, outside the timing).
//  contended  a tight loop in contended RAM with interrupts off.
//
// and prints frames per second for each machine and the ratio with/without
// (the Interface 1 should stay above 0.85). The ROMs are roms/48.rom and
// roms/if1-2.rom under VELV_SHARED (or the build's default shared folder).
// Usage: bench_speccy48_if1_frames [frames] [rounds]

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

// The contended loop of bench_speccy48_frames, entered with interrupts off.
void EnterContendedLoop(Speccy& m) {
  static const uint8_t kLoop[] = {0xF3, 0x21, 0x00, 0x70, 0x06, 0x00, 0x7E, 0x80, 0x77, 0x23, 0x46, 0x3A,
                                  0x00, 0x71, 0x87, 0x32, 0x00, 0x71, 0x7C, 0xE6, 0x70, 0x67, 0x18, 0xEE};
  uint16_t at = 0x6000;
  for (uint8_t b : kLoop) m.WriteByte(at++, b);
  m.GetZ80().PC = 0x6000;
  m.GetZ80().Halted = false;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (frames <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: %s [frames] [rounds]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s\n", bench::CpuModel().c_str());

  // The ROM cache reads the support folder's "Roms": make one that points at
  // the shared ROMs.
  std::error_code ec;
  const fs::path base = fs::temp_directory_path() / ("velv_bench_if1_" + std::to_string(::getpid()));
  fs::create_directories(base, ec);
  fs::create_directory_symlink(fs::absolute(bench::SharedFolder()) / "roms", base / "Roms", ec);
  FoldersWin::Get().SetBaseFolder(base, AppMode::Development);

  FactoryContext context;
  int status = 0;
  double sums[2][2] = {{0, 0}, {0, 0}};  // [interface][case]
  for (int round = 0; round < rounds && status == 0; ++round) {
    for (int withIF1 = 0; withIF1 < 2; ++withIF1) {
      auto m = Booted(context, withIF1 != 0);
      if (!m) {
        std::fprintf(stderr, "cannot set up the 48K%s (ROMs under %s/roms?)\n",
                     withIF1 ? " with an Interface 1" : "", bench::SharedFolder().c_str());
        status = 1;
        break;
      }
      const double idle = TimeFrames(*m, frames);
      EnterContendedLoop(*m);
      const double busy = TimeFrames(*m, frames);
      sums[withIF1][0] += idle;
      sums[withIF1][1] += busy;
      std::printf("round %d %-14s idle %9.1f frames/s, contended %9.1f frames/s\n", round + 1,
                  withIF1 ? "Interface 1" : "plain 48K", frames / idle, frames / busy);
    }
  }
  fs::remove_all(base, ec);
  if (status != 0) return status;
  const char* names[2] = {"idle", "contended"};
  for (int c = 0; c < 2; ++c) {
    const double plain = rounds * frames / sums[0][c];
    const double with = rounds * frames / sums[1][c];
    std::printf("%-10s plain %9.1f frames/s, with Interface 1 %9.1f frames/s: ratio %.3f\n", names[c], plain,
                with, with / plain);
  }
  return 0;
}
