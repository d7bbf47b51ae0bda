// Processor throughput on the instruction exerciser zexdoc: runs the same
// fixed work, the first T-states of the program (2,000,000,000 unless the
// first argument says otherwise) on 64K of flat RAM with the CP/M console
// trap, on this processor, on libz80ex and on the "zexred" peer program (a
// separate process that reports the T-states it ran), in alternating rounds.
// Speeds are T-states per second of CPU time (this thread's for the two cores
// run in process, the child's user and system time for the peer), so that
// other work on a busy machine counts less. It prints the CPU model, every
// round, the median of each core in millions of T-states per CPU second and
// the ratios of the medians; a round the peer cannot finish fails the run.
//
// Our core and libz80ex start from the same registers and memory, catch the
// BDOS call at the same instruction boundary and stop at the first
// instruction boundary at or past the same T-state count; their final
// states are compared to show the work was the same. The peer program does
// the same work by its own account.
//
// Usage: bench_z80_zexdoc [T-states] [path of zexdoc.com]
// Environment: ROUNDS (default 5); ZEXRED, the peer program (default
// $VELV_SHARED/peers/zexred; "none" leaves it out); ONLY=ours runs our core
// alone (for profiling); BASELINE, an older build of this program, run each
// round as a child on its own core alone (ROUNDS=1 ONLY=ours), beside this
// build run the same way, so that the figure before a change is measured in
// the same run and compared like with like.

#include <sys/resource.h>
#include <z80ex/z80ex.h>

#include <ctime>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../tests/core/z80/cpm_machine.h"

#include "bench_support.h"

namespace {

using bench::CpuModel;

// libz80ex on the same little CP/M machine, run as leanly as the library
// allows: a bare loop of z80ex_step, and the two traps caught where the
// memory callback sees the opcode fetch (M1) at their address, so that no
// step pays for a register query.
struct ReferenceMachine {
  std::array<uint8_t, 65536> memory{};
  std::string output;
  bool finished = false;
  uint64_t total_tstates = 0;
  Z80EX_CONTEXT* cpu = nullptr;

  static Z80EX_BYTE Read(Z80EX_CONTEXT* cpu, Z80EX_WORD address, int m1, void* self) {
    auto& machine = *static_cast<ReferenceMachine*>(self);
    if (address <= velvtest::kCpmBdos && m1) [[unlikely]] machine.Trap(cpu, address);
    return machine.memory[address];
  }
  static void Write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void* self) {
    static_cast<ReferenceMachine*>(self)->memory[address] = value;
  }
  static Z80EX_BYTE In(Z80EX_CONTEXT*, Z80EX_WORD, void*) { return 0xFF; }
  static void Out(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
  static Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void*) { return 0xFF; }

  // An opcode fetch at or below the BDOS entry: the registers are still as
  // the boundary before the instruction left them. (No prefix stands before
  // either address.)
  void Trap(Z80EX_CONTEXT* context, Z80EX_WORD address) {
    if (address == velvtest::kCpmBdos) {
      const uint16_t bc = z80ex_get_reg(context, regBC), de = z80ex_get_reg(context, regDE);
      velvtest::CpmBdosCall(static_cast<uint8_t>(bc), static_cast<uint8_t>(de), de, memory.data(),
                            output);
    } else if (address == velvtest::kCpmWarmBoot) {
      finished = true;
    }
  }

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

  // Mirrors CpmZ80::Run: stops at the first boundary at or past the limit
  // (a step that ran a prefix alone is finished first), or before the
  // instruction at the warm-boot address, which the step that fetched it has
  // run: its T-states are not counted and PC is put back.
  bool Run(uint64_t limit) {
    uint64_t t = 0;
    while (t < limit) {
      const int step = z80ex_step(cpu);
      if (finished) break;
      t += static_cast<uint64_t>(step);
    }
    while (!finished && z80ex_last_op_type(cpu) != 0) {
      const int step = z80ex_step(cpu);
      if (finished) break;
      t += static_cast<uint64_t>(step);
    }
    if (finished) z80ex_set_reg(cpu, regPC, velvtest::kCpmWarmBoot);
    total_tstates = t;
    return finished;
  }
};

std::filesystem::path SharedDir() {
  const char* env = std::getenv("VELV_SHARED");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(VELV_SHARED_DEFAULT);
}

