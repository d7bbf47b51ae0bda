// Whole-machine speed of the Spectrum +3 beside the 128K, in one run: each
// case runs 3,000 frames (60 emulated seconds), taking turns for a few
// rounds, and the medians are compared. After every frame the machine's
// sound devices are mixed into a frame of samples, as the host does.
//
//  menu  both machines at their start-up menus, the ROM waiting for a key.
//  disk  the +3 alone, in +3 BASIC, running a loop that loads a 16 KB CODE
//        file from drive A again and again:
//          10 LOAD "A" CODE 32768: POKE 30000,PEEK 30000+1-256*(PEEK 30000=255): GO TO 10
//        The file is saved first onto a blank formatted disk (outside the
//        timing). Reported as a multiple of real time.
//
// The ROMs come from roms/ under VELV_SHARED (or the build's default shared
// folder): 128-0.rom, 128-1.rom and plus3-40-0.rom to plus3-40-3.rom.
// Usage: bench_plus3_frames [frames] (ROUNDS=n in the environment).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/machine/audio_device.h"
#include "core/models/spectrum/speccy128.h"
#include "core/models/spectrum/speccy_plus3.h"
#include "core/storage/fdc.h"

#include "bench_support.h"

namespace {

using bench::SharedFolder;
using bench::CpuModel;

std::vector<uint8_t> ReadRoms(std::initializer_list<const char*> names) {
  std::vector<uint8_t> all;
  for (const char* name : names) {
    std::ifstream in(SharedFolder() + "/roms/" + name, std::ios::binary);
    all.insert(all.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

// The host's frame: run it, then mix every sound device's samples (the
// frame's share of the sample clock).
void RunFrame(Speccy& m, std::vector<int16_t>& audio) {
  m.RunFrame();
  audio.assign(m.GetAudioFrameTiming().samples, int16_t{0});
  for (EmulatedAudioDevice* device : m.GetAudioDevices()) device->MixInto(audio);
}

void RunFrames(Speccy& m, int frames) {
  std::vector<int16_t> audio(kAudioFrameSamples, 0);
  for (int i = 0; i < frames; ++i) RunFrame(m, audio);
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename M>
std::unique_ptr<M> Make(NullMachineContext& context, Model model, const std::vector<uint8_t>& roms) {
  auto m = std::make_unique<M>(static_cast<int32_t>(model), context);
  if (m->Initialise() != Status::ok || !m->SetROMImages(memview(roms.data(), roms.size()))) return nullptr;
  m->Reset();
  return m;
}

// Types a line and lets the editor take it.
bool Type(Speccy& m, const std::string& line, int settle = 50) {
  if (m.Spooler().QueueKeyboardAssist(line, true) != Status::ok) return false;
  for (int i = 0; i < 5000 && m.Spooler().GetKeyboardAssistState() != 0; ++i) RunFrames(m, 1);
  RunFrames(m, settle);
  return m.Spooler().GetKeyboardAssistState() == 0;
}

// The +3 in +3 BASIC with the loading loop running; null when the
// controller or the disk cannot do it.
std::unique_ptr<SpeccyPlus3> StartDiskLoop(NullMachineContext& context,
                                           const std::vector<uint8_t>& roms, std::string& why) {
  auto m = Make<SpeccyPlus3>(context, Model::spectrum_plus3, roms);
  if (!m) {
    why = "cannot build the +3";
    return nullptr;
  }
  if (m->GetFDC()->CreateBlankDisk(0, false, true) != Status::ok) {
    why = "the controller makes no blank disks";
    return nullptr;
  }
  RunFrames(*m, 150);
  if (m->SelectStartupMenuItem(1) != Status::ok) {
    why = "cannot pick +3 BASIC";
    return nullptr;
  }
  for (int i = 0; i < 600 && m->Spooler().GetKeyboardAssistState() != 0; ++i) RunFrames(*m, 1);
  RunFrames(*m, 50);
  // After a report the editor redraws its screen on the first key, and
  // keys typed meanwhile are lost: an empty line takes that first key.
  if (!Type(*m, "SAVE \"A\" CODE 32768,16384", 600) || !Type(*m, "") ||
      !Type(*m, "10 LOAD \"A\" CODE 32768: POKE 30000,PEEK 30000+1-256*(PEEK 30000=255): GO TO 10") ||
      !Type(*m, "POKE 30000,0: RUN", 500)) {
    why = "cannot type the program";
    return nullptr;
  }
  if (m->ReadByte(30000) == 0) {  // RUN cleared it; a load counts it up
    why = "the loop loads nothing";
    return nullptr;
  }
  return m;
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
  const std::vector<uint8_t> rom128 = ReadRoms({"128-0.rom", "128-1.rom"});
  const std::vector<uint8_t> romPlus3 =
      ReadRoms({"plus3-40-0.rom", "plus3-40-1.rom", "plus3-40-2.rom", "plus3-40-3.rom"});
  if (rom128.size() != 32768 || romPlus3.size() != 65536) {
    std::fprintf(stderr, "cannot read the ROMs from %s/roms\n", SharedFolder().c_str());
    return 1;
  }
  std::printf("CPU: %s\n", CpuModel().c_str());

  std::vector<double> menu128, menuPlus3, disk;
  std::string diskSkipped;
  for (int round = 0; round < rounds; ++round) {
    NullMachineContext context128;
    NullMachineContext contextPlus3;
    auto m128 = Make<Speccy128>(context128, Model::spectrum_128k, rom128);
    auto plus3 = Make<SpeccyPlus3>(contextPlus3, Model::spectrum_plus3, romPlus3);
    if (!m128 || !plus3) {
      std::fprintf(stderr, "cannot build the machines\n");
      return 1;
    }
    RunFrames(*m128, 150);
    RunFrames(*plus3, 150);
    const uint16_t before128 = FramesVariable(*m128);
    const uint16_t beforePlus3 = FramesVariable(*plus3);
    menu128.push_back(TimeFrames(*m128, frames));
    menuPlus3.push_back(TimeFrames(*plus3, frames));
    if (static_cast<uint16_t>(FramesVariable(*m128) - before128) != static_cast<uint16_t>(frames) ||
        static_cast<uint16_t>(FramesVariable(*plus3) - beforePlus3) != static_cast<uint16_t>(frames)) {
      std::fprintf(stderr, "a ROM did not count every frame\n");
      return 1;
    }
    std::printf("round %d: menu 128K %.3f s, +3 %.3f s", round + 1, menu128.back(), menuPlus3.back());

    NullMachineContext contextDisk;
    if (auto looping = StartDiskLoop(contextDisk, romPlus3, diskSkipped)) {
      const uint8_t loadsBefore = looping->ReadByte(30000);
      disk.push_back(TimeFrames(*looping, frames));
      const int loads = static_cast<uint8_t>(looping->ReadByte(30000) - loadsBefore);
      std::printf("; disk loop %.3f s (%d loads, counted mod 256)", disk.back(), loads);
      if (loads == 0) {
        std::fprintf(stderr, "\nthe disk loop stopped loading; the screen shows:\n");
        std::vector<std::string> lines;
        looping->ScreenToText(lines);
        for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
      }
    }
    std::printf("\n");
  }
  std::printf("medians of %d rounds, %d frames each:\n", rounds, frames);
  const double s128 = Median(menu128);
  const double sPlus3 = Median(menuPlus3);
  std::printf("menu    128K %8.1f frames/s (%6.1fx real time)   +3 %8.1f frames/s (%6.1fx)   "
              "+3/128K %.3f\n",
              frames / s128, frames / s128 / 50.0, frames / sPlus3, frames / sPlus3 / 50.0,
              s128 / sPlus3);
  if (disk.empty()) {
    std::printf("disk    not measured: %s\n", diskSkipped.c_str());
  } else {
    const double s = Median(disk);
    std::printf("disk    +3 %8.1f frames/s (%6.1fx real time)\n", frames / s, frames / s / 50.0);
  }
  return 0;
}
