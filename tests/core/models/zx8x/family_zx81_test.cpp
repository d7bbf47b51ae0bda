// The ZX80/ZX81 processor: interrupts from the refresh counter, display
// fetches, the display buffer flip and the bus.

#include <gtest/gtest.h>

#include "../family_test_models.h"

using familytest::Attach;
using familytest::RecordingFactory;
using familytest::RecordingHostLink;
using familytest::ZX81Model;

namespace {

// NOPs at 0x4000, an IM 1 handler of NOPs at 0x0038, interrupts enabled.
void PrepareNops(ZX81Model& m) {
  for (uint16_t a = 0x4000; a < 0x4100; ++a) m.Ram(a) = 0x00;
  m.cpu.PC = 0x4000;
  m.cpu.SP = 0x8000;
  m.cpu.InterruptMode = 1;
  m.cpu.IFF1 = m.cpu.IFF2 = 1;
}

void TakeInterrupt(ZX81Model& m) {
  m.cpu.IFF1 = m.cpu.IFF2 = 1;
  m.cpu.IntLine = LineState::low;
  ASSERT_TRUE(m.cpu.AcceptInterrupt());
}

}  // namespace

TEST(FamilyZX81Z80, RefreshBit6LowRequestsTheInterrupt) {
  struct Case {
    uint8_t r;
    uint8_t iff1;
    bool taken;  // after the instruction that began with this R
  };
  const Case cases[] = {
      {0x00, 1, true}, {0x3F, 1, true}, {0xBF, 1, true},  // bit 7 does not matter
      {0x40, 1, false}, {0x7F, 1, false}, {0x00, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "R=" << int(c.r) << " IFF1=" << int(c.iff1));
    ZX81Model m;
    PrepareNops(m);
    m.cpu.IFF1 = m.cpu.IFF2 = c.iff1;
    m.cpu.SetR(c.r);
    m.cpu.Execute(4);  // one NOP
    EXPECT_EQ(m.cpu.PC, 0x4001);
    EXPECT_EQ(m.cpu.IntLine, c.taken || !c.iff1 ? LineState::low : LineState::high);
    m.cpu.Execute(1);
    EXPECT_EQ(m.cpu.PC, c.taken ? 0x0038 : 0x4002);
  }
}

// A VSYNC starting after a picture of 156 lines or more shows it and, while
// the display is on, clears the buffer the next is drawn into; a shorter one
// leaves both.
TEST(FamilyZX81Z80, EndOfPictureFlipsAndClearsTheBuffers) {
  for (bool displayOn : {true, false}) {
    SCOPED_TRACE(displayOn ? "display on" : "display off");
    RecordingHostLink host;
    host.displayOn = displayOn;
    ZX81Model m(&host);
    m.displayBuffers[0].fill(0xAA);
    m.displayBuffers[1].fill(0xBB);
    m.EndVSync(0);
    m.BeginVSync(8 + 155 * 207);
    EXPECT_EQ(m.shownDisplayBuffer, 0u);
    EXPECT_FALSE(m.IsDisplayFrameReady());

    m.EndVSync(40000);
    m.BeginVSync(40000 + 8 + 156 * 207);
    EXPECT_EQ(m.shownDisplayBuffer, 1u);
    EXPECT_TRUE(m.IsDisplayFrameReady());
    EXPECT_EQ(m.displayBuffers[1][0], 0xBB);  // the picture just drawn
    const auto& next = m.displayBuffers[0];
    if (displayOn) {
      for (std::size_t i = 0; i < next.size(); ++i) {
        ASSERT_EQ(next[i], (i % 64) < 32 ? 0x00 : 0x38) << i;
      }
    } else {
      EXPECT_EQ(next[0], 0xAA);
    }
  }
}

