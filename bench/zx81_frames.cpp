// Whole-machine speed of the 16K ZX81 and ZX80: runs 3,000 frames in two
// cases on each and prints frames per second and the speed against the real
// machine's 50 frames a second.
//
//  idle     the ROM at its K cursor (booted first, outside the timing): the
//           keyboard scan, the VSYNC and, on the ZX81, the NMI-driven
//           picture with its display fetches.
//  basic    a BASIC loop typed in and run (outside the timing):
//           10 CLS / 20 PRINT "A" / 30 GOTO 10, which keeps the ROM's
//           interpreter and screen routines busy.
//
// The ROMs are roms/zx81.rom and roms/zx80.rom under VELV_SHARED (or the
// build's default shared folder). Usage: bench_zx81_frames [frames]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/database/config.h"
#include "core/models/zx8x/zx81.h"
#include "platform/folders.h"

#include "bench_support.h"

namespace {

using bench::SharedFolder;
using bench::CpuModel;

// Key indices (row x 5 + bit).
enum Key : uint8_t {
  kShift = 0, kA = 5, kC = 3, kV = 4, kG = 9, kR = 13, k1 = 15, k2 = 16, k3 = 17, k0 = 20,
  kP = 25, kO = 26, kY = 29, kEnter = 30,
};

struct Bench {
  std::unique_ptr<ZX81> m;
  KeyboardState keys{};

  void Frames(int n) {
    for (int i = 0; i < n; ++i) m->RunFrame();
  }
  void Type(std::initializer_list<uint8_t> held) {
    for (uint8_t k : held) keys.matrix[k / 5] |= static_cast<uint8_t>(1u << (k % 5));
    m->SetInputState(keys);
    Frames(8);
    keys.matrix.fill(0);
    m->SetInputState(keys);
    Frames(8);
  }
  double Time(int frames) {
    const auto start = std::chrono::steady_clock::now();
    Frames(frames);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
  }
};

void Report(const char* machine, const char* name, int frames, double seconds) {
  const double fps = frames / seconds;
  std::printf("%-5s %-6s %6d frames in %8.3f s: %9.1f frames/s, %7.1fx real time\n", machine,
              name, frames, seconds, fps, fps / 50.0);
}

// Boots the model, times the K cursor, types the loop, runs it and times it.
// False when the machine did not do what was typed.
bool RunModel(Model model, int frames, MachineContext& context) {
  const bool zx80 = model == Model::zx80;
  const char* name = zx80 ? "ZX80" : "ZX81";
  Bench b;
  b.m = std::make_unique<ZX81>(static_cast<int32_t>(model), context);
  b.Frames(200);
  Report(name, "idle", frames, b.Time(frames));

  // The same program in each ROM's keys: CLS, PRINT and GO TO are C, O and
  // G on the ZX80, V, P and G on the ZX81; a quote is Shift with Y or P.
  const uint8_t cls = zx80 ? kC : kV;
  const uint8_t print = zx80 ? kO : kP;
  const uint8_t quote = zx80 ? kY : kP;
  b.Type({k1}); b.Type({k0}); b.Type({cls}); b.Type({kEnter});
  b.Type({k2}); b.Type({k0}); b.Type({print});
  b.Type({kShift, quote}); b.Type({kA}); b.Type({kShift, quote}); b.Type({kEnter});
  b.Type({k3}); b.Type({k0}); b.Type({kG}); b.Type({k1}); b.Type({k0}); b.Type({kEnter});
  b.Type({kR}); b.Type({kEnter});
  b.Frames(50);
  const double busy = b.Time(frames);
  // The line running now (PPC), which only the running loop sets to 10-30.
  const uint16_t ppc = b.m->ReadWord(zx80 ? 0x4002 : 0x4007);
  if (ppc != 10 && ppc != 20 && ppc != 30) {
    std::fprintf(stderr, "%s: the BASIC loop is not running (line %u)\n", name, ppc);
    return false;
  }
  Report(name, "basic", frames, busy);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  // The ROM cache reads the "Roms" folder of the base folder: a folder of
  // our own whose "Roms" is the shared ROM folder.
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("velv_zx81_bench_" + std::to_string(::getpid()));
  bench::MakeRomBase(base);
  std::error_code ec;
  FoldersWin::Get().SetBaseFolder(base.string(), AppMode::Development);

  std::printf("CPU: %s\n", CpuModel().c_str());
  Config::Get().ZX81RAMSize = 16;
  Config::Get().ZX80RAMSize = 16;
  Config::Get().ZX80UseZX81ROM = false;
  NullMachineContext context;
  bool ok = RunModel(Model::zx81, frames, context);
  ok = RunModel(Model::zx80, frames, context) && ok;
  fs::remove_all(base, ec);
  return ok ? 0 : 1;
}
