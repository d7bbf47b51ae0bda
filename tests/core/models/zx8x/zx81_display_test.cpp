// ZX80 and ZX81 display generation: where a character fetch draws, what it
// draws, the picture swap and the NMI generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zx81_test_util.h"

namespace {

using zx81test::Rig;
using zx81test::TestZX81;

constexpr uint16_t kCharAddress = 0xC100;  // the upper copy of 0x4100
constexpr uint64_t kFirstLine = 1000;

// A machine past a VSYNC (top line 56) whose first line was at kFirstLine,
// with the line start of `line` lines later, a character byte at 0x4100
// and the picture being drawn filled with 0xEE.
struct DisplayRig : Rig {
  explicit DisplayRig(int64_t line = 66, uint64_t base = 0) {
    m->SetVSync(true);
    m->SetVSync(false);
    m->firstInterruptTStates = base + kFirstLine;
    m->lastInterruptTStates = base + kFirstLine + static_cast<uint64_t>(line) * 207;
    m->SetCompletedFrameTStates(base);
    m->GetProcessor().I = 0x1E;
    Drawn().fill(0xEE);
  }
  std::array<uint8_t, ZX81Bus::kDisplayBufferSize>& Drawn() { return m->displayBuffers[(m->shownDisplayBuffer ^ 1u) & 1u]; }
  // Fetches the byte as an opcode `after` T-states after the line start.
  uint8_t FetchAt(uint8_t byte, uint64_t after, uint16_t address = kCharAddress) {
    m->WriteByte(static_cast<uint16_t>(address & 0x7FFF), byte);
    const uint64_t now = m->lastInterruptTStates + after;
    m->GetProcessor().TStates = static_cast<uint32_t>(now - m->GetCompletedFrameTStates());
    return m->FetchWithDisplay(address);
  }
  // Cells of the drawn picture that changed.
  std::vector<std::size_t> Changed() {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < Drawn().size(); ++i) {
      if (Drawn()[i] != 0xEE) out.push_back(i);
    }
    return out;
  }
  uint8_t RomPattern(uint8_t code, uint32_t ulaRow) {
    return m->ReadByte(static_cast<uint16_t>(0x1E00 + (code & 0x3F) * 8 + ulaRow));
  }
};

TEST(ZX81Display, FetchTimeGivesTheColumn) {
  struct Case {
    uint64_t after;
    int column;  // -1: nothing drawn
  };
  for (const Case& c : {Case{59, -1}, Case{60, 0}, Case{63, 0}, Case{64, 1}, Case{187, 31},
                        Case{188, -1}, Case{10, -1}}) {
    SCOPED_TRACE(c.after);
    DisplayRig rig;  // line 66: scan line 10 of the picture
    rig.m->displayLineCounter = 3;
    EXPECT_EQ(rig.FetchAt(0x26, c.after), 0x00) << "a character always executes as NOP";
    const auto changed = rig.Changed();
    if (c.column < 0) {
      EXPECT_TRUE(changed.empty());
      continue;
    }
    const std::size_t at = 10 * 64 + static_cast<std::size_t>(c.column);
    ASSERT_EQ(changed, (std::vector<std::size_t>{at, at + 32}));
    EXPECT_EQ(rig.Drawn()[at], rig.RomPattern(0x26, 3)) << "I x 256 + code x 8 + ULA row";
    EXPECT_EQ(rig.Drawn()[at + 32], 0x38);
  }
}

TEST(ZX81Display, WhatIsDrawnAndWhatIsExecuted) {
  struct Case {
    uint8_t byte;
    uint16_t address;
    uint8_t returned;
    bool drawn;
    bool inverse;
  };
  const Case cases[] = {
      {0x26, kCharAddress, 0x00, true, false},   // A
      {0xA6, kCharAddress, 0x00, true, true},    // inverse A
      {0x76, kCharAddress, 0x76, false, false},  // NEWLINE: HALT
      {0x40, kCharAddress, 0x40, false, false},  // bit 6 set: executed
      {0x26, 0x4100, 0x26, false, false},        // the lower copy is plain memory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.byte) << " at " << c.address);
    DisplayRig rig;
    rig.m->displayLineCounter = 13;  // ULA row 5
    EXPECT_EQ(rig.FetchAt(c.byte, 100, c.address), c.returned);
    const std::size_t at = 10 * 64 + 10;
    if (!c.drawn) {
      EXPECT_TRUE(rig.Changed().empty());
      continue;
    }
    const uint8_t pattern = rig.RomPattern(c.byte, 5);
    EXPECT_EQ(rig.Drawn()[at], c.inverse ? static_cast<uint8_t>(~pattern) : pattern);
    EXPECT_EQ(rig.Drawn()[at + 32], 0x38) << "the colour is never inverted";
  }
}

