#pragma once

// The Spectrum's processor: the Z80 core with the ULA's contention applied to
// its memory, internal and port cycles, and its bus accesses routed to the
// machine.

#include <cstdint>

#include "core/z80/z80.h"

class Speccy;

class SpeccyProcessor final : public velvz80::Z80 {
 public:
  explicit SpeccyProcessor(Speccy& machine);

  // Internal (non-bus) cycles and port accesses are contended; the +2A and
  // +3 gate array does not stretch them.
  bool contendInternalCycles = true;

  void AddTStates(uint32_t count, uint16_t address) override;
  void AddTStatesRepeated(uint32_t count, uint16_t address) override;
  void OnInterruptAccepted() override;
  void OnUnknownEDOpcode(uint16_t address, uint8_t opcode) override;
  uint8_t ReadMemory(uint16_t address) override;
  void WriteMemory(uint16_t address, uint8_t value) override;
  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

 private:
  Speccy& m_machine;
};
