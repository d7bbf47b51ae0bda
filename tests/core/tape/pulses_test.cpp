// The pulses of each signal-carrying block, and the end of a block kept apart
// from pulses of length 0.

#include <gtest/gtest.h>

#include "core/tape/tape_pulses.h"

using B = CassetteBlock;
using T = CassetteBlockType;

namespace {

constexpr uint32_t kClock = 3500000;

std::vector<TapePulse> All(const CassetteBlock& block, uint32_t clock = kClock) {
  BlockPulseSource source(block, clock);
  std::vector<TapePulse> out;
  while (auto p = source.Next()) out.push_back(*p);
  return out;
}

CassetteBlock Make(T type, std::any payload) { return CassetteBlock(type, 0, 0, 0, std::move(payload)); }

// Checks a standard-timed block: pilot, syncs, two pulses per bit, pause.
void ExpectStandard(const std::vector<TapePulse>& p, const B::Bytes& data, std::size_t pilotCount,
                    uint64_t pauseMs) {
  ASSERT_EQ(p.size(), pilotCount + 2 + 16 * data.size() + (pauseMs >= 2 ? 2 : 1));
  for (std::size_t i = 0; i < pilotCount; ++i) ASSERT_EQ(p[i], (TapePulse{2168, TapeLevel::Toggle}));
  EXPECT_EQ(p[pilotCount].tstates, 667u);
  EXPECT_EQ(p[pilotCount + 1].tstates, 735u);
  std::size_t k = pilotCount + 2;
  for (uint8_t byte : data) {
    for (int bit = 7; bit >= 0; --bit) {
      const uint64_t len = (byte >> bit) & 1 ? 1710 : 855;
      ASSERT_EQ(p[k++].tstates, len);
      ASSERT_EQ(p[k++].tstates, len);
    }
  }
  EXPECT_EQ(p[k++], (TapePulse{3500, TapeLevel::Toggle}));
  if (pauseMs >= 2) {
    EXPECT_EQ(p[k], (TapePulse{(pauseMs - 1) * 3500, TapeLevel::Low}));
  }
}

TEST(TapePulses, StandardBlocks) {
  const B::Bytes header = {0x00, 0x03, 'n', 'a', 'm', 'e', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0x1B, 0, 0x40, 0, 0x80, 0x5A};
  ExpectStandard(All(Make(T::zx_spectrum, B::TAPBlock{header})), header, 8064, 1000);
  const B::Bytes data = {0xFF, 0xA5, 0x5A};
  ExpectStandard(All(Make(T::zx_spectrum, B::TAPBlock{data})), data, 3224, 1000);
  ExpectStandard(All(Make(T::tzx_standard_speed_data, B::TZXStandardSpeedDataBlock{1, data})), data, 3224, 1);
  ExpectStandard(All(Make(T::jupiter_ace, B::JupiterTAPBlock{{0x20, 0x01}, 0})), {0x20, 0x01}, 8064, 1000);
  // A Jupiter Ace block without bytes still has its pilot, syncs and pause.
  EXPECT_EQ(All(Make(T::jupiter_ace, B::JupiterTAPBlock{{}, 1})).size(), 3224u + 2 + 2);
  // Empty Spectrum and standard-speed blocks play nothing at all.
  EXPECT_TRUE(All(Make(T::zx_spectrum, B::TAPBlock{})).empty());
  EXPECT_TRUE(All(Make(T::tzx_standard_speed_data, B::TZXStandardSpeedDataBlock{1000, {}})).empty());
  // Blocks without a signal give none.
  EXPECT_TRUE(All(Make(T::tzx_text_description, B::TZXDescriptionBlock{"x"})).empty());
  EXPECT_TRUE(All(Make(T::tzx_pause_command, B::TZXPauseCommandBlock{0})).empty());
  EXPECT_EQ(All(Make(T::tzx_pause_command, B::TZXPauseCommandBlock{3})),
            (std::vector<TapePulse>{{3500, TapeLevel::Toggle}, {7000, TapeLevel::Low}}));
}

TEST(TapePulses, TurboPureDataAndUsedBits) {
  B::TZXTurboSpeedDataBlock turbo{2000, 600, 700, 800, 1600, 3, 0, 0, {0xFF, 0x80}};
  // Used bits 0: the last byte plays no bit.
  auto p = All(Make(T::tzx_turbo_speed_data, turbo));
  ASSERT_EQ(p.size(), 3u + 2 + 16);
  EXPECT_EQ(p[0].tstates, 2000u);
  EXPECT_EQ(p[3].tstates, 600u);
  EXPECT_EQ(p[5].tstates, 1600u);
  turbo.usedBitsInLastByte = 9;  // more than 8: the whole byte
  EXPECT_EQ(All(Make(T::tzx_turbo_speed_data, turbo)).size(), 3u + 2 + 32);

  // Pure data with 3 used bits: 8 + 3 bits of two pulses, then the pause.
  auto q = All(Make(T::tzx_pure_data, B::TZXPureDataBlock{855, 1710, 3, 250, {0x00, 0xE0}}));
  ASSERT_EQ(q.size(), 22u + 2);
  EXPECT_EQ(q[16].tstates, 1710u);
  EXPECT_EQ(q[21].tstates, 1710u);
  EXPECT_EQ(q[23], (TapePulse{249 * 3500, TapeLevel::Low}));
}

TEST(TapePulses, ZeroLengthPulsesAreNotTheEnd) {
  B::CSWBlock csw;
  csw.sampleRate = 44100;
  csw.initialLevel = true;
  csw.pulses = {3, 0, 4, 9};
  const auto p = All(Make(T::csw_recording, csw));
  const std::vector<TapePulse> expected = {
      {3 * 79, TapeLevel::High}, {0, TapeLevel::Toggle}, {4 * 79, TapeLevel::Toggle}, {9 * 79, TapeLevel::Toggle}};
  EXPECT_EQ(p, expected);

  const auto list = All(Make(T::tzx_pulse_sequence, B::TZXPulseSequenceBlock{{100, 0, 300}}));
  EXPECT_EQ(list, (std::vector<TapePulse>{{100, TapeLevel::Toggle}, {0, TapeLevel::Toggle}, {300, TapeLevel::Toggle}}));

  // A pilot of pulses of length 0 still counts all of them.
  EXPECT_EQ(All(Make(T::tzx_pure_tone, B::TZXPureToneBlock{0, 5})).size(), 5u);
}

TEST(TapePulses, DirectRecordingSetsTheLevelPerSample) {
  const auto p = All(Make(T::tzx_direct_recording, B::TZXDirectRecordingBlock{79, 10, 3, {0xF0, 0x40}}));
  ASSERT_EQ(p.size(), 11u + 2);  // then its pause of 10 ms
  EXPECT_EQ(p[12], (TapePulse{9 * 3500, TapeLevel::Low}));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(p[i], (TapePulse{79, TapeLevel::High}));
  for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(p[i].level, TapeLevel::Low);
  EXPECT_EQ(p[8].level, TapeLevel::Low);
  EXPECT_EQ(p[9].level, TapeLevel::High);
  EXPECT_EQ(p[10].level, TapeLevel::Low);
}

TEST(TapePulses, GeneralisedPilotAndData) {
  B::TZXGeneralisedDataBlock g;
  g.pauseMs = 0;
  g.pilotSymbolCount = 3;
  g.maxPulsesPerPilotSymbol = 2;
  g.pilotAlphabetSize = 3;
  g.pilotSymbols = {{0, {2168, 0}}, {1, {667, 735}}, {3, {0, 0}}};
  g.pilotStream = {{0, 3}, {2, 7}, {1, 1}};
  g.dataSymbolCount = 5;
  g.maxPulsesPerDataSymbol = 2;
  g.dataAlphabetSize = 2;
  g.bitsPerDataSymbol = 1;
  g.dataSymbols = {{0, {855, 855}}, {2, {1710, 1710}}};
  g.dataStream = {0x50};  // 0 1 0 1 0
  const auto p = All(Make(T::tzx_generalised_data, g));
  std::vector<TapePulse> expected = {
      {2168, TapeLevel::Toggle}, {2168, TapeLevel::Toggle}, {2168, TapeLevel::Toggle},
      {667, TapeLevel::Keep}, {735, TapeLevel::Toggle},
      {855, TapeLevel::Toggle}, {855, TapeLevel::Toggle}, {1710, TapeLevel::Low}, {1710, TapeLevel::Toggle},
      {855, TapeLevel::Toggle}, {855, TapeLevel::Toggle}, {1710, TapeLevel::Low}, {1710, TapeLevel::Toggle},
      {855, TapeLevel::Toggle}, {855, TapeLevel::Toggle}};
  EXPECT_EQ(p, expected);

  // A huge count of a one-symbol alphabet whose symbol is empty ends at once.
  B::TZXGeneralisedDataBlock empty;
  empty.dataSymbolCount = 0xFFFFFFFF;
  empty.dataAlphabetSize = 1;
  empty.bitsPerDataSymbol = 0;
  empty.dataSymbols = {{0, {0}}};
  EXPECT_TRUE(All(Make(T::tzx_generalised_data, empty)).empty());
}

}  // namespace
