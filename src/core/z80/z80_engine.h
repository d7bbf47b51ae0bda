#pragma once

// The instruction engine of the Z80 core: run loop, instruction frame,
// interrupt acceptance and every instruction.
//
// Everything is a template over the processor's class D. Z80Engine<Z80> is
// the generic engine whose hook calls are virtual; Z80Engine<X> for a final
// subclass X calls X's hooks by qualified name, which binds them statically
// so the compiler can inline them into the instruction bodies. Opcodes are
// decoded at compile time: each one becomes its own specialisation of Op<>.
// Execute threads every opcode set (a table of entry points per set: the
// unprefixed, CB, ED, DD, FD and DDCB/FDCB ones, each entry ending in its
// own jump to the next instruction); single steps are reached through one
// 256-way switch per opcode byte.
//
// The instruction bodies are written once over a state policy X:
// - Members: the running state is the processor's fields and every bus
//   cycle goes through the hooks (Step, AcceptInterrupt, and the run of a
//   class without a slot table);
// - Locals: PC, the T-state counter, R and the bookkeeping of the running
//   instruction are locals of the run, memory is the slot table's, and the
//   locals are written back to the fields around every hook call (the run of
//   a final class that declares kMemorySlots, see z80.h).

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/foundations/force_inline.h"
#include "core/z80/z80.h"
#include "core/z80/z80_tables.h"

#define VELVZ80_INLINE inline VELV_FORCE_INLINE

// Expands C1(n) for n = base .. base + 255 (case labels of a 256-way switch).
#define VELVZ80_C4(C1, n) C1(n) C1((n) + 1) C1((n) + 2) C1((n) + 3)
#define VELVZ80_C16(C1, n) \
  VELVZ80_C4(C1, n) VELVZ80_C4(C1, (n) + 4) VELVZ80_C4(C1, (n) + 8) VELVZ80_C4(C1, (n) + 12)
#define VELVZ80_C64(C1, n) \
  VELVZ80_C16(C1, n) VELVZ80_C16(C1, (n) + 16) VELVZ80_C16(C1, (n) + 32) VELVZ80_C16(C1, (n) + 48)
#define VELVZ80_C256(C1) \
  VELVZ80_C64(C1, 0) VELVZ80_C64(C1, 64) VELVZ80_C64(C1, 128) VELVZ80_C64(C1, 192)

