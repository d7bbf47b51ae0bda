// ZX80 and ZX81 display generation: where a character fetch draws, what it
// draws, the picture swap and the NMI generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/machine/frame_run.h"
#include "core/machine/event_scheduler.h"
#include "zx81_test_util.h"

namespace {

using zx81test::Rig;
using zx81test::TestZX81;

constexpr uint16_t kCharAddress = 0xC100;  // the upper copy of 0x4100
constexpr uint32_t kVSyncEnd = 1000;       // the frame's T-state at which VSYNC ends
// T-states into a line of a fetch drawn in column 10.
constexpr uint64_t kColumn10 = 27 + 40;

// A machine whose VSYNC ended at kVSyncEnd of a frame after `base` T-states
// of completed frames, a character byte at 0x4100 and the picture being
// drawn filled with 0xEE. Its lines run free (no NMI generator): line n
// begins kVSyncEnd + 8 + n x 207 T-states into the frame.
struct DisplayRig : Rig {
  explicit DisplayRig(uint64_t base = 0) {
    m->SetCompletedFrameTStates(base);
    m->GetProcessor().TStates = kVSyncEnd - 500;
    m->SetVSync(true);
    m->GetProcessor().TStates = kVSyncEnd;
    m->SetVSync(false);
    m->GetProcessor().I = 0x1E;
    Drawn().fill(0xEE);
  }
  std::array<uint8_t, ZX81Bus::kDisplayBufferSize>& Drawn() { return m->displayBuffers[(m->shownDisplayBuffer ^ 1u) & 1u]; }
  // The total T-state `after` T-states into line `line` (counted from the
  // VSYNC's end).
  uint64_t At(uint64_t line, uint64_t after) const {
    return m->GetCompletedFrameTStates() + kVSyncEnd + 8 + line * 207 + after;
  }
  // Fetches the byte as an opcode `after` T-states into line `line`.
  uint8_t FetchAt(uint8_t byte, uint64_t line, uint64_t after, uint16_t address = kCharAddress) {
    m->WriteByte(static_cast<uint16_t>(address & 0x7FFF), byte);
    m->GetProcessor().TStates = static_cast<uint32_t>(At(line, after) - m->GetCompletedFrameTStates());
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

// Line 66 is row 10 of the picture, its character row 66 mod 8 = 2.
constexpr uint64_t kLine = 66;
constexpr uint32_t kUlaRow = 2;
constexpr std::size_t kRow10Column10 = 10 * 64 + 10;

// Where a fetch lands: row 0 is the 56th line after the VSYNC's end
// whatever the display file holds (a collapsed one draws its last row at the
// bottom too), the column is the time into the line, and the row within the
// character is the line counter's.
TEST(ZX81Display, TheLineAndTheTimeIntoItPlaceTheFetch) {
  struct Case {
    uint64_t line;
    uint64_t after;
    int row;     // -1: nothing drawn
    int column;
  };
  for (const Case& c : {Case{kLine, 26, -1, 0}, Case{kLine, 27, 10, 0}, Case{kLine, 30, 10, 0},
                        Case{kLine, 31, 10, 1}, Case{kLine, 154, 10, 31}, Case{kLine, 155, -1, 0},
                        Case{kLine, 10, -1, 0}, Case{55, 27, -1, 0}, Case{56, 27, 0, 0},
                        Case{240, 27, 184, 0}, Case{247, 154, 191, 31}, Case{248, 27, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << ", " << c.after << " T-states in");
    DisplayRig rig;
    EXPECT_EQ(rig.FetchAt(0x26, c.line, c.after), 0x00) << "a character always executes as NOP";
    const auto changed = rig.Changed();
    if (c.row < 0) {
      EXPECT_TRUE(changed.empty());
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(c.row) * 64 + static_cast<std::size_t>(c.column);
    ASSERT_EQ(changed, (std::vector<std::size_t>{at, at + 32}));
    const uint32_t ulaRow = static_cast<uint32_t>(c.line & 7);
    EXPECT_EQ(rig.Drawn()[at], rig.RomPattern(0x26, ulaRow)) << "I x 256 + code x 8 + ULA row";
    EXPECT_EQ(rig.Drawn()[at + 32], 0x38);
    EXPECT_EQ(rig.m->GetLineCounter(), c.line);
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
    EXPECT_EQ(rig.FetchAt(c.byte, kLine, kColumn10, c.address), c.returned);
    if (!c.drawn) {
      EXPECT_TRUE(rig.Changed().empty());
      continue;
    }
    const uint8_t pattern = rig.RomPattern(c.byte, kUlaRow);
    EXPECT_EQ(rig.Drawn()[kRow10Column10], c.inverse ? static_cast<uint8_t>(~pattern) : pattern);
    EXPECT_EQ(rig.Drawn()[kRow10Column10 + 32], 0x38) << "the colour is never inverted";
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
    for (uint16_t a = 0x5000; a < 0x5100; ++a) rig.m->WriteByte(a, static_cast<uint8_t>(a * 7 + 3));
    rig.m->GetProcessor().I = c.i;
    rig.m->GetProcessor().SetR(c.r);
    EXPECT_EQ(rig.FetchAt(c.byte, kLine, kColumn10), 0x00);
    uint8_t pattern = c.from == 0 ? rig.RomPattern(c.byte, kUlaRow) : rig.m->ReadByte(c.from);
    if (c.byte & 0x80) pattern = static_cast<uint8_t>(~pattern);
    EXPECT_EQ(rig.Drawn()[kRow10Column10], pattern);
  }
}

// The lines run free from the VSYNC's end however long, across frames and
// past 2^31 lines; while VSYNC is on nothing is drawn, and a cold reset,
// which sends the clock back, draws nothing until the next VSYNC ends.
TEST(ZX81Display, LinesRunFreeAndNothingIsDrawnWithoutAPicture) {
  const uint64_t base = (uint64_t{1} << 31) * 207 + 5;
  DisplayRig rig(base);
  rig.FetchAt(0x26, kLine, kColumn10);
  EXPECT_EQ(rig.Changed(), (std::vector<std::size_t>{kRow10Column10, kRow10Column10 + 32}));
  rig.Drawn().fill(0xEE);
  EXPECT_EQ(rig.FetchAt(0x26, (uint64_t{1} << 31) + 66, kColumn10), 0x00);
  EXPECT_TRUE(rig.Changed().empty()) << "far below the picture";

  DisplayRig vsync(base);
  vsync.m->SetVSync(true);
  EXPECT_EQ(vsync.FetchAt(0x26, kLine, kColumn10), 0x00);
  EXPECT_TRUE(vsync.Changed().empty());
  EXPECT_EQ(vsync.m->GetLineCounter(), 0u) << "held at 0";

  DisplayRig cold(base);
  cold.m->SetRAMSize(16384);
  cold.Drawn().fill(0xEE);
  cold.m->GetProcessor().TStates = static_cast<uint32_t>(kVSyncEnd + 8 + kLine * 207 + kColumn10);
  EXPECT_EQ(cold.m->FetchWithDisplay(kCharAddress), 0x00);
  EXPECT_TRUE(cold.Changed().empty());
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
  const std::size_t at = kRow10Column10;
  const auto drawnColour = [&](uint8_t port) {
    m.WritePort(0x7FEF, port);
    rig.Drawn().fill(0xEE);
    rig.FetchAt(0x26, kLine, kColumn10);
    return rig.Drawn()[at + 32];
  };

  m.WriteByte(0xC100, 0x80);  // the colour byte at the fetch address
  EXPECT_EQ(drawnColour(0x30), 0x40) << "attribute file: bright black on black";
  EXPECT_EQ(m.GetColourMode(), ChromaColourMode::attribute_file);
  m.WriteByte(static_cast<uint16_t>(0xC000 + 0x26 * 8 + kUlaRow), 0x2A);
  EXPECT_EQ(drawnColour(0x20), 0x52) << "character code: green paper, red ink, bright";
  EXPECT_EQ(drawnColour(0x00), 0x38) << "colour off";
  EXPECT_EQ(rig.Drawn()[at], rig.RomPattern(0x26, kUlaRow));

  // The character generator takes the patterns from the board.
  chroma->SetFeatureState(PeripheralFeature::character_generator, true);
  m.WriteByte(static_cast<uint16_t>(0x8400 + 0x26 * 8 + kUlaRow), 0x5A);
  m.WriteByte(static_cast<uint16_t>(0x8400 + 0x66 * 8 + kUlaRow), 0x3C);  // inverse codes: 64 onwards
  drawnColour(0x20);
  EXPECT_EQ(rig.Drawn()[at], 0x5A);
  rig.Drawn().fill(0xEE);
  rig.FetchAt(0xA6, kLine, kColumn10);
  EXPECT_EQ(rig.Drawn()[at], static_cast<uint8_t>(~0x3C));

  // A reset clears the machine's copy of the mode, not the board's.
  m.Reset();
  EXPECT_EQ(m.GetColourMode(), ChromaColourMode::disabled);
  EXPECT_EQ(chroma->GetColourMode(), ChromaColourMode::character_code);
}

// A picture is shown whole when the next VSYNC starts, if it ran at least
// 156 lines (a sooner VSYNC goes on drawing into it); the next one starts
// blank. Interrupts count no lines.
TEST(ZX81Display, APictureIsShownWholeWhenTheNextVSyncStarts) {
  DisplayRig rig;
  TestZX81& m = *rig.m;
  velvz80::Z80& z = m.GetProcessor();
  const uint32_t shown = m.shownDisplayBuffer;
  rig.FetchAt(0x26, 56, 27);  // row 0
  for (uint16_t a = 0x4000; a < 0x4010; ++a) m.WriteByte(a, 0x00);
  z.PC = 0x4000;
  z.IFF1 = z.IFF2 = 1;
  z.InterruptMode = 1;
  z.IntLine = LineState::low;
  ASSERT_TRUE(z.AcceptInterrupt());
  EXPECT_EQ(m.GetLineCounter(), 56u) << "an interrupt starts no line";
  rig.FetchAt(0x26, 247, 27);  // row 191
  m.SetDisplayFrameReady(false);
  EXPECT_EQ(m.GetDisplay().screenCopy[0], 0x00) << "not shown while it is drawn";

  z.TStates = static_cast<uint32_t>(rig.At(300, 0) - m.GetCompletedFrameTStates());
  m.SetVSync(true);
  EXPECT_EQ(m.shownDisplayBuffer, shown ^ 1u);
  EXPECT_TRUE(m.IsDisplayFrameReady());
  const std::vector<uint8_t> picture = m.GetDisplay().screenCopy;
  EXPECT_EQ(picture[0], rig.RomPattern(0x26, 0));
  EXPECT_EQ(picture[191 * 64], rig.RomPattern(0x26, 7));
  EXPECT_EQ(picture[100 * 64], 0xEE) << "the rest as it was drawn";
  EXPECT_EQ(rig.Drawn()[0], 0x00) << "the next one starts blank";
  EXPECT_EQ(rig.Drawn()[32], 0x38);

  // 155 lines make no picture: nothing is shown and the drawing goes on
  // into the same buffer; 156 do.
  m.SetDisplayFrameReady(false);
  z.TStates += 500;
  m.SetVSync(false);
  z.TStates += 8 + 155 * 207;
  m.SetVSync(true);
  EXPECT_EQ(m.shownDisplayBuffer, shown ^ 1u);
  EXPECT_FALSE(m.IsDisplayFrameReady());
  m.SetVSync(false);
  z.TStates += 8 + 156 * 207;
  m.SetVSync(true);
  EXPECT_EQ(m.shownDisplayBuffer, shown);
  EXPECT_TRUE(m.IsDisplayFrameReady());
}

// The NMI generator's pulses, 14 T-states before each line begins (line n
// at kVSyncEnd + 8 + n x 207), one a line while it is on, whenever the
// processor takes them; ports switch it, a VSYNC stops them and its end
// starts them again with the lines.
TEST(ZX81Display, NMIGeneratorPulsesOnTheLineClock) {
  DisplayRig rig;
  TestZX81& m = *rig.m;
  velvz80::Z80& z = m.GetProcessor();
  for (uint16_t a = 0x4000; a < 0x4100; ++a) m.WriteByte(a, 0x00);
  const auto nmiDue = [&]() -> std::optional<uint64_t> {
    for (const ScheduledEvent& e : m.GetScheduler().GetScheduledEvents()) {
      if (e.id == m.generateNMIEventId) return e.dueTime + m.GetCompletedFrameTStates();
    }
    return std::nullopt;
  };
  const auto pulse = [&](uint64_t line) { return rig.At(line, 0) - 14; };
  ASSERT_NE(m.generateNMIEventId, 0);
  z.TStates = static_cast<uint32_t>(pulse(3) - 1);
  m.WritePort(0x00FE, 0xFF);  // bit 0 clear: on
  EXPECT_TRUE(m.IsNMIGeneratorOn());
  EXPECT_EQ(nmiDue(), pulse(3));
  z.TStates = static_cast<uint32_t>(pulse(3));
  m.SetNMIGenerator(true);
  EXPECT_EQ(nmiDue(), pulse(3)) << "a pulse at the switching time comes";

  // The pulse raises the NMI, at the boundary just after it, and the next
  // follows a line later; taking the NMI moves neither it nor the lines.
  z.PC = 0x4000;
  z.IFF1 = z.IFF2 = 0;
  z.TStates = static_cast<uint32_t>(pulse(3) + 3);
  m.GetScheduler().Dispatch(z.TStates);
  EXPECT_TRUE(z.NMIPending);
  EXPECT_EQ(z.TStates, pulse(3) + 3) << "no wait for a running processor";
  EXPECT_EQ(nmiDue(), pulse(4));
  z.Execute(1);
  ASSERT_EQ(z.PC, 0x0066);
  EXPECT_EQ(nmiDue(), pulse(4));
  EXPECT_EQ(m.GetLineCounter(), 3u);
  EXPECT_EQ(m.lineStartTStates, rig.At(0, 0));

  m.WritePort(0x00FD, 0xFF);  // bit 1 clear: off
  EXPECT_FALSE(m.IsNMIGeneratorOn());
  EXPECT_EQ(nmiDue(), std::nullopt);
  m.WritePort(0x00FC, 0xFF);  // both clear: off, then on
  EXPECT_TRUE(m.IsNMIGeneratorOn());
  EXPECT_EQ(nmiDue(), pulse(4));
  m.WritePort(0x00FF, 0xFF);  // neither
  EXPECT_TRUE(m.IsNMIGeneratorOn());

  // A VSYNC (made here by hand: the keyboard read makes none while the
  // generator is on) holds the horizontal sync; its end restarts the lines
  // and the pulses with them.
  z.TStates = static_cast<uint32_t>(rig.At(10, 50) - m.GetCompletedFrameTStates());
  m.SetVSync(true);
  EXPECT_EQ(nmiDue(), std::nullopt);
  z.TStates += 1000;
  m.SetVSync(false);
  EXPECT_EQ(nmiDue(), m.GetTotalTStates() + 8 + 207 - 14);

  // The ZX80 has no generator: port writes leave it, and switching it on
  // by hand schedules nothing.
  Rig zx80(Model::zx80);
  zx80.m->WritePort(0x00FE, 0xFF);
  EXPECT_FALSE(zx80.m->IsNMIGeneratorOn());
  zx80.m->SetNMIGenerator(true);
  EXPECT_TRUE(zx80.m->IsNMIGeneratorOn());
  EXPECT_EQ(zx80.m->GetScheduler().GetScheduledEvents().size(), 2u) << "frame start and end only";
}

TEST(ZX81Display, VSyncStartsOnKeyboardReadsAndEndsOnAnyWrite) {
  Rig rig;
  ZX81& m = *rig.m;
  m.displayLineCounter = 50;
  m.ReadPort(0xFEFF);  // odd: no VSYNC
  EXPECT_FALSE(m.IsVSyncActive());
  m.ReadPort(0xFEFE);
  EXPECT_TRUE(m.IsVSyncActive());
  EXPECT_EQ(m.GetLineCounter(), 0u);
  EXPECT_FALSE(m.pictureRunning);
  m.GetProcessor().TStates = 3000;
  m.WritePort(0x00FF, 0x00);
  EXPECT_FALSE(m.IsVSyncActive());
  EXPECT_TRUE(m.pictureRunning);
  EXPECT_EQ(m.lineStartTStates, m.GetTotalTStates() + 8) << "the first line 8 T-states on";
  // With the generator on a keyboard read starts nothing.
  m.SetNMIGenerator(true);
  m.ReadPort(0xFEFE);
  EXPECT_FALSE(m.IsVSyncActive());
}

// A processor halted when the pulse comes is held (the WAIT circuit) so that
// its acceptance of the NMI ends exactly as the line begins, whatever the
// phase of its HALT cycles: the ROM's first text fetch, 236 T-states after
// the last NMI of its top margin (line 55's), is always 29 T-states into
// line 56, row 0 and column 0. The ZX80, which has no generator, runs its
// lines free whatever its flag says.
TEST(ZX81Display, AHaltedProcessorTakesTheNMIAsItsLineBegins) {
  for (uint32_t phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(testing::Message() << "HALT begun " << phase << " T-states later");
    DisplayRig rig;
    TestZX81& m = *rig.m;
    velvz80::Z80& z = m.GetProcessor();
    m.WriteByte(0x4000, 0x76);  // HALT
    z.PC = 0x4000;
    z.IFF1 = z.IFF2 = 0;
    z.TStates = static_cast<uint32_t>(rig.At(55, 0) - m.GetCompletedFrameTStates() - 100 + phase);
    m.SetNMIGenerator(true);
    const uint32_t lineStart = static_cast<uint32_t>(rig.At(55, 0) - m.GetCompletedFrameTStates());
    m.RunFrame(FrameRunOptions{.stopAt = lineStart});
    EXPECT_EQ(z.PC, 0x0066);
    EXPECT_FALSE(z.Halted);
    EXPECT_EQ(z.TStates, lineStart);
    EXPECT_EQ(m.GetLineCounter(), 55u);

    m.WritePort(0x00FD, 0xFF);
    rig.Drawn().fill(0xEE);
    m.WriteByte(0x4100, 0x26);
    z.TStates = lineStart + 236;
    m.FetchWithDisplay(kCharAddress);
    EXPECT_EQ(m.GetLineCounter(), 56u);
    EXPECT_EQ(rig.Changed(), (std::vector<std::size_t>{0, 32}));
  }

  Rig zx80(Model::zx80);
  zx80.m->SetVSync(true);
  zx80.m->SetVSync(false);
  zx80.m->SetNMIGenerator(true);
  zx80.m->GetProcessor().TStates += 8 + 3 * 207;
  EXPECT_EQ(zx80.m->GetLineCounter(), 3u);
}

}  // namespace
