// The Jupiter Ace processor: the interrupt bus byte, ports and the colour
// board's memory hook.

#include <gtest/gtest.h>

#include "../family_test_models.h"

using familytest::Attach;
using familytest::JupiterModel;
using familytest::RecordingFactory;

// The bus byte is 0x20, so the vector address is I * 256 + 0x20 = 0x4020. The word there, 0x34
// then 0x12, gives the new PC 0x1234.
TEST(FamilyJupiterZ80, Im2VectorIsReadFromIPage0x20) {
  JupiterModel m;
  m.Load(0x4020, {0x34, 0x12});
  m.cpu.PC = 0x5000;
  m.cpu.SP = 0x8000;
  m.cpu.I = 0x40;
  m.cpu.InterruptMode = 2;
  m.cpu.IFF1 = m.cpu.IFF2 = 1;
  m.cpu.IntLine = LineState::low;
  ASSERT_TRUE(m.cpu.AcceptInterrupt());
  EXPECT_EQ(m.cpu.PC, 0x1234);
  EXPECT_EQ(m.cpu.DataBus, 0x20);
}

TEST(FamilyJupiterZ80, PortsTakeFourTStatesAndAreTracedBothWays) {
  NullMachineContext tracing;
  tracing.Settings().HardwareLogLevel = 1;
  JupiterModel m(&tracing);
  m.SetBreakpointMask(8);
  // IN A,(0xFE) followed by OUT (0xFE),A. Both put A on the upper half of the port address: the
  // read goes to 0xFEFE and leaves 0xE0 in A, so the write goes to 0xE0FE.
  m.Load(0x4000, {0xDB, 0xFE, 0xD3, 0xFE});
  m.cpu.PC = 0x4000;
  m.cpu.A() = 0xFE;
  m.cpu.TStates = 0;
  m.cpu.Step();
  EXPECT_EQ(m.cpu.TStates, 11u);
  EXPECT_EQ(m.cpu.A(), 0xE0);
  EXPECT_EQ(m.GetPortReadCounts().at(0xFEFE), 1u);
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0);  // port reads not in the mask

  m.cpu.Step();
  EXPECT_EQ(m.cpu.TStates, 22u);
  ASSERT_EQ(m.ports.size(), 2u);
  EXPECT_EQ(m.ports[1].tstate, 22u);
  EXPECT_EQ(m.GetPortWriteCounts().at(0xE0FE), 1u);
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0xE0FE);
  EXPECT_EQ(m.Breakpoints().GetLastAccessValue(), 0xE0);
}

TEST(FamilyJupiterZ80, ColourBoardSeesCharacterAreaWritesOnly) {
  RecordingFactory factory;
  JupiterModel m(&factory);
  auto& board = Attach(m, PeripheralId::eti_colorvideo);
  m.cpu.A() = 0x42;
  m.cpu.PC = 0x4000;
  // The addresses sit on either side of both limits: the board must see 0x2400 and 0x2700 but
  // neither neighbour, while RAM takes all four writes.
  for (uint16_t address : {0x23FF, 0x2400, 0x2700, 0x2701}) {
    // Places LD (address),A at the current PC, low address byte first, so each Step runs the next
    // write.
    m.Load(m.cpu.PC, {0x32, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
    m.cpu.Step();
    EXPECT_EQ(m.Ram(address), 0x42) << address;
  }
  ASSERT_EQ(board.writes.size(), 2u);
  EXPECT_EQ(board.writes[0].first, 0x2400);
  EXPECT_EQ(board.writes[1].first, 0x2700);
}

TEST(FamilyJupiterZ80, MemoryBreakpointsStopOnReadsAndWrites) {
  JupiterModel m;
  Breakpoint read;
  read.type = MachineBreakpoints::bp_memory_read;
  read.address = 0x3C3D;
  const uint32_t readId = m.Breakpoints().AddBreakpoint(read);
  Breakpoint write;
  write.type = MachineBreakpoints::bp_memory_write;
  write.address = 0x2400;
  const uint32_t writeId = m.Breakpoints().AddBreakpoint(write);
  // LD A,(0x3C3D) and then LD (0x2400),A, so each instruction meets one of the two breakpoints.
  m.Load(0x4000, {0x3A, 0x3D, 0x3C, 0x32, 0x00, 0x24});
  m.cpu.PC = 0x4000;
  m.cpu.Execute(1);
  EXPECT_EQ(m.cpu.StopState, Z80State::exit_requested);
  EXPECT_EQ(m.cpu.StopBreakpointId, readId);
  // The first stop asked for an exit; the request is cleared by hand so that the next Execute can
  // reach the write.
  m.cpu.ExitRequested = false;
  m.cpu.Execute(1);
  EXPECT_EQ(m.cpu.StopBreakpointId, writeId);
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x2400);
}
