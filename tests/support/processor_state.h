#pragma once

// Two processors side by side, for the tests that run the same work two ways
// (the engine's shortcuts against the cycle-by-cycle path): every register,
// the interrupt state and the counters, as Google Test expectations.

#include <gtest/gtest.h>

#include "core/z80/z80.h"

namespace velvtest {

inline void ExpectSameProcessorState(const velvz80::Z80& x, const velvz80::Z80& y) {
  EXPECT_EQ(x.TStates, y.TStates);
  EXPECT_EQ(x.InstructionCount, y.InstructionCount);
  EXPECT_EQ(x.PC, y.PC);
  EXPECT_EQ(x.SP, y.SP);
  EXPECT_EQ(x.AF.W, y.AF.W);
  EXPECT_EQ(x.BC.W, y.BC.W);
  EXPECT_EQ(x.DE.W, y.DE.W);
  EXPECT_EQ(x.HL.W, y.HL.W);
  EXPECT_EQ(x.IX.W, y.IX.W);
  EXPECT_EQ(x.IY.W, y.IY.W);
  EXPECT_EQ(x.WZ, y.WZ);
  EXPECT_EQ(x.GetR(), y.GetR());
  EXPECT_EQ(x.IFF1, y.IFF1);
  EXPECT_EQ(x.Halted, y.Halted);
  EXPECT_EQ(x.IntLine, y.IntLine);
  EXPECT_EQ(x.LastInstructionSetFlags, y.LastInstructionSetFlags);
}

}  // namespace velvtest
