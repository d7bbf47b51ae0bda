// velvcon --playrzxfolder as a whole process on a folder of 8 recordings per
// logical processor, against the same recordings played one by one with
// --playrecording (one process each, one after the other). Prints the
// recordings played per second both ways and the speed-up, whose aim is at
// least 0.7 times the number of processors.
//
// Usage: bench_velvcon_folder [frames per recording (3000)] [recordings (8 x processors)]
//        VELVCON=path overrides the console program built beside it.

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/rzx/rzx_generator.h"
#include "platform/folders.h"

#ifndef VELVCON_PATH
#define VELVCON_PATH "velvcon"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the command; false when it did not end with status 0 or 1.
bool Run(const std::string& command) {
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) <= 1;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int count = argc > 2 ? std::atoi(argv[2]) : static_cast<int>(8 * processors);
  const char* env = std::getenv("VELVCON");
  const std::string velvcon = env && *env ? env : VELVCON_PATH;
  if (frames <= 0 || count <= 0) {
    std::fprintf(stderr, "usage: %s [frames] [recordings]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s (%u logical processors)\n", bench::CpuModel().c_str(), processors);
  std::printf("velvcon: %s\n", velvcon.c_str());

  std::string templ = "/tmp/velvbench.XXXXXX";
  if (!mkdtemp(templ.data())) return 1;
  const fs::path root(templ);
  fs::create_directories(root / "home");
  fs::create_directories(root / "set");
  bench::MakeRomBase(root / "base");
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "home").c_str(), 1);
  setenv("VELVANE_BASE", (root / "base").c_str(), 1);
  FoldersWin::Get().SetBaseFolder((root / "base").string(), AppMode::Development);
  Config::Get().SetDefaults();
  Config::Get().RZXAutoRollbacks = false;

  // One recording of the 48K at the BASIC prompt, copied under many names.
  {
    MachineHost host;
    if (!host.CreateMachine(Model::spectrum_48k)) return 1;
    host.SetThrottle(false);
    host.SetPaused(false);
    for (int i = 0; i < 150; ++i) host.UpdateNow();
    RZXGenerator& generator = host.Recording().GetRZXGenerator();
    if (generator.StartRecording() != Status::ok) return 1;
    for (int i = 0; i < frames; ++i) host.UpdateNow();
    if (generator.StopRecording() != Status::ok) return 1;
    if (generator.WriteFile((root / "set" / "r0.rzx").string()) != Status::ok) return 1;
  }
  for (int i = 1; i < count; ++i) {
    fs::copy_file(root / "set" / "r0.rzx", root / "set" / ("r" + std::to_string(i) + ".rzx"));
  }
  std::printf("%d recordings of %d frames\n", count, frames);

  const std::string prefix = "cd '" + root.string() + "' && '" + velvcon + "' --quiet ";
  // The settings database exists before the timed runs.
  Run(prefix + "--machine 48k > /dev/null 2>&1");

  auto start = Clock::now();
  if (!Run(prefix + "--playrzxfolder set > folder.out 2>&1")) {
    std::fprintf(stderr, "the folder playback failed; see %s/folder.out\n", root.c_str());
    return 1;
  }
  const double folder = Seconds(start);

  start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (!Run(prefix + "--playrecording set/r" + std::to_string(i) + ".rzx > single.out 2>&1")) {
      std::fprintf(stderr, "a single playback failed; see %s/single.out\n", root.c_str());
      return 1;
    }
  }
  const double single = Seconds(start);

  std::printf("folder   %8.2f s: %7.2f recordings/s\n", folder, count / folder);
  std::printf("one by one %6.2f s: %7.2f recordings/s\n", single, count / single);
  std::printf("speed-up %.2f x (aim: %.2f x = 0.7 x %u processors)\n", single / folder,
              0.7 * processors, processors);
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
