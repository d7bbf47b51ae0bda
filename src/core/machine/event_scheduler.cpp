#include "core/machine/event_scheduler.h"

#include <algorithm>
#include <fmt/format.h>

#include "core/foundations/velvy_log.h"

namespace {

constexpr int32_t kSchedulerLogVerbose = 3;
constexpr int32_t kLogDiagnostic = 4;

void LogEvent(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, "[EVNT] " + text);
}

// The first entry in [first, last) due strictly after `time`: a new entry
// goes there, behind every entry of the same time.
std::vector<ScheduledEvent>::iterator FirstAfter(std::vector<ScheduledEvent>::iterator first,
                                                 std::vector<ScheduledEvent>::iterator last,
                                                 uint32_t time) {
  return std::upper_bound(first, last, time, [](uint32_t t, const ScheduledEvent& e) {
    return t < e.dueTime;
  });
}

}  // namespace

EventScheduler::EventScheduler(EventSchedulerOwner* owner, const int32_t* logLevel)
    : m_owner(owner), m_logLevel(logLevel) {}

int32_t EventScheduler::RegisterEvent(std::string name, std::function<void()> callback) {
  int32_t id = m_nextId++;
  m_registered[id] = RegisteredEvent{std::move(name), std::move(callback)};
  return id;
}

const std::string* EventScheduler::NameOf(int32_t id) const {
  auto it = m_registered.find(id);
  return it == m_registered.end() ? nullptr : &it->second.name;
}

bool EventScheduler::Remove(int32_t id) {
  for (std::size_t i = 0; i < m_scheduled.size(); ++i) {
    if (m_scheduled[i].id == id) {
      m_scheduled.erase(m_scheduled.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < m_nextDue) --m_nextDue;
      return true;
    }
  }
  return false;
}

void EventScheduler::Schedule(int32_t id, uint32_t time, bool repeating) {
  // One entry per id: a new request replaces the waiting one.
  for (std::size_t i = 0; i < m_scheduled.size(); ++i) {
    if (m_scheduled[i].id == id) {
      m_scheduled.erase(m_scheduled.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < m_nextDue) --m_nextDue;
      break;
    }
  }

  const int32_t level = LogLevel();
  const uint32_t now = m_owner->GetTStates();
  uint32_t due = time;
  std::vector<ScheduledEvent>::iterator where;

  if (!repeating && time <= now) {
    // The processor has passed the requested time already (an instruction
    // overshot it, or a handler dispatched late asked for a time behind it).
    // Dropping the event would lose it; it fires now instead, after every
    // entry still waiting at or before now, and never among the entries
    // already dispatched in this frame (which would skip it).
    due = now;
    auto waiting = m_scheduled.begin() + static_cast<std::ptrdiff_t>(m_nextDue);
    if (m_nextDue > 0 && (waiting - 1)->dueTime > due) {
      // Only after the T-state count was set back: keep the list sorted.
      due = (waiting - 1)->dueTime;
    }
    where = FirstAfter(waiting, m_scheduled.end(), due);
    if (level >= kSchedulerLogVerbose) {
      LogEvent(0, fmt::format("Event #{} requested for {} ts, now is {}: due now", id, time, now));
    }
  } else {
    where = FirstAfter(m_scheduled.begin(), m_scheduled.end(), time);
  }

  if (level >= kSchedulerLogVerbose) LogEvent(0, fmt::format("Scheduling event #{} for {} ts", id, due));

  const std::size_t index = static_cast<std::size_t>(where - m_scheduled.begin());
  m_scheduled.insert(where, ScheduledEvent{id, due, time, 0, repeating});

  if (index + 1 < m_scheduled.size() && due < m_owner->GetFrameLength()) {
    if (index < m_nextDue) {
      // Behind the events already dispatched: it counts as dispatched in this
      // frame and fires at its time in the next.
      ++m_nextDue;
    } else {
      // Before the event the processor is running towards: stop it early so
      // the frame loop picks this one up in time.
      m_owner->RequestProcessorStop();
    }
  }

  if (level >= kSchedulerLogVerbose) LogEvents("Event List After Event Scheduled:");
}

void EventScheduler::Clear() {
  m_scheduled.clear();
  m_nextDue = 0;
  m_frameComplete = false;
}

