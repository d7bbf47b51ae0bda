/*
 * Answers the Spectrum's tape queries as a host without a tape would, and routes Get and Install
 * to one shared slot.
 */
#include "core/tape/speccy_tape_hooks.h"

#include "core/foundations/service_slot.h"

namespace {

// Built on first use, so a call made during another file's static initialisation still finds it
// constructed.
ServiceSlot<SpeccyTapeHooks>& Slot() {
  static ServiceSlot<SpeccyTapeHooks> slot;
  return slot;
}

}  // namespace

bool SpeccyTapeHooks::HasTape(MachineHost*) { return false; }
uint16_t SpeccyTapeHooks::GetPhase(MachineHost*) { return kPhaseIdle; }
bool SpeccyTapeHooks::IsPaused(MachineHost*) { return false; }
bool SpeccyTapeHooks::GetEarLevel(MachineHost*) { return false; }
bool SpeccyTapeHooks::OnEARRead(Speccy&, uint8_t&) { return false; }
bool SpeccyTapeHooks::RecordSpectrumSave(Speccy&, uint16_t, uint16_t, bool) { return false; }

SpeccyTapeHooks& SpeccyTapeHooks::Get() { return Slot().Get(); }
void SpeccyTapeHooks::Install(SpeccyTapeHooks* hooks) { Slot().Install(hooks); }
