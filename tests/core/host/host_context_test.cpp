// The host as the context of the machines, decks, readers and scripts it
// builds: a call through the context reaches the host's own state.

#include <gtest/gtest.h>

#include <functional>

#include "core/tape/tape_deck.h"
#include "host_fixture.h"

namespace {

using hosttest::Ev;
using hosttest::HostLogCapture;
using hosttest::HostTest;
using hosttest::RecordingObserver;
using Events = std::vector<std::pair<int, int>>;

// Each row runs on a fresh MachineHost, so a row's messages, pause state or machine cannot leak
// into the next. `call` sees the host only as a MachineContext, while `check` looks at the host
// and at what the observer recorded.
TEST_F(HostTest, ContextCallsReachTheHostsOwnState) {
  struct Case {
    const char* what;
    bool withMachine;
    std::function<void(MachineContext&)> call;
    std::function<void(MachineHost&, RecordingObserver&)> check;
  };
  const Case cases[] = {
      {"observers", false,
       [](MachineContext& c) { c.NotifyObservers(ToCode(ObserverEvent::TapeInserted), 7); },
       [](MachineHost&, RecordingObserver& o) {
         EXPECT_EQ(o.events, (Events{Ev(ObserverEvent::TapeInserted, 7)}));
       }},
      {"deferred notification", false,
       [](MachineContext& c) { c.DeferNotification(ToCode(ObserverEvent::MemoryEdited), 0); },
       [](MachineHost& h, RecordingObserver& o) {
         // The event waits in the host's queue until the flush; an observer told right away would
         // already hold it here.
         EXPECT_TRUE(o.events.empty());
         h.FlushDeferredNotifications();
         EXPECT_EQ(o.events, (Events{Ev(ObserverEvent::MemoryEdited, 0)}));
       }},
      {"user message", false,
       [](MachineContext& c) { c.AddMessageForUser("hello", MessageStyle::warning, 3); },
       [](MachineHost& h, RecordingObserver&) {
         MessageForUser out;
         ASSERT_TRUE(h.PopMessageForUser(out));
         EXPECT_EQ(out.text, "hello");
         EXPECT_EQ(out.style, MessageStyle::warning);
         EXPECT_EQ(out.seconds, 3u);
       }},
      {"throttle without a machine is not announced", false,
       [](MachineContext& c) { c.SetThrottle(false); },
       [](MachineHost& h, RecordingObserver& o) {
         EXPECT_FALSE(h.GetThrottle());
         EXPECT_FALSE(h.GetThrottle());
         // The setting changes even with no machine, but no event is raised for it.
         EXPECT_TRUE(o.events.empty());
       }},
      {"throttle with a machine is announced once", true,
       [](MachineContext& c) {
         c.SetThrottle(false);
         c.SetThrottle(false);
       },
       [](MachineHost& h, RecordingObserver& o) {
         EXPECT_FALSE(h.GetThrottle());
         // The second SetThrottle(false) repeats the value already set, so only the first raises
         // an event; its 0 stands for throttle off.
         EXPECT_EQ(o.events, (Events{Ev(ObserverEvent::ThrottleChanged, 0)}));
       }},
      {"pause", false,
       [](MachineContext& c) {
         // A new host starts out paused, so SetPaused(false) is a real change and gives exactly
         // one state event.
         EXPECT_TRUE(c.IsPaused());
         EXPECT_TRUE(c.SetPaused(false));
       },
       [](MachineHost& h, RecordingObserver& o) {
         EXPECT_EQ(h.GetExecutionState(), ExecutionState::Running);
         EXPECT_EQ(o.events, (Events{Ev(ObserverEvent::ExecutionStateChanged, 0)}));
       }},
      {"deck and machine", true,
       [](MachineContext& c) {
         EXPECT_TRUE(c.HasMachine());
         EXPECT_NE(c.GetTapeDeck(), nullptr);
       },
       [](MachineHost& h, RecordingObserver&) {
         MachineContext& c = h;
         EXPECT_EQ(c.GetTapeDeck(), h.GetTapeDeck());
         EXPECT_EQ(c.GetMachine(), h.GetMachine());
         // The link holds both ways: the machine the host built points back to that same host as
         // its context.
         EXPECT_EQ(&h.GetMachine()->GetContext(), &c);
       }},
      {"a running snippet keeps the machine", true,
       [](MachineContext& c) { c.BeginSnippet(); },
       [](MachineHost& h, RecordingObserver&) {
         // While the snippet is open the host refuses to replace the machine and returns null
         // instead.
         EXPECT_EQ(h.CreateMachine(Model::spectrum_16k), nullptr);
         MachineContext& c = h;
         c.EndSnippet();
         c.EndSnippet();  // one too many changes nothing
         // The count stops at 0. If the extra EndSnippet took it to -1, the next BeginSnippet
         // would only bring it back to 0 and protect nothing.
         EXPECT_EQ(h.GetMachineChangesProhibited(), 0);
         EXPECT_NE(h.CreateMachine(Model::spectrum_16k), nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineHost own;
    RecordingObserver observer;
    own.AddObserver(&observer);
    if (c.withMachine) {
      ASSERT_NE(own.CreateMachine(Model::spectrum_48k), nullptr);
    }
    // Drops whatever creating the machine announced, so the rows compare only events that come
    // after this point.
    observer.events.clear();
    c.call(own);
    c.check(own, observer);
    // The observer is declared after the host and so is destroyed first; removing it keeps the
    // host from holding a dangling pointer.
    own.RemoveObserver(&observer);
  }
}

TEST_F(HostTest, LoadNotesAreCollectedWithoutBeingLoggedAgain) {
  MachineContext& context = *host;
  HostLogCapture log;
  // Starts from an empty list, since the next check compares the whole list with a single note.
  host->ClearLoadMessages();
  context.CollectLoadMessage("a note the deck logged itself");
  EXPECT_EQ(host->GetLoadMessages(), std::vector<std::string>{"a note the deck logged itself"});
  EXPECT_TRUE(log.lines.empty());
  // The host's own report line is both collected and logged.
  host->AddLoadMessage("the host's line");
  // The new line goes to the end of the list, behind the note collected earlier.
  EXPECT_EQ(host->GetLoadMessages().back(), "the host's line");
  EXPECT_TRUE(log.Has(0, "[HOST] the host's line"));
}

}  // namespace
