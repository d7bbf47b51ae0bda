// Input recordings: the speed of playing a 3,000-frame 48K recording
// unthrottled, against the 48K's own frame loop (as bench_speccy48_frames
// runs it) and against the same host running the same frames unrecorded,
// and the cost of recording those frames.
//
//  machine    the 48K's frame loop alone at the BASIC prompt (the
//             bench_speccy48_frames idle case)
//  host       the host's tick running the 48K at the prompt, nothing recorded
//  record     the same ticks while the recorder records every frame
//  playback   a fresh host playing the recording written from them
//
// Usage: bench_rzx_playback [frames]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/models/spectrum/speccy48.h"
#include "core/rzx/rzx_generator.h"
#include "platform/folders.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(const char* name, int frames, double seconds) {
  std::printf("%-9s %6d frames in %8.3f s: %9.1f frames/s\n", name, frames, seconds, frames / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using bench::SharedFolder;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s\n", bench::CpuModel().c_str());

  std::string templ = "/tmp/velvbench.XXXXXX";
  if (!mkdtemp(templ.data())) return 1;
  const fs::path root(templ);
  std::error_code ec;
  fs::create_directories(root / "home");
  bench::MakeRomBase(root / "base");
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "home").c_str(), 1);
  FoldersWin::Get().SetBaseFolder((root / "base").string(), AppMode::Development);
  Config::Get().SetDefaults();
  Config::Get().RZXAutoRollbacks = false;

  // The machine's own frame loop.
  double machine = 0;
  {
    const std::string romPath = SharedFolder() + "/roms/48.rom";
    std::ifstream in(romPath, std::ios::binary);
    const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    NullMachineContext context;
    Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), context);
    if (rom.size() != 16384 || m.Initialise() != Status::ok ||
        !m.SetROMImages(memview(rom.data(), rom.size()))) {
      std::fprintf(stderr, "cannot set up the 48K from %s\n", romPath.c_str());
      return 1;
    }
    m.Reset();
    for (int i = 0; i < 150; ++i) m.RunFrame();
    for (int r = 0; r < kRounds; ++r) {
      const auto start = Clock::now();
      for (int i = 0; i < frames; ++i) m.RunFrame();
      machine = r == 0 ? Seconds(start) : std::min(machine, Seconds(start));
    }
  }

  const fs::path file = root / "bench.rzx";
  double host = 0;
  double record = 0;
  uint64_t recorded = 0;
  {
    MachineHost h;
    if (h.CreateMachine(Model::spectrum_48k) == nullptr) {
      std::fprintf(stderr, "cannot build a 48K host\n");
      return 1;
    }
    h.SetThrottle(false);
    h.SetPaused(false);
    for (int i = 0; i < 150; ++i) h.UpdateNow();
    RZXGenerator& gen = h.Recording().GetRZXGenerator();
    // Rounds of unrecorded and recorded runs in turn; the best of each.
    for (int r = 0; r < kRounds; ++r) {
      auto start = Clock::now();
      for (int i = 0; i < frames; ++i) h.UpdateNow();
      host = r == 0 ? Seconds(start) : std::min(host, Seconds(start));

      gen.DeleteRecording();
      if (gen.StartRecording() != Status::ok) return 1;
      start = Clock::now();
      for (int i = 0; i < frames; ++i) h.UpdateNow();
      record = r == 0 ? Seconds(start) : std::min(record, Seconds(start));
      if (gen.StopRecording() != Status::ok) return 1;
    }
    if (gen.WriteFile(file.string()) != Status::ok) return 1;
    recorded = gen.GetFrameCount();
  }

  double playback = 0;
  int played = 0;
  for (int r = 0; r < kRounds; ++r) {
    MachineHost h;
    if (h.LoadFile(file, false) != Status::ok) {
      std::fprintf(stderr, "cannot load the recording\n");
      return 1;
    }
    h.SetThrottle(false);
    h.SetPaused(false);
    played = 0;
    const auto start = Clock::now();
    while (h.Media().IsPlayingRecording() && played < frames + 10) {
      h.UpdateNow();
      ++played;
    }
    playback = r == 0 ? Seconds(start) : std::min(playback, Seconds(start));
  }
  fs::remove_all(root, ec);

  Report("machine", frames, machine);
  Report("host", frames, host);
  Report("record", frames, record);
  Report("playback", played, playback);
  std::printf("recorded %llu frames\n", static_cast<unsigned long long>(recorded));
  const double playFps = played / playback;
  std::printf("playback / machine frame loop: %5.1f %%\n", 100.0 * playFps / (frames / machine));
  std::printf("playback / host unrecorded:    %5.1f %%\n", 100.0 * playFps / (frames / host));
  std::printf("recording cost over the host:  %5.1f %%\n", 100.0 * (record - host) / host);
  return 0;
}
