// The Spectrum processor's contention points against the per-instruction
// test set. The data list, besides the bus cycles, every point where the
// 48K's ULA may stretch the processor: "MC" before each memory cycle and
// each internal T-state, and "PC" inside an I/O cycle by the 48K's pattern
// (high byte 0x40-0x7F: even port C:1 C:3, odd port C:1 C:1 C:1 C:1; other
// ports: even N:1 C:3, odd N:4). The times are uncontended, since every test
// starts at T-state 0 with no delays.
//
// SpecZ80 consults the contention state as plain data (region flags and a
// delay per T-state) rather than through calls, so the points are found by
// probing: with a delay of one T-state at T-state t alone, the test takes one
// T-state longer exactly when the processor checks contention at t. Which
// address the check was for is seen only to the granularity the machine has,
// its 8 KB region: runs with only the regions having address bit 13, 14 or
// 15 contended give the three bits, and a run with no region contended tells
// the ULA's own check of an even port (which needs no contended address).
//
// Every probe runs twice: in single steps, where each cycle goes through
// the processor's contention hooks, and through Execute, whose run finds the
// contended slots in the machine's slot table and asks the bus for the delay
// itself. Two comparisons, for both:
// - on the 48K's map (0x4000-0x7FFF contended) the T-states where the test
//   is delayed are exactly the data's MC events in 0x4000-0x7FFF and all its
//   PC events;
// - with every region contended (every address a contention point) the
//   checks, in order, are the data's MC events (time and region) and every
//   I/O cycle following the contended-high-byte pattern, since every port
//   then has a contended high byte. For those ports that pattern is the
//   data's PC list itself (verified first); for the others the data carry
//   the uncontended pattern, and the contended one is built from their
//   PR/PW event.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../family_test_models.h"
#include "../../z80/fuse_data.h"
#include "test_support.h"

namespace {

using namespace velvtest::fuse;

// The test model whose port reads give the high byte of the port, as the
// data were made with.
class FuseSpecModel : public familytest::SpecModel {
 public:
  uint8_t ReadPort(uint16_t port) override { return static_cast<uint8_t>(port >> 8); }
  void WritePort(uint16_t, uint8_t) override {}
};

constexpr int kUla = -1;  // the ULA's check of an even port

struct Check {
  uint32_t time;
  int region;  // address / 8192, or kUla
  bool operator==(const Check&) const = default;
  bool operator<(const Check& o) const { return time < o.time; }
};

std::string Format(const std::vector<Check>& checks) {
  std::string s;
  for (const Check& c : checks) {
    s += " " + std::to_string(c.time) + ":" + (c.region == kUla ? std::string("ULA") : std::to_string(c.region));
  }
  return s;
}

class Runner {
 public:
  explicit Runner(const FuseCase& t) : t_(t) {
    static const uint8_t kFill[4] = {0xde, 0xad, 0xbe, 0xef};
    for (uint32_t a = 0; a < 0x10000; ++a) m_.Ram(static_cast<uint16_t>(a)) = kFill[a & 3];
    for (const auto& b : t.memory)
      for (size_t k = 0; k < b.bytes.size(); ++k) m_.Ram(static_cast<uint16_t>(b.address + k)) = b.bytes[k];
    std::memcpy(memory_.data(), &m_.Ram(0), memory_.size());
  }

  // Runs the test: through Execute when execute is set; else until the
  // requested T-states when steps is 0 (and returns the steps taken through
  // steps), else for that many steps.
  uint32_t Run(uint32_t& steps, uint32_t delayAt, uint8_t regionMask, bool execute) {
    std::memcpy(&m_.Ram(0), memory_.data(), memory_.size());
    for (uint32_t r = 0; r < 8; ++r) m_.SetRegionContended(r, (regionMask >> r) & 1);
    if (delayAt < m_.delays.size()) m_.delays[delayAt] = 1;
    velvz80::Z80& z = m_.cpu;
    const Registers& s = t_.start;
    z.AF.W = s.af;
    z.BC.W = s.bc;
    z.DE.W = s.de;
    z.HL.W = s.hl;
    z.AF_.W = s.af_;
    z.BC_.W = s.bc_;
    z.DE_.W = s.de_;
    z.HL_.W = s.hl_;
    z.IX.W = s.ix;
    z.IY.W = s.iy;
    z.SP = s.sp;
    z.PC = s.pc;
    z.WZ = s.memptr;
    z.I = s.i;
    z.SetR(s.r);
    z.IFF1 = s.iff1;
    z.IFF2 = s.iff2;
    z.InterruptMode = s.im;
    z.Halted = s.halted;
    z.IndexSelector = 0;
    z.TStates = 0;
    if (execute) {
      z.Execute(s.tstates);
    } else if (steps == 0) {
      // Whole instructions: a DD/FD prefix is a step of its own.
      while (z.TStates < s.tstates || z.IndexSelector != 0) {
        z.Step();
        ++steps;
      }
    } else {
      for (uint32_t k = 0; k < steps; ++k) z.Step();
    }
    if (delayAt < m_.delays.size()) m_.delays[delayAt] = 0;
    return z.TStates;
  }

