/*
 * Checks how observers receive a code and a value from an ObserverList, either at once through
 * NotifyObservers or later through Defer and a flush. The observers append to a shared text log,
 * so comparing the log checks who was called, with what and in which order. The list is given
 * plain pointers to observers that live on the test's stack.
 */
#include "core/machine/observer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Keeps a reference to the log, so the log must be declared before the recorder and outlive it.
class Recorder : public IObserver {
 public:
  Recorder(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
  void Notify(int code, int value) override {
    m_log.push_back(m_name + ":" + std::to_string(code) + "=" + std::to_string(value));
  }

 private:
  std::string m_name;
  Log& m_log;
};

// Observers get the code as a plain int, so renumbering an event would silently change what they
// react to.
TEST(ObserverEvent, CodesKeepTheirNumbers) {
  EXPECT_EQ(ToCode(ObserverEvent::MicrodriveActivity), 1);
  EXPECT_EQ(ToCode(ObserverEvent::MachineCreated), 3);
  EXPECT_EQ(ToCode(ObserverEvent::PeripheralAttached), 5);
  EXPECT_EQ(ToCode(ObserverEvent::TapeStateChanged), 14);
  EXPECT_EQ(ToCode(ObserverEvent::BreakpointsChanged), 24);
  EXPECT_EQ(ToCode(ObserverEvent::GifRecordingChanged), 30);
  EXPECT_EQ(kObserverEventAceBreakpoint, 31);
  EXPECT_EQ(ToCode(ObserverEvent::MemoryEdited), 32);
}

TEST(ObserverList, DeliversInRegistrationOrderWithoutDuplicates) {
  Log log;
  Recorder a("a", log), b("b", log), c("c", log);
  ObserverList list;
  list.NotifyObservers(ObserverEvent::MachineCreated, 1);  // nobody listens: no-op
  EXPECT_TRUE(log.empty());

  EXPECT_TRUE(list.AddObserver(&b));
  EXPECT_TRUE(list.AddObserver(&a));
  // Adding b again is refused and leaves it in first place, so it is still called once, ahead of
  // a.
  EXPECT_FALSE(list.AddObserver(&b));
  EXPECT_TRUE(list.AddObserver(&c));
  EXPECT_FALSE(list.AddObserver(nullptr));
  EXPECT_EQ(list.Count(), 3u);

  list.NotifyObservers(ObserverEvent::PeripheralAttached, 4);
  // A raw int code goes through the same delivery as a named event.
  list.NotifyObservers(6, 4);
  EXPECT_EQ(log, (Log{"b:5=4", "a:5=4", "c:5=4", "b:6=4", "a:6=4", "c:6=4"}));

  log.clear();
  EXPECT_TRUE(list.RemoveObserver(&a));
  EXPECT_FALSE(list.RemoveObserver(&a));
  list.NotifyObservers(ObserverEvent::BreakpointsChanged, 0);
  EXPECT_EQ(log, (Log{"b:24=0", "c:24=0"}));
}

// MemoryEdited is deferred twice, and only the later value, 0, is delivered. It comes out after
// MachineStateChanged, although it was deferred first, because code 15 is lower than 32.
TEST(ObserverList, DeferredNotificationsKeepOneValuePerCodeInCodeOrder) {
  Log log;
  Recorder a("a", log);
  ObserverList list;
  list.AddObserver(&a);
  list.Defer(ObserverEvent::MemoryEdited, 5);
  list.Defer(ObserverEvent::MachineStateChanged, 0);
  list.Defer(ObserverEvent::MemoryEdited, 0);
  EXPECT_TRUE(log.empty());
  list.FlushDeferredNotifications();
  EXPECT_EQ(log, (Log{"a:15=0", "a:32=0"}));
  EXPECT_TRUE(list.GetDeferred().empty());
  // A flush empties the store, so a second one sends nothing.
  list.FlushDeferredNotifications();
  EXPECT_EQ(log.size(), 2u);

  list.Defer(ObserverEvent::MemoryEdited, 1);
  list.ClearDeferred();
  list.FlushDeferredNotifications();
  EXPECT_EQ(log.size(), 2u);
}

// An observer that breaks the rules: it notifies and changes the list from
// inside Notify. With a plain lock that would hang; here the nested
// notification follows the current one and the list changes are refused.
class Meddler : public IObserver {
 public:
  Meddler(ObserverList& list, IObserver& other, Log& log) : m_list(list), m_other(other), m_log(log) {}
  void Notify(int code, int value) override {
    m_log.push_back("m:" + std::to_string(code) + "=" + std::to_string(value));
    // Reacting to code 7 alone keeps the nested event, code 16, from starting another round when
    // it arrives here.
    if (code == 7) {
      m_list.NotifyObservers(ObserverEvent::SingleStepped, 0);
      addRefused = !m_list.AddObserver(&m_other);
      removeRefused = !m_list.RemoveObserver(this);
      countInside = m_list.Count();
    }
  }
  bool addRefused = false;
  bool removeRefused = false;
  std::size_t countInside = 0;

 private:
  ObserverList& m_list;
  IObserver& m_other;
  Log& m_log;
};

TEST(ObserverList, CallsFromInsideNotifyDoNotDeadlock) {
  Log log;
  Recorder late("late", log);
  Recorder second("s", log);
  ObserverList list;
  Meddler meddler(list, late, log);
  list.AddObserver(&meddler);
  list.AddObserver(&second);
  list.NotifyObservers(ObserverEvent::ExecutionStateChanged, 1);
  // The second observer sees code 7 before anyone sees code 16, so observers agree on the order of
  // events even when one of them notifies from inside its own call.
  EXPECT_EQ(log, (Log{"m:7=1", "s:7=1", "m:16=0", "s:16=0"}));
  EXPECT_TRUE(meddler.addRefused);
  EXPECT_TRUE(meddler.removeRefused);
  // Reading the count is allowed during delivery, and it shows that neither refused change took
  // effect.
  EXPECT_EQ(meddler.countInside, 2u);
  EXPECT_FALSE(list.Contains(&late));
  EXPECT_TRUE(list.Contains(&meddler));
}

}  // namespace
