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

template <class D>
struct Z80Engine {
  static_assert(std::is_base_of_v<Z80, D>);
  // True when hooks may be bound statically (the object's class is exactly D).
  static constexpr bool kStatic = std::is_final_v<D>;

  // ---- Entry points (through Z80's function pointers) ---------------------

  static uint32_t Run(Z80& z, uint32_t count) { return Execute(static_cast<D&>(z), count); }
  static void StepEntry(Z80& z) { Step(static_cast<D&>(z)); }
  static bool AcceptEntry(Z80& z) { return Accept(static_cast<D&>(z)); }

  // ---- Hooks --------------------------------------------------------------

  static VELVZ80_INLINE void Tick(D& c, uint32_t n, uint16_t a) {
    if constexpr (kStatic) c.D::AddTStates(n, a); else c.AddTStates(n, a);
  }
  static VELVZ80_INLINE void TickN(D& c, uint32_t n, uint16_t a) {
    if constexpr (kStatic) c.D::AddTStatesRepeated(n, a); else c.AddTStatesRepeated(n, a);
  }
  static VELVZ80_INLINE uint8_t Rd(D& c, uint16_t a) {
    if constexpr (kStatic) return c.D::ReadMemory(a); else return c.ReadMemory(a);
  }
  static VELVZ80_INLINE void Wr(D& c, uint16_t a, uint8_t v) {
    if constexpr (kStatic) c.D::WriteMemory(a, v); else c.WriteMemory(a, v);
  }
  static VELVZ80_INLINE uint8_t In(D& c, uint16_t port) {
    if constexpr (kStatic) return c.D::ReadPort(port); else return c.ReadPort(port);
  }
  static VELVZ80_INLINE void Out(D& c, uint16_t port, uint8_t v) {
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

  // ---- Bus cycles ---------------------------------------------------------

  // a:3r
  static VELVZ80_INLINE uint8_t MemRead(D& c, uint16_t a) {
    Tick(c, 3, a);
    return Rd(c, a);
  }
  // a:3w
  static VELVZ80_INLINE void MemWrite(D& c, uint16_t a, uint8_t v) {
    Tick(c, 3, a);
    Wr(c, a, v);
  }
  // pc:3
  static VELVZ80_INLINE uint8_t FetchByte(D& c) {
    uint16_t a = c.PC;
    c.PC = static_cast<uint16_t>(a + 1);
    Tick(c, 3, a);
    return Rd(c, a);
  }
  // pc:3, pc:3
  static VELVZ80_INLINE uint16_t FetchWord(D& c) {
    uint8_t lo = FetchByte(c);
    uint8_t hi = FetchByte(c);
    return static_cast<uint16_t>(lo | (hi << 8));
  }
  // The 4 T-state fetch of the byte after CB or ED (not an M1 cycle).
  static VELVZ80_INLINE uint8_t FetchSecondByte(D& c) {
    uint16_t a = c.PC;
    Tick(c, 4, a);
    uint8_t op = Rd(c, a);
    c.PC = static_cast<uint16_t>(a + 1);
    ++c.R;
    --c.Countdown;
    return op;
  }
  static VELVZ80_INLINE uint16_t Pop(D& c) {
    uint8_t lo = MemRead(c, c.SP);
    uint8_t hi = MemRead(c, static_cast<uint16_t>(c.SP + 1));
    c.SP = static_cast<uint16_t>(c.SP + 2);
    return static_cast<uint16_t>(lo | (hi << 8));
  }
  static VELVZ80_INLINE void Push(D& c, uint16_t v) {
    c.SP = static_cast<uint16_t>(c.SP - 1);
    MemWrite(c, c.SP, static_cast<uint8_t>(v >> 8));
    c.SP = static_cast<uint16_t>(c.SP - 1);
    MemWrite(c, c.SP, static_cast<uint8_t>(v));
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
  static VELVZ80_INLINE void SetF(D& c, unsigned f) {
    c.AF.Lo() = static_cast<uint8_t>(f);
    c.FlagsAffected = true;
  }
  static VELVZ80_INLINE uint16_t IR(const D& c) {
    return static_cast<uint16_t>((c.I << 8) | (c.R & 0x7F) | c.R7);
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
  // What an instruction's end found at the boundary after it.
  enum : int { kBoundaryFetched, kBoundaryExit, kBoundarySlow };
  // The ordinary boundary, with the next opcode fetched into op; otherwise
  // kBoundarySlow (nothing done) or kBoundaryExit (OnBeforeInstruction asked
  // to stop before the instruction).
  static VELVZ80_INLINE int FastBoundary(D& c, uint32_t count, uint8_t& op);
  // The opening of an instruction not continuing a prefix and not HALT: the
  // per-instruction state, then the opcode fetch (M1).
  // Clears what the previous instruction left for the next one to see.
  static VELVZ80_INLINE void BeginInstruction(D& c);
  static VELVZ80_INLINE uint8_t FetchOpcode(D& c);
  static VELVZ80_INLINE void Step(D& c);
  static bool Accept(D& c);
  // Whether the ordinary boundary may leave OnBeforeInstruction out (the
  // class calls it only for breakpoints, and InstructionHookArmed sends
  // every boundary round the general loop while they are enabled).
  static constexpr bool kHookOnlyWhenArmed = kStatic && D::kBeforeInstructionOnlyWhenArmed;
  // The boundary word (Halted, NMIPending, CountdownActive, ExitRequested,
  // IntLine, InstructionHookArmed and two zero bytes) as it reads when none
  // of them asks for the general loop.
  static constexpr uint64_t kQuietBoundary = uint64_t{static_cast<uint8_t>(LineState::high)} << 32;
  static VELVZ80_INLINE bool BoundaryQuiet(const D& c) {
    const Z80& z = c;
    static_assert(sizeof(bool) == 1 && sizeof(LineState) == 1);
    uint64_t word;
    std::memcpy(&word, &z.Halted, sizeof word);
    return word == kQuietBoundary;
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
  static void Dispatch(D& c, uint8_t op);
  template <int S, int op>
  static VELVZ80_INLINE void Op(D& c);

  // The address of an (HL) operand: HL, or IX/IY + d (d read here) with the
  // 5 internal T-states of the addition.
  template <int S>
  static VELVZ80_INLINE uint16_t OperandAddress(D& c) {
    if constexpr (S == 0) {
      return c.HL.W;
    } else {
      int8_t d = static_cast<int8_t>(FetchByte(c));
      TickN(c, 5, static_cast<uint16_t>(c.PC - 1));
      uint16_t a = static_cast<uint16_t>(XY<S>(c).W + d);
      c.WZ = a;
      return a;
    }
  }

  template <int y>
  static VELVZ80_INLINE void Alu(D& c, uint8_t v);
  static VELVZ80_INLINE uint8_t Inc8(D& c, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v + 1);
    SetF(c, flags::kInc[r] | (F(c) & Z80::kFlagC));
    return r;
  }
  static VELVZ80_INLINE uint8_t Dec8(D& c, uint8_t v) {
    uint8_t r = static_cast<uint8_t>(v - 1);
    SetF(c, flags::kDec[r] | (F(c) & Z80::kFlagC));
    return r;
  }
  static VELVZ80_INLINE void Add16(D& c, uint16_t& dst, uint16_t v) {
    uint32_t s = static_cast<uint32_t>(dst) + v;
    SetF(c, (F(c) & 0xC4) | (((dst ^ v ^ s) >> 8) & 0x10) | ((s >> 8) & 0x28) | (s >> 16));
    c.WZ = static_cast<uint16_t>(dst + 1);
    dst = static_cast<uint16_t>(s);
  }
  static VELVZ80_INLINE void JumpRelative(D& c) {
    int8_t d = static_cast<int8_t>(FetchByte(c));
    TickN(c, 5, static_cast<uint16_t>(c.PC - 1));
    c.PC = static_cast<uint16_t>(c.PC + d);
    c.WZ = c.PC;
  }
  static VELVZ80_INLINE void SkipRelative(D& c) {
    Tick(c, 3, c.PC);
    c.PC = static_cast<uint16_t>(c.PC + 1);
  }
  static void Daa(D& c);

  // CB, DDCB/FDCB and ED groups (z80_engine_prefixed.h).
  static void GroupCB(D& c);
  template <int S>
  static void GroupIndexedCB(D& c);
  static void GroupED(D& c, uint16_t edAddress);
  template <int op>
  static VELVZ80_INLINE uint8_t Rotate(D& c, uint8_t v);
  template <int op>
  static VELVZ80_INLINE void CBOp(D& c);
  template <int op>
  static VELVZ80_INLINE void IndexedCBOp(D& c, uint16_t a);
  template <int op>
  static VELVZ80_INLINE void EDOp(D& c, uint16_t edAddress);
  static VELVZ80_INLINE void BlockRepeat(D& c, uint16_t a) {
    F(c) = static_cast<uint8_t>((F(c) & ~0x28) | ((c.InstructionStartPC >> 8) & 0x28));
    TickN(c, 5, a);
    c.PC = static_cast<uint16_t>(c.PC - 2);
    c.WZ = static_cast<uint16_t>(c.PC + 1);
  }
  static VELVZ80_INLINE void BlockIOFlags(D& c, uint8_t v, unsigned k) {
    uint8_t b = c.BC.Hi();
    SetF(c, flags::kSZ53[b] | (k > 255 ? 0x11 : 0) | flags::kParity[(k & 7) ^ b] |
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
  uint32_t prefixRun = 0;
  uint8_t op;
  uint8_t pendingSelector = 0;  // the prefix left pending when a run stops after one
  bool indexIY = false;         // DDCB or FDCB
  uint16_t edAddress = 0;       // the address of an ED prefix
  uint16_t indexedAddress = 0;  // IX/IY + d of a DDCB/FDCB instruction

  // Every instruction is threaded: each opcode set has its own table of
  // entry points, and every instruction ends with its own test for an
  // ordinary boundary and its own jump to the next instruction, which keeps
  // the jumps predictable. A prefix fetches the next byte and jumps through
  // its set's table. Anything out of the ordinary at a boundary (the end of
  // the run, a stop request, an armed countdown, a possible interrupt, HALT,
  // a prefix left pending by Step) goes round the general loop below.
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
#define VELVZ80_NEXT                                    \
  switch (FastBoundary(c, count, op)) {                 \
    case kBoundaryFetched:                              \
      goto *kHandlers[op];                              \
    case kBoundaryExit:                                 \
      c.StopState = Z80State::exit_requested;           \
      return c.TStates - c.StartTStates;                \
    default:                                            \
      goto boundary;                                    \
  }

  // A prefix left pending by Step goes round the general loop.
  if (c.IndexSelector != 0) goto boundary;
  VELVZ80_NEXT

boundary:
  // The general loop: one prefix byte, one interrupt, one HALT cycle or one
  // instruction per pass. The counter never passes below the start of the
  // run unless it wrapped past 2^32 in the run's last instruction; stop then
  // rather than run on for another 2^32 T-states.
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
    op = FetchOpcode(c);
    goto *kHandlers[op];
  }
  Step(c);
  goto boundary;

  // The unprefixed instructions, and the DD/FD ones that differ from them.
#define VELVZ80_HANDLER(n)                                \
  op_##n:                                                 \
  if constexpr (n == 0xCB || n == 0xDD || n == 0xED || n == 0xFD) { \
    __builtin_unreachable();                              \
  } else {                                                \
    prefixRun = 0;                                        \
    Op<0, n>(c);                                          \
    c.LastInstructionSetFlags = c.FlagsAffected;          \
    VELVZ80_NEXT                                          \
  }                                                       \
  dd_##n:                                                 \
  if constexpr (!UsesIndex(n)) {                          \
    __builtin_unreachable();                              \
  } else {                                                \
    prefixRun = 0;                                        \
    Op<1, n>(c);                                          \
    c.LastInstructionSetFlags = c.FlagsAffected;          \
    VELVZ80_NEXT                                          \
  }                                                       \
  fd_##n:                                                 \
  if constexpr (!UsesIndex(n)) {                          \
    __builtin_unreachable();                              \
  } else {                                                \
    prefixRun = 0;                                        \
    Op<2, n>(c);                                          \
    c.LastInstructionSetFlags = c.FlagsAffected;          \
    VELVZ80_NEXT                                          \
  }
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER

  // DD and FD: the byte after the prefix is fetched as an opcode (M1, R
  // counted) and decoded through the prefix's own table. Nothing comes
  // between a prefix and the byte it prefixes; a long run of prefixes stops
  // the run with the last one pending, as does a counter that wrapped.
prefix_dd_first:
  prefixRun = 0;
prefix_dd:
  ++prefixRun;
  c.LastInstructionSetFlags = false;
  if (prefixRun >= Z80::kMaxPrefixRun || c.TStates < c.StartTStates) {
    pendingSelector = 1;
    goto done;
  }
  op = FetchOpcode(c);
  goto *kHandlersDD[op];

prefix_fd_first:
  prefixRun = 0;
prefix_fd:
  ++prefixRun;
  c.LastInstructionSetFlags = false;
  if (prefixRun >= Z80::kMaxPrefixRun || c.TStates < c.StartTStates) {
    pendingSelector = 2;
    goto done;
  }
  op = FetchOpcode(c);
  goto *kHandlersFD[op];

  // CB: the second byte is a 4 T-state fetch that counts R.
group_cb:
  prefixRun = 0;
  op = FetchSecondByte(c);
  c.Displacement = 0;
  goto *kHandlersCB[op];
#define VELVZ80_HANDLER(n)                                \
  cb_##n:                                                 \
  CBOp<n>(c);                                             \
  c.LastInstructionSetFlags = c.FlagsAffected;            \
  VELVZ80_NEXT
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER

  // DD CB d op / FD CB d op: the displacement and the opcode are plain reads.
indexed_cb_ix:
  indexIY = false;
  goto indexed_cb;
indexed_cb_iy:
  indexIY = true;
indexed_cb:
  prefixRun = 0;
  {
    int8_t d = static_cast<int8_t>(FetchByte(c));
    c.Displacement = d;
    op = FetchByte(c);
    TickN(c, 2, static_cast<uint16_t>(c.PC - 1));
    indexedAddress = static_cast<uint16_t>((indexIY ? c.IY.W : c.IX.W) + d);
    c.WZ = indexedAddress;
  }
  goto *kHandlersIndexedCB[op];
#define VELVZ80_HANDLER(n)                                \
  xycb_##n:                                               \
  IndexedCBOp<n>(c, indexedAddress);                      \
  c.LastInstructionSetFlags = c.FlagsAffected;            \
  VELVZ80_NEXT
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER

  // ED (a pending DD/FD has no effect on it).
group_ed:
  prefixRun = 0;
  edAddress = static_cast<uint16_t>(c.PC - 1);
  op = FetchSecondByte(c);
  goto *kHandlersED[op];
ed_none:
  HookUnknownED(c, edAddress, op);
  c.LastInstructionSetFlags = c.FlagsAffected;
  VELVZ80_NEXT
#define VELVZ80_HANDLER(n)                                \
  ed_##n:                                                 \
  if constexpr (!IsEDInstruction(n)) {                    \
    __builtin_unreachable();                              \
  } else {                                                \
    EDOp<n>(c, edAddress);                                \
    c.LastInstructionSetFlags = c.FlagsAffected;          \
    VELVZ80_NEXT                                          \
  }
  VELVZ80_X256(VELVZ80_HANDLER)
#undef VELVZ80_HANDLER
#undef VELVZ80_NEXT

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
  op = FetchOpcode(c);
  return kBoundaryFetched;
}

template <class D>
VELVZ80_INLINE void Z80Engine<D>::BeginInstruction(D& c) {
  ++c.InstructionCount;
  c.AfterLdAIR = false;
  c.FlagsAffected = false;
  c.PostEI = false;
}

template <class D>
VELVZ80_INLINE uint8_t Z80Engine<D>::FetchOpcode(D& c) {
  BeginInstruction(c);
  c.M1Line = 0;
  uint16_t pc = c.PC;
  Tick(c, 4, pc);
  uint8_t op = Rd(c, pc);
  c.PC = static_cast<uint16_t>(pc + 1);
  ++c.R;
  --c.Countdown;
  c.M1Line = 1;
  return op;
}

template <class D>
inline void Z80Engine<D>::Step(D& c) {
  if (c.Halted) {
    BeginInstruction(c);
    // A HALT cycle: the processor keeps fetching (and discarding) the byte
    // after the HALT, refreshing memory each time.
    uint16_t a = static_cast<uint16_t>(c.PC + 1);
    Tick(c, 4, a);
    (void)Rd(c, a);
    ++c.R;
    --c.Countdown;
    return;
  }
  const uint8_t op = FetchOpcode(c);

  // The selector is consumed by this opcode; DD and FD set it again.
  switch (c.IndexSelector) {
    case 0:
      Dispatch<0>(c, op);
      break;
    case 1:
      c.IndexSelector = 0;
      Dispatch<1>(c, op);
      break;
    default:
      c.IndexSelector = 0;
      Dispatch<2>(c, op);
      break;
  }
  c.LastInstructionSetFlags = c.FlagsAffected;
}

template <class D>
bool Z80Engine<D>::Accept(D& c) {
  if (c.NMIPending && c.IndexSelector == 0) {
    HookNMIAck(c);
    ++c.R;
    c.IFF1 = 0;
    if (c.Halted) {
      c.PC = static_cast<uint16_t>(c.PC + 1);
      c.Halted = false;
    }
    c.TStates += 5;
    Push(c, c.PC);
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
        Push(c, c.PC);
        c.PC = 0x0038;
        break;
      case 2: {
        c.TStates += 7;
        Push(c, c.PC);
        uint16_t v = static_cast<uint16_t>((c.I << 8) | c.DataBus);
        uint8_t lo = MemRead(c, v);
        uint8_t hi = MemRead(c, static_cast<uint16_t>(v + 1));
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
void Z80Engine<D>::Dispatch(D& c, uint8_t op) {
  switch (op) {
#define VELVZ80_CASE(n) \
  case (n):             \
    Op<S, (n)>(c);      \
    break;
    VELVZ80_C256(VELVZ80_CASE)
#undef VELVZ80_CASE
  }
}

template <class D>
template <int y>
void Z80Engine<D>::Alu(D& c, uint8_t v) {
  unsigned a = A(c);
  if constexpr (y == 0 || y == 1) {  // ADD, ADC
    unsigned s = a + v;
    if constexpr (y == 1) s += F(c) & Z80::kFlagC;
    SetF(c, flags::kSZ53[s & 0xFF] | ((a ^ v ^ s) & 0x10) | (((~(a ^ v)) & (a ^ s) & 0x80) >> 5) |
                (s >> 8));
    A(c) = static_cast<uint8_t>(s);
  } else if constexpr (y == 2 || y == 3 || y == 7) {  // SUB, SBC, CP
    unsigned s = a - v;
    if constexpr (y == 3) s -= F(c) & Z80::kFlagC;
    unsigned common = ((a ^ v ^ s) & 0x10) | (((a ^ v) & (a ^ s) & 0x80) >> 5) | ((s >> 8) & 1) |
                      Z80::kFlagN;
    if constexpr (y == 7) {
      SetF(c, flags::kSZ[s & 0xFF] | common | (v & 0x28));
    } else {
      SetF(c, flags::kSZ53[s & 0xFF] | common);
      A(c) = static_cast<uint8_t>(s);
    }
  } else if constexpr (y == 4) {  // AND
    uint8_t r = static_cast<uint8_t>(a & v);
    A(c) = r;
    SetF(c, flags::kSZ53P[r] | Z80::kFlagH);
  } else if constexpr (y == 5) {  // XOR
    uint8_t r = static_cast<uint8_t>(a ^ v);
    A(c) = r;
    SetF(c, flags::kSZ53P[r]);
  } else {  // OR
    uint8_t r = static_cast<uint8_t>(a | v);
    A(c) = r;
    SetF(c, flags::kSZ53P[r]);
  }
}

template <class D>
void Z80Engine<D>::Daa(D& c) {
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
  SetF(c, flags::kSZ53P[r] | ((a ^ r) & 0x10) | (f & Z80::kFlagN) | carry);
  A(c) = r;
}

template <class D>
template <int S, int op>
void Z80Engine<D>::Op(D& c) {
  constexpr int x = op >> 6;
  constexpr int y = (op >> 3) & 7;
  constexpr int z = op & 7;
  constexpr int p = y >> 1;
  constexpr int q = y & 1;

  if constexpr (x == 1) {
    if constexpr (op == 0x76) {  // HALT (a prefix before it is ignored)
      c.PC = static_cast<uint16_t>(c.PC - 1);
      c.Halted = true;
      if (!c.IFF1) HookHaltDI(c, c.PC);
    } else if constexpr (y == 6) {  // LD (HL),r: r is the real H or L
      uint16_t a = OperandAddress<S>(c);
      MemWrite(c, a, Reg<0, z>(c));
    } else if constexpr (z == 6) {  // LD r,(HL)
      uint16_t a = OperandAddress<S>(c);
      Reg<0, y>(c) = MemRead(c, a);
    } else {
      Reg<S, y>(c) = Reg<S, z>(c);
    }
  } else if constexpr (x == 2) {
    if constexpr (z == 6) {
      uint16_t a = OperandAddress<S>(c);
      Alu<y>(c, MemRead(c, a));
    } else {
      Alu<y>(c, Reg<S, z>(c));
    }
  } else if constexpr (x == 0) {
    if constexpr (z == 0) {
      if constexpr (y == 0) {  // NOP
      } else if constexpr (y == 1) {  // EX AF,AF'
        uint16_t t = c.AF.W;
        c.AF.W = c.AF_.W;
        c.AF_.W = t;
      } else if constexpr (y == 2) {  // DJNZ d
        Tick(c, 1, IR(c));
        uint8_t b = static_cast<uint8_t>(c.BC.Hi() - 1);
        c.BC.Hi() = b;
        if (b != 0) JumpRelative(c); else SkipRelative(c);
      } else if constexpr (y == 3) {  // JR d
        JumpRelative(c);
      } else {  // JR cc,d
        if (Cond<y - 4>(c)) JumpRelative(c); else SkipRelative(c);
      }
    } else if constexpr (z == 1) {
      if constexpr (q == 0) {  // LD rr,nn
        Pair<S, p, false>(c) = FetchWord(c);
      } else {  // ADD HL,rr
        TickN(c, 7, IR(c));
        Add16(c, XY<S>(c).W, Pair<S, p, false>(c));
      }
    } else if constexpr (z == 2) {
      if constexpr (op == 0x02 || op == 0x12) {  // LD (BC),A; LD (DE),A
        uint16_t a = Pair<S, p, false>(c);
        uint8_t v = A(c);
        MemWrite(c, a, v);
        c.WZ = static_cast<uint16_t>((v << 8) | ((a + 1) & 0xFF));
      } else if constexpr (op == 0x0A || op == 0x1A) {  // LD A,(BC); LD A,(DE)
        uint16_t a = Pair<S, p, false>(c);
        A(c) = MemRead(c, a);
        c.WZ = static_cast<uint16_t>(a + 1);
      } else if constexpr (op == 0x22) {  // LD (nn),HL
        uint16_t nn = FetchWord(c);
        MemWrite(c, nn, XY<S>(c).Lo());
        nn = static_cast<uint16_t>(nn + 1);
        MemWrite(c, nn, XY<S>(c).Hi());
        c.WZ = nn;
      } else if constexpr (op == 0x2A) {  // LD HL,(nn)
        uint16_t nn = FetchWord(c);
        uint8_t lo = MemRead(c, nn);
        nn = static_cast<uint16_t>(nn + 1);
        uint8_t hi = MemRead(c, nn);
        XY<S>(c).W = static_cast<uint16_t>(lo | (hi << 8));
        c.WZ = nn;
      } else if constexpr (op == 0x32) {  // LD (nn),A
        uint16_t nn = FetchWord(c);
        uint8_t v = A(c);
        MemWrite(c, nn, v);
        c.WZ = static_cast<uint16_t>((v << 8) | ((nn + 1) & 0xFF));
      } else {  // 0x3A LD A,(nn)
        uint16_t nn = FetchWord(c);
        A(c) = MemRead(c, nn);
        c.WZ = static_cast<uint16_t>(nn + 1);
      }
    } else if constexpr (z == 3) {  // INC rr, DEC rr
      TickN(c, 2, IR(c));
      uint16_t& rr = Pair<S, p, false>(c);
      rr = static_cast<uint16_t>(q == 0 ? rr + 1 : rr - 1);
    } else if constexpr (z == 4 || z == 5) {  // INC r, DEC r
      if constexpr (y == 6) {
        uint16_t a = OperandAddress<S>(c);
        uint8_t v = MemRead(c, a);
        Tick(c, 1, a);
        v = z == 4 ? Inc8(c, v) : Dec8(c, v);
        MemWrite(c, a, v);
      } else {
        uint8_t& r = Reg<S, y>(c);
        r = z == 4 ? Inc8(c, r) : Dec8(c, r);
      }
    } else if constexpr (z == 6) {  // LD r,n
      if constexpr (y == 6) {
        if constexpr (S == 0) {
          uint8_t n = FetchByte(c);
          MemWrite(c, c.HL.W, n);
        } else {
          int8_t d = static_cast<int8_t>(FetchByte(c));
          uint8_t n = FetchByte(c);
          TickN(c, 2, static_cast<uint16_t>(c.PC - 1));
          uint16_t a = static_cast<uint16_t>(XY<S>(c).W + d);
          c.WZ = a;
          MemWrite(c, a, n);
        }
      } else {
        Reg<S, y>(c) = FetchByte(c);
      }
    } else {  // z == 7: accumulator and flag operations
      uint8_t a = A(c);
      uint8_t f = F(c);
      if constexpr (y == 0) {  // RLCA
        a = static_cast<uint8_t>((a << 1) | (a >> 7));
        A(c) = a;
        SetF(c, (f & 0xC4) | (a & 0x29));
      } else if constexpr (y == 1) {  // RRCA
        uint8_t r = static_cast<uint8_t>((a >> 1) | (a << 7));
        A(c) = r;
        SetF(c, (f & 0xC4) | (r & 0x28) | (a & 0x01));
      } else if constexpr (y == 2) {  // RLA
        uint8_t r = static_cast<uint8_t>((a << 1) | (f & Z80::kFlagC));
        A(c) = r;
        SetF(c, (f & 0xC4) | (r & 0x28) | (a >> 7));
      } else if constexpr (y == 3) {  // RRA
        uint8_t r = static_cast<uint8_t>(((f & Z80::kFlagC) << 7) | (a >> 1));
        A(c) = r;
        SetF(c, (f & 0xC4) | (r & 0x28) | (a & 0x01));
      } else if constexpr (y == 4) {
        Daa(c);
      } else if constexpr (y == 5) {  // CPL
        a = static_cast<uint8_t>(~a);
        A(c) = a;
        SetF(c, (f & 0xD7) | (a & 0x28) | 0x12);
      } else {
        // SCF and CCF take bits 5 and 3 from A alone when the previous
        // instruction wrote F, otherwise from A OR F.
        unsigned xbits = (c.LastInstructionSetFlags ? a : (a | f)) & 0x28;
        if constexpr (y == 6) {  // SCF
          SetF(c, (f & 0xC4) | xbits | Z80::kFlagC);
        } else {  // CCF
          unsigned oldC = f & Z80::kFlagC;
          SetF(c, (f & 0xC4) | xbits | (oldC << 4) | (oldC ^ 1));
        }
      }
    }
  } else {  // x == 3
    if constexpr (z == 0) {  // RET cc
      Tick(c, 1, IR(c));
      if (Cond<y>(c)) {
        c.PC = Pop(c);
        c.WZ = c.PC;
      }
    } else if constexpr (z == 1) {
      if constexpr (q == 0) {  // POP rr
        Pair<S, p, true>(c) = Pop(c);
      } else if constexpr (p == 0) {  // RET
        c.PC = Pop(c);
        c.WZ = c.PC;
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
        c.PC = XY<S>(c).W;
      } else {  // LD SP,HL
        TickN(c, 2, IR(c));
        c.SP = XY<S>(c).W;
      }
    } else if constexpr (z == 2) {  // JP cc,nn
      uint16_t nn = FetchWord(c);
      c.WZ = nn;
      if (Cond<y>(c)) c.PC = nn;
    } else if constexpr (z == 3) {
      if constexpr (y == 0) {  // JP nn
        uint16_t nn = FetchWord(c);
        c.WZ = nn;
        c.PC = nn;
      } else if constexpr (y == 1) {  // CB prefix
        if constexpr (S == 0) GroupCB(c); else GroupIndexedCB<S>(c);
      } else if constexpr (y == 2) {  // OUT (n),A
        uint8_t n = FetchByte(c);
        uint8_t a = A(c);
        Out(c, static_cast<uint16_t>((a << 8) | n), a);
        c.WZ = static_cast<uint16_t>((a << 8) | ((n + 1) & 0xFF));
      } else if constexpr (y == 3) {  // IN A,(n)
        uint8_t n = FetchByte(c);
        uint16_t port = static_cast<uint16_t>((A(c) << 8) | n);
        A(c) = In(c, port);
        c.WZ = static_cast<uint16_t>(port + 1);
      } else if constexpr (y == 4) {  // EX (SP),HL
        uint16_t sp = c.SP;
        uint16_t sp1 = static_cast<uint16_t>(sp + 1);
        uint8_t lo = MemRead(c, sp);
        uint8_t hi = MemRead(c, sp1);
        Tick(c, 1, sp1);
        RegPair& r = XY<S>(c);
        MemWrite(c, sp1, r.Hi());
        MemWrite(c, sp, r.Lo());
        TickN(c, 2, sp);
        r.W = static_cast<uint16_t>(lo | (hi << 8));
        c.WZ = r.W;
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
      }
    } else if constexpr (z == 4) {  // CALL cc,nn
      uint16_t nn = FetchWord(c);
      c.WZ = nn;
      if (Cond<y>(c)) {
        Tick(c, 1, static_cast<uint16_t>(c.PC - 1));
        Push(c, c.PC);
        c.PC = nn;
      }
    } else if constexpr (z == 5) {
      if constexpr (q == 0) {  // PUSH rr
        Tick(c, 1, IR(c));
        Push(c, Pair<S, p, true>(c));
      } else if constexpr (p == 0) {  // CALL nn
        uint16_t nn = FetchWord(c);
        c.WZ = nn;
        Tick(c, 1, static_cast<uint16_t>(c.PC - 1));
        Push(c, c.PC);
        c.PC = nn;
      } else if constexpr (p == 1) {  // DD
        c.IndexSelector = 1;
      } else if constexpr (p == 2) {  // ED: a pending DD/FD has no effect
        c.IndexSelector = 0;
        GroupED(c, static_cast<uint16_t>(c.PC - 1));
      } else {  // FD
        c.IndexSelector = 2;
      }
    } else if constexpr (z == 6) {  // ALU A,n
      Alu<y>(c, FetchByte(c));
    } else {  // RST p
      Tick(c, 1, IR(c));
      Push(c, c.PC);
      c.PC = static_cast<uint16_t>(y * 8);
      c.WZ = c.PC;
    }
  }
}

}  // namespace velvz80

#include "core/z80/z80_engine_prefixed.h"
