#pragma once

// The processor of the Spectrum family (16K to +3).
//
// SpecZ80 adds the Spectrum's memory and I/O contention to every bus cycle
// the core announces, routes memory and port traffic to its model, feeds the
// RZX recorder and raises the breakpoints tied to bus traffic and interrupts.
// The model reaches it through SpeccyBus, which a Spectrum model implements
// next to Machine: the contention state lives there as plain fields, so the
// contention test on the hot path needs no call at all.

#include <array>
#include <cstdint>

#include "core/foundations/force_inline.h"
#include "core/machine/bus_hooks.h"
#include "core/machine/machine.h"
#include "core/machine/machine_tape_deck.h"
#include "core/z80/z80.h"

// What SpecZ80 needs of a Spectrum model beyond the Machine base.
class SpeccyBus {
 public:
  explicit SpeccyBus(Machine& machine) : m_busMachine(machine) { ResetMemoryHooks(); }
  SpeccyBus(const SpeccyBus&) = delete;
  SpeccyBus& operator=(const SpeccyBus&) = delete;

  Machine& BusMachine() const { return m_busMachine; }

  // ---- State kept by the model, read and written by the processor --------

  // One delay per T-state of the frame up to contentionDelayLast, whose
  // entry is 0: T-states at or beyond it are never delayed, so a look-up
  // clamps the T-state there instead of testing it.
  static constexpr uint8_t kNoDelays[1] = {0};
  const uint8_t* contentionDelays = kNoDelays;
  uint32_t contentionDelayLast = 0;
  // Whether internal (non-bus) cycles and port accesses are contended as
  // memory cycles are: on for every model but the +2A and +3, whose gate
  // array stretches only memory accesses.
  bool contendedInternalAndIO = true;
  // An interrupt was accepted during the current INT pulse (the model clears
  // it whenever it lowers the INT line).
  bool intAcceptedThisPulse = false;
  // The last byte read from or written to contended memory (floating bus).
  uint8_t lastContendedByte = 0xFF;
  // Where the last write to the error number at 0x5C3A came from: 0 when the
  // writing instruction lay below 0x0100, else the ROM flag of its 1 KB page.
  uint8_t errorReportOrigin = 0;
  std::array<uint8_t, 64> romPageFlags{};

  // Contention and the memory hooks are flags of the machine's memory slots
  // (1 KB each), beside its page tables, where the processor's run reads
  // them.
  //
  // Contention is set per 8 KB region (region = address / 8192) by the
  // paging code.
  void SetRegionContended(uint32_t region, bool contended) {
    for (uint32_t slot = (region & 7) * 8; slot < (region & 7) * 8 + 8; ++slot) {
      const uint8_t flags = m_busMachine.GetSlotFlags(slot);
      m_busMachine.SetSlotFlags(slot, contended ? flags | velvz80::kSlotContended
                                                : flags & ~velvz80::kSlotContended);
    }
  }
  // The contended regions as the slot flags give them.
  std::array<bool, 8> ContendedRegions() const {
    std::array<bool, 8> regions{};
    for (uint32_t r = 0; r < 8; ++r) regions[r] = IsContended(static_cast<uint16_t>(r * 0x2000));
    return regions;
  }
  // The processor reads a slot flagged kHookRead through ReadMemory and
  // writes a slot flagged kHookWrite through its full write path (the
  // cartridges that decode writes into the ROM area, the error-number
  // watch, display writes); any other access is one look-up in the page
  // tables. While memory breakpoints of a kind are enabled every slot is
  // flagged for that kind (the model folds the machine's breakpoint types in
  // whenever they change), so the bits equal the breakpoint type bits.
  static constexpr uint8_t kHookRead = velvz80::kSlotReadHook;
  static constexpr uint8_t kHookWrite = velvz80::kSlotWriteHook;
  static_assert(kHookRead == MachineBreakpoints::bp_memory_read && kHookWrite == MachineBreakpoints::bp_memory_write);
  // A slot of the ROM area in which only the addresses marked in
  // watchedReads take the full read path (the add-ons that page on a fetch
  // from one address): every other read stays a page-table look-up.
  static constexpr uint8_t kHookWatch = velvz80::kSlotWatch;
  // The two slots from the attributes to the system variables, in which
  // only the writes to the display (below kDisplayEnd) and of the error
  // number (kErrorNumber) take the full write path: the bytes between them
  // (the printer buffer, where the 128K keeps its paging variables and a
  // stack) stay page-table look-ups.
  static constexpr uint8_t kHookWriteWatch = velvz80::kSlotWriteWatch;
  static constexpr uint16_t kDisplayEnd = 0x5B00;
  static constexpr uint16_t kErrorNumber = 0x5C3A;
  static constexpr bool IsWatchedWrite(uint16_t address) {
    return address < kDisplayEnd || address == kErrorNumber;
  }
  static constexpr uint8_t kHooks = kHookRead | kHookWrite | kHookWatch | kHookWriteWatch;
  std::array<uint64_t, 0x4000 / 64> watchedReads{};  // one bit per ROM-area address