TEST(FamilyZX81Z80, UpperOpcodeFetchesGoThroughTheDisplayLogic) {
  ZX81Model m;
  m.Load(0x4000, {0x3A, 0x00, 0xC0});  // LD A,(0xC000)
  m.Ram(0xC000) = 0x3E;                // bit 6 clear: a display byte
  m.cpu.PC = 0x4000;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.A(), 0x3E);  // a plain read sees memory
  EXPECT_TRUE(m.fetches.empty()) << "below 0x8000 no fetch is a display fetch";

  m.cpu.PC = 0xC000;
  m.cpu.Step();  // fetched as a display byte: executed as NOP
  EXPECT_EQ(m.cpu.PC, 0xC001);
  EXPECT_EQ(m.cpu.A(), 0x3E);
  EXPECT_EQ(m.fetches, std::vector<uint16_t>{0xC000});
}

TEST(FamilyZX81Z80, PortsTakeFourTStatesAndOnlyReadsAreTracedAndChecked) {
  NullMachineContext tracing;
  tracing.Settings().HardwareLogLevel = 1;
  ZX81Model m(&tracing);
  m.SetBreakpointMask(4 | 8);
  m.Load(0x4000, {0xDB, 0xFE, 0xD3, 0xFD});
  m.cpu.PC = 0x4000;
  m.cpu.A() = 0x7F;
  m.cpu.TStates = 0;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.TStates, 11u);
  ASSERT_EQ(m.ports.size(), 1u);
  EXPECT_EQ(m.ports[0].tstate, 11u);
  EXPECT_EQ(m.GetPortReadCounts().at(0x7FFE), 1u);
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x7FFE);

  m.cpu.Step();  // OUT (0xFD),A
  EXPECT_EQ(m.cpu.TStates, 22u);
  ASSERT_EQ(m.ports.size(), 2u);
  EXPECT_TRUE(m.ports[1].write);
  EXPECT_TRUE(m.GetPortWriteCounts().empty());
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x7FFE);
}

TEST(FamilyZX81Z80, SoundBoardAndAnalogueJoystickSitOnTheMemoryBus) {
  RecordingFactory factory;
  ZX81Model m(&factory);
  m.Ram(0x7FFE) = 0x55;
  // LD A,(0x7FFE); LD (0x7FFF),A; LD (0x7FFE),A
  m.Load(0x4000, {0x3A, 0xFE, 0x7F, 0x32, 0xFF, 0x7F, 0x32, 0xFE, 0x7F});
  m.cpu.PC = 0x4000;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.A(), 0x55);  // no board: memory

  Attach(m, PeripheralId::qsboard);
  auto& joystick = Attach(m, PeripheralId::mikrogen_analogue_joystick);
  m.cpu.PC = 0x4000;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.A(), m.qsRegisterValue);
  m.cpu.Step();
  EXPECT_EQ(m.qsSelected, m.qsRegisterValue);
  m.cpu.Step();
  ASSERT_EQ(m.qsWrites.size(), 1u);
  EXPECT_EQ(m.qsWrites[0].first, m.qsRegisterValue);
  EXPECT_EQ(joystick.writes.size(), 2u);

  // The joystick may replace any byte read, after the sound board.
  joystick.readValue = 0x99;
  EXPECT_EQ(m.cpu.ReadMemory(0x7FFE), 0x99);
  EXPECT_EQ(joystick.reads.back(), 0x7FFE);
}

TEST(FamilyZX81Z80, NmiAndInterruptBreakpointsAreTold) {
  ZX81Model m;
  PrepareNops(m);
  Breakpoint nmi;
  nmi.type = MachineBreakpoints::bp_nmi_taken;
  const uint32_t nmiId = m.Breakpoints().AddBreakpoint(nmi);
  m.cpu.NMIPending = true;
  ASSERT_TRUE(m.cpu.AcceptInterrupt());
  EXPECT_TRUE(m.cpu.ExitRequested);
  EXPECT_EQ(m.cpu.StopBreakpointId, nmiId);

  Breakpoint taken;
  taken.type = MachineBreakpoints::bp_interrupt_taken;
  const uint32_t takenId = m.Breakpoints().AddBreakpoint(taken);
  m.cpu.ExitRequested = false;
  TakeInterrupt(m);
  EXPECT_EQ(m.cpu.StopBreakpointId, takenId);
}

