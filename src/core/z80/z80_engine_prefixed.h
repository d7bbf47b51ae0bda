/*
 * Executes the two-byte and indexed bit opcodes of the Z80. A group method reads the opcode at run
 * time and switches to one template instance per value, so the field decoding inside each instance
 * is settled at compile time and only the chosen branch is compiled. The instances work on
 * registers and flags in x.c and make their memory, port and timing calls through x, in the order
 * the instruction performs them. Rotate serves both the plain and the indexed bit group, and the
 * repeating port instructions pass their flags through BlockIORepeatFlags before they repeat.
 */
#pragma once

// The CB, DDCB/FDCB and ED instruction groups of the Z80 engine. Included by
// z80_engine.h; not meant to be included on its own.

#include "core/z80/z80_engine.h"

namespace velvz80 {

// Rotates and shifts (op 00-3F): result and flags, F fully written.
template <class D>
template <int op, class X>
uint8_t Z80Engine<D>::Rotate(X& x, uint8_t v) {
  // Bits 5-3 of the opcode choose the operation: op 0x1E gives y = 3, which is RR.
  constexpr int y = (op >> 3) & 7;
  // The old carry has to be taken before SetF replaces F. It is 0 or 1, so RL can or it into bit 0
  // and RR can shift it up to bit 7.
  unsigned carryIn = F(x.c) & Z80::kFlagC;
  uint8_t r;
  unsigned carry;
  if constexpr (y == 0) {  // RLC
    // The cast drops the bit shifted past bit 7, and v >> 7 brings it back at the bottom: 0x81
    // becomes 0x03 with carry 1.
    r = static_cast<uint8_t>((v << 1) | (v >> 7));
    carry = v >> 7;
  } else if constexpr (y == 1) {  // RRC
    r = static_cast<uint8_t>((v >> 1) | (v << 7));
    carry = v & 1;
  } else if constexpr (y == 2) {  // RL
    r = static_cast<uint8_t>((v << 1) | carryIn);
    carry = v >> 7;
  } else if constexpr (y == 3) {  // RR
    r = static_cast<uint8_t>((carryIn << 7) | (v >> 1));
    carry = v & 1;
  } else if constexpr (y == 4) {  // SLA
    r = static_cast<uint8_t>(v << 1);
    carry = v >> 7;
  } else if constexpr (y == 5) {  // SRA
    // Bit 7 is kept, so a signed value keeps its sign: 0x82 becomes 0xC1.
    r = static_cast<uint8_t>((v & 0x80) | (v >> 1));
    carry = v & 1;
  } else if constexpr (y == 6) {  // SLL (undocumented)
    r = static_cast<uint8_t>((v << 1) | 1);
    carry = v >> 7;
  } else {  // SRL
    r = static_cast<uint8_t>(v >> 1);
    carry = v & 1;
  }
  SetF(x, flags::kSZ53P[r] | carry);
  return r;
}

template <class D>
void Z80Engine<D>::GroupCB(Members& x) {
  uint8_t op = x.FetchSecondByte();
  switch (op) {
#define VELVZ80_CASE(n)        \
  case (n):                    \
    CBOp<Members, (n)>(x);     \
    break;
    VELVZ80_C256(VELVZ80_CASE)
#undef VELVZ80_CASE
  }
}

// The top two opcode bits select rotate, BIT, RES or SET. y is then the rotate kind or the bit
// number, and z is the operand, with 6 meaning memory at HL. For example 0x7E splits into 1, 7, 6,
// which is BIT 7,(HL).
template <class D>
template <class X, int op>
void Z80Engine<D>::CBOp(X& x) {
  constexpr int x_ = op >> 6;
  constexpr int y = (op >> 3) & 7;
  constexpr int z = op & 7;
  constexpr uint8_t mask = static_cast<uint8_t>(1u << y);
  D& c = x.c;
  if constexpr (z == 6) {
    uint16_t a = c.HL.W;
    // BIT stops after this read. The other operations write their result back to the same address.
    uint8_t v = x.ReadTick(a);
    if constexpr (x_ == 1) {  // BIT b,(HL): bits 5 and 3 come from WZ
      SetF(x, flags::kBit[v & mask] | (F(c) & Z80::kFlagC) | ((c.WZ >> 8) & 0x28));
    } else {
      uint8_t r;
      if constexpr (x_ == 0) r = Rotate<op>(x, v);
      else if constexpr (x_ == 2) r = static_cast<uint8_t>(v & ~mask);
      else r = static_cast<uint8_t>(v | mask);
      x.Write(a, r);
    }
  } else {
    // This is a reference, so assigning to it updates the register itself. BIT only reads it and
    // takes bits 5 and 3 from the whole register, not from the masked value.
    uint8_t& reg = Reg<0, z>(c);
    if constexpr (x_ == 0) {
      reg = Rotate<op>(x, reg);
    } else if constexpr (x_ == 1) {
      SetF(x, flags::kBit[reg & mask] | (F(c) & Z80::kFlagC) | (reg & 0x28));
    } else if constexpr (x_ == 2) {
      reg = static_cast<uint8_t>(reg & ~mask);
    } else {
      reg = static_cast<uint8_t>(reg | mask);
    }
  }
}

template <class D>
template <int S>
void Z80Engine<D>::GroupIndexedCB(Members& x) {
  // DD CB d op: the displacement and the opcode are plain reads.
  D& c = x.c;
  // The displacement precedes the opcode and is signed, so 0xFE means -2.
  int8_t d = static_cast<int8_t>(FetchByte(x));
  uint8_t op = FetchByte(x);
  x.TickN(2, static_cast<uint16_t>(c.PC - 1));
  // The sum wraps at 16 bits: an index of 0x0001 with displacement -2 addresses 0xFFFF.
  uint16_t a = static_cast<uint16_t>(XY<S>(c).W + d);
  c.WZ = a;
  switch (op) {
#define VELVZ80_CASE(n)               \
  case (n):                           \
    IndexedCBOp<Members, (n)>(x, a);  \
    break;
    VELVZ80_C256(VELVZ80_CASE)
#undef VELVZ80_CASE
  }
}

// The operand is the memory byte at a for all z values. For rotate, RES and SET, z merely names a
// register that also receives the result, and for BIT it makes no difference.
template <class D>
template <class X, int op>
void Z80Engine<D>::IndexedCBOp(X& x, uint16_t a) {
  constexpr int x_ = op >> 6;
  constexpr int y = (op >> 3) & 7;
  constexpr int z = op & 7;
  constexpr uint8_t mask = static_cast<uint8_t>(1u << y);
  D& c = x.c;
  uint8_t v = x.ReadTick(a);
  if constexpr (x_ == 1) {  // BIT b,(IX+d): bits 5 and 3 from the address
    SetF(x, flags::kBit[v & mask] | (F(c) & Z80::kFlagC) | ((a >> 8) & 0x28));
  } else {
    uint8_t r;
    if constexpr (x_ == 0) r = Rotate<op>(x, v);
    else if constexpr (x_ == 2) r = static_cast<uint8_t>(v & ~mask);
    else r = static_cast<uint8_t>(v | mask);
    x.Write(a, r);
    // The undocumented copy of the result into a register (real H and L).
    if constexpr (z != 6) Reg<0, z>(c) = r;
  }
}

template <class D>
void Z80Engine<D>::GroupED(Members& x, uint16_t edAddress) {
  uint8_t op = x.FetchSecondByte();
  switch (op) {
#define VELVZ80_CASE(n)                  \
  case (n):                              \
    EDOp<Members, (n)>(x, edAddress);    \
    break;
    VELVZ80_C256(VELVZ80_CASE)
#undef VELVZ80_CASE
  }
}

// Adjusts H and PV for a port block instruction that is about to repeat. B must already be
// decremented and F must hold the flags from BlockIOFlags. When k exceeds 255, bit 7 of v selects
// whether B - 1 or B + 1 is examined: with B = 0x10 and v = 0x80, H is set and the parity index is
// 7. Otherwise H stays as it was. The xor flips PV when the table entry has that bit clear.
template <class D>
void Z80Engine<D>::BlockIORepeatFlags(D& c, uint8_t v, unsigned k) {
  uint8_t f = F(c);
  uint8_t b = c.BC.Hi();
  if (k > 255) {
    if (v & 0x80) {
      f = static_cast<uint8_t>((f & ~Z80::kFlagH) | ((b & 0x0F) == 0x00 ? Z80::kFlagH : 0));
      f ^= flags::kParity[(b - 1) & 7] ^ Z80::kFlagPV;
    } else {
      f = static_cast<uint8_t>((f & ~Z80::kFlagH) | ((b & 0x0F) == 0x0F ? Z80::kFlagH : 0));
      f ^= flags::kParity[(b + 1) & 7] ^ Z80::kFlagPV;
    }
  } else {
    f ^= flags::kParity[b & 7] ^ Z80::kFlagPV;
  }
  F(c) = f;
}

// For 16-bit operations y splits further: p picks the register pair and q the variant. Opcode 0x52
// gives z = 2, p = 1, q = 0, which is SBC HL,DE.
template <class D>
template <class X, int op>
void Z80Engine<D>::EDOp(X& x, uint16_t edAddress) {
  constexpr int x_ = op >> 6;
  constexpr int y = (op >> 3) & 7;
  constexpr int z = op & 7;
  constexpr int p = y >> 1;
  constexpr int q = y & 1;
  D& c = x.c;

  if constexpr (x_ == 1) {
    if constexpr (z == 0) {  // IN r,(C); IN (C)
      // BC is copied first because the destination register may be B or C.
      uint16_t bc = c.BC.W;
      c.WZ = static_cast<uint16_t>(bc + 1);
      uint8_t v = x.In(bc);
      SetF(x, flags::kSZ53P[v] | (F(c) & Z80::kFlagC));
      if constexpr (y != 6) Reg<0, y>(c) = v;
    } else if constexpr (z == 1) {  // OUT (C),r; OUT (C),0
      uint16_t bc = c.BC.W;
      uint8_t v;
      if constexpr (y == 6) v = 0; else v = Reg<0, y>(c);
      x.Call([&] { HookOut(c, bc, v); });
      c.WZ = static_cast<uint16_t>(bc + 1);
    } else if constexpr (z == 2) {  // SBC HL,rr; ADC HL,rr
      x.TickNIR(7);
      uint32_t hl = c.HL.W;
      uint32_t rr = Pair<0, p, false>(c);
      uint32_t carry = F(c) & Z80::kFlagC;
      c.WZ = static_cast<uint16_t>(hl + 1);
      if constexpr (q == 0) {
        // Working in 32 bits leaves the borrow in bit 16: 0 - 1 gives 0xFFFFFFFF, so HL becomes
        // 0xFFFF with C set. H is the borrow into bit 12, and PV is set when the operands differ
        // in sign and the result's sign differs from HL's.
        uint32_t s = hl - rr - carry;
        SetF(x, ((s >> 8) & 0xA8) | ((s & 0xFFFF) == 0 ? Z80::kFlagZ : 0) | Z80::kFlagN |
                    (((hl ^ rr ^ s) >> 8) & 0x10) | (((hl ^ rr) & (hl ^ s) & 0x8000) ? Z80::kFlagPV : 0) |
                    ((s >> 16) & 1));
        c.HL.W = static_cast<uint16_t>(s);
      } else {
        // The sum is at most 0x1FFFF, so s >> 16 is already a clean carry bit. 0x7FFF + 1 gives
        // 0x8000 and sets PV but not C.
        uint32_t s = hl + rr + carry;
        SetF(x, ((s >> 8) & 0xA8) | ((s & 0xFFFF) == 0 ? Z80::kFlagZ : 0) |
                    (((hl ^ rr ^ s) >> 8) & 0x10) |
                    ((~(hl ^ rr) & (hl ^ s) & 0x8000) ? Z80::kFlagPV : 0) | (s >> 16));
        c.HL.W = static_cast<uint16_t>(s);
      }
    } else if constexpr (z == 3) {
      uint16_t nn = FetchWord(x);
      uint16_t& rr = Pair<0, p, false>(c);
      if constexpr (q == 0) {  // LD (nn),rr
        x.WriteWord(nn, rr);
      } else {  // LD rr,(nn)
        rr = x.ReadWord(nn);
      }
      c.WZ = static_cast<uint16_t>(nn + 1);
    } else if constexpr (z == 4) {  // NEG
      uint8_t a = A(c);
      // Only 0x80 overflows, since it negates to itself, and only zero leaves C clear.
      uint8_t r = static_cast<uint8_t>(0 - a);
      A(c) = r;
      SetF(x, flags::kSZ53[r] | ((a ^ r) & 0x10) | (a == 0x80 ? Z80::kFlagPV : 0) |
                  (a != 0 ? Z80::kFlagC : 0) | Z80::kFlagN);
    } else if constexpr (z == 5) {  // RETN; RETI
      x.PC() = Pop(x);
      c.WZ = x.PC();
      // Both return forms restore IFF1 from IFF2. The RETI hook follows, after the return address
      // has been popped.
      c.IFF1 = c.IFF2;
      if constexpr (y == 1) x.Call([&] { HookRETI(c, c.PC); });
    } else if constexpr (z == 6) {  // IM 0/1/2
      constexpr uint8_t modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
      c.InterruptMode = modes[y];
    } else {
      if constexpr (y == 0) {  // LD I,A
        x.TickIR(1);
        c.I = A(c);
        x.IChanged();
      } else if constexpr (y == 1) {  // LD R,A
        x.TickIR(1);
        x.SetR(A(c));
      } else if constexpr (y == 2 || y == 3) {  // LD A,I; LD A,R
        x.TickIR(1);
        uint8_t v = y == 2 ? c.I : x.GetR();
        A(c) = v;
        // PV receives IFF2, which is how a program can read the interrupt enable state.
        SetF(x, flags::kSZ53[v] | (c.IFF2 ? Z80::kFlagPV : 0) | (F(c) & Z80::kFlagC));
        c.AfterLdAIR = true;
        x.ForceBoundary();
      } else if constexpr (y == 4 || y == 5) {  // RRD; RLD
        uint16_t hl = c.HL.W;
        uint8_t v = x.Read(hl);
        x.TickN(4, hl);
        uint8_t a = A(c);
        // Both forms rotate three nibbles through A and memory, and the write needs the old A.
        // With A = 0x12 and memory 0x34, RRD leaves A = 0x14 and memory 0x23, while RLD leaves A =
        // 0x13 and memory 0x42.
        if constexpr (y == 4) {
          x.Write(hl, static_cast<uint8_t>((a << 4) | (v >> 4)));
          a = static_cast<uint8_t>((a & 0xF0) | (v & 0x0F));
        } else {
          x.Write(hl, static_cast<uint8_t>((v << 4) | (a & 0x0F)));
          a = static_cast<uint8_t>((a & 0xF0) | (v >> 4));
        }
        A(c) = a;
        SetF(x, flags::kSZ53P[a] | (F(c) & Z80::kFlagC));
        c.WZ = static_cast<uint16_t>(hl + 1);
      } else {  // ED 77, ED 7F
        x.Call([&] { HookUnknownED(c, edAddress, static_cast<uint8_t>(op)); });
      }
    }
  } else if constexpr (x_ == 2 && y >= 4 && z <= 3) {
    // Block instructions: y 4 increment, 5 decrement, 6 and 7 repeat.
    constexpr bool dec = (y & 1) != 0;
    // Opcode 0xB8 has y = 7 and z = 0, so it decrements and repeats: LDDR.
    constexpr bool repeat = y >= 6;
    constexpr int step = dec ? -1 : 1;
    if constexpr (z == 0) {  // LDI LDD LDIR LDDR
      uint16_t hl = c.HL.W;
      uint16_t de = c.DE.W;
      uint8_t v = x.Read(hl);
      x.Write(de, v);
      x.TickN(2, de);
      c.HL.W = static_cast<uint16_t>(hl + step);
      c.DE.W = static_cast<uint16_t>(de + step);
      // The count is decremented before it is tested, so starting with BC = 0 wraps to 0xFFFF and
      // LDIR copies 65536 bytes.
      uint16_t bc = static_cast<uint16_t>(c.BC.W - 1);
      c.BC.W = bc;
      unsigned n = v + A(c);
      // S, Z and C survive. Bit 1 of v + A moves to flag bit 5 and bit 3 stays in place, so a sum
      // of 0x02 sets bit 5 alone.
      SetF(x, (F(c) & 0xC1) | (bc ? Z80::kFlagPV : 0) | ((n & 0x02) << 4) | (n & 0x08));
      if constexpr (repeat) {
        if (bc != 0) {
          BlockRepeat(x, de);
          if constexpr (std::is_same_v<X, Locals> && !kIntLineFromR) {
            x.template RepeatCopy<step>(static_cast<uint8_t>(op));
          }
        }
      }
    } else if constexpr (z == 1) {  // CPI CPD CPIR CPDR
      uint16_t hl = c.HL.W;
      uint8_t v = x.Read(hl);
      x.TickN(5, hl);
      c.HL.W = static_cast<uint16_t>(hl + step);
      uint16_t bc = static_cast<uint16_t>(c.BC.W - 1);
      c.BC.W = bc;
      c.WZ = static_cast<uint16_t>(c.WZ + step);
      unsigned a = A(c);
      unsigned s = (a - v) & 0xFF;
      unsigned f = flags::kSZ[s] | ((a ^ v ^ s) & 0x10) | Z80::kFlagN | (bc ? Z80::kFlagPV : 0) |
                   (F(c) & Z80::kFlagC);
      // Bits 5 and 3 come from the difference less the half borrow. With A = 0x10 and v = 0x01, s
      // is 0x0F, H is set and n is 0x0E, so both bits are set. A match gives s = 0 without H, so n
      // cannot go below zero.
      unsigned n = s - ((f & Z80::kFlagH) ? 1 : 0);
      f |= ((n & 0x02) << 4) | (n & 0x08);
      SetF(x, f);
      if constexpr (repeat) {
        // The search ends on a match or when BC runs out; after a match PV still tells whether any
        // count was left.
        if (bc != 0 && !(f & Z80::kFlagZ)) BlockRepeat(x, hl);
      }
    } else if constexpr (z == 2) {  // INI IND INIR INDR
      uint16_t bc = c.BC.W;
      c.WZ = static_cast<uint16_t>(bc + step);
      x.TickIR(1);
      // Input uses BC before B is decremented, while the output forms below use it afterwards.
      // With BC = 0x0310, INI reads port 0x0310 and OUTI writes port 0x0210.
      uint8_t v = x.In(bc);
      c.BC.Hi() = static_cast<uint8_t>(c.BC.Hi() - 1);
      uint16_t hl = c.HL.W;
      x.Write(hl, v);
      c.HL.W = static_cast<uint16_t>(hl + step);
      // C plus or minus one wraps to a byte before v is added, so k can pass 255 only through the
      // addition. With C = 0xFF and an increment, k equals v.
      unsigned k = ((c.BC.Lo() + step) & 0xFF) + v;
      BlockIOFlags(x, v, k);
      if constexpr (repeat) {
        if (c.BC.Hi() != 0) {
          // Bits 5 and 3 are replaced from the high byte of the instruction's start address when
          // it repeats. BlockIOFlags must have run first, as this edits the flags it leaves.
          F(c) = static_cast<uint8_t>((F(c) & ~0x28) | ((x.StartPC() >> 8) & 0x28));
          BlockIORepeatFlags(c, v, k);
          BlockRepeat(x, hl);
        }
      }
    } else {  // OUTI OUTD OTIR OTDR
      x.TickIR(1);
      uint16_t hl = c.HL.W;
      uint8_t v = x.Read(hl);
      c.HL.W = static_cast<uint16_t>(hl + step);
      c.BC.Hi() = static_cast<uint8_t>(c.BC.Hi() - 1);
      uint16_t bc = c.BC.W;
      c.WZ = static_cast<uint16_t>(bc + step);
      x.Call([&] { HookOut(c, bc, v); });
      // This uses L after HL has been stepped, so the update of HL must come earlier.
      unsigned k = c.HL.Lo() + v;
      BlockIOFlags(x, v, k);
      if constexpr (repeat) {
        if (c.BC.Hi() != 0) {
          F(c) = static_cast<uint8_t>((F(c) & ~0x28) | ((x.StartPC() >> 8) & 0x28));
          BlockIORepeatFlags(c, v, k);
          BlockRepeat(x, bc);
        }
      }
    }
  } else {
    // Opcodes outside the two decoded ranges end here, for example 0x00 or 0xA4, and the hook is
    // given the prefix address and the opcode.
    x.Call([&] { HookUnknownED(c, edAddress, static_cast<uint8_t>(op)); });
  }
}

}  // namespace velvz80
