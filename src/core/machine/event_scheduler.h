#pragma once

// The frame event scheduler: everything that must happen at a given T-state
// of the frame, other than the processor's own work (frame start and end, the
// release of the interrupt line, tape edges, the delayed tape start, the
// models' own timed signals). The host's frame loop runs the processor up to
// the next due event and then lets the scheduler call every event due.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What the scheduler needs of the machine that owns it. The machine
// implements it; tests use a small stand-in.
class EventSchedulerOwner {
 public:
  // The processor's T-state within the current frame.
  virtual uint32_t GetTStates() const = 0;
  // T-states per frame of the machine.
  virtual uint32_t GetFrameLength() const = 0;
  // Asks the processor to stop at its next instruction boundary (exit
  // requested, no breakpoint), so that the frame loop sees an event that was
  // just put before the one it is running towards.
  virtual void RequestProcessorStop() = 0;

 protected:
  ~EventSchedulerOwner() = default;
};

// One entry of the schedule.
struct ScheduledEvent {
  int32_t id = 0;                // registered event id; one entry per id at most
  uint32_t dueTime = 0;          // T-state of the current frame; may lie beyond it
  uint32_t requestedTime = 0;    // the time given when it was scheduled
  uint32_t largestLateness = 0;  // largest lateness seen at dispatch
  bool repeating = false;        // fires every frame at the same time
};

// An event kind the machine can schedule.
struct RegisteredEvent {
  std::string name;
  std::function<void()> callback;
};

class EventScheduler {
 public:
  // logLevel is the owner's EventLogLevel setting, read at every call so
  // that it follows the owner's changes (null: 0, nothing is logged).
  explicit EventScheduler(EventSchedulerOwner* owner, const int32_t* logLevel = nullptr);
  EventScheduler(const EventScheduler&) = delete;
  EventScheduler& operator=(const EventScheduler&) = delete;

  // Registers an event kind under the next id (1 for the first). Ids are
  // never reused.
  int32_t RegisterEvent(std::string name, std::function<void()> callback);

  // Puts the event in the schedule at `time`, replacing any entry of the same
  // id; equal times keep the order in which they were scheduled. A one-shot
  // event at or before the current T-state (the processor overshot it) is
  // made due now: it goes after every entry still waiting at or before now,
  // and the frame loop dispatches it next.
  void Schedule(int32_t id, uint32_t time, bool repeating);

  // Empties the schedule (the registered events stay).
  void Clear();

  // Removes the waiting entry of the id, keeping the next event to dispatch
  // the same. False when there was none.
  bool Remove(int32_t id);

  // Calls every event due at T-state `now`, in time order. True when the
  // frame ended during the call; the schedule has then been rebased for the
  // next frame.
  bool Dispatch(uint32_t now);

  // Where the frame loop should run the processor to: the due time of the
  // entry at the next-due index. False when there is none, or when it lies at
  // or beyond the frame length (other than a repeating entry exactly at the
  // frame length, the frame end).
  bool GetNextEventTime(uint32_t& due) const;

  // Set by the frame-end event: tells Dispatch that the frame has ended.
  void SetFrameComplete() { m_frameComplete = true; }
  bool IsFrameComplete() const { return m_frameComplete; }

  // Texts for the log, the state dump and the debugger.
  std::string DescribeEvent(uint64_t index) const;
  std::string DescribeNextEvent() const;
  void ListEvents(std::vector<std::string>& lines) const;
  void LogEvents(const std::string& title) const;
  void DumpState(std::vector<std::string>& lines) const;

  const std::vector<ScheduledEvent>& GetScheduledEvents() const { return m_scheduled; }
  const std::map<int32_t, RegisteredEvent>& GetRegisteredEvents() const { return m_registered; }
  uint64_t GetNextDueIndex() const { return m_nextDue; }
  int32_t GetNextId() const { return m_nextId; }
  EventSchedulerOwner* GetOwner() const { return m_owner; }

 private:
  const std::string* NameOf(int32_t id) const;
  void RebaseForNextFrame();

  int32_t LogLevel() const { return m_logLevel != nullptr ? *m_logLevel : 0; }

  EventSchedulerOwner* m_owner;
  const int32_t* m_logLevel;  // not owned
  std::map<int32_t, RegisteredEvent> m_registered;
  std::vector<ScheduledEvent> m_scheduled;
  uint64_t m_nextDue = 0;
  int32_t m_nextId = 1;
  bool m_frameComplete = false;
};

// The machine's standard events, in their order of registration.
namespace standard_event {
inline constexpr const char kSetINTLineHigh[] = "Set INT line high";
inline constexpr const char kFrameStart[] = "Frame start";
inline constexpr const char kFrameEnd[] = "Frame end";
inline constexpr const char kTapeEdge[] = "Tape Edge";
inline constexpr const char kStartTape[] = "Start Tape";
}  // namespace standard_event

// The handlers of the standard events; the machine implements them.
class StandardEventHandlers {
 public:
  virtual void SetINTLineHigh() = 0;
  virtual void OnFrameStartEvent() = 0;
  virtual void OnFrameEndEvent() = 0;
  virtual void OnTapeEdgeEvent() = 0;
  virtual void OnStartTapeEvent() = 0;

 protected:
  ~StandardEventHandlers() = default;
};

// The ids the standard events received.
struct StandardEventIds {
  int32_t setINTLineHigh = 0;
  int32_t frameStart = 0;
  int32_t frameEnd = 0;
  int32_t tapeEdge = 0;
  int32_t startTape = 0;
};

// Registers the five standard events with their handlers, in the order above
// (ids 1 to 5 on a fresh scheduler).
StandardEventIds RegisterStandardEvents(EventScheduler& scheduler, StandardEventHandlers& handlers);

// Folds a T-state count into the frame: when t is at least the frame length,
// the whole frames move into `completedFrames` and the remainder is returned;
// otherwise t is returned unchanged. A frame length of 0 changes nothing.
uint32_t WrapFrameTStates(uint32_t t, uint32_t frameLength, uint64_t& completedFrames);