// Expands C1(n) for the literals n = 0x00 .. 0xFF (usable in names).
#define VELVZ80_X16(C1, h)                                                                \
  C1(h##0) C1(h##1) C1(h##2) C1(h##3) C1(h##4) C1(h##5) C1(h##6) C1(h##7) C1(h##8) C1(h##9) \
      C1(h##A) C1(h##B) C1(h##C) C1(h##D) C1(h##E) C1(h##F)
#define VELVZ80_X256(C1)                                                                   \
  VELVZ80_X16(C1, 0x0) VELVZ80_X16(C1, 0x1) VELVZ80_X16(C1, 0x2) VELVZ80_X16(C1, 0x3)      \
  VELVZ80_X16(C1, 0x4) VELVZ80_X16(C1, 0x5) VELVZ80_X16(C1, 0x6) VELVZ80_X16(C1, 0x7)      \
  VELVZ80_X16(C1, 0x8) VELVZ80_X16(C1, 0x9) VELVZ80_X16(C1, 0xA) VELVZ80_X16(C1, 0xB)      \
  VELVZ80_X16(C1, 0xC) VELVZ80_X16(C1, 0xD) VELVZ80_X16(C1, 0xE) VELVZ80_X16(C1, 0xF)

namespace velvz80 {

// The countdown less n fetches. It counts on while no countdown is armed
// (only its value while armed matters), so it wraps round rather than
// overflow.
VELVZ80_INLINE int32_t LessFetches(int32_t countdown, uint32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(countdown) - n);
}

template <class D>
struct Z80Engine {
  static_assert(std::is_base_of_v<Z80, D>);
  // True when hooks may be bound statically (the object's class is exactly D).
  static constexpr bool kStatic = std::is_final_v<D>;
  // The run keeps its hot state in locals and takes memory from the slot
  // table.
  static constexpr bool kLocal = kStatic && D::kMemorySlots;
  static constexpr bool kContention = kLocal && D::kContention;
  static constexpr bool kIntLineFromR = kLocal && D::kIntLineFromR;
  static constexpr bool kWatchedBoundaries = kLocal && D::kWatchedBoundaries;
  static constexpr bool kQuickFetch = kLocal && D::kQuickFetch;
  static constexpr bool kQuickPortRead = kLocal && D::kQuickPortRead;
  static_assert(kLocal || !(D::kContention || D::kIntLineFromR || D::kWatchedBoundaries || D::kQuickFetch ||
                            D::kQuickPortRead),
                "the slot-table traits need a final class with kMemorySlots");

  // ---- Entry points (through Z80's function pointers) ---------------------

  static uint32_t Run(Z80& z, uint32_t count) { return Execute(static_cast<D&>(z), count); }
  static void StepEntry(Z80& z) { Step(static_cast<D&>(z)); }
  static bool AcceptEntry(Z80& z) { return Accept(static_cast<D&>(z)); }

  // ---- Hooks --------------------------------------------------------------

  static VELVZ80_INLINE void HookTick(D& c, uint32_t n, uint16_t a) {
    if constexpr (kStatic) c.D::AddTStates(n, a); else c.AddTStates(n, a);
  }
  static VELVZ80_INLINE void HookTickN(D& c, uint32_t n, uint16_t a) {
    if constexpr (kStatic) c.D::AddTStatesRepeated(n, a); else c.AddTStatesRepeated(n, a);
  }
  static VELVZ80_INLINE uint8_t HookRead(D& c, uint16_t a) {
    if constexpr (kStatic) return c.D::ReadMemory(a); else return c.ReadMemory(a);
  }
  static VELVZ80_INLINE void HookWrite(D& c, uint16_t a, uint8_t v) {
    if constexpr (kStatic) c.D::WriteMemory(a, v); else c.WriteMemory(a, v);
  }
  static VELVZ80_INLINE uint8_t HookIn(D& c, uint16_t port) {
    if constexpr (kStatic) return c.D::ReadPort(port); else return c.ReadPort(port);
  }
  static VELVZ80_INLINE void HookOut(D& c, uint16_t port, uint8_t v) {
    if constexpr (kStatic) c.D::WritePort(port, v); else c.WritePort(port, v);
  }
  static VELVZ80_INLINE void HookBeforeInstruction(D& c, uint16_t pc) {
    if constexpr (kStatic) c.D::OnBeforeInstruction(pc); else c.OnBeforeInstruction(pc);
  }
  static VELVZ80_INLINE void HookIntAck(D& c) {
    if constexpr (kStatic) c.D::OnInterruptAcknowledge(c.DataBus); else c.OnInterruptAcknowledge(c.DataBus);
  }
  static VELVZ80_INLINE void HookNMIAck(D& c) {
    if constexpr (kStatic) c.D::OnNMIAcknowledge(); else c.OnNMIAcknowledge();
  }
  static VELVZ80_INLINE void HookIntAccepted(D& c) {
    if constexpr (kStatic) c.D::OnInterruptAccepted(); else c.OnInterruptAccepted();
  }
  static VELVZ80_INLINE void HookNMIAccepted(D& c) {
    if constexpr (kStatic) c.D::OnNMIAccepted(); else c.OnNMIAccepted();
  }
  static VELVZ80_INLINE void HookUnknownED(D& c, uint16_t a, uint8_t op) {
    if constexpr (kStatic) c.D::OnUnknownEDOpcode(a, op); else c.OnUnknownEDOpcode(a, op);
  }
  static VELVZ80_INLINE void HookRETI(D& c, uint16_t a) {
    if constexpr (kStatic) c.D::OnRETI(a); else c.OnRETI(a);
  }
  static VELVZ80_INLINE void HookHaltDI(D& c, uint16_t a) {
    if constexpr (kStatic) c.D::OnHaltWithInterruptsDisabled(a); else c.OnHaltWithInterruptsDisabled(a);
  }

  // Clears what the previous instruction left for the next one to see, and
  // counts the instruction (the opening of every Step but a HALT cycle's).
  static VELVZ80_INLINE void BeginInstruction(D& c) {
    ++c.InstructionCount;
    c.AfterLdAIR = false;
    c.FlagsAffected = false;
    c.PostEI = false;
  }

  // ---- Where the running state lives ---------------------------------------

  // In the processor's fields; every bus cycle through the hooks.
  struct Members {
    D& c;

    VELVZ80_INLINE uint16_t& PC() { return c.PC; }
    VELVZ80_INLINE uint32_t T() const { return c.TStates; }
    VELVZ80_INLINE uint16_t StartPC() const { return c.InstructionStartPC; }
    VELVZ80_INLINE uint8_t GetR() const { return c.GetR(); }
    VELVZ80_INLINE void SetR(uint8_t v) { c.SetR(v); }
    VELVZ80_INLINE bool LastSetFlags() const { return c.LastInstructionSetFlags; }
    VELVZ80_INLINE void FlagsWritten() { c.FlagsAffected = true; }
    VELVZ80_INLINE void EndInstruction() { c.LastInstructionSetFlags = c.FlagsAffected; }

    // Cycles: n T-states with a on the bus (1 an internal T-state, 3 or 4 a
    // memory cycle's), n internal T-states, a read or write (a:3r, a:3w).
    VELVZ80_INLINE void Tick(uint32_t n, uint16_t a) { HookTick(c, n, a); }
    VELVZ80_INLINE void TickN(uint32_t n, uint16_t a) { HookTickN(c, n, a); }
    VELVZ80_INLINE uint8_t Read(uint16_t a) {
      HookTick(c, 3, a);
      return HookRead(c, a);
    }
    VELVZ80_INLINE void Write(uint16_t a, uint8_t v) {
      HookTick(c, 3, a);
      HookWrite(c, a, v);
    }
    // a:3r, a:1
    VELVZ80_INLINE uint8_t ReadTick(uint16_t a) {
      const uint8_t v = Read(a);
      Tick(1, a);
      return v;
    }
    // The opening of a Step that fetches: the bookkeeping, then the opcode
    // fetch (M1).
    VELVZ80_INLINE uint8_t FetchOpcode() {
      BeginInstruction(c);
      c.M1Line = 0;
      const uint16_t a = c.PC;
      HookTick(c, 4, a);
      const uint8_t op = HookRead(c, a);
      c.PC = static_cast<uint16_t>(a + 1);
      ++c.R;
      c.Countdown = LessFetches(c.Countdown, 1);
      c.M1Line = 1;
      return op;
    }
    // The 4 T-state fetch of the byte after CB or ED (not an M1 cycle).
    VELVZ80_INLINE uint8_t FetchSecondByte() {
      const uint16_t a = c.PC;
      HookTick(c, 4, a);
      const uint8_t op = HookRead(c, a);
      c.PC = static_cast<uint16_t>(a + 1);
      ++c.R;
      c.Countdown = LessFetches(c.Countdown, 1);
      return op;
    }
    // A hook outside the bus cycles (ports, traps, HALT).
    template <class F>
    VELVZ80_INLINE decltype(auto) Call(F&& f) {
      return f();
    }
    // An input instruction's port read.
    VELVZ80_INLINE uint8_t In(uint16_t port) { return HookIn(c, port); }
    VELVZ80_INLINE void Enter() {}
    VELVZ80_INLINE void Leave() {}
    // The end of a DD or FD prefix (which writes no flags).
    VELVZ80_INLINE void EndPrefix() { c.LastInstructionSetFlags = false; }
    // The opening of a handler, and a field the next boundary must see.
    VELVZ80_INLINE void BeginHandler() {}
    VELVZ80_INLINE void ForceBoundary() {}
    VELVZ80_INLINE void IChanged() {}

    // The compound cycles, one cycle after the other.
    VELVZ80_INLINE void TickIR(uint32_t n) { Tick(n, IR(*this)); }
    VELVZ80_INLINE void TickNIR(uint32_t n) { TickN(n, IR(*this)); }
    // a:3r, a+1:3r (the low byte first).
    VELVZ80_INLINE uint16_t ReadWord(uint16_t a) {
      const uint8_t lo = Read(a);
      const uint8_t hi = Read(static_cast<uint16_t>(a + 1));
      return static_cast<uint16_t>(lo | (hi << 8));
    }
    // a:3w, a+1:3w (the low byte first).
    VELVZ80_INLINE void WriteWord(uint16_t a, uint16_t v) {
      Write(a, static_cast<uint8_t>(v));
      Write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
    }
    // a+1:3w, a:3w (the high byte first, as a push writes).
    VELVZ80_INLINE void WriteWordDown(uint16_t a, uint16_t v) {
      Write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
      Write(a, static_cast<uint8_t>(v));
    }
    // pc:3 (pc:3, pc+1:3)
    VELVZ80_INLINE uint8_t FetchByte() {
      const uint16_t a = c.PC;
      c.PC = static_cast<uint16_t>(a + 1);
      return Read(a);
    }
    VELVZ80_INLINE uint16_t FetchWord() {
      const uint16_t a = c.PC;
      c.PC = static_cast<uint16_t>(a + 2);
      return ReadWord(a);
    }
    // pc:3, then n (2 or more) internal T-states at pc.
    VELVZ80_INLINE uint8_t FetchByteTick(uint32_t n) {
      const uint8_t v = FetchByte();
      TickN(n, static_cast<uint16_t>(c.PC - 1));
      return v;
    }
    // pc:3, pc+1:3, then n internal T-states at pc+1 (1 a single one).
    VELVZ80_INLINE uint16_t FetchWordTick(uint32_t n) {
      const uint16_t nn = ReadWord(c.PC);
      c.PC = static_cast<uint16_t>(c.PC + 2);
      if (n == 1) Tick(1, static_cast<uint16_t>(c.PC - 1));
      else TickN(n, static_cast<uint16_t>(c.PC - 1));
      return nn;
    }
  };

  // In locals of the run, memory from the slot table. Every hook sees the
  // fields as Members would have left them: Store before, Load after.
  struct Locals {
    Locals(D& processor, const MemorySlots& slots, uint32_t endOfRun)
        : c(processor), m(slots), runEnd(endOfRun), end(endOfRun) {}

    D& c;
    const MemorySlots& m;
    // The run's end (see Execute). The T-state counter is base + t, base
    // the end the ordinary boundary tests, which therefore looks at the sign
    // of t alone: end, or the counter itself, so that the next boundary goes
    // round the general loop, once the boundary word (CountdownActive left
    // out) is not quiet after a hook or the instruction set one of its
    // fields (ForceBoundary). Nothing else changes the word during the run.
    const uint32_t runEnd;
    // The end while the word is quiet, set on every entry from the general
    // loop (Enter): the run's end, or sooner while a countdown is active.
    // The countdown does not send every boundary round the general loop:
    // every fetch takes at least 4 T-states, so no boundary before the
    // counter has moved on from where it stood on entry by 4 for each fetch
    // then left can find the countdown run out, and the boundary that gets
    // there goes round the general loop, which looks at the countdown itself
    // and comes back with a new end. (No hook arms a countdown, changes the
    // fetches left or moves the counter back during a run.)
    uint32_t end;
    uint32_t base;
    uint32_t t;
    uint32_t r;  // R counted in full; its low 7 bits are R's
    // Every fetch counts R, and every fetch but the second byte of a CB or
    // ED instruction starts a Step: Countdown is countdown less the fetches
    // since r was rAtLoad, InstructionCount is instructions plus those
    // fetches less secondBytes.
    uint32_t rAtLoad;
    int32_t countdown;
    uint64_t instructions;
    uint32_t secondBytes;
    // PC, and the address of the running instruction (InstructionStartPC,
    // written back only for the hooks). An opcode fetch leaves pc at 0x10000
    // after 0xFFFF: the entry there is a slow one, whose path wraps it.
    // Both as wide as an address, so that they index a page as they are.
    uintptr_t pc;
    uintptr_t start;
    uint8_t hookR = 0;  // R as the last before-instruction hook saw it (kIntLineFromR)
    bool irContended = false;  // I's slot is contended (kContention)
    // The class's ContendsInternalCycles (kContention), which changes only
    // in a hook.
    bool internalContended = false;
    bool lastSetFlags;
    bool flagsWritten;  // cleared at the opening of every handler

    VELVZ80_INLINE void Load() {
      pc = c.PC;
      base = (kIntLineFromR ? BoundaryQuietBesidesIntLineAndCountdown(c) : BoundaryQuietBesidesCountdown(c))
                 ? end
                 : c.TStates;
      t = c.TStates - base;
      r = c.R;
      rAtLoad = r;
      countdown = c.Countdown;
      instructions = c.InstructionCount;
      secondBytes = 0;
      lastSetFlags = c.LastInstructionSetFlags;
      flagsWritten = c.FlagsAffected;
      start = c.InstructionStartPC;
      IChanged();
      if constexpr (kContention) internalContended = c.D::ContendsInternalCycles();
    }
    VELVZ80_INLINE void StoreState() {
      const uint32_t fetches = r - rAtLoad;
      c.PC = static_cast<uint16_t>(pc);
      c.TStates = Now();
      c.R = static_cast<uint8_t>(r);
      c.Countdown = LessFetches(countdown, fetches);
      c.InstructionCount = instructions + fetches - secondBytes;
      c.InstructionStartPC = static_cast<uint16_t>(start);
      c.LastInstructionSetFlags = lastSetFlags;
    }
    VELVZ80_INLINE void Store() {
      StoreState();
      c.FlagsAffected = flagsWritten;
    }
    // Into the threaded run from the general loop (which has just called
    // OnBeforeInstruction, or is where the last run left off), and back at
    // a boundary, where the instruction that wrote F last is the one that
    // just ended.
    VELVZ80_INLINE void Enter() {
      end = c.CountdownActive ? CountdownBound(c, runEnd) : runEnd;
      Load();
      if constexpr (kIntLineFromR) hookR = c.IntLine == LineState::high ? 0x40 : 0x00;
    }
    VELVZ80_INLINE void Leave() {
      StoreState();
      c.FlagsAffected = lastSetFlags;
      if constexpr (kIntLineFromR) c.IntLine = (hookR & 0x40) ? LineState::high : LineState::low;
    }
    VELVZ80_INLINE void BeginHandler() { flagsWritten = false; }
    VELVZ80_INLINE void EndPrefix() { lastSetFlags = false; }
    VELVZ80_INLINE void ForceBoundary() {
      base += t;
      t = 0;
    }
    // The T-state counter.
    VELVZ80_INLINE uint32_t Now() const { return base + t; }

    VELVZ80_INLINE uintptr_t& PC() { return pc; }
    VELVZ80_INLINE uint32_t T() const { return Now(); }
    VELVZ80_INLINE uint16_t StartPC() const { return static_cast<uint16_t>(start); }
    VELVZ80_INLINE uint8_t GetR() const { return static_cast<uint8_t>((r & 0x7F) | c.R7); }
    VELVZ80_INLINE void SetR(uint8_t v) {
      const uint32_t fetches = r - rAtLoad;
      countdown = LessFetches(countdown, fetches);
      instructions += fetches - secondBytes;
      secondBytes = 0;
      r = v;
      rAtLoad = v;
      c.R7 = v & 0x80;
    }
    VELVZ80_INLINE bool LastSetFlags() const { return lastSetFlags; }
    VELVZ80_INLINE void FlagsWritten() { flagsWritten = true; }
    VELVZ80_INLINE void EndInstruction() { lastSetFlags = flagsWritten; }

    // ---- Cycles

    VELVZ80_INLINE uint32_t Delay(uint16_t a) { return c.D::ContentionDelay(Now(), a); }
    // Whether a is in a contended slot. The read entry is tested first: it
    // is the one a read of a has just loaded, and a slot that any flag
    // sends past it is rare.
    VELVZ80_INLINE bool Contended(uintptr_t a) const {
      return !Plain(m.load_[a >> 10]) && (m.flags_[a >> 10] & kSlotContended);
    }
    VELVZ80_INLINE void Tick(uint32_t n, uintptr_t a) {
      if constexpr (kContention) {
        if (Contended(a)) [[unlikely]] {
          if (n != 1 || internalContended) t += Delay(a);
        }
      }
      t += n;
    }
    VELVZ80_INLINE void TickN(uint32_t n, uintptr_t a) {
      if constexpr (kContention) {
        if (Contended(a) && internalContended) [[unlikely]] {
          for (uint32_t i = 0; i < n; ++i) t += Delay(a) + 1;
          return;
        }
      }
      t += n;
    }
    // Internal cycles with IR on the bus: its slot is I's.
    VELVZ80_INLINE void IChanged() {
      if constexpr (kContention) irContended = m.flags_[static_cast<uint32_t>(c.I) >> 2] & kSlotContended;
    }
    VELVZ80_INLINE bool ContendedIR() const { return irContended; }
    VELVZ80_INLINE void TickIR(uint32_t n) { TickAtIR<false>(n); }
    VELVZ80_INLINE void TickNIR(uint32_t n) { TickAtIR<true>(n); }
    // n T-states at IR as Tick (or TickN, repeated) counts them.
    template <bool repeated>
    VELVZ80_INLINE void TickAtIR(uint32_t n) {
      if constexpr (kContention) {
        if (ContendedIR()) [[unlikely]] {
          if constexpr (repeated) TickN(n, IR(*this));
          else Tick(n, IR(*this));
          return;
        }
      }
      t += n;
    }
    // A cycle of n T-states that reads a, in a slot whose flags ask for
    // more than the table (m1: an opcode fetch).
    VELVZ80_INLINE uint8_t ReadFull(uint16_t a, uint8_t f, uint32_t n, bool m1) {
      if constexpr (kContention) {
        if (f & kSlotContended) t += Delay(a);
      }
      t += n;
      if constexpr (kQuickFetch) {
        if (m1 && (f & (kSlotReadHook | kSlotWatch | kSlotFetchHook)) == kSlotFetchHook) {
          uint8_t v;
          const uint32_t fetches = c.D::QuickFetch(a, Now(), GetR(), QuickFetchesAllowed(a), v);
          if (fetches != 0) {
            // The NOPs before the last fetch, each with its boundary.
            const uint32_t nops = fetches - 1;
            pc = static_cast<uint16_t>(pc + nops);
            t += 4 * nops;
            r += nops;
            if (nops != 0) {
              if constexpr (kIntLineFromR) hookR = static_cast<uint8_t>(r);
              start = pc;
              lastSetFlags = false;
            }
            return v;
          }
        }
      }
      const uint8_t hooks = m1 ? (kSlotReadHook | kSlotFetchHook) : kSlotReadHook;
      if ((f & hooks) || ((f & kSlotWatch) && c.D::IsWatchedAddress(a))) {
        Store();
        const uint8_t v = HookedRead(c, a, m1);
        Load();
        return v;
      }
      const uint8_t v = m.read_[a >> 10][a & 0x3FF];
      if constexpr (kContention) {
        if (f & kSlotContended) c.D::OnContendedByte(v);
      }
      return v;
    }
    // How many fetches a QuickFetch at a (the counter after its first
    // fetch at t, R before it at r) may make: as many as there are
    // boundaries after them that the fast boundary would pass (the time left
    // to the end it tests, no interrupt from an INT line that follows R),
    // within a's slot.
    VELVZ80_INLINE uint32_t QuickFetchesAllowed(uint16_t a) const {
      if constexpr (kWatchedBoundaries) return 1;
      if (kIntLineFromR ? !BoundaryQuietBesidesIntLineAndCountdown(c) : !BoundaryQuietBesidesCountdown(c)) return 1;
      const int32_t left = static_cast<int32_t>(base - Now());
      if (left <= 0) return 1;
      uint32_t most = MemorySlots::kSize - (a & (MemorySlots::kSize - 1));
      most = std::min(most, static_cast<uint32_t>(left - 1) / 4 + 2);
      if constexpr (kIntLineFromR) {
        if (c.IFF1) {
          // The first boundary looks at the line the last one set, the
          // others at R at the boundary before them: r + 1 on.
          if (!(hookR & 0x40)) return 1;
          const uint32_t next = (r + 1) & 0x7F;
          const uint32_t high = (next & 0x40) ? 0x80 - next : 0;
          most = std::min(most, high + 2);
        }
      }
      return most;
    }
    // A page of the entry e at address a.
    static VELVZ80_INLINE const uint8_t* At(intptr_t e, uintptr_t a) {
      return reinterpret_cast<const uint8_t*>(e + a);
    }
    // ---- Memory through the slot entries (see MemorySlots): 0 in the low
    // bits, a page that needs nothing more; kContendedTag, a contended one
    // that needs nothing more (its delay and OnContendedByte here); kSlow,
    // the full path. pc may stand at 0x10000 (see pc): the entries there
    // are slow ones, and the full path wraps the address.

    static constexpr intptr_t kTags = MemorySlots::kSlow | MemorySlots::kContendedTag;
    static VELVZ80_INLINE bool Plain(intptr_t e) { return (e & kTags) == 0; }
    // A contended access of n T-states at a through the tagged entry e.
    VELVZ80_INLINE uint8_t ContendedRead(intptr_t e, uintptr_t a, uint32_t n) {
      if constexpr (kContention) t += Delay(static_cast<uint16_t>(a));
      t += n;
      const uint8_t v = *At(e - MemorySlots::kContendedTag, a);
      if constexpr (kContention) c.D::OnContendedByte(v);
      return v;
    }
    // A read whose entry is not a plain one.
    VELVZ80_INLINE uint8_t ReadSlow(intptr_t e, uintptr_t a, uint32_t n) {
      if (!(e & MemorySlots::kSlow)) return ContendedRead(e, a, n);
      return ReadFull(a, m.flags_[a >> 10], n, false);
    }
    VELVZ80_INLINE uint8_t Read(uintptr_t a) {
      const intptr_t e = m.load_[a >> 10];
      if (!Plain(e)) [[unlikely]] return ReadSlow(e, a, 3);
      t += 3;
      return *At(e, a);
    }
    // a:3r, a:1
    VELVZ80_INLINE uint8_t ReadTick(uintptr_t a) {
      const intptr_t e = m.load_[a >> 10];
      if (!Plain(e)) [[unlikely]] {
        if (!(e & MemorySlots::kSlow)) {
          // Both delays before the byte is noted (a byte store, which the
          // compiler must assume changes the delay table).
          if constexpr (kContention) {
            t += Delay(a) + 3;
            if (internalContended) t += Delay(a);
            t += 1;
          } else {
            t += 4;
          }
          const uint8_t v = *At(e - MemorySlots::kContendedTag, a);
          if constexpr (kContention) c.D::OnContendedByte(v);
          return v;
        }
        const uint8_t v = ReadFull(a, m.flags_[a >> 10], 3, false);
        if constexpr (kContention) {
          if ((m.flags_[a >> 10] & kSlotContended) && internalContended) t += Delay(a);
        }
        t += 1;
        return v;
      }
      t += 4;
      return *At(e, a);
    }
    // Both bytes from one load where they share a plain slot.
    VELVZ80_INLINE uint16_t ReadWord(uintptr_t a) {
      const intptr_t e = m.load_[a >> 10];
      if (Plain(e) && (a & 0x3FF) != 0x3FF) [[likely]] {
        t += 6;
        uint16_t v;
        std::memcpy(&v, At(e, a), 2);
        return v;
      }
      const uint8_t lo = Read(a);
      const uint8_t hi = Read(static_cast<uint16_t>(a + 1));
      return static_cast<uint16_t>(lo | (hi << 8));
    }
    // pc:3 (pc:3, pc+1:3)
    VELVZ80_INLINE uint8_t FetchByte() {
      const uintptr_t a = pc;
      const intptr_t e = m.load_[a >> 10];
      if (!Plain(e)) [[unlikely]] {
        const uint16_t at = static_cast<uint16_t>(a);
        pc = at + 1u;
        return ReadSlow(e, at, 3);
      }
      pc = a + 1;
      t += 3;
      return *At(e, a);
    }
    // pc:3, then n (2 or more) internal T-states at pc, which in a plain
    // slot are uncontended.
    VELVZ80_INLINE uint8_t FetchByteTick(uint32_t n) {
      const uintptr_t a = pc;
      const intptr_t e = m.load_[a >> 10];
      if (Plain(e)) [[likely]] {
        pc = a + 1;
        t += 3 + n;
        return *At(e, a);
      }
      const uint16_t at = static_cast<uint16_t>(a);
      pc = at + 1u;
      const uint8_t v = ReadSlow(e, at, 3);
      TickN(n, at);
      return v;
    }
    VELVZ80_INLINE uint16_t FetchWord() { return FetchWordTick(0); }
    // pc:3, pc+1:3, then n internal T-states at pc+1 (none for 0, 1 a
    // single one), which in a plain slot are uncontended.
    VELVZ80_INLINE uint16_t FetchWordTick(uint32_t n) {
      const uintptr_t a = pc;
      const intptr_t e = m.load_[a >> 10];
      if (Plain(e) && (a & 0x3FF) != 0x3FF) [[likely]] {
        pc = a + 2;
        t += 6 + n;
        uint16_t v;
        std::memcpy(&v, At(e, a), 2);
        return v;
      }
      const uint16_t at = static_cast<uint16_t>(a);
      pc = static_cast<uint16_t>(at + 2);
      const uint8_t lo = Read(at);
      const uint8_t hi = Read(static_cast<uint16_t>(at + 1));
      if (n == 1) Tick(1, static_cast<uint16_t>(at + 1));
      else if (n != 0) TickN(n, static_cast<uint16_t>(at + 1));
      return static_cast<uint16_t>(lo | (hi << 8));
    }
    VELVZ80_INLINE void WriteSlow(intptr_t e, uintptr_t a, uint8_t v) {
      if (!(e & MemorySlots::kSlow)) {
        if constexpr (kContention) t += Delay(a);
        t += 3;
        *const_cast<uint8_t*>(At(e - MemorySlots::kContendedTag, a)) = v;
        if constexpr (kContention) c.D::OnContendedByte(v);
        return;
      }
      const uint8_t f = m.flags_[a >> 10];
      if constexpr (kContention) {
        if (f & kSlotContended) t += Delay(a);
      }
      t += 3;
      if ((f & kSlotWriteHook) || ((f & kSlotWriteWatch) && c.D::IsWatchedWrite(static_cast<uint16_t>(a)))) {
        Store();
        HookedWrite(c, a, v);
        Load();
        return;
      }
      m.write_[a >> 10][a & 0x3FF] = v;
      if constexpr (kContention) {
        if (f & kSlotContended) c.D::OnContendedByte(v);
      }
    }
    VELVZ80_INLINE void Write(uintptr_t a, uint8_t v) {
      const intptr_t e = m.store_[a >> 10];
      if (!Plain(e)) [[unlikely]] {
        WriteSlow(e, a, v);
        return;
      }
      t += 3;
      *const_cast<uint8_t*>(At(e, a)) = v;
    }
    VELVZ80_INLINE bool WordStore(uintptr_t a, uint16_t v) {
      const intptr_t e = m.store_[a >> 10];
      if (Plain(e) && (a & 0x3FF) != 0x3FF) [[likely]] {
        t += 6;
        std::memcpy(const_cast<uint8_t*>(At(e, a)), &v, 2);
        return true;
      }
      return false;
    }
    VELVZ80_INLINE void WriteWord(uintptr_t a, uint16_t v) {
      if (WordStore(a, v)) return;
      Write(a, static_cast<uint8_t>(v));
      Write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
    }
    VELVZ80_INLINE void WriteWordDown(uintptr_t a, uint16_t v) {
      if (WordStore(a, v)) return;
      Write(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v >> 8));
      Write(a, static_cast<uint8_t>(v));
    }
    // An opcode fetch (M1) at pc whose entry e is not a plain one.
    VELVZ80_INLINE uint8_t FetchSlow(intptr_t e) {
      if (!(e & MemorySlots::kSlow)) return ContendedRead(e, pc, 4);
      pc &= 0xFFFF;
      return ReadFull(static_cast<uint16_t>(pc), m.flags_[pc >> 10], 4, true);  // may run NOPs first
    }
    VELVZ80_INLINE uint8_t FetchOpcode() {
      flagsWritten = false;
      const intptr_t e = m.fetch_[pc >> 10];
      uint8_t op;
      if (!Plain(e)) [[unlikely]] {
        op = FetchSlow(e);
      } else {
        t += 4;
        op = *At(e, pc);
      }
      ++pc;
      ++r;
      return op;
    }
    VELVZ80_INLINE uint8_t FetchSecondByte() {
      const uintptr_t a = pc;
      const intptr_t e = m.load_[a >> 10];
      uint8_t op;
      if (!Plain(e)) [[unlikely]] {
        const uint16_t at = static_cast<uint16_t>(a);
        op = ReadSlow(e, at, 4);
        pc = at + 1u;
      } else {
        t += 4;
        op = *At(e, a);
        pc = a + 1;
      }
      ++r;
      ++secondBytes;
      return op;
    }
    // More turns of LDIR (step 1) or LDDR (step -1) after one that repeated
    // (out of line, on values: the run's registers stay its own).
    template <int step>
    VELVZ80_INLINE void RepeatCopy(uint8_t opcode) {
      const RunTurns done =
          Z80Engine::RepeatCopyTurns<step>(c, m, {base, t, r, pc, start, secondBytes}, opcode, internalContended);
      t = done.t;
      r = done.r;
      pc = done.pc;
      start = done.start;
      secondBytes = done.secondBytes;
    }
    // After a JR Z or JR NZ (opcode) that jumped back by four bytes: more
    // turns of the loop, if a BIT b,(HL) stands there (see BitWaitTurns).
    VELVZ80_INLINE void BitWait(uint8_t opcode) {
      if (pc + 2 != start) return;
      RunTurns s{base, t, r, pc, start, secondBytes};
      flagsWritten = Z80Engine::BitWaitTurns(c, m, s, opcode, internalContended);
      t = s.t;
      r = s.r;
      pc = s.pc;
      start = s.start;
      secondBytes = s.secondBytes;
    }
    template <class F>
    VELVZ80_INLINE decltype(auto) Call(F&& f) {
      Store();
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        Load();
      } else {
        auto v = f();
        Load();
        return v;
      }
    }
    // An input instruction's port read: the class's short path first
    // (kQuickPortRead), on the locals as they are.
    VELVZ80_INLINE uint8_t In(uint16_t port) {
      if constexpr (kQuickPortRead) {
        uint32_t now = Now();
        uint8_t v;
        if (c.D::QuickReadPort(port, static_cast<uint16_t>(start), now, v)) {
          t += now - Now();
          return v;
        }
      }
      return Call([&] { return HookIn(c, port); });
    }
  };

  // Locals::end while a countdown is active, at a boundary: 4 T-states
  // for each fetch left, or the run's end if that comes first (out of line:
  // only replays have a countdown).
  [[gnu::noinline]] static uint32_t CountdownBound(const D& c, uint32_t runEnd) {
    const int32_t left = static_cast<int32_t>(runEnd - c.TStates);
    if (left <= 0) return runEnd;
    if (c.Countdown <= 0) return c.TStates;
    const uint64_t most = 4 * static_cast<uint64_t>(c.Countdown);
    return most >= static_cast<uint32_t>(left) ? runEnd : c.TStates + static_cast<uint32_t>(most);
  }

  // The hooked accesses of the Locals run, out of line: the state is in the
  // fields when they are called.
  [[gnu::noinline]] static uint8_t HookedRead(D& c, uint16_t a, bool m1) {
    if (!m1) return HookRead(c, a);
    c.M1Line = 0;
    const uint8_t v = HookRead(c, a);
    c.M1Line = 1;
    return v;
  }
  [[gnu::noinline]] static void HookedWrite(D& c, uint16_t a, uint8_t v) { HookWrite(c, a, v); }

  // The part of the Locals run's state the turns of LDIR and LDDR, and of a
  // loop waiting on a bit, change (base only read).
  struct RunTurns {
    uint32_t base, t, r;
    uintptr_t pc, start;
    uint32_t secondBytes;
  };
  // More turns of LDIR (step 1) or LDDR (step -1) after one that repeated,
  // each as its boundary, its two fetches and its body would run it, cycle by
  // cycle, for as long as nothing could make a turn differ from that: time
  // left (and a quiet boundary word), the instruction still at PC, and its
  // fetches, the byte read and the byte written all in slots that need no
  // more than their entries (a contended one adds its delay here, as the
  // internal cycles at DE do). Only the last turn's flags stay.
  template <int step>
  [[gnu::noinline]] static RunTurns RepeatCopyTurns(D& c, const MemorySlots& m, RunTurns s,
                                                     uint8_t opcode, bool internal) {
    // A cycle of n T-states at a through the entry e (plain or contended).
    const auto cycle = [&](intptr_t e, uintptr_t a, uint32_t n) {
      if constexpr (kContention) {
        if (e & MemorySlots::kContendedTag) s.t += c.D::ContentionDelay(s.base + s.t, static_cast<uint16_t>(a));
      }
      s.t += n;
      return Locals::At(e & ~MemorySlots::kContendedTag, a);
    };
    const auto internalCycles = [&](intptr_t e, uintptr_t a, uint32_t n) {
      if constexpr (kContention) {
        if ((e & MemorySlots::kContendedTag) && internal) {
          for (uint32_t i = 0; i < n; ++i) s.t += c.D::ContentionDelay(s.base + s.t, static_cast<uint16_t>(a)) + 1;
          return;
        }
      }
      s.t += n;
    };
    const auto contended = [&](intptr_t e, uint8_t v) {
      if constexpr (kContention) {
        if (e & MemorySlots::kContendedTag) c.D::OnContendedByte(v);
      }
    };
    for (;;) {
      if (static_cast<int32_t>(s.t) >= 0) return s;
      const uintptr_t at = s.pc;  // the ED prefix again
      const uintptr_t second = (at + 1) & 0xFFFF;
      const uint32_t hl = c.HL.W, de = c.DE.W;
      const intptr_t code = m.fetch_[at >> 10], code2 = m.load_[second >> 10];
      const intptr_t from = m.load_[hl >> 10], to = m.store_[de >> 10], near = m.load_[de >> 10];
      if ((code | code2 | from | to | near) & MemorySlots::kSlow) return s;
      if (*Locals::At(code & ~MemorySlots::kContendedTag, at) != 0xED ||
          *Locals::At(code2 & ~MemorySlots::kContendedTag, second) != opcode) {
        return s;
      }
      s.start = at;
      cycle(code, at, 4);
      contended(code, 0xED);
      cycle(code2, second, 4);
      contended(code2, opcode);
      s.r += 2;
      ++s.secondBytes;
      const uint8_t v = *cycle(from, hl, 3);
      contended(from, v);
      *const_cast<uint8_t*>(cycle(to, de, 3)) = v;
      contended(to, v);
      internalCycles(near, de, 2);
      c.HL.W = static_cast<uint16_t>(hl + step);
      c.DE.W = static_cast<uint16_t>(de + step);
      const uint16_t bc = static_cast<uint16_t>(c.BC.W - 1);
      c.BC.W = bc;
      const unsigned n = v + c.AF.Hi();
      const uint8_t f = static_cast<uint8_t>((c.AF.Lo() & 0xC1) | (bc ? Z80::kFlagPV : 0) |
                                             ((n & 0x02) << 4) | (n & 0x08));
      if (bc == 0) {
        c.AF.Lo() = f;
        s.pc = (at + 2) & 0xFFFF;
        return s;
      }
      c.AF.Lo() = static_cast<uint8_t>((f & ~0x28) | ((at >> 8) & 0x28));
      internalCycles(near, de, 5);
      c.WZ = static_cast<uint16_t>(at + 1);
    }
  }

  // More turns of a loop that waits on one bit of a byte in memory,
  //   at:   BIT b,(HL)
  //         JR Z,at   (JR NZ,at: waiting for the bit to clear)
  // entered at its BIT (s.pc) just after the JR (opcode) jumped there: each
  // turn as its boundaries, fetches and cycles would run it, for as long as
  // the run has time left (and a quiet boundary word). Nothing in the loop
  // writes memory or changes HL, so the byte stays the one that keeps it
  // turning, and F and WZ what every turn makes them; only the T-states, R
  // and the counters move. The code must stand in slots that need no more
  // than their entries and are not contended; the byte may be contended.
  // Answers whether the run stopped after a BIT (rather than after a JR).
  [[gnu::noinline]] static bool BitWaitTurns(D& c, const MemorySlots& m, RunTurns& s, uint8_t opcode,
                                             bool internal) {
    const uintptr_t at = s.pc;
    if ((at >> 10) != ((at + 3) >> 10)) return false;
    const intptr_t code = m.fetch_[at >> 10], second = m.load_[at >> 10];
    if ((code | second) & Locals::kTags) return false;
    const uint8_t bit = *Locals::At(second, at + 1);
    if (*Locals::At(code, at) != 0xCB || (bit & 0xC7) != 0x46) return false;
    const uint16_t hl = c.HL.W;
    const intptr_t from = m.load_[hl >> 10];
    if (from & MemorySlots::kSlow) return false;
    const uint8_t v = *Locals::At(from & ~MemorySlots::kContendedTag, hl);
    const uint8_t mask = static_cast<uint8_t>(1u << ((bit >> 3) & 7));
    if (((v & mask) != 0) != (opcode == 0x20)) return false;
    if (static_cast<int32_t>(s.t) >= 0) return false;
    [[maybe_unused]] const bool contended = (from & MemorySlots::kContendedTag) != 0;
    if constexpr (kContention) {
      if (contended) c.D::OnContendedByte(v);
    }
    // BIT b,(HL): bits 5 and 3 from WZ, which the JR set to at.
    F(c) = static_cast<uint8_t>(flags::kBit[v & mask] | (F(c) & Z80::kFlagC) | ((at >> 8) & 0x28));
    // The turns on locals, with no store in the loop: nothing the delays
    // are read through need be read again.
    const uint32_t base = s.base;
    uint32_t t = s.t, turns = 0;
    bool afterBit = false;
    for (;;) {
      // CB, the second byte, then (HL):3 and HL:1.
      t += 8;
      if constexpr (kContention) {
        if (contended) {
          // A delay is added only where there is one: between the windows
          // of contention the turns then follow each other without waiting
          // for the table (the empty statement keeps the branch a branch).
          const auto delay = [&] {
            const uint32_t d = c.D::ContentionDelay(base + t, hl);
            if (d != 0) {
              t += d;
              asm volatile("" : "+r"(t));
            }
          };
          delay();
          t += 3;
          if (internal) delay();
          t += 1;
        } else {
          t += 4;
        }
      } else {
        t += 4;
      }
      ++turns;
      if (static_cast<int32_t>(t) >= 0) {
        afterBit = true;
        break;
      }
      // The JR: its opcode, the displacement and five internal T-states.
      t += 12;
      if (static_cast<int32_t>(t) >= 0) break;
    }
    s.t = t;
    s.r += 3 * turns - (afterBit ? 1 : 0);
    s.secondBytes += turns;
    s.start = afterBit ? at : at + 2;
    s.pc = afterBit ? at + 2 : at;
    return afterBit;
  }

  // ---- Bus cycles ---------------------------------------------------------

  // pc:3
  template <class X>
  static VELVZ80_INLINE uint8_t FetchByte(X& x) {
    return x.FetchByte();
  }
  // pc:3, pc:3
  template <class X>
  static VELVZ80_INLINE uint16_t FetchWord(X& x) {
    return x.FetchWord();
  }
  // sp:3r, sp+1:3r
  template <class X>
  static VELVZ80_INLINE uint16_t Pop(X& x) {
    D& c = x.c;
    const uint16_t v = x.ReadWord(c.SP);
    c.SP = static_cast<uint16_t>(c.SP + 2);
    return v;
  }
  // sp-1:3w, sp-2:3w; SP steps down before each write, as the hooks see it.
  template <class X>
  static VELVZ80_INLINE void Push(X& x, uint16_t v) {
    D& c = x.c;
    const uint16_t sp = static_cast<uint16_t>(c.SP - 2);
    if constexpr (std::is_same_v<X, Locals>) {
      if (x.WordStore(sp, v)) [[likely]] {
        c.SP = sp;
        return;
      }
    }
    c.SP = static_cast<uint16_t>(sp + 1);
    x.Write(c.SP, static_cast<uint8_t>(v >> 8));
    c.SP = sp;
    x.Write(sp, static_cast<uint8_t>(v));
  }

  // ---- Registers ----------------------------------------------------------

  // HL, or IX/IY under a DD/FD prefix.
  template <int S>
  static VELVZ80_INLINE RegPair& XY(D& c) {
    if constexpr (S == 0) return c.HL;
    else if constexpr (S == 1) return c.IX;
    else return c.IY;
  }
  // 8-bit register by its 3-bit code (not 6); H and L become the index
  // halves under a prefix.
  template <int S, int r>
  static VELVZ80_INLINE uint8_t& Reg(D& c) {
    static_assert(r != 6);
    if constexpr (r == 0) return c.BC.Hi();
    else if constexpr (r == 1) return c.BC.Lo();
    else if constexpr (r == 2) return c.DE.Hi();
    else if constexpr (r == 3) return c.DE.Lo();
    else if constexpr (r == 4) return XY<S>(c).Hi();
    else if constexpr (r == 5) return XY<S>(c).Lo();
    else return c.AF.Hi();
  }
  // 16-bit register by its 2-bit code: BC, DE, HL/IX/IY, SP (or AF).
  template <int S, int p, bool af>
  static VELVZ80_INLINE uint16_t& Pair(D& c) {
    if constexpr (p == 0) return c.BC.W;
    else if constexpr (p == 1) return c.DE.W;
    else if constexpr (p == 2) return XY<S>(c).W;
    else if constexpr (af) return c.AF.W;
    else return c.SP;
  }
  static VELVZ80_INLINE uint8_t& A(D& c) { return c.AF.Hi(); }
  static VELVZ80_INLINE uint8_t& F(D& c) { return c.AF.Lo(); }
  template <class X>
  static VELVZ80_INLINE void SetF(X& x, unsigned f) {
    x.c.AF.Lo() = static_cast<uint8_t>(f);
    x.FlagsWritten();
  }
  template <class X>
  static VELVZ80_INLINE uint16_t IR(const X& x) {
    return static_cast<uint16_t>((x.c.I << 8) | x.GetR());
  }
  template <int cc>
  static VELVZ80_INLINE bool Cond(D& c) {
    uint8_t f = F(c);
    if constexpr (cc == 0) return !(f & Z80::kFlagZ);
    else if constexpr (cc == 1) return f & Z80::kFlagZ;
    else if constexpr (cc == 2) return !(f & Z80::kFlagC);
    else if constexpr (cc == 3) return f & Z80::kFlagC;
    else if constexpr (cc == 4) return !(f & Z80::kFlagPV);
    else if constexpr (cc == 5) return f & Z80::kFlagPV;
    else if constexpr (cc == 6) return !(f & Z80::kFlagS);
    else return f & Z80::kFlagS;
  }

  // ---- Run loop, instruction frame, interrupts ----------------------------

  static uint32_t Execute(D& c, uint32_t count);
  // What an instruction's end found at the boundary after it (the run of a
  // class without a slot table).
  enum : int { kBoundaryFetched, kBoundaryExit, kBoundarySlow };
  // The ordinary boundary, with the next opcode fetched into op; otherwise
  // kBoundarySlow (nothing done) or kBoundaryExit (OnBeforeInstruction asked
  // to stop before the instruction).
  static VELVZ80_INLINE int FastBoundary(D& c, uint32_t count, uint8_t& op);
  static VELVZ80_INLINE void Step(D& c);
  static bool Accept(D& c);
  // At a boundary of the general loop where a HALT cycle is due (kLocal):
  // runs as many HALT cycles at once as the loop would have run one by one
  // with nothing happening between them, and says whether it could.
  static VELVZ80_INLINE bool HaltCycles(D& c, uint32_t count);
  // Whether the ordinary boundary may leave OnBeforeInstruction out (the
  // class calls it only for breakpoints, and InstructionHookArmed sends
  // every boundary round the general loop while they are enabled).
  static constexpr bool kHookOnlyWhenArmed =
      kStatic && (D::kBeforeInstructionOnlyWhenArmed || kLocal);
  // The boundary word (IntLine, Halted, NMIPending, CountdownActive,
  // ExitRequested, InstructionHookArmed, PostEI and AfterLdAIR) as it reads
  // when none of them asks for the general loop: IntLine high, the rest 0.
  static constexpr uint64_t kQuietBoundary = static_cast<uint8_t>(LineState::high);
  static VELVZ80_INLINE uint64_t BoundaryWord(const D& c) {
    const Z80& z = c;
    static_assert(sizeof(bool) == 1 && sizeof(LineState) == 1);
    uint64_t word;
    std::memcpy(&word, &z.IntLine, sizeof word);
    return word;
  }
  static VELVZ80_INLINE bool BoundaryQuiet(const D& c) { return BoundaryWord(c) == kQuietBoundary; }
  // The byte of CountdownActive in the word (the run with a slot table
  // bounds its time by the countdown instead, see Locals::end).
  static VELVZ80_INLINE uint64_t CountdownByte(const D& c) {
    const Z80& z = c;
    const auto at = reinterpret_cast<const char*>(&z.CountdownActive) - reinterpret_cast<const char*>(&z.IntLine);
    return uint64_t{0xFF} << (8 * at);
  }
  static VELVZ80_INLINE bool BoundaryQuietBesidesCountdown(const D& c) {
    return (BoundaryWord(c) & ~CountdownByte(c)) == kQuietBoundary;
  }
  static VELVZ80_INLINE bool BoundaryQuietBesidesIntLineAndCountdown(const D& c) {
    return ((BoundaryWord(c) & ~CountdownByte(c)) >> 8) == 0;
  }
  // The other opcode sets differ from the unprefixed one under DD/FD only
  // where HL, H, L or (HL) is involved.
  static constexpr bool UsesIndex(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    switch (x) {
      case 1:
        return op != 0x76 && (y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6);
      case 2:
        return z == 4 || z == 5 || z == 6;
      case 0:
        return (z == 1 && (y == 4 || (y & 1) != 0)) || op == 0x22 || op == 0x2A ||
               (z == 3 && (y >> 1) == 2) || ((z == 4 || z == 5 || z == 6) && (y == 4 || y == 5 || y == 6));
      default:
        return op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
    }
  }
  // The ED opcodes that are instructions; the rest are 8 T-state no-ops.
  static constexpr bool IsEDInstruction(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    return x == 1 || (x == 2 && y >= 4 && z <= 3);
  }
  // Cheap test in front of Accept: nothing can be taken without these.
  static VELVZ80_INLINE bool MayAccept(const D& c) {
    return c.NMIPending || c.IntLine == LineState::low;
  }

  // ---- Instructions -------------------------------------------------------

  template <int S>
  static void Dispatch(Members& x, uint8_t op);
  template <class X, int S, int op>
  static VELVZ80_INLINE void Op(X& x);

  // The address of an (HL) operand: HL, or IX/IY + d (d read here) with the
  // 5 internal T-states of the addition.
  template <int S, class X>
  static VELVZ80_INLINE uint16_t OperandAddress(X& x) {
    D& c = x.c;
    if constexpr (S == 0) {
      return c.HL.W;
    } else {
      int8_t d = static_cast<int8_t>(x.FetchByteTick(5));
      uint16_t a = static_cast<uint16_t>(XY<S>(c).W + d);
      c.WZ = a;
      return a;
    }
  }

  template <int y, class X>
  static VELVZ80_INLINE void Alu(X& x, uint8_t v);
  template <class X>
  static VELVZ80_INLINE uint8_t Inc8(X& x, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    SetF(x, flags::kInc[r] | (F(x.c) & Z80::kFlagC));
    return r;
  }
  template <class X>
  static VELVZ80_INLINE uint8_t Dec8(X& x, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    SetF(x, flags::kDec[r] | (F(x.c) & Z80::kFlagC));
    return r;
  }
  template <class X>
  static VELVZ80_INLINE void Add16(X& x, uint16_t& dst, uint16_t v) {
    uint32_t s = static_cast<uint32_t>(dst) + v;
    SetF(x, (F(x.c) & 0xC4) | (((dst ^ v ^ s) >> 8) & 0x10) | ((s >> 8) & 0x28) | (s >> 16));
    x.c.WZ = static_cast<uint16_t>(dst + 1);
    dst = static_cast<uint16_t>(s);
  }
  template <class X>
  static VELVZ80_INLINE void JumpRelative(X& x) {
    int8_t d = static_cast<int8_t>(x.FetchByteTick(5));
    x.PC() = static_cast<uint16_t>(x.PC() + d);
    x.c.WZ = x.PC();
  }
  template <class X>
  static VELVZ80_INLINE void SkipRelative(X& x) {
    x.Tick(3, x.PC());
    x.PC() = static_cast<uint16_t>(x.PC() + 1);
  }
  template <class X>
  static VELVZ80_INLINE void Daa(X& x);

  // CB, DDCB/FDCB and ED groups (z80_engine_prefixed.h).
  static void GroupCB(Members& x);
  template <int S>
  static void GroupIndexedCB(Members& x);
  static void GroupED(Members& x, uint16_t edAddress);
  template <int op, class X>
  static VELVZ80_INLINE uint8_t Rotate(X& x, uint8_t v);
  template <class X, int op>
  static VELVZ80_INLINE void CBOp(X& x);
  template <class X, int op>
  static VELVZ80_INLINE void IndexedCBOp(X& x, uint16_t a);
  template <class X, int op>
  static VELVZ80_INLINE void EDOp(X& x, uint16_t edAddress);
  template <class X>
  static VELVZ80_INLINE void BlockRepeat(X& x, uint16_t a) {
    D& c = x.c;
    F(c) = static_cast<uint8_t>((F(c) & ~0x28) | ((x.StartPC() >> 8) & 0x28));
    x.TickN(5, a);
    x.PC() = static_cast<uint16_t>(x.PC() - 2);
    c.WZ = static_cast<uint16_t>(x.PC() + 1);
  }
  template <class X>
  static VELVZ80_INLINE void BlockIOFlags(X& x, uint8_t v, unsigned k) {
    uint8_t b = x.c.BC.Hi();
    SetF(x, flags::kSZ53[b] | (k > 255 ? 0x11 : 0) | flags::kParity[(k & 7) ^ b] |
                ((v & 0x80) ? Z80::kFlagN : 0));
  }
  static VELVZ80_INLINE void BlockIORepeatFlags(D& c, uint8_t v, unsigned k);
};

