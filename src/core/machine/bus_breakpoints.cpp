#include "core/machine/machine.h"

// The processors' entry points into the breakpoints. Until the breakpoint
// list is in place only the access is remembered (the debugger offers the
// last access address and value to its expressions); no breakpoint can be
// hit yet.

void Machine::CheckBreakpoints(uint32_t, uint16_t address, uint8_t value) {
  SetLastAccess(address, value);
}

void Machine::CheckEventBreakpoints(uint32_t) {}
