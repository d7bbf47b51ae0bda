// Whole-machine speed of the Spectrum 128K beside the 48K, in one run: each
// case runs 3,000 frames (60 emulated seconds) on both machines, taking
// turns of 100 frames, for a few rounds, and the medians are compared.
// After every frame the machine's sound devices are mixed into a frame of
// samples, as the host does.
//
//  idle    the ROM waiting for a key: the 48K at its BASIC prompt, the 128K
//          in 128 BASIC (chosen from the start-up menu by keyboard assist,
//          outside the timing).
//  paging  a loop at 0x8000 with interrupts off that, once every line of
//          228 T-states, writes port 7FFD (the RAM page at 0xC000 flips
//          between 0 and 1, so the memory map is rebuilt each time) and
//          selects and writes a sound chip register (OUT 0xFFFD, 0xBFFD).
//          The 48K runs the same loop; nothing there decodes those ports.
//
// Last, the 128K runs the paging loop once more with its sound chip's mix
// timed apart, for the chip's cost per frame.
//
// The ROMs are roms/48.rom, roms/128-0.rom and roms/128-1.rom under
// VELV_SHARED (or the build's default shared folder).
// Usage: bench_speccy128_frames [frames] (ROUNDS=n in the environment).
// With ONLY=paging128 (or idle48, idle128, paging48) one round runs that
// case alone, untimed, for a profiler.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/machine/audio_device.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy48.h"

#include "bench_support.h"