// The pattern is read in the fetch's refresh cycle: from the ROM at I x 256
// + code x 8 + row, the ULA's address; from the RAM, which sees the
// processor's side of the bus, at I:R (R's bit 7 too) whatever the
// character. The code's bit 7 inverts either.
TEST(ZX81Display, PatternsComeFromTheROMByCodeAndFromTheRAMByRefreshAddress) {
  struct Case {
    const char* what;
    uint8_t i;
    uint8_t r;
    uint8_t byte;
    uint16_t from;  // 0: the ROM's pattern of the code
  };
  const Case cases[] = {
      {"the ROM's character set", 0x1E, 0x23, 0x26, 0},
      {"the ROM's upper copy", 0x9E, 0x23, 0x26, 0},
      {"RAM: the refresh address", 0x50, 0x23, 0x26, 0x5023},
      {"RAM: R's bit 7", 0x50, 0xA3, 0x26, 0x50A3},
      {"RAM: another character, the same byte", 0x50, 0x23, 0x00, 0x5023},
      {"RAM: inverse", 0x50, 0x23, 0xA6, 0x5023},
      {"the RAM's upper copy", 0xD0, 0x23, 0x26, 0x5023},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayRig rig;
    rig.m->displayLineCounter = 13;  // ULA row 5
    for (uint16_t a = 0x5000; a < 0x5100; ++a) rig.m->WriteByte(a, static_cast<uint8_t>(a * 7 + 3));
    rig.m->GetProcessor().I = c.i;
    rig.m->GetProcessor().SetR(c.r);
    EXPECT_EQ(rig.FetchAt(c.byte, 100), 0x00);
    uint8_t pattern = c.from == 0 ? rig.RomPattern(c.byte, 5) : rig.m->ReadByte(c.from);
    if (c.byte & 0x80) pattern = static_cast<uint8_t>(~pattern);
    EXPECT_EQ(rig.Drawn()[10 * 64 + 10], pattern);
  }
}

TEST(ZX81Display, AFetchAboveTheTopLineLowersIt) {
  DisplayRig rig(50);
  rig.FetchAt(0x26, 60);
  EXPECT_EQ(rig.m->GetTopLine(), 50);
  EXPECT_EQ(rig.Changed().front(), 0u) << "drawn on the first row";
  // A VSYNC end leaves a top line that is not 0.
  rig.m->SetVSync(false);
  EXPECT_EQ(rig.m->GetTopLine(), 50);
}

TEST(ZX81Display, LongRunsDrawInPlaceAndNothingBeforeTheFirstLine) {
  const uint64_t base = (uint64_t{1} << 31) * 207 + 5;
  DisplayRig rig(66, base);
  rig.FetchAt(0x26, 100);
  EXPECT_EQ(rig.Changed(), (std::vector<std::size_t>{10 * 64 + 10, 10 * 64 + 42}));

  // With no interrupt since VSYNC started there is no first line: nothing
  // is drawn however long the machine has run, and the top line stays.
  DisplayRig unset(66, base);
  unset.m->SetVSync(true);
  EXPECT_EQ(unset.m->firstInterruptTStates, 0u);
  EXPECT_EQ(unset.FetchAt(0x26, 100), 0x00);
  EXPECT_TRUE(unset.Changed().empty());
  EXPECT_EQ(unset.m->GetTopLine(), 56);
}