// ---------------------------------------------------------------------------

template <class D>
uint32_t Z80Engine<D>::Execute(D& c, uint32_t count) {
  if (static_cast<uint64_t>(c.TStates) + count > 0xFFFFFFFFull) c.TStates = 0;
  if (c.WaitLine == LineState::low) {
    c.TStates += count;
    return count;
  }
  c.StartTStates = c.TStates;
  c.TargetTStates = c.TStates + count;
  c.StopState = Z80State::running;
  c.StopBreakpointId = 0;
  c.ExitRequested = false;
  const uint32_t start = c.StartTStates;
  // The fast boundary's test of the end: the run's last instruction ends at
  // most a few T-states past it, so the difference's sign tells (a count of
  // 2^31 or more only sends more boundaries round the general loop, which
  // tests exactly).
  [[maybe_unused]] const uint32_t end = start + count;
  uint32_t prefixRun = 0;
  uint8_t op = 0;
  uint8_t pendingSelector = 0;  // the prefix left pending when a run stops after one
  uint16_t edAddress = 0;       // the address of an ED prefix
  uint16_t indexedAddress = 0;  // IX/IY + d of a DDCB/FDCB instruction
  using X = std::conditional_t<kLocal, Locals, Members>;
  X x = [&] {
    if constexpr (kLocal) return Locals(c, *c.memorySlots_, end);
    else return Members{c};
  }();

  // Every instruction is threaded: each opcode set has its own table of
  // entry points, and every instruction ends with its own test for an
  // ordinary boundary and its own jump to the next instruction, which keeps
  // the jumps predictable. A prefix fetches the next byte and jumps through
  // its set's table. Anything out of the ordinary at a boundary (the end of
  // the run, a stop request, an armed countdown that may have run out, a
  // possible interrupt, HALT, a prefix left pending by Step) goes round the
  // general loop below. (Without a slot table an armed countdown sends every
  // boundary there; with one the run bounds its time by the fetches left,
  // see Locals::end.)
  //
  // The DD and FD tables send every opcode that does not involve HL, H, L
  // or (HL) to the unprefixed handler: the prefix changes nothing there.
  static const void* const kHandlers[256] = {
#define VELVZ80_HANDLER_ADDRESS(n)         \
  (n) == 0xCB   ? &&group_cb               \
  : (n) == 0xED ? &&group_ed               \
  : (n) == 0xDD ? &&prefix_dd_first        \
  : (n) == 0xFD ? &&prefix_fd_first        \
                : &&op_##n,
      VELVZ80_X256(VELVZ80_HANDLER_ADDRESS)
#undef VELVZ80_HANDLER_ADDRESS
  };
  static const void* const kHandlersDD[256] = {
#define VELVZ80_HANDLER_ADDRESS(n)         \
  (n) == 0xCB   ? &&indexed_cb_ix          \
  : (n) == 0xED ? &&group_ed               \
  : (n) == 0xDD ? &&prefix_dd              \
  : (n) == 0xFD ? &&prefix_fd              \
  : UsesIndex(n) ? &&dd_##n                \
                : &&op_##n,
      VELVZ80_X256(VELVZ80_HANDLER_ADDRESS)
#undef VELVZ80_HANDLER_ADDRESS
  };
  static const void* const kHandlersFD[256] = {
#define VELVZ80_HANDLER_ADDRESS(n)         \
  (n) == 0xCB   ? &&indexed_cb_iy          \
  : (n) == 0xED ? &&group_ed               \
  : (n) == 0xDD ? &&prefix_dd              \
  : (n) == 0xFD ? &&prefix_fd              \
  : UsesIndex(n) ? &&fd_##n                \
                : &&op_##n,
      VELVZ80_X256(VELVZ80_HANDLER_ADDRESS)
#undef VELVZ80_HANDLER_ADDRESS
  };
  static const void* const kHandlersCB[256] = {
#define VELVZ80_HANDLER_ADDRESS(n) &&cb_##n,
      VELVZ80_X256(VELVZ80_HANDLER_ADDRESS)
#undef VELVZ80_HANDLER_ADDRESS
  };
  static const void* const kHandlersIndexedCB[256] = {
#define VELVZ80_HANDLER_ADDRESS(n) &&xycb_##n,
      VELVZ80_X256(VELVZ80_HANDLER_ADDRESS)
#undef VELVZ80_HANDLER_ADDRESS
  };
  static const void* const kHandlersED[256] = {
#define VELVZ80_HANDLER_ADDRESS(n) IsEDInstruction(n) ? &&ed_##n : &&ed_none,
      VELVZ80_X256(VELVZ80_HANDLER_ADDRESS)
#undef VELVZ80_HANDLER_ADDRESS
  };

  // The ordinary boundary. With a slot table: the run still has time and
  // the boundary word was quiet when last looked at (both in one compare,
  // see Locals::end), no interrupt can be taken (kIntLineFromR: the INT line
  // as the hook would have set it at the last boundary) and the fetch needs
  // no more than its slot's entry; then the opcode fetch. A fetch that
  // needs more goes to fetch_slow (a watched boundary leaves there); the
  // rest writes the locals back and goes round the general loop.
#define VELVZ80_BOUNDARY                                                            \
  if constexpr (kLocal) {                                                           \
    if (static_cast<int32_t>(x.t) >= 0) goto leave;                                 \
    if constexpr (kIntLineFromR) {                                                  \
      if (!(x.hookR & 0x40) && c.IFF1) goto leave;                                  \
    }                                                                               \
    const intptr_t e = x.m.fetch_[x.pc >> 10];                                      \
    if (!Locals::Plain(e)) goto fetch_slow;                                         \
    if constexpr (kIntLineFromR) x.hookR = static_cast<uint8_t>(x.r);              \
    x.start = x.pc;                                                                 \
    x.t += 4;                                                                       \
    const uint8_t next = *Locals::At(e, x.start);                                   \
    x.pc = x.start + 1;                                                             \
    ++x.r;                                                                          \
    goto *kHandlers[next];                                                          \
  } else {                                                                          \
    switch (FastBoundary(c, count, op)) {                                           \
      case kBoundaryFetched:                                                        \
        goto *kHandlers[op];                                                        \
      case kBoundaryExit:                                                           \
        c.StopState = Z80State::exit_requested;                                     \
        return c.TStates - c.StartTStates;                                          \
      default:                                                                      \
        goto boundary;                                                              \
    }                                                                               \
  }
#define VELVZ80_NEXT   \
  x.EndInstruction();  \
  VELVZ80_BOUNDARY

  // A prefix left pending by Step goes round the general loop.
  if (c.IndexSelector != 0) goto boundary;
  x.Enter();
  VELVZ80_BOUNDARY

  // The ordinary boundary's fetch that needs more than its slot's entry.
fetch_slow: __attribute__((unused));
  if constexpr (kLocal) {
    x.pc &= 0xFFFF;
    if constexpr (kWatchedBoundaries) {
      if ((x.m.flags_[x.pc >> 10] & kSlotBoundary) && c.D::IsWatchedBoundary(x.pc)) goto leave;
    }
    if constexpr (kIntLineFromR) x.hookR = static_cast<uint8_t>(x.r);
    x.start = x.pc;
    const uint8_t next = x.FetchOpcode();
    goto *kHandlers[next];
  }

leave: __attribute__((unused));
  x.Leave();
boundary:
  // The general loop, on the processor's fields: one prefix byte, one
  // interrupt, one HALT cycle or one instruction per pass. The counter never
  // passes below the start of the run unless it wrapped past 2^32 in the
  // run's last instruction; stop then rather than run on for another 2^32
  // T-states.
  if (c.IndexSelector != 0) {
    // Nothing may come between a prefix and the byte it prefixes.
    if (prefixRun >= Z80::kMaxPrefixRun || c.TStates < c.StartTStates) goto done;
    Step(c);
    prefixRun = c.IndexSelector != 0 ? prefixRun + 1 : 0;
    goto boundary;
  }
  // One compare for both ends: the run is over once the counter has left
  // [start, target), upwards or by wrapping.
  if (static_cast<uint32_t>(c.TStates - c.StartTStates) >= count) goto done;
  if (c.ExitRequested) {
    c.StopState = Z80State::exit_requested;
    return c.TStates - c.StartTStates;
  }
  if (c.CountdownActive && c.Countdown <= 0) {
    c.Countdown = 0;
    c.CountdownActive = false;
    c.StopState = Z80State::r_countdown_zero;
    goto done;
  }
  c.InstructionStartPC = c.PC;
  if (MayAccept(c) && Accept(c)) {
    if (c.ExitRequested) {
      c.StopState = Z80State::exit_requested;
      goto done;
    }
    goto boundary;
  }
  HookBeforeInstruction(c, c.PC);
  if (c.ExitRequested) {
    c.StopState = Z80State::exit_requested;
    return c.TStates - c.StartTStates;
  }
  if (!c.Halted) {
    if constexpr (kLocal) {
      // The threaded run never clears these: an instruction that sets one
      // sends the next boundary here.
      c.AfterLdAIR = false;
      c.PostEI = false;
    }
    x.Enter();
    const uint8_t next = x.FetchOpcode();
    goto *kHandlers[next];
  }
  if constexpr (kLocal) {
    if (HaltCycles(c, count)) goto boundary;
  }
  Step(c);
  goto boundary;

  // The unprefixed instructions, and the DD/FD ones that differ from them.
#define VELVZ80_HANDLER(n)                                \
  op_##n:                                                 \
  if constexpr (n == 0xCB || n == 0xDD || n == 0xED || n == 0xFD) { \
    __builtin_unreachable();                              \
  } else {                                                \
    x.BeginHandler();                                     \
    Op<X, 0, n>(x);                                       \
    if constexpr (kLocal && !kIntLineFromR && (n == 0x20 || n == 0x28)) x.BitWait(n); \
    VELVZ80_NEXT                                          \
  }                                                       \
  dd_##n:                                                 \
  if constexpr (!UsesIndex(n)) {                          \
    __builtin_unreachable();                              \
  } else {                                                \
    x.BeginHandler();                                     \
    Op<X, 1, n>(x);                                       \
    VELVZ80_NEXT                                          \
  }                                                       \
  fd_##n:                                                 \
  if constexpr (!UsesIndex(n)) {                          \
    __builtin_unreachable();                              \
  } else {                                                \
    x.BeginHandler();                                     \
    Op<X, 2, n>(x);                                       \
    VELVZ80_NEXT                                          \
  }
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER

  // DD and FD: the byte after the prefix is fetched as an opcode (M1, R
  // counted) and decoded through the prefix's own table. Nothing comes
  // between a prefix and the byte it prefixes; a long run of prefixes stops
  // the run with the last one pending, as does a counter that wrapped. The
  // length of a run of prefixes is counted from the first one, which
  // follows a boundary that found time left: only the prefixes after it
  // look.
prefix_dd_first:
  prefixRun = 1;
  x.EndPrefix();
  {
    const uint8_t next = x.FetchOpcode();
    goto *kHandlersDD[next];
  }
prefix_dd:
  ++prefixRun;
  x.EndPrefix();
  if (prefixRun >= Z80::kMaxPrefixRun || x.T() < start) {
    x.Leave();
    pendingSelector = 1;
    goto done;
  }
  {
    const uint8_t next = x.FetchOpcode();
    goto *kHandlersDD[next];
  }

prefix_fd_first:
  prefixRun = 1;
  x.EndPrefix();
  {
    const uint8_t next = x.FetchOpcode();
    goto *kHandlersFD[next];
  }
prefix_fd:
  ++prefixRun;
  x.EndPrefix();
  if (prefixRun >= Z80::kMaxPrefixRun || x.T() < start) {
    x.Leave();
    pendingSelector = 2;
    goto done;
  }
  {
    const uint8_t next = x.FetchOpcode();
    goto *kHandlersFD[next];
  }

  // CB: the second byte is a 4 T-state fetch that counts R.
group_cb:
  x.BeginHandler();
  {
    const uint8_t next = x.FetchSecondByte();
    goto *kHandlersCB[next];
  }
#define VELVZ80_HANDLER(n)                                \
  cb_##n:                                                 \
  x.BeginHandler();                                       \
  CBOp<X, n>(x);                                          \
  VELVZ80_NEXT
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER

  // DD CB d op / FD CB d op: the displacement and the opcode are plain reads,
  // then two internal T-states.
indexed_cb_ix : {
  x.BeginHandler();
  const uint16_t w = x.FetchWordTick(2);
  indexedAddress = static_cast<uint16_t>(c.IX.W + static_cast<int8_t>(w & 0xFF));
  c.WZ = indexedAddress;
  goto *kHandlersIndexedCB[w >> 8];
}
indexed_cb_iy : {
  x.BeginHandler();
  const uint16_t w = x.FetchWordTick(2);
  indexedAddress = static_cast<uint16_t>(c.IY.W + static_cast<int8_t>(w & 0xFF));
  c.WZ = indexedAddress;
  goto *kHandlersIndexedCB[w >> 8];
}
#define VELVZ80_HANDLER(n)                                \
  xycb_##n:                                               \
  x.BeginHandler();                                       \
  IndexedCBOp<X, n>(x, indexedAddress);                   \
  VELVZ80_NEXT
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER

  // ED (a pending DD/FD has no effect on it).
group_ed:
  x.BeginHandler();
  edAddress = static_cast<uint16_t>(x.PC() - 1);
  op = x.FetchSecondByte();
  goto *kHandlersED[op];
ed_none:
  x.BeginHandler();
  x.Call([&] { HookUnknownED(c, edAddress, op); });
  VELVZ80_NEXT
#define VELVZ80_HANDLER(n)                                \
  ed_##n:                                                 \
  if constexpr (!IsEDInstruction(n)) {                    \
    __builtin_unreachable();                              \
  } else {                                                \
    x.BeginHandler();                                     \
    EDOp<X, n>(x, edAddress);                             \
    VELVZ80_NEXT                                          \
  }
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER
#undef VELVZ80_NEXT
#undef VELVZ80_BOUNDARY

done:
  if (pendingSelector != 0) c.IndexSelector = pendingSelector;
  if (c.ExitRequested) {
    c.StopState = Z80State::exit_requested;
  } else if (c.StopState == Z80State::running) {
    c.StopState = prefixRun < Z80::kMaxPrefixRun ? Z80State::exhausted : Z80State::ddfd_loop;
  }
  return c.TStates - c.StartTStates;
}