namespace {

using bench::SharedFolder;
using bench::CpuModel;

std::vector<uint8_t> ReadRom(const std::string& name) {
  std::ifstream in(SharedFolder() + "/roms/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host's frame: run it, then mix every sound device's samples (the
// frame's share of the sample clock).
void RunFrame(Speccy& m, std::vector<int16_t>& audio) {
  m.RunFrame();
  audio.assign(m.GetAudioFrameTiming().samples, int16_t{0});
  for (EmulatedAudioDevice* device : m.GetAudioDevices()) device->MixInto(audio);
}

double TimeFrames(Speccy& m, int frames) {
  std::vector<int16_t> audio(kAudioFrameSamples, 0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) RunFrame(m, audio);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

uint16_t FramesVariable(const Speccy& m) {
  return static_cast<uint16_t>(m.ReadByte(0x5C78) | (m.ReadByte(0x5C79) << 8));
}

// One line's worth of port writes, 231 T-states a pass.
constexpr uint8_t kPagingLoop[] = {
    0xF3,              // 8000 DI
    0x26, 0x10,        // 8001 LD H,0x10      48 BASIC, page 0
    0x1E, 0x00,        // 8003 LD E,0
    0x16, 0x00,        // 8005 LD D,0
    0x01, 0xFD, 0x7F,  // 8007 loop: LD BC,0x7FFD
    0xED, 0x61,        // 800A OUT (C),H
    0x7C,              // 800C LD A,H
    0xEE, 0x01,        // 800D XOR 1          page 0 <-> page 1
    0x67,              // 800F LD H,A
    0x06, 0xFF,        // 8010 LD B,0xFF
    0xED, 0x51,        // 8012 OUT (C),D      register select
    0x06, 0xBF,        // 8014 LD B,0xBF
    0xED, 0x59,        // 8016 OUT (C),E      register write
    0x1C,              // 8018 INC E
    0x14,              // 8019 INC D
    0x7A,              // 801A LD A,D
    0xE6, 0x0F,        // 801B AND 0x0F
    0x57,              // 801D LD D,A
    0x3E, 0x07,        // 801E LD A,7
    0x3D,              // 8020 delay: DEC A
    0x20, 0xFD,        // 8021 JR NZ,delay
    0x18, 0xE2,        // 8023 JR loop
};

bool StartPagingLoop(Speccy& m) {
  uint16_t at = 0x8000;
  for (uint8_t b : kPagingLoop) m.WriteByte(at++, b);
  m.GetZ80().PC = 0x8000;
  m.GetZ80().Halted = false;
  std::vector<int16_t> audio(kAudioFrameSamples, 0);
  RunFrame(m, audio);
  return m.GetZ80().PC >= 0x8007 && m.GetZ80().PC < 0x8025;
}

bool StillLooping(const Speccy& m) {
  const uint16_t pc = m.GetZ80().PC;
  return pc >= 0x8007 && pc < 0x8025;
}

// Both machines' times for `frames` frames, taken in turns of 100 frames
// so that a change in the host's speed during the run reaches both alike.
std::pair<double, double> TimeInTurns(Speccy& first, Speccy& second, int frames) {
  double firstSeconds = 0;
  double secondSeconds = 0;
  for (int done = 0; done < frames; done += 100) {
    const int turn = std::min(100, frames - done);
    firstSeconds += TimeFrames(first, turn);
    secondSeconds += TimeFrames(second, turn);
  }
  return {firstSeconds, secondSeconds};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Machines {
  NullMachineContext context48;
  NullMachineContext context128;
  std::unique_ptr<Speccy48> m48;
  std::unique_ptr<Speccy128> m128;
};

// Both machines booted to the prompt they wait at: the 48K's BASIC and the
// 128K's 128 BASIC.
bool BootIdle(Machines& ms, const std::vector<uint8_t>& rom48, const std::vector<uint8_t>& rom128) {
  std::vector<int16_t> audio(kAudioFrameSamples, 0);
  ms.m48 = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), ms.context48);
  if (ms.m48->Initialise() != Status::ok || !ms.m48->SetROMImages(memview(rom48.data(), rom48.size()))) {
    return false;
  }
  ms.m48->Reset();
  ms.m128 = std::make_unique<Speccy128>(static_cast<int32_t>(Model::spectrum_128k), ms.context128);
  if (ms.m128->Initialise() != Status::ok ||
      !ms.m128->SetROMImages(memview(rom128.data(), rom128.size()))) {
    return false;
  }
  ms.m128->Reset();
  for (int i = 0; i < 150; ++i) {
    RunFrame(*ms.m48, audio);
    RunFrame(*ms.m128, audio);
  }
  if (ms.m128->SelectStartupMenuItem(1) != Status::ok) return false;
  for (int i = 0; i < 600 && ms.m128->Spooler().GetKeyboardAssistState() != 0; ++i) RunFrame(*ms.m128, audio);
  for (int i = 0; i < 50; ++i) RunFrame(*ms.m128, audio);
  // Past the menu (its flag in page 7 cleared), paging still open.
  const uint8_t editorFlags = ms.m128->GetRAMPagePointer(7)[0xEC0D - 0xC000];
  return ms.m128->Spooler().GetKeyboardAssistState() == 0 && (editorFlags & 0x02) == 0 &&
         !ms.m128->IsLocked();
}

void Report(const char* name, int frames, double s48, double s128) {
  std::printf("%-7s 48K %8.1f frames/s (%6.1fx real time)   128K %8.1f frames/s (%6.1fx)   "
              "128K/48K %.3f\n",
              name, frames / s48, frames / s48 / 50.0, frames / s128, frames / s128 / 50.0,
              s48 / s128);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 3000;
  const char* roundsText = std::getenv("ROUNDS");
  const int rounds = roundsText != nullptr ? std::max(1, std::atoi(roundsText)) : 3;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames]\n", argv[0]);
    return 2;
  }
  const std::vector<uint8_t> rom48 = ReadRom("48.rom");
  std::vector<uint8_t> rom128 = ReadRom("128-0.rom");
  const std::vector<uint8_t> rom128b = ReadRom("128-1.rom");
  rom128.insert(rom128.end(), rom128b.begin(), rom128b.end());
  if (rom48.size() != 16384 || rom128.size() != 32768) {
    std::fprintf(stderr, "cannot read the ROMs from %s/roms\n", SharedFolder().c_str());
    return 1;
  }
  std::printf("CPU: %s\n", CpuModel().c_str());

  if (const char* only = std::getenv("ONLY")) {
    Machines ms;
    if (!BootIdle(ms, rom48, rom128)) return 1;
    const std::string name = only;
    Speccy& m = name.find("128") != std::string::npos ? static_cast<Speccy&>(*ms.m128) : *ms.m48;
    if (name.rfind("paging", 0) == 0 && !StartPagingLoop(m)) return 1;
    TimeFrames(m, frames);
    return 0;
  }

  std::vector<double> idle48, idle128, paging48, paging128;
  for (int round = 0; round < rounds; ++round) {
    Machines ms;
    if (!BootIdle(ms, rom48, rom128)) {
      std::fprintf(stderr, "cannot bring the machines to their prompts\n");
      return 1;
    }
    const uint16_t before48 = FramesVariable(*ms.m48);
    const uint16_t before128 = FramesVariable(*ms.m128);
    const auto [idleSeconds48, idleSeconds128] = TimeInTurns(*ms.m48, *ms.m128, frames);
    idle48.push_back(idleSeconds48);
    idle128.push_back(idleSeconds128);
    if (static_cast<uint16_t>(FramesVariable(*ms.m48) - before48) != static_cast<uint16_t>(frames) ||
        static_cast<uint16_t>(FramesVariable(*ms.m128) - before128) != static_cast<uint16_t>(frames)) {
      std::fprintf(stderr, "a ROM did not count every frame\n");
      return 1;
    }

    if (!StartPagingLoop(*ms.m48) || !StartPagingLoop(*ms.m128)) {
      std::fprintf(stderr, "the paging loop did not start\n");
      return 1;
    }
    const auto [pagingSeconds48, pagingSeconds128] = TimeInTurns(*ms.m48, *ms.m128, frames);
    paging48.push_back(pagingSeconds48);
    paging128.push_back(pagingSeconds128);
    if (!StillLooping(*ms.m48) || !StillLooping(*ms.m128)) {
      std::fprintf(stderr, "the paging loop was left\n");
      return 1;
    }
    std::printf("round %d: idle 48K %.3f s, 128K %.3f s; paging 48K %.3f s, 128K %.3f s\n",
                round + 1, idle48.back(), idle128.back(), paging48.back(), paging128.back());
  }
  std::printf("medians of %d rounds, %d frames each:\n", rounds, frames);
  Report("idle", frames, Median(idle48), Median(idle128));
  Report("paging", frames, Median(paging48), Median(paging128));
  // Each round's two machines ran side by side: the median of the rounds'
  // own ratios is the steadier figure on a busy host.
  std::vector<double> idleRatios, pagingRatios;
  for (int round = 0; round < rounds; ++round) {
    idleRatios.push_back(idle48[round] / idle128[round]);
    pagingRatios.push_back(paging48[round] / paging128[round]);
  }
  std::printf("128K/48K by round (median): idle %.3f, paging %.3f\n", Median(idleRatios), Median(pagingRatios));

  // The sound chip's share of the 128K's paging frame: its mix timed apart.
  Machines ms;
  if (!BootIdle(ms, rom48, rom128) || !StartPagingLoop(*ms.m128)) return 1;
  std::vector<int16_t> audio(kAudioFrameSamples, 0);
  double frameSeconds = 0;
  double aySeconds = 0;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ms.m128->RunFrame();
    std::fill(audio.begin(), audio.end(), int16_t{0});
    for (EmulatedAudioDevice* device : ms.m128->GetAudioDevices()) {
      if (device->GetKind() != AudioDeviceKind::ay) device->MixInto(audio);
    }
    const auto mixStart = std::chrono::steady_clock::now();
    for (EmulatedAudioDevice* device : ms.m128->GetAudioDevices()) {
      if (device->GetKind() == AudioDeviceKind::ay) device->MixInto(audio);
    }
    const auto end = std::chrono::steady_clock::now();
    frameSeconds += std::chrono::duration<double>(end - start).count();
    aySeconds += std::chrono::duration<double>(end - mixStart).count();
  }
  std::printf("AY mix in the paging loop: %.2f us a frame (%.1f%% of the 128K's %.2f us)\n",
              aySeconds * 1e6 / frames, 100.0 * aySeconds / frameSeconds, frameSeconds * 1e6 / frames);
  return 0;
}