  VELV_FORCE_INLINE uint8_t SlotFlags(uint16_t address) const {
    return m_busMachine.GetMemorySlots().Flags(address >> 10);
  }
  // Clears every hook but the ones the processor itself always needs:
  // writes to 0x0000-0x5AFF (the ROM area, which the sound cartridges
  // decode, and the display file) and the write of the error number.
  void ResetMemoryHooks() {
    watchedReads.fill(0);
    for (uint32_t slot = 0; slot < kMemorySlotCount; ++slot) {
      uint8_t flags = static_cast<uint8_t>(m_busMachine.GetSlotFlags(slot) & ~kHooks);
      if (slot < (kDisplayEnd >> 10)) flags |= kHookWrite;
      else if (slot <= (kErrorNumber >> 10)) flags |= kHookWriteWatch;
      m_busMachine.SetSlotFlags(slot, flags);
    }
  }
  // Sends reads of one ROM-area address through the full read path.
  void WatchRead(uint16_t address) {
    address &= 0x3FFF;
    m_busMachine.SetSlotFlags(address >> 10, m_busMachine.GetSlotFlags(address >> 10) | kHookWatch);
    watchedReads[address >> 6] |= uint64_t{1} << (address & 63);
  }
  VELV_FORCE_INLINE bool IsWatchedRead(uint16_t address) const {
    return (watchedReads[(address & 0x3FFF) >> 6] >> (address & 63)) & 1;
  }

  // Flags every slot for the kinds of memory breakpoint in a machine's
  // breakpoint type mask. The model calls it after rebuilding the hooks and
  // whenever the mask changes (Machine::OnBreakpointMaskChanged).
  void AddBreakpointHooks(uint32_t breakpointTypeMask) {
    const uint8_t kinds = static_cast<uint8_t>(breakpointTypeMask & (kHookRead | kHookWrite));
    if (kinds == 0) return;
    for (uint32_t slot = 0; slot < kMemorySlotCount; ++slot) {
      m_busMachine.SetSlotFlags(slot, m_busMachine.GetSlotFlags(slot) | kinds);
    }
  }

  VELV_FORCE_INLINE bool IsContended(uint16_t address) const {
    return (SlotFlags(address) & velvz80::kSlotContended) != 0;
  }
  VELV_FORCE_INLINE uint32_t DelayAt(uint32_t tstate) const {
    return contentionDelays[tstate < contentionDelayLast ? tstate : contentionDelayLast];
  }

  // The second part of an I/O cycle, added to the processor's T-states: on an
  // even port the delay at the current T-state plus 2; on an odd port in a
  // contended region three delayed T-states (delay, +1, delay, +1, delay);
  // otherwise 2.
  void ApplyIOContention(velvz80::Z80& cpu, uint16_t port) const {
    if (!contendedInternalAndIO) {
      cpu.TStates += 2;
    } else if ((port & 0x0001) == 0) {
      cpu.TStates += DelayAt(cpu.TStates) + 2;
    } else if (IsContended(port)) {
      // Kept in a local: the three look-ups are one chain, and the stores
      // between them would only lengthen it.
      uint32_t t = cpu.TStates;
      t += DelayAt(t) + 1;
      t += DelayAt(t) + 1;
      t += DelayAt(t);
      cpu.TStates = t;
    } else {
      cpu.TStates += 2;
    }
  }

  // ---- Operations of the model -------------------------------------------

  // The byte the processor sees in a slot flagged kHookRead (the model
  // raises the memory-read breakpoints for reads that are not opcode
  // fetches).
  virtual uint8_t ReadMemory(uint16_t address) = 0;
  virtual uint8_t ReadPort(uint16_t port) = 0;
  virtual void WritePort(uint16_t port, uint8_t value) = 0;
  // A write to 0x4000-0x5AFF, before it is stored.
  virtual void OnScreenWrite(uint16_t address, uint8_t value) = 0;
  // The SLT level-loading trap (ED FB): load level `level` at `destination`.
  virtual void LoadSLTLevel(uint16_t destination, uint8_t level) = 0;

 protected:
  ~SpeccyBus() = default;

 private:
  Machine& m_busMachine;
};

// The memory hooks are inlined into every instruction body of the engine.
#define SPEC_Z80_INLINE VELV_FORCE_INLINE

class SpecZ80 final : public velvz80::Z80 {
 public:
  // The run works on the machine's slot table, with contention.
  static constexpr bool kMemorySlots = true;
  static constexpr bool kContention = true;
  // Reads of the tape's EAR input on a short path (QuickReadPort).
  static constexpr bool kQuickPortRead = true;

  // The bus must outlive the processor (the model owns both).
  explicit SpecZ80(SpeccyBus& bus);

  SpeccyBus& GetBus() const { return m_bus; }

  // ---- Hooks (public so that the bound engine can call them) -------------

