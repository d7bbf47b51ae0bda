// The RZX verifier's run: a 48K recording (3,000 frames, one minute at the
// BASIC prompt by default) played to its verdict by the dialog's worker,
// against the same recording played by a bare host in a loop on one thread.
// Prints the speed as a multiple of real time (goal: at least 100x).
//
// Usage: bench_rzx_verifier [frames]   (needs an X display: xvfb-run)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <wx/stattext.h>

#include "bench_support.h"
#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/host/machine_host.h"
#include "core/rzx/rzx_generator.h"
#include "gui_bench_support.h"
#include "media/rzx_verifier_win.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;

class Verifier : public RZXVerifierWin {
 public:
  using RZXVerifierWin::RZXVerifierWin;
  wxString Playback() const { return m_staticTextPlayback->GetLabel(); }
};

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  if (frames <= 0) return 2;
  // The toolkit sees no arguments: the first is the benchmark's own.
  bench::GuiBench gui("velvrzxvbench", 1, argv, bench::GuiBench::Sound::as_stored);
  if (!gui.Ok()) return 2;
  Config::Get().RZXAutoRollbacks = false;

  const fs::path file = gui.Base() / "bench.rzx";
  {
    MachineHost host;
    if (host.CreateMachine(Model::spectrum_48k) == nullptr) return 1;
    host.SetPaused(false);
    for (int i = 0; i < 150; ++i) host.UpdateNow();
    RZXGenerator& generator = host.Recording().GetRZXGenerator();
    if (generator.StartRecording() != Status::ok) return 1;
    for (int i = 0; i < frames; ++i) host.UpdateNow();
    if (generator.StopRecording() != Status::ok || generator.WriteFile(file.string()) != Status::ok) return 1;
  }
  const double realTime = frames / 50.0;

  // The bare host, ticking as fast as it can on this thread.
  double bare = 0;
  for (int r = 0; r < kRounds; ++r) {
    MachineHost host;
    host.SetThrottle(false);
    host.SetMute(true);
    auto source = std::make_shared<DataSource>();
    source->SetPath(file);
    if (host.LoadDataSource(source, false) != Status::ok || !host.Media().IsPlayingRecording()) return 1;
    host.SetPaused(false);
    const auto start = Clock::now();
    while (host.Media().IsPlayingRecording()) host.Update(MachineHost::SteadyNow());
    bare = r == 0 ? Seconds(start) : std::min(bare, Seconds(start));
  }

  // The dialog: from the start of the run to the verdict on screen.
  wxEventLoop& loop = gui.Loop();
  double dialog = 0;
  for (int r = 0; r < kRounds; ++r) {
    auto source = std::make_shared<DataSource>();
    source->SetPath(file);
    auto* verifier = new Verifier(nullptr, nullptr, source, RZXVerifierMode::Verify);
    verifier->Show();
    const auto start = Clock::now();
    while (verifier->Playback() != "Successful") {
      if (Seconds(start) > 120 || verifier->Playback().StartsWith("Failed")) {
        std::fprintf(stderr, "the recording did not verify\n");
        return 1;
      }
      bench::RunEvents(loop);
    }
    dialog = r == 0 ? Seconds(start) : std::min(dialog, Seconds(start));
    verifier->Destroy();
    for (int i = 0; i < 20; ++i) bench::RunEvents(loop);
  }

  std::printf("RZX verifier, 48K recording of %d frames (%.0f s of real time), best of %d (goal >= 100x)\n",
              frames, realTime, kRounds);
  std::printf("  bare host: %8.3f s  %7.1fx real time\n", bare, realTime / bare);
  std::printf("  verifier:  %8.3f s  %7.1fx real time (%.2f of the bare host's speed)\n", dialog,
              realTime / dialog, bare / dialog);
  return 0;
}
