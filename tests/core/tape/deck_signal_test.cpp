#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "deck_test_support.h"
#include "tape_test_support.h"
#include "test_support.h"

namespace {

using decktest::Block;
using decktest::DeckRig;
using B = CassetteBlock;

// The deck's edges for a whole image, from the start of play.
std::vector<uint64_t> PlayImage(DeckRig& rig, const std::string& path) {
  auto source = std::make_shared<DataSource>(path);
  EXPECT_EQ(rig.deck.InsertTape(source), Status::ok);
  const uint64_t start = rig.M().GetTotalTStates();
  rig.deck.Play();
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
  return rig.Intervals(start);
}

// tape2pulses' pulses of the image, brought to the deck's conventions, which
// differ on purpose in two places:
//  - the ROM's standard blocks get one pilot pulse more here (8064 and 3224
//    where tape2pulses plays 8063 and 3223);
//  - a pause of N ms is a 1 ms pulse that closes the last data pulse with an
//    edge, then N - 1 ms at the low level: two intervals where tape2pulses
//    lists one pulse;
//  - a pause of 0 ms plays nothing here, where tape2pulses lists a pulse of 0.
std::vector<std::pair<uint64_t, uint64_t>> OracleRuns(const std::string& path, bool standardPilots) {
  const std::string out = (velvtest::MakeTempDir() / "pulses.txt").string();
  std::string output;
  EXPECT_EQ(velvtest::RunCommand("tape2pulses '" + path + "' '" + out + "'", &output), 0) << output;
  std::vector<uint64_t> pulses;
  for (uint64_t p : decktest::ReadPulses(out)) {
    if (p == 0) continue;
    if (p > 65535 && p % 3500 == 0) {
      pulses.push_back(3500);
      if (p > 3500) pulses.push_back(p - 3500);
    } else {
      pulses.push_back(p);
    }
  }
  auto runs = decktest::Runs(pulses);
  if (standardPilots) {
    for (auto& [duration, count] : runs)
      if (duration == TapeTimings::kPilot && (count == 8063 || count == 3223)) ++count;
  }
  return runs;
}

TEST(DeckSignalTest, SampleTapesMatchTape2pulses) {
  VELV_REQUIRE_TOOL("tape2pulses");
  for (const char* name : {"sierpinsky.tap", "fightjump.tzx", "worldspace.tzx"}) {
    SCOPED_TRACE(name);
    const std::string path = velvtest::SharedPath(std::string("testdata/tapes/") + name);
    DeckRig rig;
    const auto deckRuns = decktest::Runs(PlayImage(rig, path));
    const auto oracle = OracleRuns(path, true);
    for (std::size_t i = 0; i < std::min(oracle.size(), deckRuns.size()); ++i) {
      ASSERT_EQ(deckRuns[i], oracle[i]) << "run " << i;
    }
    ASSERT_EQ(deckRuns.size(), oracle.size());
  }
}

// The pulse source alone, block after block, on every sample tape: the same
// list of pulses as tape2pulses, in the deck's conventions.
TEST(DeckSignalTest, PulseSourceMatchesTape2pulsesOnEverySampleTape) {
  VELV_REQUIRE_TOOL("tape2pulses");
  for (const char* name : {"3dbasic.tap", "explodingplanets.tzx", "fightjump.tzx", "lotto-6-49.tap",
                           "memoedit_v4-128k.tap", "piano_ay.tap", "sierpinsky.tap", "worldspace.tzx"}) {
    SCOPED_TRACE(name);
    const std::string path = velvtest::SharedPath(std::string("testdata/tapes/") + name);
    std::ifstream in(path, std::ios::binary);
    const tapetest::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto parsed = tapetest::ParseWith(FileTypeFromPath(path), bytes);
    ASSERT_EQ(parsed->status, Status::ok);
    std::vector<uint64_t> pulses;
    for (const CassetteBlock& block : parsed->list.Blocks()) {
      BlockPulseSource source(block, 3500000);
      while (auto p = source.Next()) pulses.push_back(p->tstates);
    }
    const auto ours = decktest::Runs(pulses);
    const auto oracle = OracleRuns(path, true);
    for (std::size_t i = 0; i < std::min(oracle.size(), ours.size()); ++i) {
      ASSERT_EQ(ours[i], oracle[i]) << "run " << i;
    }
    ASSERT_EQ(ours.size(), oracle.size());
  }
}

TEST(DeckSignalTest, TzxSignalBlocksMatchTape2pulses) {
  VELV_REQUIRE_TOOL("tape2pulses");
  // Turbo data with 3 bits in its last byte, a pure tone, a pulse sequence,
  // pure data, and pauses between them.
  tapetest::Builder t = tapetest::Tzx();
  t.u8(0x11).u16(2000).u16(600).u16(700).u16(800).u16(1600).u16(100).u8(3).u16(20).u24(3)
      .u8(0xA5).u8(0x3C).u8(0xE0);
  t.u8(0x12).u16(1234).u16(7);
  t.u8(0x13).u8(3).u16(500).u16(900).u16(1300);
  t.u8(0x20).u16(30);
  t.u8(0x14).u16(700).u16(1400).u8(8).u16(25).u24(2).u8(0x81).u8(0x7E);
  const std::string path = tapetest::WriteTemp(t.b, "signal.tzx");
  DeckRig rig;
  const auto deckRuns = decktest::Runs(PlayImage(rig, path));
  const auto oracle = OracleRuns(path, false);
  ASSERT_EQ(deckRuns.size(), oracle.size());
  for (std::size_t i = 0; i < oracle.size(); ++i) EXPECT_EQ(deckRuns[i], oracle[i]) << "run " << i;
}

TEST(DeckSignalTest, StandardHeaderTimingAndLevels) {
  DeckRig rig;
  rig.Load({Block(CassetteBlockType::zx_spectrum, B::TAPBlock{{0x00, 0x80, 0x80}})});
  const uint64_t start = rig.M().GetTotalTStates();
  rig.deck.Play();
  EXPECT_EQ(rig.deck.GetPhase(), TapePhase::Pilot);
  rig.RunWhilePlaying();
  const auto intervals = rig.Intervals(start);
  // 8064 pilot, 2 sync, 3 bytes of 16 pulses, then 1 ms and 999 ms.
  ASSERT_EQ(intervals.size(), 8064u + 2 + 48 + 2);
  EXPECT_EQ(intervals[0], 2168u);
  EXPECT_EQ(intervals[8063], 2168u);
  EXPECT_EQ(intervals[8064], 667u);
  EXPECT_EQ(intervals[8065], 735u);
  EXPECT_EQ(intervals[8066], 855u);   // 0x00: eight 0 bits
  EXPECT_EQ(intervals[8066 + 16], 1710u);  // 0x80: a 1 bit first
  EXPECT_EQ(intervals[8066 + 18], 855u);
  EXPECT_EQ(intervals[8066 + 48], 3500u);
  EXPECT_EQ(intervals[8066 + 49], 3496500u);
  // The level flips at every signal edge and is low through the pause.
  // levels[k] is the level after edge k, so during interval k + 1.
  for (std::size_t i = 1; i < 8066 + 48; ++i) ASSERT_NE(rig.link.levels[i], rig.link.levels[i - 1]) << i;
  EXPECT_FALSE(rig.link.levels[8066 + 47]);
  EXPECT_FALSE(rig.link.levels[8066 + 48]);
  // A data block plays the shorter pilot.
  DeckRig data;
  data.Load({Block(CassetteBlockType::zx_spectrum, B::TAPBlock{{0xFF, 0x01, 0xFE}})});
  data.deck.Play();
  data.RunWhilePlaying();
  EXPECT_EQ(decktest::Runs(data.Intervals(0))[0], (std::pair<uint64_t, uint64_t>{2168, 3224}));
}

TEST(DeckSignalTest, LateEdgesAreCorrectedOnTheIdealGrid) {
  DeckRig rig;
  B::TZXPureToneBlock tone{1000, 6};
  rig.Load({Block(CassetteBlockType::tzx_pure_tone, tone)});
  rig.RunFor(100);
  const uint64_t start = rig.M().GetTotalTStates();
  rig.deck.Play();
  // Every edge is dispatched 7 T-states late, as after a long instruction.
  while (rig.deck.HasBlockInPlay()) {
    EventScheduler& s = rig.M().GetScheduler();
    uint32_t due = 0;
    ASSERT_TRUE(s.GetNextEventTime(due));
    velvz80::Z80& z = rig.M().GetZ80();
    z.TStates = std::max(z.TStates, due + (s.GetScheduledEvents()[s.GetNextDueIndex()].id ==
                                                   rig.M().GetStandardEventIds().tapeEdge
                                               ? 7u
                                               : 0u));
    s.Dispatch(z.TStates);
  }
  ASSERT_EQ(rig.link.edgeTimes.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(rig.link.edgeTimes[i], start + 1000 * (i + 1) + 7);
}

TEST(DeckSignalTest, AnEdgeWhilePausedWaitsForTheStartEvent) {
  DeckRig rig;
  rig.Load({Block(CassetteBlockType::tzx_pure_tone, B::TZXPureToneBlock{1000, 4})});
  const int32_t edgeId = rig.M().GetStandardEventIds().tapeEdge;
  auto edgePending = [&]() {
    for (const ScheduledEvent& e : rig.M().GetScheduler().GetScheduledEvents())
      if (e.id == edgeId) return true;
    return false;
  };
  rig.deck.Play();
  rig.deck.Pause();
  while (rig.link.edgeTimes.empty()) rig.Step();
  EXPECT_FALSE(edgePending()) << "no next pulse while paused";
  EXPECT_TRUE(rig.deck.HasBlockInPlay());
  rig.M().OnStartTapeEvent();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::playing);
  EXPECT_TRUE(edgePending());
  rig.RunWhilePlaying();
  EXPECT_EQ(rig.link.edgeTimes.size(), 4u);
  // A stopped deck is not started by the event, and ignores stray edges.
  rig.M().OnStartTapeEvent();
  EXPECT_EQ(rig.deck.GetStatus(), TapeDeckStatus::stopped);
  EXPECT_FALSE(rig.deck.OnEdge(rig.M().GetTotalTStates()));
}

TEST(DeckSignalTest, ZX81BytePlaysNinePulsesForAOneAndFourForAZero) {
  DeckRig rig;
  rig.m.SetModel(static_cast<int32_t>(Model::zx81));
  B::ZX81Block block;
  block.data = {0x80};
  rig.Load({Block(CassetteBlockType::zx81, block)});
  const uint64_t start = rig.M().GetTotalTStates();
  rig.deck.Play();
  rig.RunWhilePlaying();
  const auto intervals = rig.Intervals(start);
  const uint64_t us150 = 3500000ull * 150 / 1000000;
  const uint64_t us1300 = 3500000ull * 1300 / 1000000;
  std::vector<uint64_t> expected{3500000ull * 5};
  for (int bit = 0; bit < 8; ++bit) {
    const int pulses = bit == 0 ? 18 : 8;
    for (int i = 0; i < pulses; ++i) expected.push_back(us150);
    expected.push_back(us1300);
  }
  // The data ends at the next bit, with nothing more to play.
  ASSERT_GE(intervals.size(), expected.size());
  EXPECT_EQ(std::vector<uint64_t>(intervals.begin(), intervals.begin() + static_cast<long>(expected.size())),
            expected);
  EXPECT_EQ(rig.deck.GetBytePosition(), 1u) << "the byte was taken";
}

TEST(DeckSignalTest, UsedBitsOfTheLastByteAndEmptyPulses) {
  DeckRig rig;
  B::TZXPureDataBlock pure;
  pure.zeroPulse = 100;
  pure.onePulse = 200;
  pure.usedBitsInLastByte = 3;
  pure.pauseMs = 0;
  pure.data = {0xFF, 0xA0};
  B::TZXPulseSequenceBlock seq{{300, 0, 400}};
  rig.Load({Block(CassetteBlockType::tzx_pure_data, pure),
            Block(CassetteBlockType::tzx_pulse_sequence, seq)});
  rig.deck.Play();
  rig.RunWhilePlaying();
  std::vector<uint64_t> expected(16, 200);
  for (uint64_t p : {200, 200, 100, 100, 200, 200}) expected.push_back(p);
  expected.push_back(300);
  expected.push_back(400);
  EXPECT_EQ(rig.Intervals(0), expected);
}

}  // namespace

// A set-signal-level block makes the next block start from its level, with
// no edge first: the levels differ from what plain toggling would give.
TEST(DeckSignalTest, SetSignalLevelStartsTheNextBlockFromItsLevel) {
  DeckRig rig;
  rig.Load({Block(CassetteBlockType::tzx_pure_tone, B::TZXPureToneBlock{1000, 1}),
            Block(CassetteBlockType::tzx_set_signal_level, B::TZXSetSignalLevelBlock{false}),
            Block(CassetteBlockType::tzx_pure_tone, B::TZXPureToneBlock{1000, 2}),
            Block(CassetteBlockType::tzx_set_signal_level, B::TZXSetSignalLevelBlock{true}),
            Block(CassetteBlockType::tzx_pure_tone, B::TZXPureToneBlock{1000, 1})});
  rig.deck.Play();
  EXPECT_FALSE(rig.deck.GetEarLevel());
  rig.RunWhilePlaying();
  // Toggling alone would give high, low, high.
  ASSERT_GE(rig.link.levels.size(), 3u);
  EXPECT_EQ(std::vector<bool>(rig.link.levels.begin(), rig.link.levels.begin() + 3),
            (std::vector<bool>{false, true, true}));
}
