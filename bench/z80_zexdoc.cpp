// Processor throughput on the instruction exerciser zexdoc: runs the same
// fixed work, the first T-states of the program (2,000,000,000 unless the
// first argument says otherwise) on 64K of flat RAM with the CP/M console
// trap, on this processor and on libz80ex, and prints both throughputs in
// T-states per second and their ratio. Both start from the same registers
// and memory, catch the BDOS call at the same instruction boundary and stop
// at the first instruction boundary at or past the same T-state count; the
// final states are compared to show the work was the same.
//
// Usage: bench_z80_zexdoc [T-states] [path of zexdoc.com]

#include <z80ex/z80ex.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/core/z80/cpm_machine.h"

namespace {

// libz80ex on the same little CP/M machine.
struct ReferenceMachine {
  std::array<uint8_t, 65536> memory{};
  std::string output;
  bool finished = false;
  uint64_t total_tstates = 0;
  Z80EX_CONTEXT* cpu = nullptr;

  static Z80EX_BYTE Read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void* self) {
    return static_cast<ReferenceMachine*>(self)->memory[address];
  }
  static void Write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self) {
    static_cast<ReferenceMachine*>(self)->memory[address] = value;
  }
  static Z80EX_BYTE In(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
  static void Out(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
  static Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

  ReferenceMachine() {
    cpu = z80ex_create(Read, this, Write, this, In, this, Out, this, IntRead, this);
  }
  ~ReferenceMachine() { z80ex_destroy(cpu); }
  ReferenceMachine(const ReferenceMachine&) = delete;
  ReferenceMachine& operator=(const ReferenceMachine&) = delete;

  bool Load(const std::vector<uint8_t>& program) {
    if (!velvtest::BuildCpmImage(program, memory)) return false;
    z80ex_reset(cpu);
    for (Z80_REG_T r : {regAF, regBC, regDE, regHL, regAF_, regBC_, regDE_, regHL_, regIX, regIY})
      z80ex_set_reg(cpu, r, 0xFFFF);
    z80ex_set_reg(cpu, regSP, velvtest::kCpmStartSp);
    z80ex_set_reg(cpu, regPC, velvtest::kCpmTpa);
    for (Z80_REG_T r : {regI, regR, regR7, regIM, regIFF1, regIFF2}) z80ex_set_reg(cpu, r, 0);
    output.clear();
    finished = false;
    total_tstates = 0;
    return true;
  }

  Z80EX_WORD Reg(Z80_REG_T r) { return z80ex_get_reg(cpu, r); }

  // Mirrors CpmZ80::Run: traps at instruction boundaries (never between a
  // prefix and its instruction) and stops at the first boundary at or past
  // the limit.
  bool Run(uint64_t limit) {
    while (total_tstates < limit || z80ex_last_op_type(cpu) != 0) {
      if (z80ex_last_op_type(cpu) == 0) {
        uint16_t pc = Reg(regPC);
        if (pc == velvtest::kCpmWarmBoot) {
          finished = true;
          break;
        }
        if (pc == velvtest::kCpmBdos) {
          uint16_t bc = Reg(regBC), de = Reg(regDE);
          velvtest::CpmBdosCall(static_cast<uint8_t>(bc), static_cast<uint8_t>(de), de,
                                memory.data(), output);
        }
      }
      total_tstates += static_cast<uint64_t>(z80ex_step(cpu));
    }
    return finished;
  }
};

std::filesystem::path DefaultProgram() {
  const char* env = std::getenv("VELV_SHARED");
  std::filesystem::path shared = env && *env ? env : VELV_SHARED_DEFAULT;
  return shared / "testdata" / "z80" / "zexdoc.com";
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void Report(const char* name, uint64_t tstates, double seconds) {
  std::printf("%-8s %llu T-states in %.3f s: %.0f T-states/s (%.1f MHz)\n", name,
              static_cast<unsigned long long>(tstates), seconds, tstates / seconds,
              tstates / seconds / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t limit = 2'000'000'000ull;
  if (argc > 1) {
    char* end = nullptr;
    limit = std::strtoull(argv[1], &end, 10);
    if (!end || *end || limit == 0 || argv[1][0] == '-') {
      std::fprintf(stderr, "usage: %s [T-states] [zexdoc.com]\n", argv[0]);
      return 2;
    }
  }
  std::filesystem::path path = argc > 2 ? std::filesystem::path(argv[2]) : DefaultProgram();
  std::vector<uint8_t> program;
  if (!velvtest::ReadCpmProgram(path, program)) {
    std::fprintf(stderr, "cannot read \"%s\"\n", path.c_str());
    return 1;
  }

  auto ours = std::make_unique<velvtest::CpmZ80>();
  auto ref = std::make_unique<ReferenceMachine>();
  if (!ours->Load(program) || !ref->Load(program)) {
    std::fprintf(stderr, "\"%s\" does not fit in memory\n", path.c_str());
    return 1;
  }

  std::printf("work: the first %llu T-states of \"%s\"\n",
              static_cast<unsigned long long>(limit), path.c_str());
  auto t0 = std::chrono::steady_clock::now();
  ours->Run(limit);
  auto t1 = std::chrono::steady_clock::now();
  ref->Run(limit);
  auto t2 = std::chrono::steady_clock::now();

  double our_s = Seconds(t1 - t0), ref_s = Seconds(t2 - t1);
  Report(velvz80::Z80::kCoreName, ours->total_tstates, our_s);
  Report("z80ex", ref->total_tstates, ref_s);
  double our_rate = ours->total_tstates / our_s, ref_rate = ref->total_tstates / ref_s;
  std::printf("ratio (this core / z80ex): %.2f\n", our_rate / ref_rate);

  // The same work must have been done: same end point, registers, memory
  // and console output.
  std::vector<std::string> diffs;
  auto cmp = [&](const char* what, unsigned a, unsigned b) {
    if (a != b) diffs.push_back(std::string(what) + " " + std::to_string(a) + " vs " + std::to_string(b));
  };
  if (ours->total_tstates != ref->total_tstates) diffs.push_back("T-states differ");
  cmp("PC", ours->PC, ref->Reg(regPC));
  cmp("SP", ours->SP, ref->Reg(regSP));
  cmp("AF", ours->AF.W, ref->Reg(regAF));
  cmp("BC", ours->BC.W, ref->Reg(regBC));
  cmp("DE", ours->DE.W, ref->Reg(regDE));
  cmp("HL", ours->HL.W, ref->Reg(regHL));
  cmp("IX", ours->IX.W, ref->Reg(regIX));
  cmp("IY", ours->IY.W, ref->Reg(regIY));
  if (ours->memory != ref->memory) diffs.push_back("memory differs");
  if (ours->output != ref->output) diffs.push_back("console output differs");
  if (diffs.empty()) {
    std::printf("both cores ended in the same state (PC %04X, %zu bytes of output)\n", ours->PC,
                ours->output.size());
  } else {
    std::printf("the cores ended in different states:");
    for (const auto& d : diffs) std::printf(" [%s]", d.c_str());
    std::printf("\n");
  }
  return 0;
}
