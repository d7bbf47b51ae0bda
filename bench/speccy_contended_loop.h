#pragma once

// The contended-RAM loop the 48K frame benchmarks time: loads and stores in
// 0x7000-0x70FF and 0x7100, run from 0x6000 with interrupts off, so the ROM
// area is never touched. Its PC stays within 0x6006-0x6017.

#include <cstdint>

#include "core/models/spectrum/speccy.h"

namespace bench {

inline void EnterContendedLoop(Speccy& m) {
  static const uint8_t kLoop[] = {
      0xF3,              // 6000 DI
      0x21, 0x00, 0x70,  // 6001 LD HL,0x7000
      0x06, 0x00,        // 6004 LD B,0
      0x7E,              // 6006 loop: LD A,(HL)
      0x80,              // 6007 ADD A,B
      0x77,              // 6008 LD (HL),A
      0x23,              // 6009 INC HL
      0x46,              // 600A LD B,(HL)
      0x3A, 0x00, 0x71,  // 600B LD A,(0x7100)
      0x87,              // 600E ADD A,A
      0x32, 0x00, 0x71,  // 600F LD (0x7100),A
      0x7C,              // 6012 LD A,H
      0xE6, 0x70,        // 6013 AND 0x70
      0x67,              // 6015 LD H,A
      0x18, 0xEE,        // 6016 JR loop
  };
  uint16_t at = 0x6000;
  for (uint8_t b : kLoop) m.WriteByte(at++, b);
  m.GetZ80().PC = 0x6000;
  m.GetZ80().Halted = false;
}

}  // namespace bench