bool EventScheduler::Dispatch(uint32_t now) {
  const int32_t level = LogLevel();
  static const std::string kNoName = "<missing registered event>";

  while (m_nextDue < m_scheduled.size() && now >= m_scheduled[m_nextDue].dueTime) {
    ScheduledEvent& entry = m_scheduled[m_nextDue];
    auto reg = m_registered.find(entry.id);
    const RegisteredEvent* event = reg == m_registered.end() ? nullptr : &reg->second;
    const std::string& name = event ? event->name : kNoName;
    const uint32_t late = now - entry.dueTime;

    if (level >= kSchedulerLogVerbose) {
      LogEvent(0, fmt::format("Calling {} (id {}) :  @ {} ts, scheduled for {} ({} late). Late "
                              "watermark: {}",
                              name, entry.id, now, entry.dueTime, late, entry.largestLateness));
    }
    if (late > entry.largestLateness) entry.largestLateness = late;

    if (entry.repeating) {
      ++m_nextDue;
    } else {
      if (level >= kSchedulerLogVerbose) LogEvent(0, fmt::format("  Deleting one-shot event #{}: {}", entry.id, name));
      m_scheduled.erase(m_scheduled.begin() + static_cast<std::ptrdiff_t>(m_nextDue));
    }

    if (level >= kLogDiagnostic) LogEvents("Event list prior to calling the handler for " + name);

    // The entry is gone or passed, so the handler may schedule its own id
    // again. Map nodes stay put if the handler registers further events.
    if (event && event->callback) event->callback();

    if (m_frameComplete) {
      RebaseForNextFrame();
      m_nextDue = 0;
      m_frameComplete = false;
      return true;
    }
  }
  return false;
}

void EventScheduler::RebaseForNextFrame() {
  const uint32_t frameLength = m_owner->GetFrameLength();
  bool changed = false;
  for (std::size_t i = 0; i < m_scheduled.size(); ++i) {
    ScheduledEvent& e = m_scheduled[i];
    if (i < m_nextDue) {
      if (e.dueTime != e.requestedTime) {
        e.dueTime = e.requestedTime;
        changed = true;
      }
    } else if (e.dueTime >= frameLength) {
      e.dueTime -= frameLength;
      changed = true;
    }
  }
  if (changed) {
    std::stable_sort(m_scheduled.begin(), m_scheduled.end(),
                     [](const ScheduledEvent& a, const ScheduledEvent& b) {
                       return a.dueTime < b.dueTime;
                     });
  }
}

bool EventScheduler::GetNextEventTime(uint32_t& due) const {
  if (m_nextDue >= m_scheduled.size()) return false;
  const ScheduledEvent& e = m_scheduled[m_nextDue];
  const uint32_t frameLength = m_owner->GetFrameLength();
  if (e.dueTime >= frameLength && !(e.repeating && e.dueTime == frameLength)) return false;
  due = e.dueTime;
  return true;
}

std::string EventScheduler::DescribeEvent(uint64_t index) const {
  if (index >= m_scheduled.size()) {
    return fmt::format("eventNum {} out of range ({})", index, m_scheduled.size());
  }
  const ScheduledEvent& e = m_scheduled[index];
  const std::string* name = NameOf(e.id);
  return fmt::format("{}Time: {:>5}. Name: {}. Id: {}", index == m_nextDue ? "->" : "  ",
                     e.dueTime, name ? *name : "<missing registered event>", e.id);
}

std::string EventScheduler::DescribeNextEvent() const {
  if (m_nextDue >= m_scheduled.size()) return "<No more events this frame>";
  const ScheduledEvent& e = m_scheduled[m_nextDue];
  const std::string* name = NameOf(e.id);
  const uint32_t in = e.dueTime - m_owner->GetTStates();
  return fmt::format("{} (id {} ) due at {} ts, in {} ts", name ? *name : "<no event name>", e.id,
                     e.dueTime, in);
}

void EventScheduler::ListEvents(std::vector<std::string>& lines) const {
  for (std::size_t i = 0; i < m_scheduled.size(); ++i) lines.push_back("  " + DescribeEvent(i));
  lines.push_back("  " + DescribeNextEvent());
}

void EventScheduler::LogEvents(const std::string& title) const {
  LogEvent(0, title);
  std::vector<std::string> lines;
  ListEvents(lines);
  for (const std::string& line : lines) LogEvent(0, line);
}

void EventScheduler::DumpState(std::vector<std::string>& lines) const {
  const std::string title = "Event State";
  const std::string rule(title.size(), '-');
  lines.push_back(rule);
  lines.push_back(title);
  lines.push_back(rule);
  ListEvents(lines);
}

StandardEventIds RegisterStandardEvents(EventScheduler& scheduler, StandardEventHandlers& handlers) {
  StandardEventIds ids;
  StandardEventHandlers* h = &handlers;
  ids.setINTLineHigh =
      scheduler.RegisterEvent(standard_event::kSetINTLineHigh, [h] { h->SetINTLineHigh(); });
  ids.frameStart =
      scheduler.RegisterEvent(standard_event::kFrameStart, [h] { h->OnFrameStartEvent(); });
  ids.frameEnd = scheduler.RegisterEvent(standard_event::kFrameEnd, [h] { h->OnFrameEndEvent(); });
  ids.tapeEdge = scheduler.RegisterEvent(standard_event::kTapeEdge, [h] { h->OnTapeEdgeEvent(); });
  ids.startTape =
      scheduler.RegisterEvent(standard_event::kStartTape, [h] { h->OnStartTapeEvent(); });
  return ids;
}

uint32_t WrapFrameTStates(uint32_t t, uint32_t frameLength, uint64_t& completedFrames) {
  if (frameLength == 0 || t < frameLength) return t;
  const uint32_t rest = t % frameLength;
  completedFrames += t - rest;
  return rest;
}
