/*
 * Runs the event scheduler against a small fake machine and checks call order, due times, frame
 * wrap, stop requests, texts and logging. The schedule is one list sorted by due time, and a
 * next-due index splits the entries already dispatched in this frame from those still pending. A
 * test sets the machine's T-state counter, then calls Dispatch or RunFrame; the handlers append to
 * the machine's vectors, which the test compares. The frame end handler completes the frame and
 * wraps the counter, after which pending one-shot times count from the new frame's start.
 */
#include "core/machine/event_scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/velvy_log.h"

namespace {

// A stand-in machine: a T-state counter, a frame length, the frame start and
// end events, and the host's frame loop.
class FakeMachine : public EventSchedulerOwner {
 public:
  // Frame end is scheduled at this T-state, so a one-shot with a larger time has to wait for a
  // following frame.
  static constexpr uint32_t kFrame = 69888;

  FakeMachine() {
    // The handlers capture this, so a copied or moved FakeMachine would have its events act on the
    // old object. The order of the two registrations fixes ids 1 and 2, which the expected texts
    // below contain.
    frameStart = scheduler.RegisterEvent("Frame start", [this] { calls.push_back("Frame start"); });
    frameEnd = scheduler.RegisterEvent("Frame end", [this] {
      calls.push_back("Frame end");
      // Completing the frame is what makes Dispatch return true to RunFrame. The wrap then takes
      // whole frames out of the counter and adds them to completed: 69895 becomes 7 and completed
      // grows by 69888.
      scheduler.SetFrameComplete();
      tstates = WrapFrameTStates(tstates, frameLength, completed);
    });
    // Due at 0, this entry is pending from the start, so several tests first dispatch at a small
    // T-state to get it out of the way.
    scheduler.Schedule(frameStart, 0, true);
    scheduler.Schedule(frameEnd, kFrame, true);
  }

  uint32_t GetTStates() const override { return tstates; }
  uint32_t GetFrameLength() const override { return frameLength; }
  void RequestProcessorStop() override { ++stopRequests; }

  // An event that records its name and the T-state it ran at.
  int32_t Recorder(const std::string& name) {
    return scheduler.RegisterEvent(name, [this, name] {
      calls.push_back(name);
      firedAt.push_back(tstates);
    });
  }

  // The host's frame loop: run to each due event (overshooting it by
  // `overshoot` T-states, as a long instruction would) and dispatch. True
  // when the frame ended.
  bool RunFrame(uint32_t overshoot = 0) {
    uint32_t due = 0;
    while (scheduler.GetNextEventTime(due)) {
      // An overdue event's time lies at or behind the counter, and the clock must not run
      // backwards, so it is dispatched at the present T-state. Otherwise the clock jumps: with an
      // overshoot of 7, an event due at 1000 is dispatched at 1007.
      if (tstates < due) tstates = due + overshoot;
      if (scheduler.Dispatch(tstates)) return true;
    }
    // Reached when nothing is pending any more and no handler has completed the frame.
    return false;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // A scheduled entry is resolved to its name through its id; at() throws for an id that was
    // never registered.
    for (const ScheduledEvent& e : scheduler.GetScheduledEvents()) {
      names.push_back(scheduler.GetRegisteredEvents().at(e.id).name);
    }
    return names;
  }

  uint32_t tstates = 0;
  uint32_t frameLength = kFrame;
  uint64_t completed = 0;
  int stopRequests = 0;
  std::vector<std::string> calls;
  std::vector<uint32_t> firedAt;
  int32_t logLevel = 0;  // the owner's EventLogLevel setting
  // The level is passed by address, so a test can change logLevel after construction and the
  // scheduler follows it.
  EventScheduler scheduler{this, &logLevel};
  int32_t frameStart = 0;
  int32_t frameEnd = 0;
};

// Captures the "[EVNT] " lines of the process-wide log hub.
class EventLogCapture {
 public:
  EventLogCapture() {
    auto emitter = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"EVNT"});
    emitter->SetCapture(true);
    // The hub takes ownership of the emitter, so the handle is the way back to its text. The
    // destructor needs it too: an emitter left in the process-wide hub would outlive this test.
    m_handle = VelvyLog::Get().AddEmitter(std::move(emitter));
  }
  ~EventLogCapture() { VelvyLog::Get().RemoveEmitter(m_handle); }
  std::vector<std::string> Lines() {
    return VelvyLog::Get().GetCapturedText(m_handle, false, true, true);
  }

 private:
  uint64_t m_handle = 0;
};

