#include <gtest/gtest.h>

#include "machine_fixture.h"

using namespace machinetest;

namespace {

class FakeDeck : public MachineTapeDeck {
 public:
  uint16_t GetPhase() const override { return phase; }
  bool GetEarLevel() const override { return ear; }
  void SetEarLevel(bool high) override { ear = high; }
  void DecrementEdgeCounter() override { --edges; }
  uint32_t GetExpectedPulseLength() const override { return expected; }
  uint64_t GetPreviousEdgeTime() const override { return previous; }
  void SetPreviousEdgeTime(uint64_t total) override { previous = total; }
  void SetEdgeError(uint32_t e) override { error = e; }
  bool IsStartPending() const override { return startPending; }
  void OnEdgeEvent() override { ++nextEdges; }
  void Resume() override { ++resumes; }
  bool HasTape() const override { return true; }
  bool IsPaused() const override { return false; }
  bool OnEARRead(Machine&, uint8_t&) override { return false; }
  bool RecordSpectrumSave(Machine&, uint16_t, uint16_t, bool) override { return false; }

  uint16_t phase = 0;
  bool ear = false;
  int32_t edges = 10;
  uint32_t expected = 0;
  uint64_t previous = 0;
  uint32_t error = 12345;
  bool startPending = false;
  int nextEdges = 0;
  int resumes = 0;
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
  EXPECT_EQ(m.GetTapeNoise().GetCursor(), kAudioFrameSamples) << "the device's frame was ended";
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

  host.deck.startPending = true;
  m.OnStartTapeEvent();
  EXPECT_EQ(host.deck.resumes, 1);
  host.deck.phase = 14;
  m.OnStartTapeEvent();
  EXPECT_EQ(host.deck.resumes, 1) << "no start while the deck is idle";
}

TEST(MachineFrameEventsTest, TapeEdges) {
  DeckHost host;
  EventMachine m{host};
  FakeDeck& deck = host.deck;
  m.GetScheduler().Dispatch(0);  // frame start: amplitude from the volume

  // First edge at the very start: no previous edge, error 0.
  m.OnTapeEdgeEvent();
  EXPECT_EQ(deck.error, 0u);
  EXPECT_TRUE(deck.ear);
  EXPECT_EQ(deck.edges, 9);
  EXPECT_EQ(deck.nextEdges, 1);

  // A later edge measures its lateness against the expected pulse.
  m.GetZ80().TStates = 34944;
  deck.previous = 30000;
  deck.expected = 4000;
  m.OnTapeEdgeEvent();
  EXPECT_EQ(deck.error, 944u);
  EXPECT_EQ(deck.previous, 34944u);
  EXPECT_FALSE(deck.ear);
  // The half frame before the edge was rendered at the high level.
  EXPECT_EQ(m.GetTapeNoise().GetCursor(), 441u);
  EXPECT_EQ(m.GetTapeNoise().GetSamples()[440], m.GetTapeNoise().GetAmplitude());
  EXPECT_EQ(m.GetTapeNoise().GetLevel(), 0);

  // Phase 5 keeps the level; a pending start produces no next edge.
  deck.phase = 5;
  deck.startPending = true;
  m.OnTapeEdgeEvent();
  EXPECT_FALSE(deck.ear);
  EXPECT_EQ(deck.nextEdges, 2);

  // Idle phases do nothing at all.
  deck.phase = 17;
  m.OnTapeEdgeEvent();
  EXPECT_EQ(deck.edges, 7);
}

}  // namespace
