#include "core/models/spectrum/ula_timing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/models/spectrum/speccy_display.h"

namespace {

SpeccyTimings Timings48(bool late) {
  SpeccyTimings t;
  ula::SetStandardGeometry(t);
  ula::Set48KTimings(t);
  ula::FinishTimings(t, late);
  return t;
}

ula::ContentionTable Table48(bool late) {
  ula::ContentionTable table;
  table.Build(Timings48(late), ula::StandardContentionDelay);
  return table;
}

TEST(UlaTiming, Geometry48K) {
  const SpeccyTimings t = Timings48(false);
  EXPECT_EQ(t.linesShown, 296u);
  EXPECT_EQ(t.intPulseLength, 32u);
  EXPECT_EQ(t.tstatesPerFrame, 69888u);
  EXPECT_EQ(Timings48(true).firstContendedTState, 14336u);
  EXPECT_EQ(Timings48(true).firstFetchTState, 14339u);
}

TEST(UlaTiming, ContentionTableEarlyAndLate) {
  const auto early = Table48(false);
  EXPECT_EQ(early.size(), 57344u);
  struct Case {
    uint32_t t;
    uint8_t early, late;
  };
  for (Case c : {Case{14334, 0, 0}, Case{14335, 6, 0}, Case{14336, 5, 6}, Case{14341, 0, 1},
                 Case{14342, 0, 0}, Case{14343, 6, 0}, Case{14462, 0, 0}, Case{14463, 0, 0},
                 Case{14335 + 224, 6, 0}, Case{14335 + 224 * 191 + 127, 0, 0},
                 Case{14335 + 224 * 191 + 120, 6, 0}, Case{14335 + 224 * 192, 0, 0},
                 Case{57343, 0, 0}, Case{60000, 0, 0}, Case{69887, 0, 0}}) {
    EXPECT_EQ(early.Delay(c.t), c.early) << "early " << c.t;
    EXPECT_EQ(Table48(true).Delay(c.t), c.late) << "late " << c.t;
  }
  // Each display line has 128 contended T-states summing 16 x 21.
  const auto& d = early.data();
  EXPECT_EQ(std::accumulate(d.begin(), d.end(), 0u), 192u * 16u * 21u);
}

// The table entry by entry from its rule: T-state i (counted again from 0
// past the frame) is delayed when it lies in the first 128 T-states of one of
// the 192 lines from the first contended T-state on.
std::vector<uint8_t> ContentionByRule(const SpeccyTimings& t, ula::ContentionTable::DelayFunction delay) {
  std::vector<uint8_t> out(std::size_t{t.linesBeforeDisplay + 192} * t.tstatesPerLine, 0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const uint32_t tstate = static_cast<uint32_t>(i % t.tstatesPerFrame);
    if (tstate < t.firstContendedTState) continue;
    const uint32_t d = tstate - t.firstContendedTState;
    if (d / t.tstatesPerLine > 191 || d % t.tstatesPerLine > 127) continue;
    out[i] = delay(d % t.tstatesPerLine);
  }
  return out;
}

TEST(UlaTiming, ContentionTableFollowsItsRuleForEveryTiming) {
  struct Case {
    const char* name;
    SpeccyTimings timings;
  };
  std::vector<Case> cases = {{"48K", Timings48(false)}, {"48K late", Timings48(true)}};
  // The 128K's lines and contention window (the +3's delay pattern differs,
  // not the rule).
  SpeccyTimings t128 = Timings48(false);
  t128.tstatesPerFrame = 70908;
  t128.tstatesPerLine = 228;
  t128.linesBeforeDisplay = 63;
  t128.firstContendedTState = 14361;
  cases.push_back({"128K", t128});
  // A frame shorter than the table (the entries past it count from 0
  // again), and lines shorter than the 128 fetch T-states.
  SpeccyTimings odd = Timings48(false);
  odd.tstatesPerFrame = 40000;
  cases.push_back({"short frame", odd});
  odd = Timings48(false);
  odd.tstatesPerLine = 100;
  cases.push_back({"short lines", odd});
  for (const Case& c : cases) {
    ula::ContentionTable table;
    table.Build(c.timings, ula::StandardContentionDelay);
    EXPECT_EQ(table.data(), ContentionByRule(c.timings, ula::StandardContentionDelay)) << c.name;
  }
}

TEST(UlaTiming, IOContentionPatterns) {
  const auto table = Table48(false);
  // A port access starts with the processor's own delay and 1 T-state; the
  // ULA's share follows, then 1 more T-state. Totals from a start T-state:
  const auto total = [&](uint32_t start, uint16_t port, bool high) {
    uint32_t t = start;
    if (high) t += table.Delay(t);
    t += 1;
    t = ula::ApplyIOContention(t, port, high, true, table);
    return t + 1 - start;
  };
  // In the right border nothing is contended: exactly 4 T-states.
  EXPECT_EQ(total(14335 + 200, 0xFE, false), 4u);
  EXPECT_EQ(total(14335 + 200, 0x40FF, true), 4u);
  // N:1, C:3 for an even port starting at the first contended T-state - 1.
  EXPECT_EQ(total(14334, 0x00FE, false), 1u + 6u + 3u);
  // C:1, C:3 with the high byte contended.
  EXPECT_EQ(total(14335, 0x40FE, true), 6u + 1u + 0u + 3u);
  // C:1 x 4 for an odd port with the high byte contended.
  // 14335 waits 6; 14342 and 14343 land on 0 and 6; 14350 on 0.
  EXPECT_EQ(total(14335, 0x40FF, true), (6u + 1u) + (0u + 1u) + (6u + 1u) + (0u + 1u));
  // N:4 for an odd port without.
  EXPECT_EQ(total(14335, 0x00FF, false), 4u);
  // Gate arrays without I/O contention: always 2 for the ULA's share.
  EXPECT_EQ(ula::ApplyIOContention(14335, 0x40FF, true, false, table), 14337u);
}

TEST(UlaTiming, FloatingBusSequence) {
  const SpeccyTimings t = Timings48(false);
  struct Case {
    uint32_t t;
    int offset;  // -1: nothing fetched
  };
  for (Case c : {Case{14337, -1}, Case{14338, 0x0000}, Case{14339, 0x1800}, Case{14340, 0x0001},
                 Case{14341, 0x1801}, Case{14342, -1}, Case{14345, -1}, Case{14346, 0x0002},
                 Case{14338 + 224, 0x0100}, Case{14338 + 224 + 1, 0x1800},
                 Case{14338 + 224 * 8 + 1, 0x1820}, Case{14338 + 128, -1},
                 Case{14338 + 224 * 191 + 122, 0x17FF},
                 Case{14338 + 224 * 191 + 123, 0x1AFF}, Case{14338 + 224 * 191 + 125, -1}, Case{14338 + 224 * 192, -1}}) {
    const auto got = ula::FloatingBusOffset(t, c.t);
    if (c.offset < 0) {
      EXPECT_FALSE(got.has_value()) << c.t;
    } else {
      ASSERT_TRUE(got.has_value()) << c.t;
      EXPECT_EQ(*got, c.offset) << c.t;
    }
  }
  // Late timings: the bitmap byte shows one T-state later.
  const auto late = ula::FloatingBusOffset(Timings48(true), 14339);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(*late, 0);
}

TEST(UlaTiming, LineOffsetsAndBeam) {
  for (uint32_t y = 0; y < 192; ++y) {
    ASSERT_EQ(ula::DisplayLineOfAddress(static_cast<uint16_t>(0x4000 + ula::LineOffset(y) + 5)), y);
  }
  EXPECT_EQ(ula::LineOffset(1), 0x100);
  EXPECT_EQ(ula::LineOffset(8), 0x20);
  EXPECT_EQ(ula::LineOffset(64), 0x800);
  const auto beam = ula::GetBeamPosition(Timings48(false), 14340);
  EXPECT_EQ(beam.line, 0);
  EXPECT_EQ(beam.column, 1);
  EXPECT_EQ(ula::GetBeamPosition(Timings48(false), 0).line, -64);
}

TEST(SpeccyDisplay, ScreenWritesLandOnlyAheadOfTheBeam) {
  SpeccyDisplay d;
  // Bitmap: row 0 byte 0 at T 0 lands; once the beam passed column 0 it does not.
  EXPECT_TRUE(d.ApplyScreenWrite(0x4000, 0xAA, {0, -64}));
  EXPECT_EQ(d.screenCopy[0], 0xAA);
  EXPECT_FALSE(d.ApplyScreenWrite(0x4000, 0x55, {1, 0}));
  EXPECT_EQ(d.screenCopy[0], 0xAA);
  EXPECT_TRUE(d.ApplyScreenWrite(0x4001, 0x11, {1, 0}));  // column 1 not passed
  EXPECT_EQ(d.screenCopy[1], 0x11);
  // 0x4100 is line 1.
  EXPECT_TRUE(d.ApplyScreenWrite(0x4100, 0x22, {5, 0}));
  EXPECT_EQ(d.screenCopy[64], 0x22);
  // Attribute of row 0 above the display reaches all eight lines.
  EXPECT_TRUE(d.ApplyScreenWrite(0x5800, 0x47, {0, -10}));
  for (int y = 0; y < 8; ++y) EXPECT_EQ(d.screenCopy[y * 64 + 32], 0x47) << y;
  // Mid-row: only the lines not yet reached.
  EXPECT_TRUE(d.ApplyScreenWrite(0x5800, 0x38, {3, 3}));
  EXPECT_EQ(d.screenCopy[3 * 64 + 32], 0x47);
  EXPECT_EQ(d.screenCopy[4 * 64 + 32], 0x38);
  // Beyond the row's last line: none.
  EXPECT_FALSE(d.ApplyScreenWrite(0x5800, 0x00, {0, 9}));
  EXPECT_FALSE(d.ApplyScreenWrite(0x5B00, 0x00, {0, -64}));
}

TEST(SpeccyDisplay, CaptureOrdersLinesAndAttributes) {
  std::vector<uint8_t> screen(0x1B00);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint8_t>(i * 7 + 3);
  SpeccyDisplay d;
  d.CaptureScreen(screen.data());
  EXPECT_EQ(d.screenCopy[1 * 64 + 0], screen[0x100]);
  EXPECT_EQ(d.screenCopy[8 * 64 + 3], screen[0x23]);
  EXPECT_EQ(d.screenCopy[9 * 64 + 32 + 4], screen[0x1800 + 32 + 4]);
  EXPECT_EQ(d.screenCopy[191 * 64 + 63], screen[0x1AFF]);
  // Every byte: line y's bitmap from its line offset, then its row's
  // attributes.
  for (uint32_t y = 0; y < 192; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      ASSERT_EQ(d.screenCopy[y * 64 + x], screen[ula::LineOffset(y) + x]) << y << "," << x;
      ASSERT_EQ(d.screenCopy[y * 64 + 32 + x], screen[0x1800 + (y / 8) * 32 + x]) << y << "," << x;
    }
  }
}