TEST(EventScheduler, RegistrationGivesIncreasingIds) {
  FakeMachine m;
  EXPECT_EQ(m.frameStart, 1);
  EXPECT_EQ(m.frameEnd, 2);
  EXPECT_EQ(m.scheduler.GetNextId(), 3);
  EXPECT_EQ(m.Recorder("x"), 3);
}

// Giving the five events the same due time makes them run in the order they were scheduled, so the
// handler list proves that ids 1 to 5 are each bound to the right callback.
TEST(EventScheduler, StandardEventsRegisterInOrder) {
  struct Handlers : StandardEventHandlers {
    std::vector<std::string> seen;
    void SetINTLineHigh() override { seen.push_back("int"); }
    void OnFrameStartEvent() override { seen.push_back("start"); }
    void OnFrameEndEvent() override { seen.push_back("end"); }
    void OnTapeEdgeEvent() override { seen.push_back("edge"); }
    void OnStartTapeEvent() override { seen.push_back("tape"); }
  } handlers;
  struct Owner : EventSchedulerOwner {
    uint32_t GetTStates() const override { return 0; }
    uint32_t GetFrameLength() const override { return 100; }
    void RequestProcessorStop() override {}
  } owner;
  // No log level is passed here; the second constructor argument is optional.
  EventScheduler scheduler(&owner);
  StandardEventIds ids = RegisterStandardEvents(scheduler, handlers);
  EXPECT_EQ(ids.setINTLineHigh, 1);
  EXPECT_EQ(ids.frameStart, 2);
  EXPECT_EQ(ids.frameEnd, 3);
  EXPECT_EQ(ids.tapeEdge, 4);
  EXPECT_EQ(ids.startTape, 5);
  const auto& reg = scheduler.GetRegisteredEvents();
  EXPECT_EQ(reg.at(1).name, "Set INT line high");
  EXPECT_EQ(reg.at(2).name, "Frame start");
  EXPECT_EQ(reg.at(3).name, "Frame end");
  EXPECT_EQ(reg.at(4).name, "Tape Edge");
  EXPECT_EQ(reg.at(5).name, "Start Tape");
  for (int32_t id = 1; id <= 5; ++id) scheduler.Schedule(id, 10, true);
  scheduler.Dispatch(10);
  EXPECT_EQ(handlers.seen, (std::vector<std::string>{"int", "start", "end", "edge", "tape"}));
}

TEST(EventScheduler, EqualTimesKeepScheduleOrderAndRescheduleMovesTheEntry) {
  FakeMachine m;
  int32_t a = m.Recorder("A"), b = m.Recorder("B"), c = m.Recorder("C");
  m.scheduler.Schedule(a, 100, false);
  m.scheduler.Schedule(b, 100, false);
  m.scheduler.Schedule(c, 50, false);
  m.scheduler.Schedule(a, 100, false);  // moves A behind B; never two entries
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"Frame start", "C", "B", "A", "Frame end"}));

  // One dispatch past several due entries calls them all in time order, each
  // with its own lateness.
  m.tstates = 120;
  EXPECT_FALSE(m.scheduler.Dispatch(120));
  EXPECT_EQ(m.calls, (std::vector<std::string>{"Frame start", "C", "B", "A"}));
  // The one-shots left the list once they had run, while the repeating Frame start stays and is
  // merely counted as dispatched. Hence index 1, pointing at Frame end. Its largest lateness is
  // 120 - 0 = 120.
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"Frame start", "Frame end"}));
  EXPECT_EQ(m.scheduler.GetScheduledEvents()[0].largestLateness, 120u);
  EXPECT_EQ(m.scheduler.GetNextDueIndex(), 1u);
}