std::filesystem::path DefaultProgram() { return SharedDir() / "testdata" / "z80" / "zexdoc.com"; }

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// User and system time of the finished children, in seconds.
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Quotes text for the shell.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'') out += "'\\''";
    else out += ch;
  }
  return out + "'";
}

// What a shell command printed, or nothing when it failed.
std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

// Runs the peer program on the same work; its speed in M T-states per CPU
// second: the T-states it reports on its last line ("redcode: N T-states in
// ...") over the CPU time the child process used, or nothing.
std::optional<double> RunPeer(const std::filesystem::path& peer, const std::filesystem::path& program,
                              uint64_t limit) {
  std::string command = ShellQuote(peer.string()) + " " + ShellQuote(program.string()) + " " +
                        std::to_string(limit) + " 2>&1";
  const double cpuBefore = ChildrenCpuSeconds();
  const std::optional<std::string> result = CommandOutput(command);
  if (!result) return std::nullopt;
  const std::string& output = *result;
  const double cpu = ChildrenCpuSeconds() - cpuBefore;
  size_t line = output.rfind("redcode: ");
  if (line == std::string::npos || cpu <= 0) return std::nullopt;
  const char* start = output.c_str() + line + 9;
  char* end = nullptr;
  double tstates = std::strtod(start, &end);
  if (end == start || tstates <= 0) return std::nullopt;
  return tstates / cpu / 1e6;
}

