// Whole-machine speed of the Jupiter Ace: runs 3,000 frames at the Forth
// prompt (booted first, outside the timing) and prints frames per second
// and the speed against the real machine's 50 frames a second. The ROM
// waits for a key there: its keyboard scan, the interrupt routine and the
// picture drawn at every frame end.
//
// The ROM is roms/ace.rom under VELV_SHARED (or the build's default shared
// folder). Usage: bench_ace_frames [frames]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/database/config.h"
#include "core/models/ace/jupiter.h"
#include "platform/folders.h"

#include "bench_support.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  // The ROM cache reads the "Roms" folder of the base folder: a folder of
  // our own whose "Roms" is the shared ROM folder.
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("velv_ace_bench_" + std::to_string(::getpid()));
  bench::MakeRomBase(base);
  std::error_code ec;
  FoldersWin::Get().SetBaseFolder(base.string(), AppMode::Development);

  std::printf("CPU: %s\n", bench::CpuModel().c_str());
  NullMachineContext context;
  context.Settings().JupiterRAMSize = 19;
  auto ace = std::make_unique<Jupiter>(static_cast<int32_t>(Model::ace), context);
  for (int i = 0; i < 200; ++i) ace->RunFrame();
  const bool atPrompt = ace->IsReadyForKeystroke();

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) ace->RunFrame();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

  const double fps = frames / took.count();
  std::printf("ACE   prompt %6d frames in %8.3f s: %9.1f frames/s, %7.1fx real time\n", frames,
              took.count(), fps, fps / 50.0);
  fs::remove_all(base, ec);
  if (!atPrompt) {
    std::fprintf(stderr, "ACE: the ROM did not reach its prompt\n");
    return 1;
  }
  return 0;
}
