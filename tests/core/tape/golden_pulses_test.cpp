// Every block kind against its golden list of pulses: the pulse source, the
// deck's edges and levels, and the byte cursor the loaders take bytes from.

#include <gtest/gtest.h>

#include "deck_test_support.h"
#include "golden_pulses.h"

namespace {

std::vector<TapePulse> SourcePulses(const CassetteBlock& block) {
  BlockPulseSource source(block, 3500000);
  std::vector<TapePulse> out;
  while (auto p = source.Next()) out.push_back(*p);
  return out;
}

TEST(GoldenPulses, ThePulseSourceGivesTheGoldenList) {
  for (const golden::Case& c : golden::Cases()) {
    EXPECT_EQ(SourcePulses(c.block), golden::Expand(c.pulses)) << c.kind;
  }
}

TEST(GoldenPulses, TheDeckPlaysThemAsEdgesAndLevels) {
  for (const golden::Case& c : golden::Cases()) {
    SCOPED_TRACE(c.kind);
    // The level each pulse plays at, from a low start without an edge;
    // empty pulses set the level but take no time and fire no edge.
    std::vector<uint64_t> intervals;
    std::vector<bool> levels;
    bool level = false;
    bool first = true;
    for (const TapePulse& p : golden::Expand(c.pulses)) {
      switch (p.level) {
        case TapeLevel::Toggle: level = first ? level : !level; break;
        case TapeLevel::Keep: break;
        case TapeLevel::Low: level = false; break;
        case TapeLevel::High: level = true; break;
      }
      first = false;
      if (p.tstates == 0) continue;
      intervals.push_back(p.tstates);
      levels.push_back(level);
    }

    decktest::DeckRig rig;
    rig.Load({c.block});
    const uint64_t start = rig.M().GetTotalTStates();
    rig.deck.Play();
    EXPECT_EQ(rig.deck.GetEarLevel(), levels[0]) << "the first pulse";
    rig.RunWhilePlaying();
    ASSERT_EQ(rig.Intervals(start), intervals);
    // link.levels[k] is the level after edge k: that of pulse k + 1.
    ASSERT_EQ(rig.link.levels.size(), levels.size());
    for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
      ASSERT_EQ(rig.link.levels[k], levels[k + 1]) << "pulse " << k + 1;
    }
  }
}

TEST(GoldenPulses, TheByteCursorGivesTheBytesTheDataPulsesCarry) {
  for (const golden::Case& c : golden::Cases()) {
    if (c.bytes.empty()) continue;
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(golden::Decode(golden::Expand(c.pulses), c.zero, c.one), c.bytes);

    BlockPulseSource loader(c.block, 3500000);
    ASSERT_NE(loader.GetData(), nullptr);
    EXPECT_EQ(loader.GetBytesLeft(), static_cast<int64_t>(c.bytes.size()));
    std::vector<uint8_t> taken;
    while (auto b = loader.TakeByte()) taken.push_back(*b);
    EXPECT_EQ(taken, c.bytes);

    // Played to its end, the signal has taken every byte through the cursor.
    BlockPulseSource played(c.block, 3500000);
    EXPECT_EQ(played.GetProgress(), 0u);
    while (played.Next()) {
    }
    EXPECT_EQ(played.GetProgress(), 100u);
    EXPECT_FALSE(played.IsOutOfBytes());
  }
}

TEST(GoldenPulses, ASignalThatFindsItsBytesTakenEndsTheBlockAndStopsTheDeck) {
  decktest::DeckRig rig;
  const CassetteBlock tap = golden::Cases()[0].block;
  rig.Load({tap, tap});
  rig.deck.Play();
  // A loader takes all three bytes while the pilot plays.
  for (int i = 0; i < 3; ++i) rig.deck.ReadNextByte();
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
  EXPECT_EQ(rig.deck.GetCurrentBlock(), 0u) << "stopped where the bytes ran out";
  EXPECT_EQ(rig.link.edgeTimes.size(), 3224u + 2) << "the pilot and syncs played";
  // Out of bytes, a loader gets 0.
  EXPECT_EQ(rig.deck.ReadNextByte(), 0);
}

}  // namespace