  // A count of 1 is an internal T-state, the others memory cycles.
  SPEC_Z80_INLINE void AddTStates(uint32_t count, uint16_t address) override {
    if (m_bus.IsContended(address) && (count != 1 || m_bus.contendedInternalAndIO)) {
      TStates += m_bus.DelayAt(TStates);
    }
    TStates += count;
  }
  SPEC_Z80_INLINE void AddTStatesRepeated(uint32_t count, uint16_t address) override {
    if (count < 1 || count > 7) return;
    if (!m_bus.IsContended(address) || !m_bus.contendedInternalAndIO) {
      TStates += count;
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      TStates += m_bus.DelayAt(TStates);
      TStates += 1;
    }
  }
  // The run's contention (kSlotContended slots).
  SPEC_Z80_INLINE uint32_t ContentionDelay(uint32_t tstate, uint16_t) const { return m_bus.DelayAt(tstate); }
  SPEC_Z80_INLINE bool ContendsInternalCycles() const { return m_bus.contendedInternalAndIO; }
  SPEC_Z80_INLINE void OnContendedByte(uint8_t value) { m_bus.lastContendedByte = value; }
  SPEC_Z80_INLINE bool IsWatchedAddress(uint16_t address) const { return m_bus.IsWatchedRead(address); }
  SPEC_Z80_INLINE bool IsWatchedWrite(uint16_t address) const { return SpeccyBus::IsWatchedWrite(address); }
  // Only breakpoints: the run loop calls it while they are armed.
  static constexpr bool kBeforeInstructionOnlyWhenArmed = true;
  SPEC_Z80_INLINE void OnBeforeInstruction(uint16_t pc) override { bus_hooks::Opcode(m_machine, pc); }
  void OnInterruptAccepted() override;
  void OnNMIAccepted() override;
  void OnUnknownEDOpcode(uint16_t address, uint8_t opcode) override;
  void OnHaltWithInterruptsDisabled(uint16_t address) override;
  // A read is a page-table look-up unless its slot is hooked (memory-read
  // breakpoints hook every slot) or it reads a watched address.
  SPEC_Z80_INLINE uint8_t ReadMemory(uint16_t address) override {
    const uint8_t hooks = m_bus.SlotFlags(address);
    if (hooks & (SpeccyBus::kHookRead | SpeccyBus::kHookWatch)) [[unlikely]] {
      if ((hooks & SpeccyBus::kHookRead) || m_bus.IsWatchedRead(address)) return m_bus.ReadMemory(address);
    }
    const uint8_t value = m_machine.ReadByte(address);
    if (m_bus.IsContended(address)) m_bus.lastContendedByte = value;
    return value;
  }
  // Likewise for writes and memory-write breakpoints (and the error number).
  SPEC_Z80_INLINE void WriteMemory(uint16_t address, uint8_t value) override {
    const uint8_t hooks = m_bus.SlotFlags(address);
    if ((hooks & SpeccyBus::kHookWrite) ||
        ((hooks & SpeccyBus::kHookWriteWatch) && IsWatchedWrite(address))) [[unlikely]] {
      WriteHookedMemory(address, value);
      return;
    }
    m_machine.WriteByte(address, value);
    if (m_bus.IsContended(address)) m_bus.lastContendedByte = value;
  }
  // The full write path: cartridge decoding, breakpoints, the error-number
  // watch and display writes, then the byte.
  void WriteHookedMemory(uint16_t address, uint8_t value);
  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;
  // The read the model armed as a quick EAR read (Machine::QuickEarRead),
  // while its deck still holds it quiet and neither port tracing, a
  // port-read breakpoint nor keyboard assist wants it: the cycle's
  // T-states as ReadPort counts them, and the byte the model gave with the
  // deck's level for its EAR bit.
  SPEC_Z80_INLINE bool QuickReadPort(uint16_t port, uint16_t pc, uint32_t& tstates, uint8_t& value) const {
    const Machine::QuickEarRead& quick = m_machine.GetQuickEarRead();
    if (quick.deck == nullptr || quick.pc != pc || quick.port != port) return false;
    const MachineTapeDeck& deck = *quick.deck;
    if (!deck.HoldsReadQuiet(&m_machine, pc)) return false;
    if (m_machine.IsTracingPorts() || (m_machine.Breakpoints().GetBreakpointTypeMask() & bus_hooks::kPortRead) ||
        m_machine.Spooler().GetKeyboardAssistState() != 0) {
      return false;
    }
    // ReadPort's cycle on an even port (the ULA's): the first T-state, the
    // second part of the cycle, and the last T-state after the byte.
    uint32_t t = tstates;
    if (m_bus.contendedInternalAndIO) {
      if (m_bus.IsContended(port)) t += m_bus.DelayAt(t);
      t += 1;
      t += m_bus.DelayAt(t) + 2;
    } else {
      t += 3;
    }
    tstates = t + 1;
    value = static_cast<uint8_t>(quick.value | (deck.QuietLevel() ? 0x40 : 0));
    return true;
  }

 private:
  SpeccyBus& m_bus;
  Machine& m_machine;
};