template <class D>
VELVZ80_INLINE int Z80Engine<D>::FastBoundary(D& c, uint32_t count, uint8_t& op) {
  if (static_cast<uint32_t>(c.TStates - c.StartTStates) >= count) return kBoundarySlow;
  if (!BoundaryQuiet(c)) return kBoundarySlow;
  c.InstructionStartPC = c.PC;
  if constexpr (!kHookOnlyWhenArmed) {
    HookBeforeInstruction(c, c.PC);
    if (c.ExitRequested) return kBoundaryExit;
  }
  Members x{c};
  op = x.FetchOpcode();
  return kBoundaryFetched;
}

template <class D>
inline void Z80Engine<D>::Step(D& c) {
  Members x{c};
  if (c.Halted) {
    BeginInstruction(c);
    // A HALT cycle: the processor keeps fetching (and discarding) the byte
    // after the HALT, refreshing memory each time.
    uint16_t a = static_cast<uint16_t>(c.PC + 1);
    HookTick(c, 4, a);
    (void)HookRead(c, a);
    ++c.R;
    c.Countdown = LessFetches(c.Countdown, 1);
    return;
  }
  const uint8_t op = x.FetchOpcode();

  // The selector is consumed by this opcode; DD and FD set it again.
  switch (c.IndexSelector) {
    case 0:
      Dispatch<0>(x, op);
      break;
    case 1:
      c.IndexSelector = 0;
      Dispatch<1>(x, op);
      break;
    default:
      c.IndexSelector = 0;
      Dispatch<2>(x, op);
      break;
  }
  x.EndInstruction();
}