// The run draws a line of plain characters in one go (with each boundary
// between them passed in advance: the time left, no interrupt from R); the
// same program run with every boundary going round the general loop (the
// before-instruction check armed) fetches them one by one. Runs of many
// lengths end inside the lines, and R is set so that the interrupt falls
// inside them too: both must draw the same cells and end in the same state,
// with I at the ROM's character set and at the RAM (each pattern the byte
// at I:R).
TEST(FamilyZX81Z80, DisplayLinesInOneGoMatchSingleFetches) {
  auto prepare = [](ZX81Model& m, uint8_t r, uint8_t i) {
    m.drawsPlainCharacters = true;
    // IM 1; LD A,r; LD R,A; EI; JP 0xC000. The handler: EI; RET.
    m.Load(0x0000, {0xED, 0x56, 0x3E, r, 0xED, 0x4F, 0xFB, 0xC3, 0x00, 0xC0});
    m.Load(0x0038, {0xFB, 0xC9});
    // The display file: 600 characters (codes 0-63 and inverse ones), then
    // JP 0xC000. The upper copy is read as 0x4000 on; the jump's operands
    // are plain reads of the upper copy itself.
    std::vector<uint8_t> file;
    for (int i = 0; i < 600; ++i) file.push_back(static_cast<uint8_t>((i * 7) % 64 | (i % 5 == 0 ? 0x80 : 0)));
    for (uint8_t b : {0xC3, 0x00, 0xC0}) file.push_back(b);
    m.Load(0x4000, file);
    m.Load(0xC000, file);
    // A character set at 0x1E00, and RAM patterns at 0x5000.
    for (uint16_t a = 0x1E00; a < 0x2000; ++a) m.Ram(a) = static_cast<uint8_t>(a * 13);
    for (uint16_t a = 0x5000; a < 0x5100; ++a) m.Ram(a) = static_cast<uint8_t>(a * 7 + 3);
    m.cpu.I = i;
    m.cpu.SP = 0x8000;
    m.cpu.PC = 0x0000;
    // A picture from T-state 0, its lines running free across the runs.
    m.EndVSync(0);
  };
  for (const uint8_t i : {0x1E, 0x50}) {
    for (const uint8_t r : {0x00, 0x35, 0x7E}) {
      for (const uint32_t slice : {5u, 13u, 207u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "I " << int(i) << ", R " << int(r) << ", runs of " << slice);
        ZX81Model quick, single;
        prepare(quick, r, i);
        prepare(single, r, i);
        single.cpu.InstructionHookArmed = true;
        for (int run = 0; run < 60000 / static_cast<int>(slice); ++run) {
          quick.cpu.Execute(slice);
          single.cpu.Execute(slice);
          ASSERT_EQ(quick.cpu.TStates, single.cpu.TStates) << "run " << run;
          ASSERT_EQ(quick.cpu.PC, single.cpu.PC) << "run " << run;
          ASSERT_EQ(quick.cpu.GetR(), single.cpu.GetR()) << "run " << run;
          ASSERT_EQ(quick.cpu.IntLine, single.cpu.IntLine) << "run " << run;
          ASSERT_EQ(quick.cpu.InstructionCount, single.cpu.InstructionCount) << "run " << run;
        }
        EXPECT_GT(quick.LineCounterAt(quick.cpu.TStates), 56u + 192u) << "past the picture's last row";
        EXPECT_EQ(quick.displayBuffers, single.displayBuffers);
        // Cells were drawn.
        EXPECT_NE(quick.displayBuffers[1], decltype(quick.displayBuffers)::value_type{});
      }
    }
  }
}
