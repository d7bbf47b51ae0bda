#include "core/models/spectrum/spec_z80.h"

#include "core/machine/bus_hooks.h"
#include "core/z80/z80_engine.h"

SpecZ80::SpecZ80(SpeccyBus& bus) : m_bus(bus), m_machine(bus.BusMachine()) {
  InstallEngine<SpecZ80>();
  SetMemorySlots(m_machine.GetMemorySlots());
}

void SpecZ80::OnInterruptAccepted() {
  MachineContext& context = m_machine.GetContext();
  if (context.IsRZXRecording()) context.OnRZXInterrupt();
  // A second acceptance within one INT pulse (the handler re-enabled
  // interrupts before the line went high again) is told apart.
  bus_hooks::Event(m_machine, m_bus.intAcceptedThisPulse ? bus_hooks::kIntRetriggered
                                                           : bus_hooks::kIntTaken);
  m_bus.intAcceptedThisPulse = true;
}

void SpecZ80::OnNMIAccepted() { bus_hooks::Event(m_machine, bus_hooks::kNMITaken); }

void SpecZ80::OnUnknownEDOpcode(uint16_t, uint8_t opcode) {
  // ED FB is the level-loading trap of SLT snapshots: HL the destination,
  // A the level number.
  if (opcode == 0xFB) m_bus.LoadSLTLevel(HL.W, A());
}

void SpecZ80::OnHaltWithInterruptsDisabled(uint16_t) {
  bus_hooks::Event(m_machine, bus_hooks::kDIHalt);
}

void SpecZ80::WriteHookedMemory(uint16_t address, uint8_t value) {
  if (address < 0x4000) {
    // The speech and sound cartridges decode writes into the ROM area.
    if (Peripheral* speech = m_machine.GetPeripheral(static_cast<int32_t>(PeripheralId::currah_uspeech))) {
      speech->Write(address, value);
    }
    bus_hooks::Bus(m_machine, bus_hooks::kMemWrite, address, value);
    if (Peripheral* source = m_machine.GetPeripheral(static_cast<int32_t>(PeripheralId::currah_usource))) {
      source->Write(address, value);
    }
  } else {
    if (address == SpeccyBus::kErrorNumber) {
      // Remember whether the ROM or a program set the error number.
      m_bus.errorReportOrigin =
          InstructionStartPC < 0x0100 ? 0 : m_bus.romPageFlags[InstructionStartPC >> 10];
    }
    bus_hooks::Bus(m_machine, bus_hooks::kMemWrite, address, value);
    if (address < SpeccyBus::kDisplayEnd) m_bus.OnScreenWrite(address, value);
  }
  m_machine.WriteByte(address, value);
  if (m_bus.IsContended(address)) m_bus.lastContendedByte = value;
}

uint8_t SpecZ80::ReadPort(uint16_t port) {
  // First T-state (contended by the high byte), then the rest of the cycle;
  // the value is sampled after three of the four T-states.
  if (m_bus.contendedInternalAndIO && m_bus.IsContended(port)) TStates += m_bus.DelayAt(TStates);
  TStates += 1;
  m_bus.ApplyIOContention(*this, port);
  const uint8_t value = m_bus.ReadPort(port);
  MachineContext& context = m_machine.GetContext();
  if (context.IsRZXRecording()) context.AddRZXPortRead(value);
  TStates += 1;
  if (m_machine.IsTracingPorts()) m_machine.TracePortRead(port, value);
  bus_hooks::Bus(m_machine, bus_hooks::kPortRead, port, value);
  return value;
}

void SpecZ80::WritePort(uint16_t port, uint8_t value) {
  if (m_machine.IsTracingPorts()) m_machine.TracePortWrite(port, value);
  if (m_bus.contendedInternalAndIO && m_bus.IsContended(port)) TStates += m_bus.DelayAt(TStates);
  TStates += 1;
  m_bus.WritePort(port, value);
  m_bus.ApplyIOContention(*this, port);
  TStates += 1;
  bus_hooks::Bus(m_machine, bus_hooks::kPortWrite, port, value);
}
