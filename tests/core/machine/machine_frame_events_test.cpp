#include <gtest/gtest.h>

#include <vector>

#include "core/tape/cassette_block.h"
#include "machine_fixture.h"
#include "signal_only_deck.h"

using namespace machinetest;

namespace {

// A deck that records the edges it is handed and flips its level at each
// while it plays.
class FakeDeck : public machinetest::SignalOnlyDeck {
 public:
  bool OnEdge(uint64_t now) override {
    if (idle) return false;
    edges.push_back(now);
    ear = !ear;
    return true;
  }
  void OnStartTape() override { ++starts; }
  bool GetEarLevel() const override { return ear; }
  bool IsIdle() const override { return idle; }
  bool HasTape() const override { return true; }
  bool OnEARRead(Machine&, uint8_t&) override { return false; }
  bool IsRecording() const override { return false; }
  bool RecordSpectrumSave(Machine&, uint16_t, uint16_t, bool) override { return false; }
  const std::vector<CassetteBlock>& GetBlocks() const override { return blocks; }

  std::vector<CassetteBlock> blocks;
  bool idle = false;
  bool ear = false;
  std::vector<uint64_t> edges;
  int starts = 0;
};

class DeckHost : public FakeHostLink {
 public:
  MachineTapeDeck* GetTapeDeck() override { return &deck; }
  void OnSnapshotReaderFrameEnd() override { calls.push_back("reader"); }
  void OnFrameCompleted() override { calls.push_back("completed"); }
  FakeDeck deck;
  std::vector<std::string> calls;
};

class EventMachine : public TestMachine {
 public:
  explicit EventMachine(MachineContext& context) : TestMachine(context) {
    RegisterStandardEvents();
    m_scheduler.Schedule(m_standardEvents.frameStart, 0, true);
    m_scheduler.Schedule(m_standardEvents.frameEnd, GetFrameLength(), true);
  }
  void StartFrame() override { ++starts; }
  void EndFrame() override { ++ends; }
  int starts = 0;
  int ends = 0;
};

TEST(MachineFrameEventsTest, StandardEventsAndAFrame) {
  DeckHost host;
  EventMachine m{host};
  const StandardEventIds& ids = m.GetStandardEventIds();
  EXPECT_EQ(ids.setINTLineHigh, 1);
  EXPECT_EQ(ids.frameStart, 2);
  EXPECT_EQ(ids.frameEnd, 3);
  EXPECT_EQ(ids.tapeEdge, 4);
  EXPECT_EQ(ids.startTape, 5);

  EXPECT_FALSE(m.GetScheduler().Dispatch(0));
  EXPECT_EQ(m.starts, 1);
  EXPECT_EQ(m.GetTapeNoise().GetFrameLength(), 69888u);

  m.GetZ80().TStates = 69890;  // overshot by the last instruction
  EXPECT_TRUE(m.GetScheduler().Dispatch(m.GetZ80().TStates));
  EXPECT_EQ(m.ends, 1);
  EXPECT_EQ(m.GetZ80().TStates, 2u);
  EXPECT_EQ(m.GetCompletedFrameTStates(), 69888u);
  EXPECT_EQ(m.GetTotalTStates(), 69890u);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"reader", "completed"}));
  // The frame's share of 44100 samples a second at 3.5 MHz: 880 of the
  // 880.59 a 48K frame lasts, the rest carried to the next frame.
  EXPECT_EQ(m.GetAudioFrameTiming().samples, 880u);
  EXPECT_EQ(m.GetTapeNoise().GetCursor(), 880u) << "the device's frame was ended";
}

TEST(MachineFrameEventsTest, SetTStatesMovesWholeFrames) {
  FakeHostLink host;
  TestMachine m{host};
  m.SetTStates(150000);
  EXPECT_EQ(m.GetZ80().TStates, 10224u);
  EXPECT_EQ(m.GetCompletedFrameTStates(), 139776u);
  m.SetTStates(500);
  EXPECT_EQ(m.GetZ80().TStates, 500u);
  EXPECT_EQ(m.GetCompletedFrameTStates(), 139776u);
}

TEST(MachineFrameEventsTest, TapeStartIsScheduledInClockTime) {
  DeckHost host;
  EventMachine m{host};
  m.ScheduleTapeStart(4.0f);
  const auto& list = m.GetScheduler().GetScheduledEvents();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list.back().id, m.GetStandardEventIds().startTape);
  EXPECT_EQ(list.back().dueTime, 14000000u);
  EXPECT_FALSE(list.back().repeating);

  // The event is handed to the deck, which decides whether it starts.
  m.OnStartTapeEvent();
  EXPECT_EQ(host.deck.starts, 1);
}

TEST(MachineFrameEventsTest, TapeEdges) {
  DeckHost host;
  EventMachine m{host};
  FakeDeck& deck = host.deck;
  m.GetScheduler().Dispatch(0);  // frame start: amplitude from the volume

  // Each edge hands the deck its absolute T-state.
  m.OnTapeEdgeEvent();
  m.GetZ80().TStates = 34944;
  m.OnTapeEdgeEvent();
  EXPECT_EQ(deck.edges, (std::vector<uint64_t>{0, 34944}));
  EXPECT_FALSE(deck.ear);
  // The half frame (of 880 samples) before the second edge was rendered at
  // the high level; the signal is centred: plus or minus half the amplitude.
  const int16_t half = static_cast<int16_t>(m.GetTapeNoise().GetAmplitude() / 2);
  EXPECT_EQ(m.GetTapeNoise().GetCursor(), 440u);
  EXPECT_EQ(m.GetTapeNoise().GetSamples()[439], half);
  EXPECT_EQ(m.GetTapeNoise().GetLevel(), -half);

  // An edge the deck does not take leaves the tape noise alone.
  deck.idle = true;
  deck.ear = true;
  m.GetZ80().TStates = 50000;
  m.OnTapeEdgeEvent();
  EXPECT_EQ(deck.edges.size(), 2u);
  EXPECT_EQ(m.GetTapeNoise().GetLevel(), -half);
  EXPECT_EQ(m.GetTapeNoise().GetCursor(), 440u);
}

}  // namespace
