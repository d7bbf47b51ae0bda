// Speed of the media side's per-frame work: rendering the display picture to
// palette indices (without border, and with a border of many colour changes)
// and adding one animated GIF frame, of a picture that changed and of one
// that did not. Prints microseconds per frame and how many frames a second
// that allows against the emulation's 50.
//
// The picture is a fixed pseudo-random screen with every attribute in use,
// so no path through the look-up table is favoured.
// Usage: bench_display_render [frames]

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/machine/display_render.h"
#include "core/machine/gif_recorder.h"
#include "core/models/spectrum/speccy48.h"

#include "bench_support.h"

namespace {

template <typename F>
double MicrosecondsPer(int frames, F&& step) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) step(i);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / frames;
}

void Report(const char* name, double us) {
  std::printf("%-22s %9.2f us/frame  %9.0f frames/s  (%.0fx real time)\n", name, us, 1e6 / us,
              1e6 / us / 50.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::printf("CPU: %s\n", bench::CpuModel().c_str());
  NullMachineContext context;
  Speccy48 machine(static_cast<int32_t>(Model::spectrum_48k), context);
  MachineDisplay& d = machine.GetDisplay();
  uint32_t seed = 12345;
  for (auto& b : d.screenCopy) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  // A loading-stripe border: a change every 200 T-states.
  for (uint32_t t = 0; t < 69888; t += 200) d.borderChanges.push_back({t, static_cast<uint8_t>((t / 200) & 7)});

  std::vector<uint8_t> px;
  Report("render, no border", MicrosecondsPer(frames, [&](int i) {
           d.flashPhase = (i & 16) != 0;
           d.RenderScreenToIndexed(px);
         }));
  Report("render, border", MicrosecondsPer(frames, [&](int i) {
           d.flashPhase = (i & 16) != 0;
           d.RenderScreenWithBorderToIndexed(px);
         }));

  const auto path = std::filesystem::temp_directory_path() / "velv_bench_render.gif";
  GifRecorder gif;
  if (gif.Begin(machine, path, 50, true) != Status::ok) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  const int gifFrames = frames / 4 > 0 ? frames / 4 : 1;
  // A picture that changes each frame (its attributes), and one that does not.
  Report("GIF frame, border", MicrosecondsPer(gifFrames, [&](int i) {
           d.flashPhase = (i & 16) != 0;
           for (std::size_t row = 0; row < 192; ++row) d.screenCopy[row * MachineDisplay::kRowBytes + 32 + row % 32] ^= 0x09;
           gif.AddFrame(machine);
         }));
  Report("GIF frame, repeated", MicrosecondsPer(gifFrames, [&](int) { gif.AddFrame(machine); }));
  gif.Finish();
  std::filesystem::remove(path);
  return 0;
}