// A Chroma 81 colours the cells from its own memory, in the colour mode its
// control port last set, and may supply the patterns.
TEST(ZX81Display, Chroma81ColoursAndPatterns) {
  DisplayRig rig;
  TestZX81& m = *rig.m;
  ASSERT_TRUE(m.SetPeripheralAttached(static_cast<int32_t>(PeripheralId::chroma_81), true));
  Chroma81* chroma = GetChroma81(m);
  ASSERT_NE(chroma, nullptr);
  chroma->SetFeatureState(PeripheralFeature::colour_board, true);
  m.displayLineCounter = 5;
  const std::size_t at = 10 * 64 + 10;
  const auto drawnColour = [&](uint8_t port) {
    m.WritePort(0x7FEF, port);
    rig.Drawn().fill(0xEE);
    rig.FetchAt(0x26, 100);
    return rig.Drawn()[at + 32];
  };

  m.WriteByte(0xC100, 0x80);  // the colour byte at the fetch address
  EXPECT_EQ(drawnColour(0x30), 0x40) << "attribute file: bright black on black";
  EXPECT_EQ(m.GetColourMode(), ChromaColourMode::attribute_file);
  m.WriteByte(static_cast<uint16_t>(0xC000 + 0x26 * 8 + 5), 0x2A);
  EXPECT_EQ(drawnColour(0x20), 0x52) << "character code: green paper, red ink, bright";
  EXPECT_EQ(drawnColour(0x00), 0x38) << "colour off";
  EXPECT_EQ(rig.Drawn()[at], rig.RomPattern(0x26, 5));

  // The character generator takes the patterns from the board.
  chroma->SetFeatureState(PeripheralFeature::character_generator, true);
  m.WriteByte(static_cast<uint16_t>(0x8400 + 0x26 * 8 + 5), 0x5A);
  m.WriteByte(static_cast<uint16_t>(0x8400 + 0x66 * 8 + 5), 0x3C);  // inverse codes: 64 onwards
  drawnColour(0x20);
  EXPECT_EQ(rig.Drawn()[at], 0x5A);
  rig.Drawn().fill(0xEE);
  rig.FetchAt(0xA6, 100);
  EXPECT_EQ(rig.Drawn()[at], static_cast<uint8_t>(~0x3C));

  // A reset clears the machine's copy of the mode, not the board's.
  m.Reset();
  EXPECT_EQ(m.GetColourMode(), ChromaColourMode::disabled);
  EXPECT_EQ(chroma->GetColourMode(), ChromaColourMode::character_code);
}

// Accepted NMIs and interrupts count lines; the picture swaps at the
// interrupt accepted while 192 are counted.
TEST(ZX81Display, PicturesSwapAfter192CountedLines) {
  Rig rig;
  TestZX81& m = *rig.m;
  velvz80::Z80& z = m.GetProcessor();
  for (uint16_t a = 0x4000; a < 0x4010; ++a) m.WriteByte(a, 0x00);
  m.SetVSync(true);
  const uint32_t shown = m.shownDisplayBuffer;
  m.displayBuffers[shown ^ 1u].fill(0xAA);
  m.displayBuffers[shown].fill(0xBB);
  const auto nmi = [&] {
    z.PC = 0x4000;
    z.NMIPending = true;
    z.Execute(1);
  };
  const auto interrupt = [&] {
    z.PC = 0x4000;
    z.IFF1 = z.IFF2 = 1;
    z.InterruptMode = 1;
    z.IntLine = LineState::low;
    ASSERT_TRUE(z.AcceptInterrupt());
  };
  for (int i = 0; i < 100; ++i) nmi();
  for (int i = 0; i < 92; ++i) interrupt();
  EXPECT_EQ(m.displayLineCounter, 192u);
  EXPECT_EQ(m.shownDisplayBuffer, shown);
  m.SetDisplayFrameReady(false);
  interrupt();
  EXPECT_EQ(m.shownDisplayBuffer, shown ^ 1u);
  EXPECT_TRUE(m.IsDisplayFrameReady());
  EXPECT_EQ(m.displayLineCounter, 193u);
  // The finished picture is shown; the next one starts blank.
  EXPECT_EQ(m.GetDisplay().screenCopy[0], 0xAA);
  const auto& next = m.displayBuffers[shown];
  EXPECT_EQ(next[0], 0x00);
  EXPECT_EQ(next[32], 0x38);
  interrupt();
  EXPECT_EQ(m.shownDisplayBuffer, shown ^ 1u) << "only at 192";
}

