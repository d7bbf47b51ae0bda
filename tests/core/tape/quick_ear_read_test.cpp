// The tape's EAR input on the processor's short path: once the flash loader
// has confirmed the edge reader of the block in play, the deck holds its
// reads quiet, the 48K's full port path arms the next ones, and the
// processor answers them from the deck's level alone (SpecZ80::QuickReadPort).
// It must give what the full path gives, byte and T-states, and leave every
// read that anything else wants to the full path.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../models/spectrum/speccy_test_util.h"
#include "core/models/spectrum/spec_z80.h"
#include "core/models/spectrum/speccy48.h"
#include "core/tape/flash_loader.h"
#include "processor_state.h"
#include "speccy_tape_rig.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace {

using tapetest::Sierpinsky;
using tapetest::SpeccyRig;


// The program bytes of Sierpinsky's data block (without flag and checksum).
std::vector<uint8_t> TapeProgram() {
  const std::vector<uint8_t> tap = velvtest::ReadFileBytes(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"));
  const std::size_t second = 2 + (tap[0] | (tap[1] << 8));
  const std::size_t length = tap[second] | (tap[second + 1] << 8);
  return std::vector<uint8_t>(tap.begin() + static_cast<std::ptrdiff_t>(second + 3),
                              tap.begin() + static_cast<std::ptrdiff_t>(second + 2 + length - 1));
}

// The same tape as a TZX of a pure tone, a pulse sequence and pure data per
// block: the signal the ROM loads, which the flash loader cannot take.
std::shared_ptr<DataSource> SierpinskyInPureBlocks() {
  const std::vector<uint8_t> tap = velvtest::ReadFileBytes(velvtest::SharedPath("testdata/tapes/sierpinsky.tap"));
  tapetest::Builder tzx = tapetest::Tzx();
  for (std::size_t at = 0; at + 2 <= tap.size();) {
    const std::size_t length = tap[at] | (tap[at + 1] << 8);
    const std::vector<uint8_t> block(tap.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                     tap.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    at += 2 + length;
    tzx.u8(0x12).u16(2168).u16(block[0] < 128 ? 8063 : 3223);
    tzx.u8(0x13).u8(2).u16(667).u16(735);
    tzx.u8(0x14).u16(855).u16(1710).u8(8).u16(1000).u24(static_cast<uint32_t>(length)).raw(block);
  }
  return std::make_shared<DataSource>(tapetest::WriteTemp(tzx.b, "pure.tzx"));
}

SpecZ80& Processor(SpeccyRig& rig) { return static_cast<SpecZ80&>(rig.m.GetZ80()); }

// Two 48Ks load the tape edge by edge, one with port tracing on, which
// sends every read through the full path. On the way the user pauses the
// deck (the loader starts it again) and holds M, a key in the half-row the
// ROM's loader reads (it looks only at SPACE). They stay in step frame by
// frame and load the program. With flash loading on, the tape is one the
// flash loader cannot take: the ROM's edge loop is held quiet once a block
// can no longer be taken.
void ExpectTheLoadOfTheFullPath(std::shared_ptr<DataSource> (*tape)(), bool flashLoad) {
  auto quick = std::make_unique<SpeccyRig>();
  auto full = std::make_unique<SpeccyRig>();
  full->host.Settings().HardwareLogLevel = 1;
  full->m.ReadSettings();
  for (SpeccyRig* rig : {quick.get(), full.get()}) {
    rig->host.Settings().TapeFlashLoad = flashLoad;
    rig->host.Settings().TapeAutoStopStart = true;
    ASSERT_EQ(rig->deck.InsertTape(tape()), Status::ok);
    rig->TypeLoad();
    rig->deck.Play();
  }
  const auto expected = TapeProgram();
  KeyboardState m;
  m.matrix[7] = 0x04;  // M
  int quietFrames = 0;
  int frame = 0;
  for (; frame < 1000 && quick->deck.HasBlockInPlay(); ++frame) {
    if (frame == 300) {
      quick->deck.Pause();
      full->deck.Pause();
    }
    if (frame == 400 || frame == 420) {
      quick->m.SetInputState(frame == 400 ? m : KeyboardState{});
      full->m.SetInputState(frame == 400 ? m : KeyboardState{});
    }
    speccytest::RunFrame(quick->m);
    speccytest::RunFrame(full->m);
    velvtest::ExpectSameProcessorState(quick->m.GetZ80(), full->m.GetZ80());
    ASSERT_EQ(quick->m.GetTotalTStates(), full->m.GetTotalTStates()) << "frame " << frame;
    ASSERT_EQ(quick->deck.GetBytePosition(), full->deck.GetBytePosition()) << "frame " << frame;
    ASSERT_EQ(quick->deck.GetStatus(), full->deck.GetStatus()) << "frame " << frame;
    ASSERT_FALSE(::testing::Test::HasFailure()) << "frame " << frame;
    if (quick->deck.HoldsReadsQuiet(&quick->m)) ++quietFrames;
  }
  EXPECT_GT(frame, 500) << "about 11.6 s of tape";
  EXPECT_GT(quietFrames, 400) << "the deck held the loader's reads quiet";
  speccytest::RunFrames(quick->m, 20);
  EXPECT_EQ(quick->Program(expected.size()), expected);
  EXPECT_EQ(quick->m.ReadByte(0x5C3A), 0xFF) << "no error report";
}

TEST(QuickEarRead, ALoadEndsAsOnTheFullPath) {
  VELV_REQUIRE_SHARED();
  {
    SCOPED_TRACE("flash loading off");
    ExpectTheLoadOfTheFullPath(Sierpinsky, false);
  }
  {
    SCOPED_TRACE("flash loading on, a tape it cannot take");
    ExpectTheLoadOfTheFullPath(SierpinskyInPureBlocks, true);
  }
}

// A rig whose deck plays the tape's first block and holds the reads of the
// instruction at kAt quiet.
constexpr uint16_t kAt = 0x8002;
constexpr uint16_t kPort = 0x7FFE;

void HoldQuiet(SpeccyRig& rig) {
  rig.host.Settings().TapeFlashLoad = false;
  ASSERT_EQ(rig.deck.InsertTape(Sierpinsky()), Status::ok);
  rig.deck.Play();
  ASSERT_TRUE(rig.deck.HasBlockInPlay());
  rig.deck.HoldEdgeReadsQuiet(rig.m, kAt);
  rig.m.GetZ80().InstructionStartPC = kAt;
}

// The full path's read of kPort by the instruction at kAt from T-state t:
// the byte and the counter after it.
std::pair<uint8_t, uint32_t> FullRead(SpeccyRig& rig, uint32_t t) {
  SpecZ80& z = Processor(rig);
  z.TStates = t;
  const uint8_t v = z.ReadPort(kPort);
  return {v, z.TStates};
}

// The full path arms the read it answered for the deck; the short path then
// gives the same byte and T-states at every point of the frame (in and out
// of the contended stretches), the EAR bit following the deck.
TEST(QuickEarRead, TheShortPathGivesWhatTheFullPathGives) {
  VELV_REQUIRE_SHARED();
  SpeccyRig rig;
  HoldQuiet(rig);
  SpecZ80& z = Processor(rig);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // The pilot tone's next edge gives the other level; the reads stay quiet.
      const bool before = rig.deck.GetEarLevel();
      ASSERT_TRUE(rig.deck.OnEdge(0));
      ASSERT_NE(rig.deck.GetEarLevel(), before);
      ASSERT_TRUE(rig.deck.HoldsReadQuiet(&rig.m, kAt));
    }
    const bool level = rig.deck.GetEarLevel();
    for (uint32_t t : {0u, 14000u, 14335u, 14336u, 14339u, 14343u, 20000u, 57000u, 69000u}) {
      SCOPED_TRACE(t);
      rig.m.ClearQuickEarRead();
      const auto [value, after] = FullRead(rig, t);
      const Machine::QuickEarRead& armed = rig.m.GetQuickEarRead();
      ASSERT_EQ(armed.deck, &rig.deck);
      EXPECT_EQ(armed.pc, kAt);
      EXPECT_EQ(armed.port, kPort);
      EXPECT_EQ(value & 0x40, level ? 0x40 : 0);
      uint32_t tstates = t;
      uint8_t quick = 0;
      ASSERT_TRUE(z.QuickReadPort(kPort, kAt, tstates, quick));
      EXPECT_EQ(quick, value);
      EXPECT_EQ(tstates, after);
    }
  }
  // Every run of the frame loop starts and ends without it.
  speccytest::RunFrame(rig.m);
  EXPECT_EQ(rig.m.GetQuickEarRead().deck, nullptr);
}