// A repeating event keeps its place in the frame, so one added for a T-state already passed is not
// run late. It slots in among the dispatched entries and the index moves up with it, from 2 to 3.
TEST(EventScheduler, RepeatingInsertBeforeTheNextDueIndexWaitsForTheNextFrame) {
  FakeMachine m;
  int32_t x = m.Recorder("X"), y = m.Recorder("Y");
  m.scheduler.Schedule(x, 100, true);
  m.tstates = 500;
  m.scheduler.Dispatch(500);  // Frame start and X
  ASSERT_EQ(m.scheduler.GetNextDueIndex(), 2u);
  const int stopsBefore = m.stopRequests;

  m.scheduler.Schedule(y, 50, true);
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"Frame start", "Y", "X", "Frame end"}));
  EXPECT_EQ(m.scheduler.GetNextDueIndex(), 3u);  // counts as dispatched
  // Frame end is still the next event, so the processor's current target stands and no stop is
  // needed.
  EXPECT_EQ(m.stopRequests, stopsBefore);

  ASSERT_TRUE(m.RunFrame());
  EXPECT_EQ(m.calls, (std::vector<std::string>{"Frame start", "X", "Frame end"}));
  m.calls.clear();
  ASSERT_TRUE(m.RunFrame());
  EXPECT_EQ(m.calls, (std::vector<std::string>{"Frame start", "Y", "X", "Frame end"}));
}

TEST(EventScheduler, RemovingADispatchedEntryMovesTheNextDueIndexBack) {
  FakeMachine m;
  int32_t x = m.Recorder("X");
  m.scheduler.Schedule(x, 100, true);
  m.tstates = 200;
  m.scheduler.Dispatch(200);
  ASSERT_EQ(m.scheduler.GetNextDueIndex(), 2u);
  // Rescheduling first takes out the old entry at index 1, which was dispatched, so the next-due
  // index drops from 2 to 1. The new entry at 2000 lands at that index and is pending again;
  // without the correction it would be skipped in this frame.
  m.scheduler.Schedule(x, 2000, true);
  EXPECT_EQ(m.scheduler.GetScheduledEvents().size(), 3u);
  EXPECT_EQ(m.scheduler.GetNextDueIndex(), 1u);
  uint32_t due = 0;
  ASSERT_TRUE(m.scheduler.GetNextEventTime(due));
  EXPECT_EQ(due, 2000u);

  m.scheduler.Clear();
  EXPECT_TRUE(m.scheduler.GetScheduledEvents().empty());
  EXPECT_EQ(m.scheduler.GetNextDueIndex(), 0u);
  // Clear empties the schedule but keeps the registrations, so ids held by callers can be
  // scheduled again.
  EXPECT_EQ(m.scheduler.GetRegisteredEvents().size(), 3u);
}

TEST(EventScheduler, AnEarlierInsertStopsTheProcessor) {
  FakeMachine m;
  int32_t near = m.Recorder("near"), far = m.Recorder("far");
  m.tstates = 10;
  m.scheduler.Dispatch(10);  // Frame start; the processor now runs towards Frame end
  m.tstates = 20000;

  // The processor is running towards Frame end at 69888. An event behind that does not change the
  // target, whereas one at 30000 would be overshot unless the processor stops and asks for the
  // next event time again.
  m.scheduler.Schedule(far, 100000, false);  // at the end of the list: no stop
  EXPECT_EQ(m.stopRequests, 0);
  m.scheduler.Schedule(near, 30000, false);  // before Frame end: stop now
  EXPECT_EQ(m.stopRequests, 1);

  uint32_t due = 0;
  ASSERT_TRUE(m.scheduler.GetNextEventTime(due));
  EXPECT_EQ(due, 30000u);
  ASSERT_TRUE(m.RunFrame());
  EXPECT_EQ(m.calls, (std::vector<std::string>{"Frame start", "near", "Frame end"}));
  EXPECT_EQ(m.firedAt, (std::vector<uint32_t>{30000}));
}