// Runs a build of this program (an older one, or this one) for one round of
// its own core alone; the rate it reports on its "median" line, or nothing.
std::optional<double> RunCoreAlone(const std::filesystem::path& baseline,
                                  const std::filesystem::path& program, uint64_t limit) {
  std::string command = "ROUNDS=1 ONLY=ours " + ShellQuote(baseline.string()) + " " +
                        std::to_string(limit) + " " + ShellQuote(program.string()) + " 2>&1";
  const std::optional<std::string> result = CommandOutput(command);
  if (!result) return std::nullopt;
  const std::string& output = *result;
  size_t line = output.rfind("median ");
  if (line == std::string::npos) return std::nullopt;
  // "median <core name> <rate> M T-states per CPU second" (the name may
  // hold a version number): the rate is the word before " M T-states".
  const size_t unit = output.find(" M T-states", line);
  if (unit == std::string::npos) return std::nullopt;
  const size_t space = output.rfind(' ', unit - 1);
  if (space == std::string::npos || space < line) return std::nullopt;
  const size_t rate = space + 1;
  char* end = nullptr;
  double value = std::strtod(output.c_str() + rate, &end);
  if (end == output.c_str() + rate || value <= 0) return std::nullopt;
  return value;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Compares the final states of our core and libz80ex; prints the outcome.
// False when they differ.
bool SameWork(const velvtest::CpmZ80& ours, ReferenceMachine& ref) {
  std::vector<std::string> diffs;
  auto cmp = [&](const char* what, unsigned a, unsigned b) {
    if (a != b) diffs.push_back(std::string(what) + " " + std::to_string(a) + " vs " + std::to_string(b));
  };
  if (ours.total_tstates != ref.total_tstates) diffs.push_back("T-states differ");
  cmp("PC", ours.PC, ref.Reg(regPC));
  cmp("SP", ours.SP, ref.Reg(regSP));
  cmp("AF", ours.AF.W, ref.Reg(regAF));
  cmp("BC", ours.BC.W, ref.Reg(regBC));
  cmp("DE", ours.DE.W, ref.Reg(regDE));
  cmp("HL", ours.HL.W, ref.Reg(regHL));
  cmp("IX", ours.IX.W, ref.Reg(regIX));
  cmp("IY", ours.IY.W, ref.Reg(regIY));
  if (ours.memory != ref.memory) diffs.push_back("memory differs");
  if (ours.output != ref.output) diffs.push_back("console output differs");
  if (diffs.empty()) {
    std::printf("our core and z80ex ended in the same state (PC %04X, %zu bytes of output)\n",
                ours.PC, ours.output.size());
    return true;
  }
  std::printf("our core and z80ex ended in different states:");
  for (const auto& d : diffs) std::printf(" [%s]", d.c_str());
  std::printf("\n");
  return false;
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
  int rounds = 5;
  if (const char* env = std::getenv("ROUNDS"); env && std::atoi(env) > 0) rounds = std::atoi(env);
  const char* only = std::getenv("ONLY");
  const bool oursOnly = only && std::string(only) == "ours";
  std::filesystem::path peer = SharedDir() / "peers" / "zexred";
  if (const char* env = std::getenv("ZEXRED"); env && *env) peer = env;
  const bool withPeer = !oursOnly && peer != "none" && std::filesystem::exists(peer);
  std::filesystem::path baseline;
  if (const char* env = std::getenv("BASELINE"); env && *env && !oursOnly) baseline = env;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  if (!baseline.empty() && !std::filesystem::exists(baseline)) {
    std::fprintf(stderr, "cannot measure: no baseline program at \"%s\"\n", baseline.c_str());
    return 1;
  }

  auto ours = std::make_unique<velvtest::CpmZ80>();
  auto ref = std::make_unique<ReferenceMachine>();
  if (!ours->Load(program) || !ref->Load(program)) {
    std::fprintf(stderr, "\"%s\" does not fit in memory\n", path.c_str());
    return 1;
  }

  std::printf("CPU: %s\n", CpuModel().c_str());
  std::printf("work: the first %llu T-states of \"%s\", %d rounds\n",
              static_cast<unsigned long long>(limit), path.c_str(), rounds);
  if (!oursOnly && !withPeer) std::printf("peer \"%s\" not found: left out\n", peer.c_str());

  std::vector<double> ourRates, refRates, peerRates, baseRates, aloneRates;
  bool same = true;
  for (int round = 1; round <= rounds; ++round) {
    ours->Load(program);
    double t0 = ThreadCpuSeconds();
    ours->Run(limit);
    double ourRate = ours->total_tstates / (ThreadCpuSeconds() - t0) / 1e6;
    ourRates.push_back(ourRate);
    std::printf("round %d: %s %.1f", round, velvz80::Z80::kCoreName, ourRate);
    if (!oursOnly) {
      ref->Load(program);
      double t1 = ThreadCpuSeconds();
      ref->Run(limit);
      double refRate = ref->total_tstates / (ThreadCpuSeconds() - t1) / 1e6;
      refRates.push_back(refRate);
      std::printf(", z80ex %.1f", refRate);
    }
    if (withPeer) {
      if (auto rate = RunPeer(peer, path, limit)) {
        peerRates.push_back(*rate);
        std::printf(", zexred %.1f", *rate);
      } else {
        std::printf(", zexred failed\n");
        std::fprintf(stderr, "the peer \"%s\" did not report its work\n", peer.c_str());
        return 1;
      }
    }
    if (!baseline.empty()) {
      // This build is timed the same way as the older one, as a child
      // process of its own, so the two figures compare like with like.
      const auto mine = RunCoreAlone(self, path, limit);
      const auto rate = RunCoreAlone(baseline, path, limit);
      if (mine && rate) {
        aloneRates.push_back(*mine);
        baseRates.push_back(*rate);
        std::printf(", alone %.1f, baseline %.1f", *mine, *rate);
      } else {
        std::printf(", baseline failed\n");
        std::fprintf(stderr, "the baseline \"%s\" did not report its work\n", baseline.c_str());
        return 1;
      }
    }
    std::printf(" M T-states per CPU second\n");
    std::fflush(stdout);
    if (round == 1 && !oursOnly) same = SameWork(*ours, *ref);
  }

  double ourMedian = Median(ourRates);
  std::printf("median %-14s %7.1f M T-states per CPU second\n", velvz80::Z80::kCoreName, ourMedian);
  if (!refRates.empty()) {
    double m = Median(refRates);
    std::printf("median %-14s %7.1f M T-states per CPU second\n", "z80ex", m);
    std::printf("ratio of medians, this core / z80ex:  %.2f\n", ourMedian / m);
  }
  if (!peerRates.empty()) {
    double m = Median(peerRates);
    std::printf("median %-14s %7.1f M T-states per CPU second\n", "zexred", m);
    std::printf("ratio of medians, this core / zexred: %.2f\n", ourMedian / m);
  }
  if (!baseRates.empty()) {
    double m = Median(baseRates);
    std::printf("median %-14s %7.1f M T-states per CPU second\n", "baseline", m);
    const double alone = Median(aloneRates);
    std::printf("median %-14s %7.1f M T-states per CPU second\n", "alone", alone);
    std::printf("ratio of medians, this build alone / baseline: %.2f\n", alone / m);
  }
  return same ? 0 : 1;
}
