// Cost of the AY-3-8912's sound per emulated frame: the chip's frame start,
// the register writes a program makes in one frame and MixInto, which
// replays them and generates the frame's 882 samples. Three loads:
//
//  steady     tones, noise and the envelope running, no writes in the frame.
//  music      a tracker's frame: all 14 sound registers written once.
//  digitised  a volume write on every scan line (311 a frame), as sampled
//             speech and drums on the 128K do, on top of the music.
//  cycling    one write on every scan line to each register in turn, with
//             a value that counts up (the 128K frame benchmark's paging
//             loop makes these).
//
// Prints microseconds per frame, frames per second and the CPU model.
// Usage: bench_ay_mix [frames]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/models/spectrum/speccy48.h"
#include "core/peripherals/ay8912.h"

#include "bench_support.h"

namespace {

using bench::CpuModel;

void Write(AY8912& chip, uint8_t reg, uint8_t value, uint32_t tstate) {
  chip.SelectRegister(reg);
  chip.WriteRegister(value, tstate);
}

// The music: every sound register, varying from frame to frame.
void WriteMusic(AY8912& chip, int frame) {
  const uint8_t f = static_cast<uint8_t>(frame);
  const uint8_t values[14] = {static_cast<uint8_t>(0x40 + f), 0x01, static_cast<uint8_t>(0x90 - f),
                              0x00, static_cast<uint8_t>(0x20 + (f & 0x0F)), 0x02,
                              static_cast<uint8_t>(f & 0x1F), 0x30, 0x0F, 0x0C, 0x10,
                              0x80, 0x01, static_cast<uint8_t>((f & 3) ? 0xFF : 0x0E)};
  for (uint8_t r = 0; r < 14; ++r) {
    if (values[r] == 0xFF) continue;  // R13 only now and then: it restarts the envelope
    Write(chip, r, values[r], 100u + r * 40u);
  }
}

// Register n written on every 16th line with a counter whose low four bits
// are n: all tones off, noise on in channel A (in B and C by turns), volumes
// fixed or on the envelope in turn.
void WriteCycling(AY8912& chip, int frame) {
  for (int line = 0; line < 311; ++line) {
    const uint32_t count = static_cast<uint32_t>(frame * 311 + line);
    Write(chip, static_cast<uint8_t>(count & 15), static_cast<uint8_t>(count), 1000u + line * 224u);
  }
}

enum class Load { steady, music, digitised, cycling };

double Run(AY8912& chip, int frames, Load load) {
  std::vector<int16_t> buffer(kAudioFrameSamples, 0);
  int64_t checksum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames; ++frame) {
    chip.StartFrame();
    if (load == Load::cycling) WriteCycling(chip, frame);
    if (load == Load::music || load == Load::digitised) WriteMusic(chip, frame);
    for (int line = 0; line < 311 && load == Load::digitised; ++line) {
      Write(chip, 8, static_cast<uint8_t>((line + frame) & 0x0F), 1000u + line * 224u);
    }
    std::fill(buffer.begin(), buffer.end(), int16_t{0});
    chip.MixInto(buffer);
    chip.EndFrame();
    checksum += buffer[frame % kAudioFrameSamples];
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (checksum == -1) std::printf("%lld\n", static_cast<long long>(checksum));  // keeps the work
  return took.count();
}

void Report(const char* name, int frames, double seconds) {
  std::printf("%-10s %6d frames in %7.3f s: %8.2f us/frame, %10.0f frames/s\n", name, frames,
              seconds, seconds * 1e6 / frames, frames / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  std::printf("CPU: %s\n", CpuModel().c_str());

  NullMachineContext context;
  Speccy48 m(static_cast<int32_t>(Model::spectrum_48k), context);
  if (m.Initialise() != Status::ok) {
    std::fprintf(stderr, "cannot set up the machine\n");
    return 1;
  }
  struct Case {
    const char* name;
    Load load;
  } cases[] = {{"steady", Load::steady}, {"music", Load::music}, {"digitised", Load::digitised},
               {"cycling", Load::cycling}};
  for (const Case& c : cases) {
    AY8912 chip(m, AY8912::kOutputRate, 1773400);
    WriteMusic(chip, 0);
    chip.StartFrame();
    Run(chip, 200, c.load);  // warm up
    Report(c.name, frames, Run(chip, frames, c.load));
  }
  return 0;
}
