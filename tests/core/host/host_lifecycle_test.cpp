// A host's identity, its queue of user messages, its observers and deferred
// notifications.

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using hosttest::Ev;
using hosttest::HostTest;
using hosttest::HostLogCapture;

// Hosts and machine configurations draw from one rising counter, so creation order shows in the
// numbers. Only the order is checked, since other objects may take numbers in between.
TEST_F(HostTest, IdentifiersComeFromTheSequenceMachinesUse) {
  MachineHost first;
  Machine* machine = first.CreateMachine(Model::spectrum_48k);
  ASSERT_NE(machine, nullptr);
  MachineHost second;
  EXPECT_LT(first.GetId(), machine->GetConfigurationStamp());
  EXPECT_LT(machine->GetConfigurationStamp(), second.GetId());
}

TEST_F(HostTest, NewHostIsPausedWithoutMachineUntilOneIsCreated) {
  EXPECT_EQ(host->GetModel(), Model::none);
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  // The audio frame already has its full size before a machine exists.
  EXPECT_EQ(host->GetAudioFrame().size(), 882u);
  EXPECT_TRUE(host->GetThrottle());

  ASSERT_NE(host->CreateMachine(Model::spectrum_48k), nullptr);
  EXPECT_EQ(host->GetModel(), Model::spectrum_48k);
  // Creating a machine is enough to leave the paused state; no separate call is made.
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Running);

  host->DestroyMachine();
  EXPECT_EQ(host->GetModel(), Model::none);
}

TEST_F(HostTest, MessageQueueHoldsElevenAndDropsTheTwelfthWithTwoLogLines) {
  HostLogCapture log;
  // Fills the queue exactly, with m0 to m10, and nothing is logged up to that point.
  for (int i = 0; i < 11; ++i) host->AddMessageForUser("m" + std::to_string(i), MessageStyle::info, 0);
  EXPECT_EQ(host->GetQueuedMessageCount(), 11u);
  EXPECT_TRUE(log.lines.empty());

  host->AddMessageForUser("dropped text", MessageStyle::error, 3);
  // The new message is the one lost; those already waiting stay, so m0 is still the first out
  // below.
  EXPECT_EQ(host->GetQueuedMessageCount(), 11u);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_TRUE(log.Has(1, "[HOST] MessageForUser discarded - currently 11 in queue."));
  EXPECT_TRUE(log.Has(0, "[HOST]   Message: dropped text"));

  // Oldest first, with style and time kept.
  MessageForUser out;
  ASSERT_TRUE(host->PopMessageForUser(out));
  EXPECT_EQ(out.text, "m0");
}

TEST_F(HostTest, PopOnEmptyQueueLeavesTheRecordAlone) {
  // Filled with values unlike the defaults, so a pop that cleared the record would be noticed.
  MessageForUser out{"keep", MessageStyle::success, 7};
  EXPECT_FALSE(host->PopMessageForUser(out));
  EXPECT_EQ(out.text, "keep");
  EXPECT_EQ(out.style, MessageStyle::success);
  EXPECT_EQ(out.seconds, 7u);

  host->AddMessageForUser("hello", MessageStyle::warning, 4);
  ASSERT_TRUE(host->PopMessageForUser(out));
  EXPECT_EQ(out.text, "hello");
  EXPECT_EQ(out.style, MessageStyle::warning);
  EXPECT_EQ(out.seconds, 4u);
}

// The line break goes between lines only, with none at the end. An empty list still queues one
// message, with empty text.
TEST_F(HostTest, MessageLinesAreJoinedAsOneError) {
  const struct {
    std::vector<std::string> lines;
    std::string text;
  } cases[] = {
      {{"first", "second"}, "first\nsecond"},
      {{"only"}, "only"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    host->AddMessageLinesForUser(c.lines);
    MessageForUser out;
    // Taking the message out each round keeps the queue empty for the next case.
    ASSERT_TRUE(host->PopMessageForUser(out));
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(out.style, MessageStyle::error);
    EXPECT_EQ(out.seconds, 0u);
  }
}

TEST(ExecutionStateText, NamesAndFallback) {
  EXPECT_EQ(ExecutionStateToString(ExecutionState::Running), "Running");
  EXPECT_EQ(ExecutionStateToString(ExecutionState::Paused), "Paused");
  EXPECT_EQ(ExecutionStateToString(ExecutionState::SingleStep), "Single-Step");
  // The value 3 matches none of the three states above, so the fallback text is returned.
  EXPECT_EQ(ExecutionStateToString(static_cast<ExecutionState>(3)), "<bad ExecutionState>");
}

TEST_F(HostTest, ObserversAreListedOnceAndCalledInRegistrationOrder) {
  std::vector<int> order;
  // Each observer writes its tag into the shared list, so the list shows who was called and in
  // what sequence. The fixture's own observer is registered too but writes elsewhere.
  struct Tagged : IObserver {
    Tagged(std::vector<int>* o, int t) : out(o), tag(t) {}
    void Notify(int, int) override { out->push_back(tag); }
    std::vector<int>* out;
    int tag;
  } a(&order, 1), b(&order, 2);
  host->AddObserver(&a);
  host->AddObserver(&b);
  host->AddObserver(&a);  // already there
  hosttest::RecordingObserver stranger;
  host->RemoveObserver(&stranger);  // never registered: nothing changes

  host->NotifyObservers(ObserverEvent::OptionsChanged, 0);
  // A second entry for the first observer would have given 1, 2, 1.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  host->RemoveObserver(&a);
  host->NotifyObservers(ObserverEvent::OptionsChanged, 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
  // Both observers are locals that die before TearDown destroys the host, so each is removed while
  // it still exists.
  host->RemoveObserver(&b);
}

// One value is held per code: the 0 replaces the 5 deferred before it. The machine state notice is
// deferred last but delivered first, because its code is lower.
TEST_F(HostTest, DeferredNotificationsKeepTheLastValueAndGoInCodeOrderAtTheTickEnd) {
  host->DeferNotification(ObserverEvent::MemoryEdited, 5);
  host->DeferNotification(ObserverEvent::MemoryEdited, 0);
  host->DeferNotification(ObserverEvent::MachineStateChanged, 0);
  EXPECT_TRUE(observer.events.empty());

  // A tick without a machine still delivers them, once.
  EXPECT_FALSE(host->Update(0));
  EXPECT_EQ(observer.events, (std::vector<std::pair<int, int>>{
                                 Ev(ObserverEvent::MachineStateChanged, 0),
                                 Ev(ObserverEvent::MemoryEdited, 0)}));
  // A second tick sends nothing more, so delivery empties what was pending.
  host->Update(1);
  EXPECT_EQ(observer.events.size(), 2u);
}

TEST_F(HostTest, DestroyingTheMachineDropsPendingNotifications) {
  Make48K();
  host->DeferNotification(ObserverEvent::MemoryEdited, 1);
  host->DestroyMachine();
  // The flush finds nothing, as destroying the machine discarded the pending notice instead of
  // sending it. The whole record must be empty, so the destruction itself sends no notice either.
  host->FlushDeferredNotifications();
  EXPECT_TRUE(observer.events.empty());
}

}  // namespace
