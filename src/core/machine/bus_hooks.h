#pragma once

// Pieces shared by the machine-family processors: short names for the
// breakpoint type bits their hooks raise, and the mask tests in front of
// the machine's breakpoint checks, so that a machine without enabled
// breakpoints of a type pays one AND per bus event.

#include <cstdint>

#include "core/foundations/force_inline.h"
#include "core/machine/machine.h"

namespace bus_hooks {

inline constexpr uint32_t kMemRead = MachineBreakpoints::bp_memory_read;
inline constexpr uint32_t kMemWrite = MachineBreakpoints::bp_memory_write;
inline constexpr uint32_t kPortRead = MachineBreakpoints::bp_port_read;
inline constexpr uint32_t kPortWrite = MachineBreakpoints::bp_port_write;
inline constexpr uint32_t kOpcodeRead = MachineBreakpoints::bp_opcode_read;
inline constexpr uint32_t kIntTaken = MachineBreakpoints::bp_interrupt_taken;
inline constexpr uint32_t kDIHalt = MachineBreakpoints::bp_di_halt;
inline constexpr uint32_t kCondition = MachineBreakpoints::bp_condition;
inline constexpr uint32_t kIntRetriggered = MachineBreakpoints::bp_retriggered_interrupt;
inline constexpr uint32_t kNMITaken = MachineBreakpoints::bp_nmi_taken;

// A bus event with an address and a value (memory and port accesses).
VELV_FORCE_INLINE inline void Bus(Machine& machine, uint32_t type, uint16_t address,
                                       uint8_t value) {
  MachineBreakpoints& breakpoints = machine.Breakpoints();
  if (breakpoints.GetBreakpointTypeMask() & type) breakpoints.CheckBreakpoints(type, address, value);
}

// Before each instruction: op-code breakpoints and condition breakpoints are
// checked together, with the instruction's address and value 0.
VELV_FORCE_INLINE inline void Opcode(Machine& machine, uint16_t pc) {
  if (machine.Breakpoints().GetBreakpointTypeMask() & (kOpcodeRead | kCondition)) {
    machine.Breakpoints().CheckBreakpoints(kOpcodeRead | kCondition, pc, 0);
  }
}

// An event without an address (interrupt taken or re-triggered, NMI taken,
// HALT with interrupts disabled).
inline void Event(Machine& machine, uint32_t type) {
  if (machine.Breakpoints().GetBreakpointTypeMask() & type) machine.Breakpoints().CheckEventBreakpoints(type);
}

// A port read of the ZX81 and Jupiter Ace families: a flat 4 T-state I/O
// cycle, the model's answer, tracing and port-read breakpoints.
template <typename Bus>
inline uint8_t FlatPortRead(uint32_t& tstates, Bus& bus, Machine& machine, uint16_t port) {
  tstates += 4;
  const uint8_t value = bus.ReadPort(port);
  machine.TracePortRead(port, value);
  bus_hooks::Bus(machine, kPortRead, port, value);
  return value;
}

}  // namespace bus_hooks
