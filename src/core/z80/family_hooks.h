#pragma once

// Pieces shared by the machine-family processors: the breakpoint type bits
// their hooks raise and the mask tests in front of the machine's breakpoint
// checks, so that a machine without enabled breakpoints of a type pays one
// AND per bus event.

#include <cstdint>

#include "core/machine/machine.h"

namespace family_hooks {

inline constexpr uint32_t kMemRead = 1;
inline constexpr uint32_t kMemWrite = 2;
inline constexpr uint32_t kPortRead = 4;
inline constexpr uint32_t kPortWrite = 8;
inline constexpr uint32_t kOpcodeRead = 16;
inline constexpr uint32_t kIntTaken = 64;
inline constexpr uint32_t kDIHalt = 128;
inline constexpr uint32_t kCondition = 256;
inline constexpr uint32_t kIntRetriggered = 512;
inline constexpr uint32_t kNMITaken = 1024;

// A bus event with an address and a value (memory and port accesses).
inline void Bus(Machine& machine, uint32_t type, uint16_t address, uint8_t value) {
  if (machine.GetBreakpointTypeMask() & type) machine.CheckBreakpoints(type, address, value);
}

// Before each instruction: op-code breakpoints and condition breakpoints are
// checked together, with the instruction's address and value 0.
inline void Opcode(Machine& machine, uint16_t pc) {
  if (machine.GetBreakpointTypeMask() & (kOpcodeRead | kCondition)) {
    machine.CheckBreakpoints(kOpcodeRead | kCondition, pc, 0);
  }
}

// An event without an address (interrupt taken or re-triggered, NMI taken,
// HALT with interrupts disabled).
inline void Event(Machine& machine, uint32_t type) {
  if (machine.GetBreakpointTypeMask() & type) machine.CheckEventBreakpoints(type);
}

}  // namespace family_hooks
