// Speed of the screen saver's texture update: the emulated picture (screen
// and a border of many colour changes) written into texels, handed to SDL's
// software renderer and drawn, as the saver does once per frame. The goal is
// at most 1 ms per update.
// Usage: bench_saver_texture [frames]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "core/machine/machine_display.h"
#include "saver_display.h"
#include "screen_texture.h"
#include "text_overlay.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 5000;
  std::printf("CPU: %s\n", bench::CpuModel().c_str());
  MachineDisplay d;
  d.tstatesPerLine = 224;
  d.firstRenderedLine = 8;
  d.topBorderLines = 56;
  d.bottomBorderLines = 48;
  uint32_t seed = 1;
  for (uint8_t& b : d.screenCopy) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  for (uint32_t t = 0; t < 69888; t += 40) d.borderChanges.push_back({t, static_cast<uint8_t>(t & 7)});

  SaverDisplay display;
  if (!display.OpenHeadless(352, 296)) return 1;
  TexelFormat format;
  if (display.CreateScreenTexture(format) != SaverDisplay::TextureResult::created) return 1;
  ScreenTexture screen;
  screen.Create(format);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    d.borderChanged = true;
    d.flashPhase = (i & 16) != 0;
    screen.Draw(d, true);
    display.UploadScreen(screen);
    display.DrawScene({}, 0xFF000000, false);
  }
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / frames;
  std::printf("texture update (%u-bit texels, border of %zu changes): %.1f us/frame (goal <= 1000 us)\n",
              format.bitDepth, d.borderChanges.size(), us);
  return 0;
}