TEST(ZX81Display, NMIGeneratorPulses207TStatesAfterEachAcceptance) {
  Rig rig;
  TestZX81& m = *rig.m;
  velvz80::Z80& z = m.GetProcessor();
  for (uint16_t a = 0x4000; a < 0x4010; ++a) m.WriteByte(a, 0x00);
  const auto nmiEvent = [&]() -> const ScheduledEvent* {
    for (const ScheduledEvent& e : m.GetScheduler().GetScheduledEvents()) {
      if (e.id == m.generateNMIEventId) return &e;
    }
    return nullptr;
  };
  ASSERT_NE(m.generateNMIEventId, 0);
  z.TStates = 1000;
  m.WritePort(0x00FE, 0xFF);  // bit 0 clear: on
  EXPECT_TRUE(m.IsNMIGeneratorOn());
  ASSERT_NE(nmiEvent(), nullptr);
  EXPECT_EQ(nmiEvent()->dueTime, 1207u);
  EXPECT_FALSE(nmiEvent()->repeating);

  m.GetScheduler().Dispatch(1207);
  EXPECT_TRUE(z.NMIPending);
  z.TStates = 1207;
  z.PC = 0x4000;
  z.Execute(1);
  ASSERT_EQ(z.PC, 0x0066);
  ASSERT_NE(nmiEvent(), nullptr);
  EXPECT_EQ(nmiEvent()->dueTime, z.TStates + 207);

  m.WritePort(0x00FD, 0xFF);  // bit 1 clear: off
  EXPECT_FALSE(m.IsNMIGeneratorOn());
  EXPECT_EQ(nmiEvent(), nullptr);
  m.WritePort(0x00FC, 0xFF);  // both clear: off, then on
  EXPECT_TRUE(m.IsNMIGeneratorOn());
  EXPECT_NE(nmiEvent(), nullptr);
  m.WritePort(0x00FF, 0xFF);  // neither
  EXPECT_TRUE(m.IsNMIGeneratorOn());

  // The ZX80 has no generator: port writes leave it, and switching it on
  // by hand schedules nothing.
  Rig zx80(Model::zx80);
  zx80.m->WritePort(0x00FE, 0xFF);
  EXPECT_FALSE(zx80.m->IsNMIGeneratorOn());
  zx80.m->SetNMIGenerator(true);
  EXPECT_TRUE(zx80.m->IsNMIGeneratorOn());
  EXPECT_EQ(zx80.m->GetScheduler().GetScheduledEvents().size(), 2u) << "frame start and end only";
  velvz80::Z80& z80 = zx80.m->GetProcessor();
  zx80.m->WriteByte(0x4000, 0x00);
  z80.PC = 0x4000;
  z80.NMIPending = true;
  z80.Execute(1);
  ASSERT_EQ(z80.PC, 0x0066);
  EXPECT_EQ(zx80.m->GetScheduler().GetScheduledEvents().size(), 2u) << "nothing re-arms";
}

TEST(ZX81Display, VSyncStartsOnKeyboardReadsAndEndsOnAnyWrite) {
  Rig rig;
  ZX81& m = *rig.m;
  m.displayLineCounter = 50;
  m.firstInterruptTStates = 1234;
  EXPECT_EQ(m.GetTopLine(), 0);
  m.ReadPort(0xFEFF);  // odd: no VSYNC
  EXPECT_FALSE(m.IsVSyncActive());
  m.ReadPort(0xFEFE);
  EXPECT_TRUE(m.IsVSyncActive());
  EXPECT_EQ(m.displayLineCounter, 0u);
  EXPECT_EQ(m.firstInterruptTStates, 0u);
  m.WritePort(0x00FF, 0x00);
  EXPECT_FALSE(m.IsVSyncActive());
  EXPECT_EQ(m.GetTopLine(), 56);
  // With the generator on a keyboard read starts nothing.
  m.SetNMIGenerator(true);
  m.ReadPort(0xFEFE);
  EXPECT_FALSE(m.IsVSyncActive());
}

}  // namespace