TEST(SpeccyDisplay, BorderBookkeeping) {
  SpeccyDisplay d;
  d.RestartBorder(0, 2);
  d.AddBorderChange(100, 2);  // same colour: no entry
  d.FinishBorder();
  EXPECT_EQ(d.borderChanges.size(), 1u);
  EXPECT_TRUE(d.borderChanged);
  EXPECT_EQ(d.uniformBorderColour, 2);
  d.RestartBorder(0, 2);
  d.FinishBorder();
  EXPECT_FALSE(d.borderChanged);
  d.RestartBorder(0, 2);
  d.AddBorderChange(500, 7);
  d.AddBorderChange(600, 7);
  d.FinishBorder();
  EXPECT_EQ(d.borderChanges.size(), 2u);
  EXPECT_TRUE(d.borderChanged);
  EXPECT_EQ(d.uniformBorderColour, 0xFF);
  d.RestartBorder(0, 7);
  EXPECT_EQ(d.highWaterLevel, 2u);
}

TEST(SpeccyDisplay, FlashPhaseEvery16Frames) {
  FlashCounter f;
  for (int frame = 1; frame <= 80; ++frame) {
    const uint8_t expected = ((frame - 1) / 16) % 2;
    ASSERT_EQ(f.Step(), expected) << frame;
  }
}

}  // namespace
