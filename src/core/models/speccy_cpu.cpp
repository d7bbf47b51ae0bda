/*
 * Charges T-states for each bus cycle, adding the machine's contention delay where the address is
 * contended, and forwards memory, port and interrupt activity to the machine. Delays depend on the
 * current value of TStates, so the order of the additions is part of the timing.
 */
#include "core/models/speccy_cpu.h"

#include "core/models/speccy.h"
#include "core/peripherals/peripheral.h"
#include "core/z80/z80_engine.h"

SpeccyProcessor::SpeccyProcessor(Speccy& machine) : m_machine(machine) {
  InstallEngine<SpeccyProcessor>();
}

void SpeccyProcessor::AddTStates(uint32_t count, uint16_t address) {
  // Memory cycles (3 or 4 T-states) always wait for the ULA on a contended
  // address; single internal T-states only where the gate array stretches
  // them.
  if (m_machine.IsContendedAddress(address) && (count > 1 || contendInternalCycles)) {
    // The delay is looked up before count is added, because it belongs to the T-state at which the
    // cycle starts.
    TStates += m_machine.GetContentionDelay(TStates);
  }
  TStates += count;
}

void SpeccyProcessor::AddTStatesRepeated(uint32_t count, uint16_t address) {
  if (contendInternalCycles && m_machine.IsContendedAddress(address)) {
    // Each cycle looks up its own delay at the time the previous one ended: from T=100 with delays
    // of 4 at 100 and 0 at 105, two cycles end at 106, not 110.
    for (uint32_t i = 0; i < count; ++i) TStates += m_machine.GetContentionDelay(TStates) + 1;
  } else {
    TStates += count;
  }
}

void SpeccyProcessor::OnInterruptAccepted() { m_machine.OnInterruptTaken(); }

void SpeccyProcessor::OnUnknownEDOpcode(uint16_t, uint8_t opcode) {
  if (opcode == 0xFB) m_machine.LoadSLTLevel(HL.W, A());
}

uint8_t SpeccyProcessor::ReadMemory(uint16_t address) {
  // M1 is active low, so the second argument is true during an opcode fetch.
  return m_machine.ReadMemory(address, M1Line == 0);
}

void SpeccyProcessor::WriteMemory(uint16_t address, uint8_t value) {
  if (address < 0x4000) {
    // ROM: nothing is stored, but add-ons that decode writes there see them.
    for (PeripheralId id : {PeripheralId::currah_uspeech, PeripheralId::currah_usource}) {
      if (Peripheral* p = m_machine.GetPeripheral(static_cast<int32_t>(id))) p->Write(address, value);
    }
    return;
  }
  m_machine.StoreMemory(address, value);
}

uint8_t SpeccyProcessor::ReadPort(uint16_t port) {
  if (m_machine.IsContendedAddress(port)) TStates += m_machine.GetContentionDelay(TStates);
  TStates += 1;
  m_machine.ApplyIOContention(port);
  // The port is sampled after the contention, one T-state before the cycle ends.
  const uint8_t value = m_machine.ReadPort(port);
  TStates += 1;
  m_machine.TracePortRead(port, value);
  return value;
}

void SpeccyProcessor::WritePort(uint16_t port, uint8_t value) {
  m_machine.TracePortWrite(port, value);
  if (m_machine.IsContendedAddress(port)) TStates += m_machine.GetContentionDelay(TStates);
  TStates += 1;
  // Unlike a read, the write reaches the port after the first T-state, before the I/O contention
  // is added.
  m_machine.WritePort(port, value);
  m_machine.ApplyIOContention(port);
  TStates += 1;
}
