#pragma once

// Instruction engine of the Z80 core (work in progress).

#include "core/z80/z80.h"

namespace velvz80 {

template <class D>
struct Z80Engine {
  static uint32_t Run(Z80& z, uint32_t count) {
    (void)z;
    (void)count;
    return 0;
  }
  static void StepEntry(Z80& z) { (void)z; }
  static bool AcceptEntry(Z80& z) {
    (void)z;
    return false;
  }
};

}  // namespace velvz80