// The reads the short path leaves to the full one: another instruction or
// port, a deck that no longer holds the read quiet (paused, at another
// block), port tracing, a port-read breakpoint and keyboard assist, which
// are asked at every read; a key held down or keyboard assist typing when
// the full path answers keeps it from arming at all.
TEST(QuickEarRead, ReadsThatAnythingElseWantsTakeTheFullPath) {
  VELV_REQUIRE_SHARED();
  uint32_t t = 20000;
  uint8_t v = 0;
  {
    SpeccyRig rig;
    HoldQuiet(rig);
    (void)FullRead(rig, 20000);
    ASSERT_TRUE(Processor(rig).QuickReadPort(kPort, kAt, t, v));
    EXPECT_FALSE(Processor(rig).QuickReadPort(kPort, kAt + 1, t, v));
    EXPECT_FALSE(Processor(rig).QuickReadPort(0xFEFE, kAt, t, v));
    rig.deck.Pause();
    EXPECT_FALSE(Processor(rig).QuickReadPort(kPort, kAt, t, v)) << "paused";
  }
  {
    SpeccyRig rig;
    HoldQuiet(rig);
    (void)FullRead(rig, 20000);
    rig.deck.NextBlock();
    EXPECT_FALSE(Processor(rig).QuickReadPort(kPort, kAt, t, v)) << "another block";
  }
  {
    SpeccyRig rig;
    HoldQuiet(rig);
    (void)FullRead(rig, 20000);
    rig.host.Settings().HardwareLogLevel = 1;
    rig.m.ReadSettings();
    EXPECT_FALSE(Processor(rig).QuickReadPort(kPort, kAt, t, v)) << "tracing";
  }
  {
    SpeccyRig rig;
    HoldQuiet(rig);
    (void)FullRead(rig, 20000);
    Breakpoint reads;
    reads.type = MachineBreakpoints::bp_port_read;
    reads.address = kPort;
    rig.m.Breakpoints().AddBreakpoint(reads);
    EXPECT_FALSE(Processor(rig).QuickReadPort(kPort, kAt, t, v)) << "breakpoint";
  }
  {
    SpeccyRig rig;
    HoldQuiet(rig);
    (void)FullRead(rig, 20000);
    ASSERT_EQ(rig.m.Spooler().QueueKeyboardAssist("A", false), Status::ok);
    ASSERT_NE(rig.m.Spooler().GetKeyboardAssistState(), 0);
    EXPECT_FALSE(Processor(rig).QuickReadPort(kPort, kAt, t, v)) << "keyboard assist";
    rig.m.ClearQuickEarRead();
    (void)FullRead(rig, 20000);
    EXPECT_EQ(rig.m.GetQuickEarRead().deck, nullptr) << "keyboard assist";
  }
  {
    SpeccyRig rig;
    HoldQuiet(rig);
    KeyboardState keys;
    keys.matrix[7] = 0x04;  // M
    rig.m.SetInputState(keys);
    (void)FullRead(rig, 20000);
    EXPECT_EQ(rig.m.GetQuickEarRead().deck, nullptr) << "a key down";
  }
}

}  // namespace
