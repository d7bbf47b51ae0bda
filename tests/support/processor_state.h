#pragma once

// Two processors side by side, as Google Test expectations: the registers a
// snapshot keeps, and for the tests that run the same work two ways (the
// engine's shortcuts against the cycle-by-cycle path) the counters and the
// lines of the run besides.

#include <gtest/gtest.h>

#include "core/z80/z80.h"

namespace velvtest {

// The main and alternate registers, the index registers, I, R, WZ, the
// interrupt mode and flip-flops, and HALT.
inline void ExpectSameRegisters(const velvz80::Z80& x, const velvz80::Z80& y) {
  EXPECT_EQ(x.PC, y.PC);
  EXPECT_EQ(x.SP, y.SP);
  EXPECT_EQ(x.AF.W, y.AF.W);
  EXPECT_EQ(x.BC.W, y.BC.W);
  EXPECT_EQ(x.DE.W, y.DE.W);
  EXPECT_EQ(x.HL.W, y.HL.W);
  EXPECT_EQ(x.AF_.W, y.AF_.W);
  EXPECT_EQ(x.BC_.W, y.BC_.W);
  EXPECT_EQ(x.DE_.W, y.DE_.W);
  EXPECT_EQ(x.HL_.W, y.HL_.W);
  EXPECT_EQ(x.IX.W, y.IX.W);
  EXPECT_EQ(x.IY.W, y.IY.W);
  EXPECT_EQ(x.I, y.I);
  EXPECT_EQ(x.GetR(), y.GetR());
  EXPECT_EQ(x.InterruptMode, y.InterruptMode);
  EXPECT_EQ(x.IFF1, y.IFF1);
  EXPECT_EQ(x.IFF2, y.IFF2);
  EXPECT_EQ(x.WZ, y.WZ);
  EXPECT_EQ(x.Halted, y.Halted);
}

// The registers, the T-state and instruction counters, the INT line and
// whether the last instruction wrote the flags.
inline void ExpectSameProcessorState(const velvz80::Z80& x, const velvz80::Z80& y) {
  ExpectSameRegisters(x, y);
  EXPECT_EQ(x.TStates, y.TStates);
  EXPECT_EQ(x.InstructionCount, y.InstructionCount);
  EXPECT_EQ(x.IntLine, y.IntLine);
  EXPECT_EQ(x.LastInstructionSetFlags, y.LastInstructionSetFlags);
}

}  // namespace velvtest
