// Whole-machine speed of the 48K Spectrum: runs 3,000 frames (60 emulated
// seconds) in two cases and prints frames per second and the speed against
// the real machine's 50 frames a second.
//
//  idle       the ROM at the BASIC prompt (booted first, outside the timing):
//             mostly the ROM's keyboard scan in uncontended memory, with the
//             frame interrupt taken every frame.
//  contended  a tight loop of loads, adds and memory reads and writes at
//             0x6000, with its data at 0x7000, run with interrupts disabled
//             (DI), so every fetch and data access pays the ULA's contention
//             and the processor never leaves the loop.
//
// The ROM is roms/48.rom under VELV_SHARED (or the build's default shared
// folder). Usage: bench_speccy48_frames [frames]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/models/spectrum/speccy48.h"

#include "bench_support.h"
#include "speccy_contended_loop.h"

namespace {

using bench::SharedFolder;

// The frame loop the host runs.
void RunFrame(Speccy& m) { m.RunFrame(); }

double TimeFrames(Speccy& m, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) RunFrame(m);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

void Report(const char* name, int frames, double seconds) {
  const double fps = frames / seconds;
  std::printf("%-10s %6d frames in %8.3f s: %9.1f frames/s, %7.1fx real time\n", name, frames,
              seconds, fps, fps / 50.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s\n", bench::CpuModel().c_str());
  const std::string romPath = SharedFolder() + "/roms/48.rom";
  std::ifstream in(romPath, std::ios::binary);
  const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (rom.size() != 16384) {
    std::fprintf(stderr, "cannot read a 16 KB ROM from %s\n", romPath.c_str());
    return 1;
  }

  NullMachineContext context;
  Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), context);
  if (m.Initialise() != Status::ok || !m.SetROMImages(memview(rom.data(), rom.size()))) {
    std::fprintf(stderr, "cannot set up the 48K\n");
    return 1;
  }
  m.Reset();

  // Idle: boot to the copyright message, then time the prompt.
  for (int i = 0; i < 150; ++i) RunFrame(m);
  const uint16_t framesVar = static_cast<uint16_t>(m.ReadByte(0x5C78) | (m.ReadByte(0x5C79) << 8));
  const double idle = TimeFrames(m, frames);
  const uint16_t framesAfter = static_cast<uint16_t>(m.ReadByte(0x5C78) | (m.ReadByte(0x5C79) << 8));
  if (static_cast<uint16_t>(framesAfter - framesVar) != static_cast<uint16_t>(frames)) {
    std::fprintf(stderr, "the ROM did not count every frame (%u of %d)\n",
                 static_cast<unsigned>(static_cast<uint16_t>(framesAfter - framesVar)), frames);
    return 1;
  }
  Report("idle", frames, idle);

  // Contended: the loop below, entered with interrupts off.
  bench::EnterContendedLoop(m);
  const double busy = TimeFrames(m, frames);
  const uint16_t pc = m.GetZ80().PC;
  if (pc < 0x6006 || pc > 0x6017) {
    std::fprintf(stderr, "the loop was left (PC %04X)\n", pc);
    return 1;
  }
  Report("contended", frames, busy);
  return 0;
}
