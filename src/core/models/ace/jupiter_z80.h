#pragma once

// The processor of the Jupiter Ace: plain memory and ports (4 T-states per
// I/O cycle, no contention), 0x20 on the bus during an interrupt
// acknowledge, and the breakpoints tied to bus traffic and interrupts.

#include <cstdint>

#include "core/foundations/force_inline.h"
#include "core/machine/bus_hooks.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"

// What JupiterZ80 needs of a Jupiter Ace model beyond the Machine base.
class JupiterBus {
 public:
  explicit JupiterBus(Machine& machine) : m_busMachine(machine) {}
  JupiterBus(const JupiterBus&) = delete;
  JupiterBus& operator=(const JupiterBus&) = delete;

  Machine& BusMachine() const { return m_busMachine; }

  virtual uint8_t ReadPort(uint16_t port) = 0;
  virtual void WritePort(uint16_t port, uint8_t value) = 0;

 protected:
  ~JupiterBus() = default;

 private:
  Machine& m_busMachine;
};

class JupiterZ80 final : public velvz80::Z80 {
 public:
  // The byte the Ace's bus holds while an interrupt is acknowledged.
  static constexpr uint8_t kInterruptBusByte = 0x20;
  // The run works on the machine's slot table.
  static constexpr bool kMemorySlots = true;

  // The bus must outlive the processor (the model owns both).
  explicit JupiterZ80(JupiterBus& bus);

  JupiterBus& GetBus() const { return m_bus; }

  // Flags the machine's slots for the accesses the hooks below must see:
  // writes to the character set while the colour board watches them, and
  // every access of a kind while memory breakpoints of that kind are
  // enabled. The model calls it whenever its peripherals or breakpoint
  // types change.
  void UpdateMemoryHooks();

  // ---- Hooks (public so that the bound engine can call them) -------------

  void OnInterruptAcknowledge(uint8_t& dataBus) override { dataBus = kInterruptBusByte; }
  // Only breakpoints: the run loop calls it while they are armed.
  static constexpr bool kBeforeInstructionOnlyWhenArmed = true;
  // Inlined into every instruction body: the engine calls these for every
  // instruction, bus cycle and memory access.
  VELV_FORCE_INLINE void OnBeforeInstruction(uint16_t pc) override {
    bus_hooks::Opcode(m_machine, pc);
  }
  VELV_FORCE_INLINE void AddTStates(uint32_t count, uint16_t) override { TStates += count; }
  VELV_FORCE_INLINE void AddTStatesRepeated(uint32_t count, uint16_t) override {
    TStates += count;
  }
  void OnInterruptAccepted() override;
  void OnNMIAccepted() override;
  void OnHaltWithInterruptsDisabled(uint16_t address) override;
  VELV_FORCE_INLINE uint8_t ReadMemory(uint16_t address) override {
    const uint8_t value = m_machine.ReadByte(address);
    bus_hooks::Bus(m_machine, bus_hooks::kMemRead, address, value);
    return value;
  }
  // The colour board watches writes to the character set area; those take
  // the full path.
  VELV_FORCE_INLINE void WriteMemory(uint16_t address, uint8_t value) override {
    bus_hooks::Bus(m_machine, bus_hooks::kMemWrite, address, value);
    if (address >= 0x2400 && address <= 0x2700) [[unlikely]] {
      WriteCharacterSet(address, value);
      return;
    }
    m_machine.WriteByte(address, value);
  }
  void WriteCharacterSet(uint16_t address, uint8_t value);
  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

 private:
  JupiterBus& m_bus;
  Machine& m_machine;
};
