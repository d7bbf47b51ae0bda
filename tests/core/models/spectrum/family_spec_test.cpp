// The Spectrum processor: memory and I/O contention on a synthetic delay
// table, the bus hooks into the model, the SLT trap and the RZX feed.

#include <gtest/gtest.h>

#include <map>

#include "../family_test_models.h"

using familytest::Attach;
using familytest::PortAccess;
using familytest::RecordingFactory;
using familytest::RecordingHostLink;
using familytest::SpecModel;

namespace {

// 0x4000-0x7FFF contended, as on a 48K machine.
void Contend48K(SpecModel& m) {
  m.SetRegionContended(2, true);
  m.SetRegionContended(3, true);
}

// The ULA's repeating pattern 6,5,4,3,2,1,0,0 from T-state 0.
void PatternDelays(SpecModel& m) {
  for (uint32_t t = 0; t < m.delays.size(); ++t) {
    const uint32_t phase = t % 8;
    m.delays[t] = static_cast<uint8_t>(phase < 6 ? 6 - phase : 0);
  }
}

}  // namespace

TEST(FamilySpecZ80, MemoryCyclesAreDelayedInContendedRegionsOnly) {
  struct Case {
    const char* name;
    uint16_t pc;
    uint16_t operand;
    std::map<uint32_t, uint8_t> delays;
    uint32_t expected;
  };
  // LD A,(nn): fetch at t0 (4), operand bytes at t4 and t7 (3 each), the
  // read at t10 (3).
  const Case cases[] = {
      {"read of contended memory from uncontended code", 0x8000, 0x4000, {{10, 6}}, 19},
      {"read of uncontended memory", 0x8000, 0x9000, {{10, 6}}, 13},
      {"delay at a T-state no cycle starts at", 0x8000, 0x4000, {{11, 6}}, 13},
      {"code in contended memory", 0x6000, 0x9000, {{0, 6}, {10, 2}, {15, 1}}, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpecModel m;
    Contend48K(m);
    for (auto [t, d] : c.delays) m.delays[t] = d;
    m.Load(c.pc, {0x3A, static_cast<uint8_t>(c.operand), static_cast<uint8_t>(c.operand >> 8)});
    m.Ram(c.operand) = 0x5A;
    m.cpu.PC = c.pc;
    m.cpu.TStates = 0;
    m.cpu.Step();
    EXPECT_EQ(m.cpu.TStates, c.expected);
    EXPECT_EQ(m.cpu.A(), 0x5A);
  }
}

TEST(FamilySpecZ80, RepeatedInternalCyclesTestEachTState) {
  struct Case {
    uint32_t count;
    uint16_t address;
    uint32_t start;
    uint32_t expected;
  };
  // Delays: 3 at T-state 10, 1 at 14. Five single T-states from 10: 10+3+1,
  // then 14+1+1, then 17, 18, 19.
  const Case cases[] = {
      {5, 0x4000, 10, 19}, {5, 0x8000, 10, 15}, {2, 0x4000, 10, 16}, {7, 0x5FFF, 14, 22},
      {0, 0x4000, 10, 10}, {8, 0x4000, 10, 10},  // outside 1 to 7: nothing
      {1, 0x4000, 69888 + 10, 69888 + 11},       // beyond the table: no delay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " at " << c.address << " from " << c.start);
    SpecModel m;
    Contend48K(m);
    m.delays[10] = 3;
    m.delays[14] = 1;
    m.cpu.TStates = c.start;
    m.cpu.AddTStatesRepeated(c.count, c.address);
    EXPECT_EQ(m.cpu.TStates, c.expected);
  }
  SpecModel m;
  Contend48K(m);
  m.delays[10] = 3;
  m.cpu.TStates = 10;
  m.cpu.AddTStates(3, 0x7FFF);
  EXPECT_EQ(m.cpu.TStates, 16u);
}

TEST(FamilySpecZ80, PortCyclesCarryUlaAndHighByteContention) {
  struct Case {
    const char* name;
    uint8_t high;   // A, the port's high byte
    uint8_t low;    // the instruction's operand
    bool out;
    uint32_t seen;  // T-state at which the model sees the access
    uint32_t end;
  };
  // The instruction starts at T-state 1 in uncontended code; its I/O cycle
  // begins at T-state 8. Delays follow the 6,5,4,3,2,1,0,0 pattern.
  const Case cases[] = {
      // contended first T-state (8: 6), then the ULA's delay (15: 0) + 2
      {"IN even port, contended high byte", 0x40, 0xFE, false, 17, 18},
      // contended first T-state, then three contended single T-states
      {"IN odd port, contended high byte", 0x40, 0xFF, false, 23, 24},
      // only the ULA's delay at T-state 9 (5)
      {"IN even port, uncontended high byte", 0x80, 0xFE, false, 16, 17},
      {"IN odd port, uncontended high byte", 0x80, 0xFF, false, 11, 12},
      // a write reaches the model after the first T-state
      {"OUT even port, contended high byte", 0x40, 0xFE, true, 15, 18},
      {"OUT odd port, uncontended high byte", 0x80, 0xFF, true, 9, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpecModel m;
    Contend48K(m);
    PatternDelays(m);
    m.Load(0x8000, {static_cast<uint8_t>(c.out ? 0xD3 : 0xDB), c.low});
    m.cpu.PC = 0x8000;
    m.cpu.A() = c.high;
    m.cpu.TStates = 1;
    m.cpu.Step();
    ASSERT_EQ(m.ports.size(), 1u);
    const PortAccess& access = m.ports[0];
    EXPECT_EQ(access.port, (c.high << 8) | c.low);
    EXPECT_EQ(access.write, c.out);
    EXPECT_EQ(access.tstate, c.seen);
    EXPECT_EQ(m.cpu.TStates, c.end);
    if (!c.out) {
      EXPECT_EQ(m.cpu.A(), m.portValue);
    }
  }
}

TEST(FamilySpecZ80, ApplyIOContentionWithoutAnyDelayAddsTwo) {
  SpecModel m;
  for (uint16_t port : {0x00FE, 0x00FF, 0x40FF}) {
    m.cpu.TStates = 100;
    m.ApplyIOContention(m.cpu, port);
    EXPECT_EQ(m.cpu.TStates, 102u) << port;
  }
}

TEST(FamilySpecZ80, WritesReachScreenHookContendedLatchAndErrorOrigin) {
  SpecModel m;
  Contend48K(m);
  m.romPageFlags[4] = 7;
  // LD (0x5C3A),A at 0x1234 (ROM flag of 1 KB page 4), then at 0x0020.
  m.Load(0x1234, {0x32, 0x3A, 0x5C});
  m.Load(0x0020, {0x32, 0x3A, 0x5C});
  m.cpu.A() = 0x11;
  m.cpu.PC = 0x1234;
  m.cpu.Execute(1);  // a run sets the instruction's start address
  EXPECT_EQ(m.errorReportOrigin, 7);
  EXPECT_EQ(m.Ram(0x5C3A), 0x11);
  EXPECT_EQ(m.lastContendedByte, 0x11);
  m.cpu.PC = 0x0020;
  m.cpu.Execute(1);
  EXPECT_EQ(m.errorReportOrigin, 0);

  // Screen writes (below 0x5B00) are shown to the model before they land.
  m.screenWrites.clear();
  m.Load(0x8000, {0x32, 0xFF, 0x5A, 0x32, 0x00, 0x5B, 0x32, 0x00, 0x90});
  m.cpu.PC = 0x8000;
  m.cpu.A() = 0x22;
  m.cpu.Step();
  m.cpu.A() = 0x33;
  m.cpu.Step();
  m.cpu.A() = 0x44;
  m.cpu.Step();
  ASSERT_EQ(m.screenWrites.size(), 1u);
  EXPECT_EQ(m.screenWrites[0], std::make_pair(uint16_t{0x5AFF}, uint8_t{0x22}));
  // The write to uncontended 0x9000 leaves the contended latch alone.
  EXPECT_EQ(m.lastContendedByte, 0x33);
  EXPECT_EQ(m.Ram(0x9000), 0x44);
}

TEST(FamilySpecZ80, RomAreaWritesGoToTheSoundCartridges) {
  RecordingFactory factory;
  SpecModel m(&factory);
  auto& speech = Attach(m, PeripheralId::currah_uspeech);
  auto& source = Attach(m, PeripheralId::currah_usource);
  m.Load(0x8000, {0x32, 0x00, 0x10, 0x32, 0x00, 0x40});
  m.cpu.PC = 0x8000;
  m.cpu.A() = 0x77;
  m.cpu.Step();
  m.cpu.Step();
  ASSERT_EQ(speech.writes.size(), 1u);
  EXPECT_EQ(speech.writes[0].first, 0x1000);
  ASSERT_EQ(source.writes.size(), 1u);
  EXPECT_EQ(source.writes[0].second, 0x77);
}

TEST(FamilySpecZ80, SltTrapIsEdFbOnly) {
  SpecModel m;
  m.Load(0x8000, {0xED, 0xFB, 0xED, 0xFA});
  m.cpu.PC = 0x8000;
  m.cpu.A() = 3;
  m.cpu.HL.W = 0x8000;
  m.cpu.Step();
  ASSERT_EQ(m.sltRequests.size(), 1u);
  EXPECT_EQ(m.sltRequests[0], std::make_pair(uint16_t{0x8000}, uint8_t{3}));
  m.cpu.Step();
  EXPECT_EQ(m.sltRequests.size(), 1u);
  EXPECT_EQ(m.cpu.PC, 0x8004);
}

TEST(FamilySpecZ80, InterruptsMarkThePulseAndFeedTheRecorder) {
  RecordingHostLink host;
  SpecModel m(&host);
  m.Load(0x8000, {0x00, 0x00});
  m.Load(0x0038, {0xFB, 0x00});  // EI; NOP
  m.cpu.PC = 0x8000;
  m.cpu.SP = 0xF000;
  m.cpu.IFF1 = m.cpu.IFF2 = 1;
  m.cpu.InterruptMode = 1;
  m.cpu.IntLine = LineState::low;
  ASSERT_TRUE(m.cpu.AcceptInterrupt());
  EXPECT_TRUE(m.intAcceptedThisPulse);
  EXPECT_EQ(host.rzxInterrupts, 1);

  host.recording = false;
  m.cpu.Step();  // EI
  m.cpu.Step();  // NOP
  ASSERT_TRUE(m.cpu.AcceptInterrupt());  // the line is still low: re-triggered
  EXPECT_EQ(host.rzxInterrupts, 1);

  host.recording = true;
  m.Load(0x0038, {0xDB, 0xFE});
  m.cpu.PC = 0x0038;
  m.cpu.Step();
  EXPECT_EQ(host.rzxPortReads, std::vector<uint8_t>{m.portValue});
}

TEST(FamilySpecZ80, BusBreakpointChecksFollowTheTypeMask) {
  NullMachineContext tracing;
  tracing.Settings().HardwareLogLevel = 1;
  SpecModel m(&tracing);
  m.Load(0x8000, {0xDB, 0xFE, 0xD3, 0xFE, 0x32, 0x00, 0x90, 0xDB, 0xFE});
  m.cpu.PC = 0x8000;
  m.cpu.A() = 0x12;
  // Port read and memory write in the mask; port write not.
  m.SetBreakpointMask(4 | 2);
  m.cpu.Step();  // IN A,(0xFE)
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x12FE);
  EXPECT_EQ(m.Breakpoints().GetLastAccessValue(), m.portValue);
  EXPECT_EQ(m.GetPortReadCounts().at(0x12FE), 1u);
  m.cpu.Step();  // OUT (0xFE),A: traced, not checked
  EXPECT_EQ(m.GetPortWriteCounts().at(0xBFFE), 1u);
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x12FE);
  m.cpu.Step();  // LD (0x9000),A
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x9000);
  // Nothing in the mask: the check is not reached.
  m.SetBreakpointMask(0);
  m.cpu.Step();
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x9000);
  // Op-code and condition breakpoints are checked before each instruction
  // with its address and value 0.
  m.SetBreakpointMask(256);
  m.Load(0x8100, {0x00});
  m.cpu.PC = 0x8100;
  m.cpu.Execute(1);
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x8100);
  EXPECT_EQ(m.Breakpoints().GetLastAccessValue(), 0);
}

