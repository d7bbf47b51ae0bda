#pragma once

// A bare Z80 on 64K of flat RAM with just enough of CP/M to run the classic
// instruction exercisers: the program is loaded at 0x0100, the two console
// calls they use (BDOS function 2, print the character in E, and function 9,
// print the '$'-terminated string at DE) are caught when the processor is
// about to run the instruction at 0x0005, and the run ends when the program
// jumps to 0x0000 (warm boot).
//
// Shared by the long exerciser tests and the exerciser benchmark, so both run
// exactly the same machine. Header-only: it instantiates the statically bound
// engine for its final class.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/z80/z80.h"
#include "core/z80/z80_engine.h"

namespace velvtest {

// Memory layout of the little CP/M image the exercisers expect.
inline constexpr uint16_t kCpmWarmBoot = 0x0000;
inline constexpr uint16_t kCpmBdos = 0x0005;
inline constexpr uint16_t kCpmTpa = 0x0100;
// Top of the program area, read by the exercisers from 0x0006 to set their stack.
inline constexpr uint16_t kCpmTop = 0xFE00;
// Stack of the start state; holds 0x0000, so a final RET also ends the run.
inline constexpr uint16_t kCpmStartSp = 0xFFFE;

// Fills a 64K image: HALT at the warm-boot address, RET at the BDOS entry
// followed by the top-of-memory word, the program at 0x0100. False when the
// program does not fit below the top of memory.
inline bool BuildCpmImage(const std::vector<uint8_t>& program, std::array<uint8_t, 65536>& memory) {
  if (program.size() > static_cast<size_t>(kCpmTop - kCpmTpa)) return false;
  memory.fill(0);
  memory[kCpmWarmBoot] = 0x76;  // HALT: never reached, the run ends first
  memory[kCpmBdos] = 0xC9;      // RET: the call returns after the trap
  memory[kCpmBdos + 1] = static_cast<uint8_t>(kCpmTop & 0xFF);
  memory[kCpmBdos + 2] = static_cast<uint8_t>(kCpmTop >> 8);
  std::copy(program.begin(), program.end(), memory.begin() + kCpmTpa);
  return true;
}

inline bool ReadCpmProgram(const std::filesystem::path& path, std::vector<uint8_t>& program) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  program.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !program.empty() && !in.bad();
}

// Handles a BDOS call with the registers as the program left them; appends
// console output to out. memory is read for function 9's string.
inline void CpmBdosCall(uint8_t function, uint8_t e, uint16_t de, const uint8_t* memory,
                        std::string& out) {
  if (function == 2) {
    out += static_cast<char>(e);
  } else if (function == 9) {
    // A string without '$' stops after one lap of memory.
    for (uint32_t n = 0; n < 0x10000; ++n) {
      uint8_t c = memory[static_cast<uint16_t>(de + n)];
      if (c == '$') break;
      out += static_cast<char>(c);
    }
  }
}

// The processor of the exerciser runs. Ports read 0xFF; writes go nowhere.
// Its run works on a slot table over the memory, and only boundaries at the
// two trapped addresses go round the run's general loop, where
// OnBeforeInstruction catches them.
class CpmZ80 final : public velvz80::Z80 {
 public:
  static constexpr bool kMemorySlots = true;
  static constexpr bool kWatchedBoundaries = true;

  CpmZ80() {
    InstallEngine<CpmZ80>();
    for (uint32_t slot = 0; slot < velvz80::MemorySlots::kCount; ++slot) {
      uint8_t* page = memory.data() + slot * velvz80::MemorySlots::kSize;
      slots.SetPages(slot, page, page);
    }
    for (uint16_t trap : {kCpmBdos, kCpmWarmBoot}) {
      const uint32_t slot = trap / velvz80::MemorySlots::kSize;
      slots.SetFlags(slot, slots.Flags(slot) | velvz80::kSlotBoundary);
    }
    SetMemorySlots(slots);
  }

  uint8_t ReadMemory(uint16_t address) override { return memory[address]; }
  void WriteMemory(uint16_t address, uint8_t value) override { memory[address] = value; }
  uint8_t ReadPort(uint16_t) override {
    TStates += 4;
    return 0xFF;
  }
  void WritePort(uint16_t, uint8_t) override { TStates += 4; }

  bool IsWatchedBoundary(uint16_t pc) const { return pc == kCpmBdos || pc == kCpmWarmBoot; }
  void OnBeforeInstruction(uint16_t pc) override {
    if (pc == kCpmBdos) {
      CpmBdosCall(C(), E(), DE.W, memory.data(), output);
    } else if (pc == kCpmWarmBoot) {
      finished = true;
      ExitRequested = true;
    }
  }

  // Loads the program and puts the processor into the start state shared
  // with the benchmark's reference core: every pair 0xFFFF, SP 0xFFFE, PC
  // 0x0100, I, R, IFF1/2 and the interrupt mode 0.
  bool Load(const std::vector<uint8_t>& program) {
    if (!BuildCpmImage(program, memory)) return false;
    PowerOn();
    SP = kCpmStartSp;
    PC = kCpmTpa;
    output.clear();
    finished = false;
    total_tstates = 0;
    return true;
  }

  // Runs until the program ends or at least limit T-states have passed (the
  // last instruction may end past it). The 32-bit counter is restarted for
  // every slice so that long runs never wrap it. True when the program ended.
  bool Run(uint64_t limit) {
    constexpr uint64_t kSlice = 1'000'000'000;
    while (!finished && total_tstates < limit) {
      uint64_t left = limit - total_tstates;
      TStates = 0;
      Execute(static_cast<uint32_t>(std::min(left, kSlice)));
      total_tstates += TStates;
      if (TStates == 0 && !finished) break;  // a processor that runs nothing
    }
    return finished;
  }

  std::array<uint8_t, 65536> memory{};
  velvz80::MemorySlots slots;
  std::string output;
  bool finished = false;
  uint64_t total_tstates = 0;
};

}  // namespace velvtest