// A one-shot has no later frame to wait for, so a time already passed is raised to the present
// T-state and the event is queued, not dropped or called inside Schedule.
TEST(EventScheduler, OverdueOneShotIsDueNowAndFiresNext) {
  FakeMachine m;
  int32_t waiting = m.Recorder("waiting"), c = m.Recorder("C"), d = m.Recorder("D");
  int32_t e = m.Recorder("E");
  // Schedules E (overdue) from inside a handler and notes when that returned.
  int32_t w = m.scheduler.RegisterEvent("W", [&] {
    m.calls.push_back("W");
    m.scheduler.Schedule(e, 10, false);
    m.calls.push_back("W returned");
  });
  m.scheduler.Schedule(waiting, 900, false);
  m.scheduler.Schedule(w, 1000, false);
  m.tstates = 10;
  m.scheduler.Dispatch(10);  // Frame start
  m.tstates = 1000;          // an instruction overshot "waiting"

  EventLogCapture log;
  m.scheduler.Schedule(c, 950, false);   // before now
  m.scheduler.Schedule(d, 1000, false);  // exactly now
  EXPECT_EQ(m.calls, (std::vector<std::string>{"Frame start"}));  // nothing ran inside Schedule
  // C asked for 950 but becomes due at 1000, the same as W, and so queues behind it; D follows for
  // the same reason. The time asked for survives in requestedTime.
  EXPECT_EQ(m.Names(),
            (std::vector<std::string>{"Frame start", "waiting", "W", "C", "D", "Frame end"}));
  const auto& list = m.scheduler.GetScheduledEvents();
  EXPECT_EQ(list[3].dueTime, 1000u);
  EXPECT_EQ(list[3].requestedTime, 950u);
  EXPECT_GE(m.stopRequests, 1);
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("Ignoring"), std::string::npos);

  uint32_t due = 0;
  ASSERT_TRUE(m.scheduler.GetNextEventTime(due));
  EXPECT_EQ(due, 900u);
  EXPECT_FALSE(m.scheduler.Dispatch(1000));
  // E is scheduled while W runs and becomes due at 1000, behind D. The same Dispatch picks it up,
  // but after W has returned: handlers are not nested.
  EXPECT_EQ(m.calls, (std::vector<std::string>{"Frame start", "waiting", "W", "W returned", "C",
                                               "D", "E"}));
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"Frame start", "Frame end"}));
}

TEST(EventScheduler, OverdueOneShotIsNotCountedAmongDispatchedEntries) {
  FakeMachine m;
  int32_t x = m.Recorder("X"), late = m.Recorder("late");
  m.scheduler.Schedule(x, 500, true);
  m.tstates = 800;
  m.scheduler.Dispatch(800);  // Frame start and X dispatched
  // Unlike a repeating event, the one-shot must not be inserted at 100 among the dispatched
  // entries, where it would be passed over. It becomes due at 800, behind X, and the index stays
  // at 2, pointing at it.
  m.scheduler.Schedule(late, 100, false);
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"Frame start", "X", "late", "Frame end"}));
  EXPECT_EQ(m.scheduler.GetNextDueIndex(), 2u);
  ASSERT_TRUE(m.RunFrame());
  EXPECT_EQ(m.calls, (std::vector<std::string>{"Frame start", "X", "late", "Frame end"}));
  EXPECT_EQ(m.firedAt, (std::vector<uint32_t>{800, 800}));
}

// At the frame end a pending one-shot loses one frame length, 100000 - 69888 = 30112, while the
// repeating X keeps its frame-relative 1000. The 7 T-states of overshoot carry over into the new
// frame.
TEST(EventScheduler, FrameEndRebasesTheSchedule) {
  FakeMachine m;
  int32_t x = m.Recorder("X"), far = m.Recorder("far");
  m.scheduler.Schedule(x, 1000, true);
  m.scheduler.Schedule(far, 100000, false);
  ASSERT_TRUE(m.RunFrame(/*overshoot=*/7));

  EXPECT_EQ(m.scheduler.GetNextDueIndex(), 0u);
  EXPECT_FALSE(m.scheduler.IsFrameComplete());
  EXPECT_EQ(m.tstates, 7u);
  EXPECT_EQ(m.completed, FakeMachine::kFrame);
  EXPECT_EQ(m.Names(), (std::vector<std::string>{"Frame start", "X", "far", "Frame end"}));
  EXPECT_EQ(m.scheduler.GetScheduledEvents()[1].dueTime, 1000u);
  EXPECT_EQ(m.scheduler.GetScheduledEvents()[2].dueTime, 100000u - FakeMachine::kFrame);
}

TEST(EventScheduler, OneShotFarAheadFiresInTheRightFrame) {
  FakeMachine m;
  int32_t start = m.Recorder("Start Tape");
  m.scheduler.Schedule(start, 14000000, false);
  // The bound of 300 frames ends the loop if the event never fires. The RunFrame that fires it
  // also runs that frame's end, which is why completed stands at 201 frames and not 200.
  for (int frame = 0; frame < 300 && m.firedAt.empty(); ++frame) ASSERT_TRUE(m.RunFrame());
  ASSERT_EQ(m.firedAt.size(), 1u);
  // It fired in the frame that followed the 200th frame end, at T-state
  // 14000000 - 200 * 69888.
  EXPECT_EQ(m.completed, 201u * FakeMachine::kFrame);
  EXPECT_EQ(m.firedAt[0], 22400u);
}

