// A 128K saved part-way through a frame, while a program pages memory and
// writes the sound chip, runs on from the loaded file exactly as the machine
// it was taken from.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/machine/frame_run.h"
#include "snapshot128_support.h"

namespace {

using namespace snap128test;
using szxtest::TestHost;

// At 0x8000: a loop that counts in 0x9000, pages the count's low five bits
// through 7FFD (RAM at 0xC000, the screen and the ROM; never the lock),
// writes a byte into the paged RAM, writes the AY register the count names
// and adds what the chip reads back into 0x9006.
const uint8_t kLoop[] = {
    0x2A, 0x00, 0x90,  // ld hl,(0x9000)
    0x23,              // inc hl
    0x22, 0x00, 0x90,  // ld (0x9000),hl
    0x7D,              // ld a,l
    0xE6, 0x1F,        // and 0x1F
    0x01, 0xFD, 0x7F,  // ld bc,0x7FFD
    0xED, 0x79,        // out (c),a
    0x7C,              // ld a,h
    0xE6, 0x1B,        // and 0x1B
    0xF6, 0xE0,        // or 0xE0: 0xE000-0xFBFF, clear of the code when page 2 is paged
    0x57,              // ld d,a
    0x5D,              // ld e,l
    0xED, 0x5F,        // ld a,r
    0xAD,              // xor l
    0x12,              // ld (de),a
    0x7D,              // ld a,l
    0xE6, 0x0F,        // and 0x0F
    0x06, 0xFF,        // ld b,0xFF
    0xED, 0x79,        // out (c),a   ; select
    0x06, 0xBF,        // ld b,0xBF
    0xED, 0x61,        // out (c),h   ; data
    0x06, 0xFF,        // ld b,0xFF
    0xED, 0x78,        // in a,(c)
    0x21, 0x06, 0x90,  // ld hl,0x9006
    0x86,              // add a,(hl)
    0x77,              // ld (hl),a
    0x18, 0xD0,        // jr 0x8000
};

// At 0xBDBD, reached through the IM 2 table at 0xBE00: counts interrupts in
// 0x9008.
const uint8_t kHandler[] = {0xF5, 0x3A, 0x08, 0x90, 0x3C, 0x32, 0x08, 0x90,
                            0xF1, 0xFB, 0xED, 0x4D};

Speccy128& Start(TestHost& host, Model model) {
  Speccy128& m = Make(host, model);
  uint8_t* page2 = m.GetRAMPagePointer(2);  // 0x8000-0xBFFF
  std::fill(page2, page2 + Speccy128::kPageSize, 0);
  std::copy(std::begin(kLoop), std::end(kLoop), page2);
  std::copy(std::begin(kHandler), std::end(kHandler), page2 + 0x3DBD);
  std::fill(page2 + 0x3E00, page2 + 0x3F01, 0xBD);
  velvz80::Z80& z = m.GetZ80();
  z.PC = 0x8000;
  z.SP = 0xBD00;
  z.I = 0xBE;
  z.InterruptMode = 2;
  z.IFF1 = z.IFF2 = 1;
  return m;
}

struct Running {
  PagedState paged;
  uint16_t af, bc, de, hl, sp, pc;
  uint8_t r, iff1;
  uint32_t tstates;
  bool operator==(const Running&) const = default;
};

Running Now(Speccy128& m) {
  const velvz80::Z80& z = m.GetZ80();
  return {Paged(m), z.AF.W, z.BC.W, z.DE.W, z.HL.W, z.SP, z.PC, z.GetR(), z.IFF1, m.GetTStates()};
}

TEST(Snapshot128Resume, ALoadedMidFrameStateRunsOnIdentically) {
  for (Model model : {Model::spectrum_128k, Model::spectrum_plus2}) {
    for (Format format : {Format::z80, Format::szx}) {
      // Within the interrupt pulse, early in the frame and late in it.
      for (uint32_t stop : {20u, 4321u, 61000u}) {
        // Locked at the start (page 3, the 48 BASIC ROM), the program's
        // paging goes nowhere, and must go nowhere after the load too.
        const bool locked = stop == 4321u;
        SCOPED_TRACE(std::string(Extension(format)) + " model " +
                     std::to_string(static_cast<int>(model)) + " at " + std::to_string(stop));
        TestHost source;
        TestHost target;
        Speccy128& m = Start(source, model);
        if (locked) m.Write7FFD(0x33);
        for (int frame = 0; frame < 3; ++frame) m.RunFrame();
        FrameRunOptions options;
        options.stopAt = stop;
        ASSERT_EQ(m.RunFrame(options), FrameRunEnd::stop_reached);
        // The program is paging and sounding: the state is not a trivial one.
        ASSERT_GT(m.ReadByte(0x9008), 0);

        ASSERT_EQ(Load(target, format, Save(source, format)), Status::ok);
        auto& back = dynamic_cast<Speccy128&>(*target.machine);
        EXPECT_EQ(Now(back), Now(m));
        for (int frame = 0; frame < 5; ++frame) {
          m.RunFrame();
          back.RunFrame();
          ASSERT_EQ(Now(back), Now(m)) << "frame " << frame;
        }
        EXPECT_EQ(back.ReadByte(0x9008), m.ReadByte(0x9008));
        if (locked) {
          EXPECT_EQ(back.GetLast7FFD(), 0x33);
        }
      }
    }
  }
}

}  // namespace