template <class D>
VELVZ80_INLINE bool Z80Engine<D>::HaltCycles(D& c, uint32_t count) {
  // Each cycle reads the byte after the HALT: it must be a plain read. No
  // breakpoint may want the boundaries between them.
  const uint16_t a = static_cast<uint16_t>(c.PC + 1);
  if (c.memorySlots_->Flags(a >> 10) & (kSlotReadHook | kSlotWatch | kSlotContended)) return false;
  if (c.InstructionHookArmed) return false;
  // The cycles up to the end of the run (there is time left: the loop has
  // just looked), and no more than the countdown has fetches left (there
  // is one at least: the loop has just looked), each cycle being one.
  uint32_t cycles = (count - (c.TStates - c.StartTStates) + 3) / 4;
  if (c.CountdownActive && static_cast<uint32_t>(c.Countdown) < cycles) cycles = static_cast<uint32_t>(c.Countdown);
  if constexpr (kIntLineFromR) {
    // The INT line each boundary sees was set at the one before from R; the
    // first boundary that sees it low (bit 6 of R clear) with IFF1 set
    // takes the interrupt, so stop there. R has already been seen here.
    if (c.IFF1) {
      const uint32_t r = c.R & 0x7F;
      const uint32_t high = (r & 0x40) ? 0x80 - r : 0;  // values from r on with bit 6 set
      if (high + 1 < cycles) cycles = high + 1;
    }
  }
  // Otherwise the INT line stays as it is (no hook is called), and Accept
  // has just declined it.
  c.TStates += 4 * cycles;
  c.InstructionCount += cycles;
  c.Countdown = LessFetches(c.Countdown, cycles);
  if constexpr (kIntLineFromR) {
    const uint8_t lastR = static_cast<uint8_t>(c.R + cycles - 1);  // R at the last boundary
    c.IntLine = (lastR & 0x40) ? LineState::high : LineState::low;
  }
  c.R = static_cast<uint8_t>(c.R + cycles);
  return true;
}