TEST(FamilySpecZ80, SecondInterruptInOnePulseHitsRetriggeredBreakpoints) {
  SpecModel m;
  Breakpoint taken;
  taken.type = MachineBreakpoints::bp_interrupt_taken;
  const uint32_t takenId = m.Breakpoints().AddBreakpoint(taken);
  Breakpoint again;
  again.type = MachineBreakpoints::bp_retriggered_interrupt;
  const uint32_t againId = m.Breakpoints().AddBreakpoint(again);

  m.Load(0x0038, {0xFB, 0x00});  // EI; NOP
  m.cpu.PC = 0x8000;
  m.cpu.SP = 0xF000;
  m.cpu.InterruptMode = 1;
  m.cpu.IntLine = LineState::low;
  auto interrupt = [&] {
    m.cpu.ExitRequested = false;
    m.cpu.StopBreakpointId = 0;
    m.cpu.IFF1 = m.cpu.IFF2 = 1;
    EXPECT_TRUE(m.cpu.AcceptInterrupt());
    EXPECT_TRUE(m.cpu.ExitRequested);
    return m.cpu.StopBreakpointId;
  };
  EXPECT_EQ(interrupt(), takenId);
  EXPECT_EQ(interrupt(), againId);  // the line has not gone high since
  m.intAcceptedThisPulse = false;   // as the model does when it lowers INT
  EXPECT_EQ(interrupt(), takenId);

  // NMI and HALT under DI have breakpoints of their own.
  Breakpoint nmi;
  nmi.type = MachineBreakpoints::bp_nmi_taken;
  const uint32_t nmiId = m.Breakpoints().AddBreakpoint(nmi);
  m.cpu.ExitRequested = false;
  m.cpu.NMIPending = true;
  ASSERT_TRUE(m.cpu.AcceptInterrupt());
  EXPECT_EQ(m.cpu.StopBreakpointId, nmiId);

  Breakpoint halt;
  halt.type = MachineBreakpoints::bp_di_halt;
  const uint32_t haltId = m.Breakpoints().AddBreakpoint(halt);
  m.Load(0x9000, {0xF3, 0x76});  // DI; HALT
  m.cpu.PC = 0x9000;
  m.cpu.ExitRequested = false;
  m.cpu.Step();
  EXPECT_FALSE(m.cpu.ExitRequested);
  m.cpu.Step();
  EXPECT_TRUE(m.cpu.ExitRequested);
  EXPECT_EQ(m.cpu.StopBreakpointId, haltId);
}
