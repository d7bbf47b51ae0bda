// Whole-machine speed of the 48K Spectrum with a Multiface attached against
// the same machine without one, both measured in one run: with the Multiface
// reads of the NMI-entry addresses (0x0066, 0x006D) go through the machine's
// full memory path, and every other read of 0x0000-0x03FF (the interrupt
// routine and the start of the keyboard scan) tests whether it is one.
//
//  idle       the ROM at the BASIC prompt (booted first, outside the timing):
//             mostly the keyboard scan, with the frame interrupt at 0x0038.
//  contended  a loop of loads and stores in contended RAM with interrupts
//             off: the ROM area is never touched.
//
// Each case runs in rounds, alternating the two machines, and reports the
// best round of each and their ratio. The ROMs are roms/48.rom and
// roms/mf1.rom under VELV_SHARED (or the build's default shared folder).
// Usage: bench_speccy48_paging_frames [frames per round] [rounds]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/paging_boards.h"
#include "core/peripherals/peripheral_factory.h"

#include "bench_support.h"
#include "speccy_contended_loop.h"

namespace {

using bench::SharedFolder;

class FactoryContext : public NullMachineContext {
 public:
  std::unique_ptr<Peripheral> CreatePeripheral(Machine& machine, int32_t id,
                                               std::optional<int32_t> option) override {
    return CorePeripheralFactory::Create(machine, id, option);
  }
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double TimeFrames(Speccy& m, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) m.RunFrame();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// A booted 48K at the prompt; with a Multiface 1 when asked.
std::unique_ptr<Speccy48> Boot(MachineContext& context, const std::vector<uint8_t>& rom, bool multiface) {
  auto m = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), context);
  if (m->Initialise() != Status::ok || !m->SetROMImages(memview(rom.data(), rom.size()))) return nullptr;
  if (multiface && !m->SetPeripheralAttached(static_cast<int32_t>(PeripheralId::multiface), true, 0)) {
    return nullptr;
  }
  m->Reset();
  for (int i = 0; i < 150; ++i) m->RunFrame();
  return m;
}

void Report(const char* name, int frames, double bare, double with) {
  std::printf("%-10s %6d frames: bare %9.1f frames/s, with Multiface %9.1f frames/s, "
              "ratio %.3f\n",
              name, frames, frames / bare, frames / with, bare / with);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (frames <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: %s [frames per round] [rounds]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s\n", bench::CpuModel().c_str());
  const std::vector<uint8_t> rom = ReadAll(SharedFolder() + "/roms/48.rom");
  if (rom.size() != 16384) {
    std::fprintf(stderr, "cannot read a 16 KB ROM from %s/roms/48.rom\n", SharedFolder().c_str());
    return 1;
  }
  // The Multiface 1's ROM from the shared folder, as a user's ROM file.
  RomSlotSettings& slot = Config::Get().rom_slots[static_cast<std::size_t>(ROMType::mf1)];
  slot.use_custom_rom = true;
  slot.custom_rom_file = SharedFolder() + "/roms/mf1.rom";

  FactoryContext context;
  std::unique_ptr<Speccy48> bare = Boot(context, rom, false);
  std::unique_ptr<Speccy48> with = Boot(context, rom, true);
  if (!bare || !with) {
    std::fprintf(stderr, "cannot set up the two 48Ks (is mf1.rom there?)\n");
    return 1;
  }
  const Peripheral* mf = with->GetPeripheral(static_cast<int32_t>(PeripheralId::multiface));

  double bestBare = 1e30;
  double bestWith = 1e30;
  for (int r = 0; r < rounds; ++r) {
    bestBare = std::min(bestBare, TimeFrames(*bare, frames));
    bestWith = std::min(bestWith, TimeFrames(*with, frames));
  }
  if (mf == nullptr || mf->IsPagedIn()) {
    std::fprintf(stderr, "the Multiface should be attached and paged out at the prompt\n");
    return 1;
  }
  Report("idle", frames, bestBare, bestWith);

  bench::EnterContendedLoop(*bare);
  bench::EnterContendedLoop(*with);
  bestBare = bestWith = 1e30;
  for (int r = 0; r < rounds; ++r) {
    bestBare = std::min(bestBare, TimeFrames(*bare, frames));
    bestWith = std::min(bestWith, TimeFrames(*with, frames));
  }
  Report("contended", frames, bestBare, bestWith);
  return 0;
}
