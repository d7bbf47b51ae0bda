/*
 * Supplies tape hooks that report no tape and decline each request until another object is
 * installed.
 */
#include "core/models/speccy_tape_hooks.h"

#include <atomic>

namespace {

SpeccyTapeHooks g_default;
std::atomic<SpeccyTapeHooks*> g_installed{nullptr};

}  // namespace

bool SpeccyTapeHooks::HasTape(MachineHost*) { return false; }
uint16_t SpeccyTapeHooks::GetPhase(MachineHost*) { return kPhaseIdle; }
bool SpeccyTapeHooks::IsPaused(MachineHost*) { return false; }
bool SpeccyTapeHooks::GetEarLevel(MachineHost*) { return false; }
bool SpeccyTapeHooks::OnEARRead(Speccy&, uint8_t&) { return false; }
bool SpeccyTapeHooks::RecordSpectrumSave(Speccy&, uint16_t, uint16_t, bool) { return false; }

SpeccyTapeHooks& SpeccyTapeHooks::Get() {
  // Loaded once, so the null test and the dereference see the same pointer; acquire pairs with the
  // release in Install.
  SpeccyTapeHooks* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : g_default;
}

void SpeccyTapeHooks::Install(SpeccyTapeHooks* hooks) {
  // Ownership stays with the caller; null brings back the default.
  g_installed.store(hooks, std::memory_order_release);
}
