// The per-instruction test set: every test loads registers and memory, runs
// the processor for the given T-states and compares the final registers,
// T-states, changed memory and the bus events with the expected ones.
//
// The bus events are rebuilt from the hook calls:
// - AddTStates(n, a) is one contention event "MC a" at the counter before
//   the call (the test data lists one per memory cycle and per single
//   internal T-state);
// - AddTStatesRepeated(n, a) is n events "MC a", one per T-state;
// - ReadMemory/WriteMemory are "MR"/"MW" at the counter after the cycle's
//   AddTStates;
// - ReadPort/WritePort are "PR"/"PW" one T-state into the 4-T-state I/O
//   cycle they account for. Ports read their high address byte.
// The data's port contention events ("PC") model one machine's I/O
// contention pattern from the port address alone; the processor announces
// nothing for them (the port hooks own that timing), so they are left out
// of the comparison.
//
// Each test runs four times: through the generic engine, whose hook calls
// are virtual; through the engine bound statically to a final class; and
// twice through the run that works on a slot table, once with every slot
// hooked and contended (the contention delay, 0, is asked for at every
// cycle that the hooks would have announced, so the same bus events come
// out) and once with plain slots, where only the port events remain.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/z80/z80.h"
#include "core/z80/z80_engine.h"
#include "fuse_data.h"
#include "test_support.h"

namespace {

using namespace velvtest::fuse;

// How a test runs.
enum Engine { kGeneric, kBound, kSlotsHooked, kSlotsPlain };

// Flat 64K with every hook recorded as a bus event.
template <Engine kEngine>
class RecordingZ80 final : public velvz80::Z80 {
 public:
  static constexpr bool kMemorySlots = kEngine == kSlotsHooked || kEngine == kSlotsPlain;
  static constexpr bool kContention = kEngine == kSlotsHooked;

  RecordingZ80() {
    if constexpr (kEngine != kGeneric) InstallEngine<RecordingZ80>();
    if constexpr (kMemorySlots) {
      for (uint32_t slot = 0; slot < velvz80::MemorySlots::kCount; ++slot) {
        uint8_t* page = memory.data() + slot * velvz80::MemorySlots::kSize;
        slots.SetPages(slot, page, page);
        if (kContention) {
          slots.SetFlags(slot, velvz80::kSlotReadHook | velvz80::kSlotWriteHook | velvz80::kSlotContended);
        }
      }
      SetMemorySlots(slots);
    }
  }

  // The slot-table run's contention: one event per announced cycle.
  uint32_t ContentionDelay(uint32_t tstate, uint16_t address) {
    events.push_back({tstate, EventKind::MemoryContend, address, -1});
    return 0;
  }
  bool ContendsInternalCycles() const { return true; }
  void OnContendedByte(uint8_t) {}

  void AddTStates(uint32_t count, uint16_t address) override {
    events.push_back({TStates, EventKind::MemoryContend, address, -1});
    TStates += count;
  }
  void AddTStatesRepeated(uint32_t count, uint16_t address) override {
    for (uint32_t k = 0; k < count; ++k) {
      events.push_back({TStates, EventKind::MemoryContend, address, -1});
      TStates += 1;
    }
  }
  uint8_t ReadMemory(uint16_t address) override {
    events.push_back({TStates, EventKind::MemoryRead, address, memory[address]});
    return memory[address];
  }
  void WriteMemory(uint16_t address, uint8_t value) override {
    events.push_back({TStates, EventKind::MemoryWrite, address, value});
    memory[address] = value;
  }
  uint8_t ReadPort(uint16_t port) override {
    uint8_t value = static_cast<uint8_t>(port >> 8);
    events.push_back({TStates + 1, EventKind::PortRead, port, value});
    TStates += 4;
    return value;
  }
  void WritePort(uint16_t port, uint8_t value) override {
    events.push_back({TStates + 1, EventKind::PortWrite, port, value});
    TStates += 4;
  }