  uint16_t PC() const { return m_.cpu.PC; }

 private:
  const FuseCase& t_;
  FuseSpecModel m_;
  std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x10000);
};

bool ContendedHigh(uint16_t port) { return (port >> 14) == 1; }

// Returns the differences found for one test; empty when it matches.
std::string CompareCase(const FuseCase& t, size_t& checksSeen, bool execute) {
  Runner run(t);
  uint32_t steps = 0;
  const uint32_t total = run.Run(steps, ~0u, 0xFF, execute);
  if (total != t.end.tstates || run.PC() != t.end.pc) {
    return "no delays: ended at T-state " + std::to_string(total) + ", PC " + std::to_string(run.PC()) +
           "; expected " + std::to_string(t.end.tstates) + ", PC " + std::to_string(t.end.pc);
  }

  // The probes.
  std::vector<Check> seenAll;
  std::vector<uint32_t> seen48;
  for (uint32_t at = 0; at < total; ++at) {
    if (run.Run(steps, at, 0xFF, execute) == total) continue;
    Check c{at, 0};
    if (run.Run(steps, at, 0x00, execute) != total) {
      c.region = kUla;
    } else {
      for (int bit = 0; bit < 3; ++bit) {
        uint8_t mask = 0;
        for (int r = 0; r < 8; ++r)
          if ((r >> bit) & 1) mask = static_cast<uint8_t>(mask | (1u << r));
        if (run.Run(steps, at, mask, execute) != total) c.region |= 1 << bit;
      }
    }
    seenAll.push_back(c);
    if (run.Run(steps, at, 0x0C, execute) != total) seen48.push_back(at);
  }

  // What the data say.
  std::vector<uint32_t> want48;
  std::vector<Check> wantAll;
  std::vector<uint32_t> dataPC, patternPC;
  for (const Event& e : t.events) {
    switch (e.kind) {
      case EventKind::MemoryContend:
        wantAll.push_back({e.time, e.address >> 13});
        if (e.address >= 0x4000 && e.address < 0x8000) want48.push_back(e.time);
        break;
      case EventKind::PortContend:
        want48.push_back(e.time);
        dataPC.push_back(e.time);
        break;
      case EventKind::PortRead:
      case EventKind::PortWrite: {
        // The I/O cycle's first T-state is one before the data's PR/PW.
        const uint32_t first = e.time - 1;
        const int region = e.address >> 13;
        const bool even = (e.address & 1) == 0;
        wantAll.push_back({first, region});
        if (even) {
          wantAll.push_back({first + 1, kUla});
        } else {
          for (uint32_t k = 1; k <= 3; ++k) wantAll.push_back({first + k, region});
        }
        // The 48K's pattern, to hold the data's PC events against.
        if (ContendedHigh(e.address)) patternPC.push_back(first);
        if (even) {
          patternPC.push_back(first + 1);
        } else if (ContendedHigh(e.address)) {
          for (uint32_t k = 1; k <= 3; ++k) patternPC.push_back(first + k);
        }
        break;
      }
      default:
        break;
    }
  }
  checksSeen += seenAll.size();
  std::sort(want48.begin(), want48.end());
  std::stable_sort(wantAll.begin(), wantAll.end());
  std::sort(dataPC.begin(), dataPC.end());
  std::sort(patternPC.begin(), patternPC.end());

  std::string diffs;
  if (dataPC != patternPC) diffs += "\n  the data's port contention does not follow the 48K pattern";
  if (seen48 != want48) {
    std::string a, b;
    for (uint32_t x : seen48) a += " " + std::to_string(x);
    for (uint32_t x : want48) b += " " + std::to_string(x);
    diffs += "\n  48K map: delayed at" + a + "; expected at" + b;
  }
  if (seenAll != wantAll) diffs += "\n  all contended: checks" + Format(seenAll) + "; expected" + Format(wantAll);
  return diffs;
}

TEST(FamilyFuseSpecZ80, ContentionPointsMatchThePerInstructionData) {
  std::vector<FuseCase> tests;
  std::string error;
  ASSERT_TRUE(LoadSet(velvtest::SharedPath("testdata/z80/fuse-tests.in"),
                      velvtest::SharedPath("testdata/z80/fuse-tests.expected"), tests, &error))
      << error;
  ASSERT_GT(tests.size(), 1300u);
  for (const bool execute : {false, true}) {
    SCOPED_TRACE(execute ? "through Execute" : "in single steps");
    int failures = 0;
    size_t checks = 0;
    for (const FuseCase& t : tests) {
      const std::string diffs = CompareCase(t, checks, execute);
      if (diffs.empty()) continue;
      if (++failures <= 20) ADD_FAILURE() << t.name << ":" << diffs;
    }
    EXPECT_EQ(failures, 0);
    // The probes did find the points (a few per instruction).
    EXPECT_GT(checks, 3 * tests.size()) << checks;
  }
}

}  // namespace
