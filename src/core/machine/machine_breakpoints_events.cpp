// The machine's breakpoints (MachineBreakpoints): hits of the events that
// carry no address.

#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/machine/machine_breakpoints.h"

// Interrupt, NMI and DI/HALT events carry no address: every enabled
// breakpoint of exactly that type is a candidate, in list order.
void MachineBreakpoints::CheckEventBreakpoints(uint32_t type) {
  // By index: a hit may run a snippet that changes the list, and the walk
  // ends at the first hit, so the index is never used past a change.
  for (std::size_t i = 0; i < m_breakpoints.size(); ++i) {
    Breakpoint& b = m_breakpoints[i];
    if (!b.enabled || b.type != type) continue;
    if (OnBreakpointHit(b)) return;
  }
}