  std::array<uint8_t, 65536> memory{};
  velvz80::MemorySlots slots;
  std::vector<Event> events;
};

// Both files are kept as text; each test process reads only the names to
// register the tests and parses just the test it runs.
struct FuseSet {
  std::string input, expected;
  std::vector<std::string> names;
};

const FuseSet& Set() {
  static const FuseSet set = [] {
    FuseSet s;
    if (ReadText(velvtest::SharedPath("testdata/z80/fuse-tests.in"), s.input) &&
        ReadText(velvtest::SharedPath("testdata/z80/fuse-tests.expected"), s.expected)) {
      s.names = ReadNames(s.input);
    } else {
      std::fprintf(stderr, "per-instruction tests missing below %s\n",
                   velvtest::SharedDir().c_str());
    }
    return s;
  }();
  return set;
}

// Tests whose data predate rules this processor follows. They still run and
// every other register, memory, T-state and bus event is compared; the
// fields named here are left out and the test is then reported as skipped
// with the reason. Block I/O and compare repeats interrupted after one step
// set bits 5 and 3 of F from the high byte of the instruction's address (and
// adjust H and P/V for the I/O forms) and MEMPTR to PC + 1.
struct KnownDifference {
  const char* name;
  bool ignore_f;
  bool ignore_memptr;
  const char* reason;
};

const KnownDifference* FindKnownDifference(const std::string& name) {
  static const KnownDifference known[] = {
      {"edb2_1", true, true,
       "INIR stopped mid-repeat: the data predate the repeat step's flag and MEMPTR rules"},
      {"edb3_1", true, true,
       "OTIR stopped mid-repeat: the data predate the repeat step's flag and MEMPTR rules"},
      {"edb9_2", true, false,
       "CPDR stopped mid-repeat: the data predate the repeat step's flag rules"},
      {"edba_1", false, true,
       "INDR stopped mid-repeat: the data predate the repeat step's MEMPTR rule"},
      {"edbb_1", true, true,
       "OTDR stopped mid-repeat: the data predate the repeat step's flag and MEMPTR rules"},
  };
  for (const auto& k : known)
    if (name == k.name) return &k;
  return nullptr;
}

std::string Hex(unsigned value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*x", width, value);
  return buf;
}

template <Engine kEngine>
std::vector<std::string> RunAndCompare(const FuseCase& t, const KnownDifference* known) {
  auto cpu = std::make_unique<RecordingZ80<kEngine>>();
  // Unlisted memory holds a repeating pattern, as the data were made with.
  static const uint8_t kFill[4] = {0xde, 0xad, 0xbe, 0xef};
  for (size_t a = 0; a < cpu->memory.size(); ++a) cpu->memory[a] = kFill[a & 3];
  for (const auto& b : t.memory)
    for (size_t k = 0; k < b.bytes.size(); ++k)
      cpu->memory[static_cast<uint16_t>(b.address + k)] = b.bytes[k];
  std::array<uint8_t, 65536> expected_memory = cpu->memory;
  for (const auto& b : t.changed)
    for (size_t k = 0; k < b.bytes.size(); ++k)
      expected_memory[static_cast<uint16_t>(b.address + k)] = b.bytes[k];

  const Registers& s = t.start;
  cpu->AF.W = s.af;
  cpu->BC.W = s.bc;
  cpu->DE.W = s.de;
  cpu->HL.W = s.hl;
  cpu->AF_.W = s.af_;
  cpu->BC_.W = s.bc_;
  cpu->DE_.W = s.de_;
  cpu->HL_.W = s.hl_;
  cpu->IX.W = s.ix;
  cpu->IY.W = s.iy;
  cpu->SP = s.sp;
  cpu->PC = s.pc;
  cpu->WZ = s.memptr;
  cpu->I = s.i;
  cpu->SetR(s.r);
  cpu->IFF1 = s.iff1;
  cpu->IFF2 = s.iff2;
  cpu->InterruptMode = s.im;
  cpu->Halted = s.halted;
  cpu->TStates = 0;

  uint32_t ran = cpu->Execute(s.tstates);

  std::vector<std::string> diffs;
  auto reg = [&](const char* name, unsigned got, unsigned want, int width) {
    if (got != want)
      diffs.push_back(std::string(name) + ": got " + Hex(got, width) + ", expected " +
                      Hex(want, width));
  };
  const Registers& e = t.end;
  if (known && known->ignore_f) {
    reg("A", cpu->A(), static_cast<unsigned>(e.af >> 8), 2);
  } else {
    reg("AF", cpu->AF.W, e.af, 4);
  }
  reg("BC", cpu->BC.W, e.bc, 4);
  reg("DE", cpu->DE.W, e.de, 4);
  reg("HL", cpu->HL.W, e.hl, 4);
  reg("AF'", cpu->AF_.W, e.af_, 4);
  reg("BC'", cpu->BC_.W, e.bc_, 4);
  reg("DE'", cpu->DE_.W, e.de_, 4);
  reg("HL'", cpu->HL_.W, e.hl_, 4);
  reg("IX", cpu->IX.W, e.ix, 4);
  reg("IY", cpu->IY.W, e.iy, 4);
  reg("SP", cpu->SP, e.sp, 4);
  reg("PC", cpu->PC, e.pc, 4);
  if (!known || !known->ignore_memptr) reg("MEMPTR", cpu->WZ, e.memptr, 4);
  reg("I", cpu->I, e.i, 2);
  reg("R", cpu->GetR(), e.r, 2);
  reg("IFF1", cpu->IFF1, e.iff1, 1);
  reg("IFF2", cpu->IFF2, e.iff2, 1);
  reg("IM", cpu->InterruptMode, e.im, 1);
  reg("halted", cpu->Halted ? 1 : 0, e.halted ? 1 : 0, 1);
  if (cpu->TStates != e.tstates)
    diffs.push_back("T-states: got " + std::to_string(cpu->TStates) + ", expected " +
                    std::to_string(e.tstates));
  if (ran != cpu->TStates)
    diffs.push_back("Execute returned " + std::to_string(ran) + " after " +
                    std::to_string(cpu->TStates) + " T-states");

  int memory_diffs = 0;
  for (size_t a = 0; a < expected_memory.size(); ++a) {
    if (cpu->memory[a] == expected_memory[a]) continue;
    if (++memory_diffs <= 4)
      diffs.push_back("memory " + Hex(static_cast<unsigned>(a), 4) + ": got " +
                      Hex(cpu->memory[a], 2) + ", expected " + Hex(expected_memory[a], 2));
  }
  if (memory_diffs > 4)
    diffs.push_back("... " + std::to_string(memory_diffs - 4) + " more memory differences");

  std::vector<Event> want;
  for (const auto& ev : t.events) {
    if (ev.kind == EventKind::PortContend) continue;
    const bool port = ev.kind == EventKind::PortRead || ev.kind == EventKind::PortWrite;
    if (kEngine == kSlotsPlain && !port) continue;
    want.push_back(ev);
  }
  const auto& got = cpu->events;
  size_t n = std::min(want.size(), got.size());
  size_t k = 0;
  while (k < n && want[k] == got[k]) ++k;
  if (k < n) {
    diffs.push_back("event " + std::to_string(k) + ": got \"" + FormatEvent(got[k]) +
                    "\", expected \"" + FormatEvent(want[k]) + "\"");
  } else if (want.size() != got.size()) {
    diffs.push_back("events: got " + std::to_string(got.size()) + ", expected " +
                    std::to_string(want.size()) + "; first " +
                    (got.size() > want.size() ? "extra \"" + FormatEvent(got[k]) + "\""
                                              : "missing \"" + FormatEvent(want[k]) + "\""));
  }
  return diffs;
}

class FuseTest : public ::testing::TestWithParam<size_t> {};

TEST_P(FuseTest, Run) {
  const std::string& name = Set().names[GetParam()];
  const KnownDifference* known = FindKnownDifference(name);
  FuseCase t;
  std::string error;
  ASSERT_TRUE(LoadOne(Set().input, Set().expected, name, t, &error)) << error;
  auto generic = RunAndCompare<kGeneric>(t, known);
  auto bound = RunAndCompare<kBound>(t, known);
  auto hooked = RunAndCompare<kSlotsHooked>(t, known);
  auto plain = RunAndCompare<kSlotsPlain>(t, known);
  auto report = [&](const char* engine, const std::vector<std::string>& diffs) {
    if (diffs.empty()) return;
    std::string text = t.name + " (" + engine + "):";
    for (const auto& d : diffs) text += "\n  " + d;
    ADD_FAILURE() << text;
  };
  if (generic == bound && bound == hooked) {
    report("generic, final-class and hooked slot-table engines", generic);
  } else {
    report("generic engine", generic);
    report("final-class engine", bound);
    report("slot-table engine, hooked slots", hooked);
  }
  report("slot-table engine, plain slots", plain);
  if (known && !HasFailure()) GTEST_SKIP() << known->reason;
}

INSTANTIATE_TEST_SUITE_P(Fuse, FuseTest, ::testing::Range<size_t>(0, Set().names.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return SanitiseName(Set().names[info.param]);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuseTest);

// Guards against the suite above silently shrinking to nothing.
TEST(FuseSetTest, Loaded) {
  EXPECT_GT(Set().names.size(), 1300u);
}

}  // namespace
