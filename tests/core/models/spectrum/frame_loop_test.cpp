// The machine's frame loop: a frame run in pieces (stopped at chosen
// T-states or by a breakpoint, then continued) ends exactly where the same
// frame run in one go ends.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "speccy_test_util.h"

namespace {

struct Piece {
  const char* name;
  std::vector<uint32_t> stops;  // stopAt of the runs before the last
  uint16_t breakpointAt;        // 0: none
};

// A 48K of the context (which must outlive it) running, with interrupts off, a loop of contended writes and border
// changes (nothing it does depends on the RAM's power-on contents).
std::unique_ptr<Speccy48> LoopingSpeccy(MachineContext& context) {
  speccytest::LocateRoms();
  auto m = std::make_unique<Speccy48>(static_cast<int32_t>(Model::spectrum_48k), context);
  EXPECT_EQ(m->Initialise(), Status::ok);
  const uint8_t loop[] = {0xF3,              // 8000 DI
                          0x21, 0x00, 0x40,  // 8001 LD HL,0x4000
                          0x3C,              // 8004 INC A
                          0x77,              // 8005 LD (HL),A
                          0xD3, 0xFE,        // 8006 OUT (254),A
                          0x18, 0xFA};       // 8008 JR 8004
  for (std::size_t i = 0; i < sizeof loop; ++i) m->WriteByte(static_cast<uint16_t>(0x8000 + i), loop[i]);
  m->GetZ80().PC = 0x8000;
  m->GetZ80().AF.W = 0;
  return m;
}

TEST(FrameLoop, AFrameRunInPiecesEndsWhereAWholeRunEnds) {
  const Piece pieces[] = {
      {"at the first event", {0}, 0},
      {"inside the interrupt pulse, then mid-frame", {10, 35000}, 0},
      {"at the interrupt line's release", {32}, 0},
      {"just before the frame end", {69887}, 0},
      {"a breakpoint", {}, 0x8006},
  };
  for (const Piece& piece : pieces) {
    SCOPED_TRACE(piece.name);
    NullMachineContext context;
    auto whole = LoopingSpeccy(context);
    auto split = LoopingSpeccy(context);
    whole->RunFrame();  // into the loop
    split->RunFrame();
    EXPECT_EQ(whole->RunFrame(), FrameRunEnd::frame_complete);

    for (uint32_t stop : piece.stops) {
      FrameRunOptions options;
      options.stopAt = stop;
      EXPECT_EQ(split->RunFrame(options), FrameRunEnd::stop_reached);
      EXPECT_GE(split->GetZ80().TStates, stop);
      EXPECT_NE(split->GetScheduler().GetNextDueIndex(), 0u);
    }
    if (piece.breakpointAt != 0) {
      Breakpoint bp;
      bp.type = MachineBreakpoints::bp_opcode_read;
      bp.address = piece.breakpointAt;
      bp.oneShot = true;
      ASSERT_NE(split->Breakpoints().AddBreakpoint(bp), 0u);
      EXPECT_EQ(split->RunFrame(), FrameRunEnd::breakpoint);
      EXPECT_EQ(split->GetZ80().PC, piece.breakpointAt);
    }
    EXPECT_EQ(split->RunFrame(), FrameRunEnd::frame_complete);

    const velvz80::Z80& a = whole->GetZ80();
    const velvz80::Z80& b = split->GetZ80();
    EXPECT_EQ(b.TStates, a.TStates);
    EXPECT_EQ(b.PC, a.PC);
    EXPECT_EQ(b.AF.W, a.AF.W);
    EXPECT_EQ(split->GetTotalTStates(), whole->GetTotalTStates());
    EXPECT_EQ(split->ReadByte(0x4000), whole->ReadByte(0x4000));
    EXPECT_EQ(split->GetScheduler().GetNextDueIndex(), 0u);
  }
}

// Rebuilding the frame events (after a snapshot load, say) drops the
// R-countdown breakpoints with the countdown they armed; the others stay.
TEST(FrameLoop, RebuildingTheFrameEventsRemovesTheRCountdownBreakpoints) {
  NullMachineContext context;
  auto m = LoopingSpeccy(context);
  Breakpoint countdown;
  countdown.type = MachineBreakpoints::bp_r_countdown;
  ASSERT_NE(m->Breakpoints().AddBreakpoint(countdown), 0u);
  Breakpoint opcode;
  opcode.type = MachineBreakpoints::bp_opcode_read;
  opcode.address = 0x8006;
  const uint32_t kept = m->Breakpoints().AddBreakpoint(opcode);
  ASSERT_NE(kept, 0u);
  m->GetZ80().CountdownActive = true;
  m->GetZ80().Countdown = 100;

  m->RebuildFrameEvents();
  EXPECT_EQ(m->Breakpoints().GetBreakpointIds(), (std::vector<uint32_t>{kept}));
  EXPECT_EQ(m->Breakpoints().GetBreakpointTypeMask(), static_cast<uint32_t>(MachineBreakpoints::bp_opcode_read));
  EXPECT_FALSE(m->GetZ80().CountdownActive);
  EXPECT_EQ(m->GetZ80().Countdown, 0);
}

}  // namespace