template <class D>
bool Z80Engine<D>::Accept(D& c) {
  Members x{c};
  if (c.NMIPending && c.IndexSelector == 0) {
    HookNMIAck(c);
    ++c.R;
    c.IFF1 = 0;
    if (c.Halted) {
      c.PC = static_cast<uint16_t>(c.PC + 1);
      c.Halted = false;
    }
    c.TStates += 5;
    Push(x, c.PC);
    c.PC = 0x0066;
    c.WZ = 0x0066;
    c.NMIPending = false;
    HookNMIAccepted(c);
    return true;
  }
  if (c.IntLine == LineState::low && c.IFF1 && c.IndexSelector == 0 && !c.PostEI) {
    c.DataBus = 0xFF;
    HookIntAck(c);
    ++c.R;
    if (c.Halted) {
      c.PC = static_cast<uint16_t>(c.PC + 1);
      c.Halted = false;
    }
    c.IFF1 = 0;
    c.IFF2 = 0;
    // LD A,I / LD A,R interrupted right away report IFF2 as already cleared.
    if (c.AfterLdAIR) F(c) &= static_cast<uint8_t>(~Z80::kFlagPV);
    switch (c.InterruptMode) {
      case 0:  // the bus byte is not executed: acts as RST 38
      case 1:
        c.TStates += 7;
        Push(x, c.PC);
        c.PC = 0x0038;
        break;
      case 2: {
        c.TStates += 7;
        Push(x, c.PC);
        uint16_t v = static_cast<uint16_t>((c.I << 8) | c.DataBus);
        uint8_t lo = x.Read(v);
        uint8_t hi = x.Read(static_cast<uint16_t>(v + 1));
        c.PC = static_cast<uint16_t>(lo | (hi << 8));
        break;
      }
      default:
        break;
    }
    c.WZ = c.PC;
    c.LastInstructionSetFlags = false;
    HookIntAccepted(c);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

template <class D>
template <int S>
void Z80Engine<D>::Dispatch(Members& x, uint8_t op) {
  switch (op) {
#define VELVZ80_CASE(n)        \
  case (n):                    \
    Op<Members, S, (n)>(x);    \
    break;
    VELVZ80_C256(VELVZ80_CASE)
#undef VELVZ80_CASE
  }
}

template <class D>
template <int y, class X>
void Z80Engine<D>::Alu(X& x, uint8_t v) {
  D& c = x.c;
  unsigned a = A(c);
  if constexpr (y == 0 || y == 1) {  // ADD, ADC
    unsigned s = a + v;
    if constexpr (y == 1) s += F(c) & Z80::kFlagC;
    SetF(x, flags::kSZ53[s & 0xFF] | ((a ^ v ^ s) & 0x10) | (((~(a ^ v)) & (a ^ s) & 0x80) >> 5) |
                (s >> 8));
    A(c) = static_cast<uint8_t>(s);
  } else if constexpr (y == 2 || y == 3 || y == 7) {  // SUB, SBC, CP
    unsigned s = a - v;
    if constexpr (y == 3) s -= F(c) & Z80::kFlagC;
    unsigned common = ((a ^ v ^ s) & 0x10) | (((a ^ v) & (a ^ s) & 0x80) >> 5) | ((s >> 8) & 1) |
                      Z80::kFlagN;
    if constexpr (y == 7) {
      SetF(x, flags::kSZ[s & 0xFF] | common | (v & 0x28));
    } else {
      SetF(x, flags::kSZ53[s & 0xFF] | common);
      A(c) = static_cast<uint8_t>(s);
    }
  } else if constexpr (y == 4) {  // AND
    uint8_t r = static_cast<uint8_t>(a & v);
    A(c) = r;
    SetF(x, flags::kSZ53P[r] | Z80::kFlagH);
  } else if constexpr (y == 5) {  // XOR
    uint8_t r = static_cast<uint8_t>(a ^ v);
    A(c) = r;
    SetF(x, flags::kSZ53P[r]);
  } else {  // OR
    uint8_t r = static_cast<uint8_t>(a | v);
    A(c) = r;
    SetF(x, flags::kSZ53P[r]);
  }
}

template <class D>
template <class X>
void Z80Engine<D>::Daa(X& x) {
  D& c = x.c;
  unsigned a = A(c);
  unsigned f = F(c);
  unsigned correction = 0x60;
  unsigned carry = 1;
  if (a <= 0x99 && !(f & Z80::kFlagC)) {
    correction = 0;
    carry = 0;
  }
  if ((a & 0x0F) > 9 || (f & Z80::kFlagH)) correction |= 0x06;
  uint8_t r = static_cast<uint8_t>((f & Z80::kFlagN) ? a - correction : a + correction);
  SetF(x, flags::kSZ53P[r] | ((a ^ r) & 0x10) | (f & Z80::kFlagN) | carry);
  A(c) = r;
}

template <class D>
template <class X, int S, int op>
void Z80Engine<D>::Op(X& x) {
  constexpr int x_ = op >> 6;
  constexpr int y = (op >> 3) & 7;
  constexpr int z = op & 7;
  constexpr int p = y >> 1;
  constexpr int q = y & 1;
  D& c = x.c;

  if constexpr (x_ == 1) {
    if constexpr (op == 0x76) {  // HALT (a prefix before it is ignored)
      x.PC() = static_cast<uint16_t>(x.PC() - 1);
      c.Halted = true;
      x.ForceBoundary();
      if (!c.IFF1) x.Call([&] { HookHaltDI(c, c.PC); });
    } else if constexpr (y == 6) {  // LD (HL),r: r is the real H or L
      uint16_t a = OperandAddress<S>(x);
      x.Write(a, Reg<0, z>(c));
    } else if constexpr (z == 6) {  // LD r,(HL)
      uint16_t a = OperandAddress<S>(x);
      Reg<0, y>(c) = x.Read(a);
    } else {
      Reg<S, y>(c) = Reg<S, z>(c);
    }
  } else if constexpr (x_ == 2) {
    if constexpr (z == 6) {
      uint16_t a = OperandAddress<S>(x);
      Alu<y>(x, x.Read(a));
    } else {
      Alu<y>(x, Reg<S, z>(c));
    }
  } else if constexpr (x_ == 0) {
    if constexpr (z == 0) {
      if constexpr (y == 0) {  // NOP
      } else if constexpr (y == 1) {  // EX AF,AF'
        uint16_t t = c.AF.W;
        c.AF.W = c.AF_.W;
        c.AF_.W = t;
      } else if constexpr (y == 2) {  // DJNZ d
        x.TickIR(1);
        uint8_t b = static_cast<uint8_t>(c.BC.Hi() - 1);
        c.BC.Hi() = b;
        if (b != 0) JumpRelative(x); else SkipRelative(x);
      } else if constexpr (y == 3) {  // JR d
        JumpRelative(x);
      } else {  // JR cc,d
        if (Cond<y - 4>(c)) JumpRelative(x); else SkipRelative(x);
      }
    } else if constexpr (z == 1) {
      if constexpr (q == 0) {  // LD rr,nn
        Pair<S, p, false>(c) = FetchWord(x);
      } else {  // ADD HL,rr
        x.TickNIR(7);
        Add16(x, XY<S>(c).W, Pair<S, p, false>(c));
      }
    } else if constexpr (z == 2) {
      if constexpr (op == 0x02 || op == 0x12) {  // LD (BC),A; LD (DE),A
        uint16_t a = Pair<S, p, false>(c);
        uint8_t v = A(c);
        x.Write(a, v);
        c.WZ = static_cast<uint16_t>((v << 8) | ((a + 1) & 0xFF));
      } else if constexpr (op == 0x0A || op == 0x1A) {  // LD A,(BC); LD A,(DE)
        uint16_t a = Pair<S, p, false>(c);
        A(c) = x.Read(a);
        c.WZ = static_cast<uint16_t>(a + 1);
      } else if constexpr (op == 0x22) {  // LD (nn),HL
        uint16_t nn = FetchWord(x);
        x.WriteWord(nn, XY<S>(c).W);
        c.WZ = static_cast<uint16_t>(nn + 1);
      } else if constexpr (op == 0x2A) {  // LD HL,(nn)
        uint16_t nn = FetchWord(x);
        XY<S>(c).W = x.ReadWord(nn);
        c.WZ = static_cast<uint16_t>(nn + 1);
      } else if constexpr (op == 0x32) {  // LD (nn),A
        uint16_t nn = FetchWord(x);
        uint8_t v = A(c);
        x.Write(nn, v);
        c.WZ = static_cast<uint16_t>((v << 8) | ((nn + 1) & 0xFF));
      } else {  // 0x3A LD A,(nn)
        uint16_t nn = FetchWord(x);
        A(c) = x.Read(nn);
        c.WZ = static_cast<uint16_t>(nn + 1);
      }
    } else if constexpr (z == 3) {  // INC rr, DEC rr
      x.TickNIR(2);
      uint16_t& rr = Pair<S, p, false>(c);
      rr = static_cast<uint16_t>(q == 0 ? rr + 1 : rr - 1);
    } else if constexpr (z == 4 || z == 5) {  // INC r, DEC r
      if constexpr (y == 6) {
        uint16_t a = OperandAddress<S>(x);
        uint8_t v = x.ReadTick(a);
        v = z == 4 ? Inc8(x, v) : Dec8(x, v);
        x.Write(a, v);
      } else {
        uint8_t& r = Reg<S, y>(c);
        r = z == 4 ? Inc8(x, r) : Dec8(x, r);
      }
    } else if constexpr (z == 6) {  // LD r,n
      if constexpr (y == 6) {
        if constexpr (S == 0) {
          uint8_t n = FetchByte(x);
          x.Write(c.HL.W, n);
        } else {
          int8_t d = static_cast<int8_t>(FetchByte(x));
          uint8_t n = x.FetchByteTick(2);
          uint16_t a = static_cast<uint16_t>(XY<S>(c).W + d);
          c.WZ = a;
          x.Write(a, n);
        }
      } else {
        Reg<S, y>(c) = FetchByte(x);
      }
    } else {  // z == 7: accumulator and flag operations
      uint8_t a = A(c);
      uint8_t f = F(c);
      if constexpr (y == 0) {  // RLCA
        a = static_cast<uint8_t>((a << 1) | (a >> 7));
        A(c) = a;
        SetF(x, (f & 0xC4) | (a & 0x29));
      } else if constexpr (y == 1) {  // RRCA
        uint8_t r = static_cast<uint8_t>((a >> 1) | (a << 7));
        A(c) = r;
        SetF(x, (f & 0xC4) | (r & 0x28) | (a & 0x01));
      } else if constexpr (y == 2) {  // RLA
        uint8_t r = static_cast<uint8_t>((a << 1) | (f & Z80::kFlagC));
        A(c) = r;
        SetF(x, (f & 0xC4) | (r & 0x28) | (a >> 7));
      } else if constexpr (y == 3) {  // RRA
        uint8_t r = static_cast<uint8_t>(((f & Z80::kFlagC) << 7) | (a >> 1));
        A(c) = r;
        SetF(x, (f & 0xC4) | (r & 0x28) | (a & 0x01));
      } else if constexpr (y == 4) {
        Daa(x);
      } else if constexpr (y == 5) {  // CPL
        a = static_cast<uint8_t>(~a);
        A(c) = a;
        SetF(x, (f & 0xD7) | (a & 0x28) | 0x12);
      } else {
        // SCF and CCF take bits 5 and 3 from A alone when the previous
        // instruction wrote F, otherwise from A OR F.
        unsigned xbits = (x.LastSetFlags() ? a : (a | f)) & 0x28;
        if constexpr (y == 6) {  // SCF
          SetF(x, (f & 0xC4) | xbits | Z80::kFlagC);
        } else {  // CCF
          unsigned oldC = f & Z80::kFlagC;
          SetF(x, (f & 0xC4) | xbits | (oldC << 4) | (oldC ^ 1));
        }
      }
    }
  } else {  // x_ == 3
    if constexpr (z == 0) {  // RET cc
      x.TickIR(1);
      if (Cond<y>(c)) {
        x.PC() = Pop(x);
        c.WZ = x.PC();
      }
    } else if constexpr (z == 1) {
      if constexpr (q == 0) {  // POP rr
        Pair<S, p, true>(c) = Pop(x);
      } else if constexpr (p == 0) {  // RET
        x.PC() = Pop(x);
        c.WZ = x.PC();
      } else if constexpr (p == 1) {  // EXX
        uint16_t t = c.BC.W;
        c.BC.W = c.BC_.W;
        c.BC_.W = t;
        t = c.DE.W;
        c.DE.W = c.DE_.W;
        c.DE_.W = t;
        t = c.HL.W;
        c.HL.W = c.HL_.W;
        c.HL_.W = t;
      } else if constexpr (p == 2) {  // JP (HL)
        x.PC() = XY<S>(c).W;
      } else {  // LD SP,HL
        x.TickNIR(2);
        c.SP = XY<S>(c).W;
      }
    } else if constexpr (z == 2) {  // JP cc,nn
      uint16_t nn = FetchWord(x);
      c.WZ = nn;
      if (Cond<y>(c)) x.PC() = nn;
    } else if constexpr (z == 3) {
      if constexpr (y == 0) {  // JP nn
        uint16_t nn = FetchWord(x);
        c.WZ = nn;
        x.PC() = nn;
      } else if constexpr (y == 1) {  // CB prefix (Step only)
        if constexpr (S == 0) GroupCB(x); else GroupIndexedCB<S>(x);
      } else if constexpr (y == 2) {  // OUT (n),A
        uint8_t n = FetchByte(x);
        uint8_t a = A(c);
        x.Call([&] { HookOut(c, static_cast<uint16_t>((a << 8) | n), a); });
        c.WZ = static_cast<uint16_t>((a << 8) | ((n + 1) & 0xFF));
      } else if constexpr (y == 3) {  // IN A,(n)
        uint8_t n = FetchByte(x);
        uint16_t port = static_cast<uint16_t>((A(c) << 8) | n);
        A(c) = x.In(port);
        c.WZ = static_cast<uint16_t>(port + 1);
      } else if constexpr (y == 4) {  // EX (SP),HL
        uint16_t sp = c.SP;
        uint16_t sp1 = static_cast<uint16_t>(sp + 1);
        uint16_t v = x.ReadWord(sp);
        x.Tick(1, sp1);
        RegPair& r = XY<S>(c);
        x.WriteWordDown(sp, r.W);
        x.TickN(2, sp);
        r.W = v;
        c.WZ = v;
      } else if constexpr (y == 5) {  // EX DE,HL (never IX/IY)
        uint16_t t = c.DE.W;
        c.DE.W = c.HL.W;
        c.HL.W = t;
      } else if constexpr (y == 6) {  // DI
        c.IFF1 = 0;
        c.IFF2 = 0;
      } else {  // EI
        c.IFF1 = 1;
        c.IFF2 = 1;
        c.PostEI = true;
        x.ForceBoundary();
      }
    } else if constexpr (z == 4) {  // CALL cc,nn
      uint16_t nn = FetchWord(x);
      c.WZ = nn;
      if (Cond<y>(c)) {
        x.Tick(1, static_cast<uint16_t>(x.PC() - 1));
        Push(x, x.PC());
        x.PC() = nn;
      }
    } else if constexpr (z == 5) {
      if constexpr (q == 0) {  // PUSH rr
        x.TickIR(1);
        Push(x, Pair<S, p, true>(c));
      } else if constexpr (p == 0) {  // CALL nn
        uint16_t nn = x.FetchWordTick(1);
        c.WZ = nn;
        Push(x, x.PC());
        x.PC() = nn;
      } else if constexpr (p == 1) {  // DD (Step only)
        c.IndexSelector = 1;
      } else if constexpr (p == 2) {  // ED (Step only): a pending DD/FD has no effect
        c.IndexSelector = 0;
        GroupED(x, static_cast<uint16_t>(x.PC() - 1));
      } else {  // FD (Step only)
        c.IndexSelector = 2;
      }
    } else if constexpr (z == 6) {  // ALU A,n
      Alu<y>(x, FetchByte(x));
    } else {  // RST p
      x.TickIR(1);
      Push(x, x.PC());
      x.PC() = static_cast<uint16_t>(y * 8);
      c.WZ = x.PC();
    }
  }
}

}  // namespace velvz80

#include "core/z80/z80_engine_prefixed.h"
