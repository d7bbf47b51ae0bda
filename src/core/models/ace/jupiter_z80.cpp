/*
 * Binds the Z80 engine to the machine's memory slot table and passes interrupt, halt and port
 * activity on to the breakpoint hooks. The flags on each slot decide which memory accesses the
 * engine sends through the hooks, so they have to match the current breakpoints and peripherals.
 */
#include "core/models/ace/jupiter_z80.h"

#include "core/machine/bus_hooks.h"
#include "core/z80/z80_engine.h"

JupiterZ80::JupiterZ80(JupiterBus& bus) : m_bus(bus), m_machine(bus.BusMachine()) {
  InstallEngine<JupiterZ80>();
  SetMemorySlots(m_machine.GetMemorySlots());
  UpdateMemoryHooks();
}

void JupiterZ80::UpdateMemoryHooks() {
  const uint32_t breakpoints = m_machine.Breakpoints().GetBreakpointTypeMask();
  uint8_t all = 0;
  if (breakpoints & MachineBreakpoints::bp_memory_read) all |= velvz80::kSlotReadHook;
  if (breakpoints & MachineBreakpoints::bp_memory_write) all |= velvz80::kSlotWriteHook;
  const bool colour = m_machine.GetPeripheral(static_cast<int32_t>(PeripheralId::eti_colorvideo)) != nullptr;
  for (uint32_t slot = 0; slot < kMemorySlotCount; ++slot) {
    // 0x2400 >> 10 is slot 9; with the board present it keeps its write hook even when no write
    // breakpoint is enabled.
    const bool characterSet = colour && slot == (0x2400 >> 10);
    // The flags are rebuilt from zero, so a breakpoint kind that was disabled loses its hook here.
    m_machine.SetSlotFlags(slot, characterSet ? all | velvz80::kSlotWriteHook : all);
  }
}

void JupiterZ80::OnInterruptAccepted() { bus_hooks::Event(m_machine, bus_hooks::kIntTaken); }

void JupiterZ80::OnNMIAccepted() { bus_hooks::Event(m_machine, bus_hooks::kNMITaken); }

void JupiterZ80::OnHaltWithInterruptsDisabled(uint16_t) {
  bus_hooks::Event(m_machine, bus_hooks::kDIHalt);
}

void JupiterZ80::WriteCharacterSet(uint16_t address, uint8_t value) {
  if (Peripheral* colour = m_machine.GetPeripheral(static_cast<int32_t>(PeripheralId::eti_colorvideo))) {
    // The board gets the byte as well as memory, not instead of it.
    colour->Write(address, value);
  }
  m_machine.WriteByte(address, value);
}

uint8_t JupiterZ80::ReadPort(uint16_t port) {
  return bus_hooks::FlatPortRead(TStates, m_bus, m_machine, port);
}

void JupiterZ80::WritePort(uint16_t port, uint8_t value) {
  TStates += 4;
  m_machine.TracePortWrite(port, value);
  m_bus.WritePort(port, value);
  bus_hooks::Bus(m_machine, bus_hooks::kPortWrite, port, value);
}