TEST(EventScheduler, WrapFrameTStatesKeepsWholeFramesOnly) {
  uint64_t completed = 5;
  // 150000 holds two whole frames, 139776 T-states, and leaves 10224. A count below one frame
  // changes nothing, and a frame length of 0 hands the count back untouched.
  EXPECT_EQ(WrapFrameTStates(150000, 69888, completed), 10224u);
  EXPECT_EQ(completed, 5u + 139776u);
  EXPECT_EQ(WrapFrameTStates(69887, 69888, completed), 69887u);
  EXPECT_EQ(completed, 5u + 139776u);
  EXPECT_EQ(WrapFrameTStates(5, 0, completed), 5u);
}

TEST(EventScheduler, Texts) {
  FakeMachine m;
  int32_t x = m.Recorder("X");
  m.scheduler.Schedule(x, 300, false);
  m.tstates = 100;
  // The arrow marks the next due entry and other lines get two spaces in its place. Valid indexes
  // are 0 to 2 here, and 3 yields a message instead of a read past the list.
  EXPECT_EQ(m.scheduler.DescribeEvent(0), "->Time:     0. Name: Frame start. Id: 1");
  EXPECT_EQ(m.scheduler.DescribeEvent(1), "  Time:   300. Name: X. Id: 3");
  EXPECT_EQ(m.scheduler.DescribeEvent(3), "eventNum 3 out of range (3)");
  m.scheduler.Dispatch(100);
  EXPECT_EQ(m.scheduler.DescribeNextEvent(), "X (id 3 ) due at 300 ts, in 200 ts");

  std::vector<std::string> lines{"before"};
  // DumpState appends, so the line already there survives. The arrow has moved to X because Frame
  // start was dispatched at 100.
  m.scheduler.DumpState(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "before", "-----------", "Event State", "-----------",
                       "    Time:     0. Name: Frame start. Id: 1",
                       "  ->Time:   300. Name: X. Id: 3",
                       "    Time: 69888. Name: Frame end. Id: 2",
                       "  X (id 3 ) due at 300 ts, in 200 ts"}));

  m.scheduler.Clear();
  // Being repeating, X stays in the list after its call, yet nothing is pending until a new frame
  // begins.
  m.scheduler.Schedule(x, 200, true);
  m.scheduler.Dispatch(200);  // the last event of this frame
  EXPECT_EQ(m.scheduler.DescribeNextEvent(), "<No more events this frame>");
}

TEST(EventScheduler, VerboseLoggingFollowsTheSetting) {
  FakeMachine m;
  int32_t x = m.Recorder("X");
  EventLogCapture log;

  m.logLevel = 0;
  m.scheduler.Schedule(x, 300, false);
  m.tstates = 300;
  m.scheduler.Dispatch(300);
  EXPECT_TRUE(log.Lines().empty());

  m.logLevel = 3;
  m.scheduler.Schedule(x, 400, false);
  m.tstates = 410;
  // Frame start and the first X ran silently at level 0, so the captured lines concern the second
  // X alone. It runs at 410 for a due time of 400, hence 10 late, while the watermark in that line
  // still reads 0.
  m.scheduler.Dispatch(410);
  m.logLevel = 0;
  std::vector<std::string> lines = log.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[EVNT] Scheduling event #3 for 400 ts");
  EXPECT_EQ(lines[1], "[EVNT] Event List After Event Scheduled:");
  bool sawCall = false, sawDelete = false;
  for (const std::string& line : lines) {
    // The matches are accumulated over all lines because list dumps may stand between the ones
    // looked for.
    sawCall |= line ==
               "[EVNT] Calling X (id 3) :  @ 410 ts, scheduled for 400 (10 late). Late watermark: 0";
    sawDelete |= line == "[EVNT]   Deleting one-shot event #3: X";
  }
  EXPECT_TRUE(sawCall);
  EXPECT_TRUE(sawDelete);
}

}  // namespace
