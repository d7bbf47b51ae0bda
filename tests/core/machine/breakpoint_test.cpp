// Breakpoints of the machine: the list operations, and hits decided for bus
// events as the processor hooks report them.

#include <gtest/gtest.h>

#include <algorithm>

#include "breakpoint_fakes.h"
#include "core/machine/observer.h"
#include "machine_fixture.h"

namespace machinetest {
namespace {

// Drives the breakpoint list of a test machine without executing any Z80 code: a test adds
// breakpoints, passes single bus events to CheckBreakpoints and reads the outcome from
// ExitRequested and StopBreakpointId. The instruction count matters throughout, because a
// breakpoint that has stopped once does not stop again at the same count; a new pass therefore
// needs a new number. Snippet runs, user messages and notifications collect in the fake debug
// link, log lines in the log capture. Tests that loop over cases build a fresh machine for each,
// so that ids and hit counts start again.
constexpr int32_t kChanged = static_cast<int32_t>(ObserverEvent::BreakpointsChanged);

// The default mask compares all sixteen address bits. Fields not set here keep the defaults of
// Breakpoint, so a type that requires more, such as 256 with its condition, is refused unless the
// test fills it in.
Breakpoint Make(uint32_t type, uint16_t address, uint16_t mask = 0xFFFF) {
  Breakpoint b;
  b.type = type;
  b.address = address;
  b.mask = mask;
  return b;
}

class BreakpointTest : public ::testing::Test {
 protected:
  // Level 2 logs hits of visible breakpoints but not of hidden ones, which need 3. Slot 3 is the
  // only snippet with code, so tests that want a script to run use snippet 3.
  void SetUp() override {
    debug.Settings().DebuggerShowBreakpointHitMsg = true;
    debug.Settings().DebuggerLogLevel = 2;
    debug.snippets[3] = "print([a])";
  }

  // One bus event in instruction n, as a hook reports it; whether the
  // processor was asked to stop.
  bool Event(uint32_t type, uint16_t address, uint64_t instruction, uint8_t value = 0) {
    // Both stop fields are cleared first, since a stop left over from an earlier event would make
    // this one look like a hit.
    velvz80::Z80& z = m.GetZ80();
    z.ExitRequested = false;
    z.StopBreakpointId = 0;
    z.InstructionCount = instruction;
    // The event's address doubles as the instruction's start, which is why a hit at 0x8000 also
    // reports 0x8000 as pcAtHit.
    z.InstructionStartPC = address;
    // Types missing from the mask never reach CheckBreakpoints. With only a type 16 breakpoint
    // enabled, the mask is 16 and an event of type 1 ends here.
    if (m.Breakpoints().GetBreakpointTypeMask() & type) m.Breakpoints().CheckBreakpoints(type, address, value);
    return z.ExitRequested;
  }
  // Compares only the event code and ignores the second value of each notification.
  int Count(int32_t code) const {
    return static_cast<int>(std::count_if(host.notifications.begin(), host.notifications.end(),
                                          [&](auto& n) { return n.first == code; }));
  }

  // Members are constructed in this order, and the machine takes a reference to the link, so debug
  // has to stay ahead of m.
  FakeDebugLink debug;
  FakeHostLink& host = debug;
  TestMachine m{debug};
  MachLogCapture log;

 private:
};

TEST_F(BreakpointTest, AddGivesNewIdsTrimsTextAndAnnounces) {
  Breakpoint b = Make(16, 0x8000);
  // Neither this id nor the instruction count below may survive the add: the list assigns ids 1
  // and 2, and resets the count to ~0 so that the first real hit is not mistaken for a repeat of
  // the same instruction.
  b.id = 77;
  b.text = " \t label \t";
  b.instructionCountAtHit = 5;
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(b), 1u);
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(b), 2u);
  const Breakpoint* added = m.Breakpoints().FindBreakpoint(1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->text, "label");
  EXPECT_EQ(added->instructionCountAtHit, ~0ull);
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 16u);
  EXPECT_TRUE(m.Breakpoints().AreBreakpointsModified());
  EXPECT_EQ(host.notifications.back(), std::make_pair(kChanged, 0));

  // Type 0 adds nothing and answers the id it carries; a condition
  // breakpoint needs a condition.
  Breakpoint none = Make(0, 0);
  none.id = 42;
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(none), 42u);
  // Refused with 0 and without using up an id, so the next accepted breakpoint is number 3.
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(Make(256, 0)), 0u);
  Breakpoint cond = Make(256, 0);
  cond.condition = "1";
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(cond), 3u);
  EXPECT_EQ(m.Breakpoints().GetBreakpoints().size(), 3u);
}

TEST_F(BreakpointTest, FiveHundredVisibleAtMostHiddenAlwaysAccepted) {
  // Ids 1 to 500 fill the limit. The refused 501st takes no id, so the hidden one after it becomes
  // 501.
  for (int i = 0; i < 500; ++i) ASSERT_NE(m.Breakpoints().AddBreakpoint(Make(16, static_cast<uint16_t>(i))), 0u);
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(Make(16, 0x9000)), 0u);
  Breakpoint hidden = Make(16, 0x9000);
  hidden.hidden = true;
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(hidden), 501u);
  // The list holds 501 entries here, but the id list leaves out the hidden one.
  EXPECT_EQ(m.Breakpoints().GetBreakpointIds().size(), 500u);
  // Ids are never reused, even after everything visible is gone.
  m.Breakpoints().DeleteAllBreakpoints();
  EXPECT_EQ(m.Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_EQ(m.Breakpoints().AddBreakpoint(Make(16, 0)), 502u);
}

TEST_F(BreakpointTest, AmendChangesUserFieldsOnlyOfVisibleBreakpoints) {
  Breakpoint hidden = Make(16, 0x8000);
  hidden.hidden = true;
  const uint32_t hiddenId = m.Breakpoints().AddBreakpoint(hidden);
  const uint32_t id = m.Breakpoints().AddBreakpoint(Make(16, 0x8000));
  host.notifications.clear();

  Breakpoint change = Make(2, 0x9000, 0xFF00);
  // A hidden breakpoint and an unknown id are both turned down, and neither attempt may announce a
  // change.
  change.id = hiddenId;
  EXPECT_FALSE(m.Breakpoints().AmendBreakpoint(change));
  change.id = 999;
  EXPECT_FALSE(m.Breakpoints().AmendBreakpoint(change));
  EXPECT_TRUE(host.notifications.empty());

  change.id = id;
  // The hidden flag of the change is ignored, while the text is stored as given; AddBreakpoint
  // would have trimmed it.
  change.hidden = true;
  change.text = "  untrimmed ";
  change.hitCount = 7;
  ASSERT_TRUE(m.Breakpoints().AmendBreakpoint(change));
  const Breakpoint* b = m.Breakpoints().FindBreakpoint(id);
  EXPECT_EQ(b->type, 2u);
  EXPECT_EQ(b->address, 0x9000);
  EXPECT_EQ(b->mask, 0xFF00);
  EXPECT_EQ(b->text, "  untrimmed ");
  EXPECT_EQ(b->hitCount, 7u);
  EXPECT_FALSE(b->hidden);
  // The amended breakpoint moved from type 16 to type 2. Bit 16 remains because the hidden
  // breakpoint still has that type.
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 16u | 2u);
  EXPECT_EQ(Count(kChanged), 1);
}

TEST_F(BreakpointTest, DeleteEnableAndIdsLeaveHiddenBreakpointsAlone) {
  Breakpoint hidden = Make(1, 0x8000);
  hidden.hidden = true;
  m.Breakpoints().AddBreakpoint(Make(16, 0x8000));
  // The hidden breakpoint takes id 2, hence the gap in the visible ids 1 and 3.
  const uint32_t hiddenId = m.Breakpoints().AddBreakpoint(hidden);
  m.Breakpoints().AddBreakpoint(Make(4, 0xFE));
  EXPECT_EQ(m.Breakpoints().GetBreakpointIds(), (std::vector<uint32_t>{1, 3}));

  m.Breakpoints().EnableAllBreakpoints(false);
  // Types 16 and 4 drop out with the visible breakpoints, leaving the hidden type 1.
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 1u);  // the hidden one stays enabled
  m.Breakpoints().EnableAllBreakpoints(true);
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 1u | 4u | 16u);

  m.Breakpoints().DeleteAllBreakpoints();
  ASSERT_EQ(m.Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_EQ(m.Breakpoints().GetBreakpoints()[0].id, hiddenId);
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 1u);
}

TEST_F(BreakpointTest, RemovingRCountdownBreakpointsDisarmsTheCountdown) {
  m.Breakpoints().AddBreakpoint(Make(32, 0));
  m.Breakpoints().AddBreakpoint(Make(32 | 16, 0));  // not exactly the countdown type: stays
  m.GetZ80().CountdownActive = true;
  m.GetZ80().Countdown = 9;
  host.notifications.clear();
  m.Breakpoints().RemoveRCountdownBreakpoints();
  EXPECT_FALSE(m.GetZ80().CountdownActive);
  EXPECT_EQ(m.GetZ80().Countdown, 0);
  EXPECT_EQ(m.Breakpoints().GetBreakpointIds(), (std::vector<uint32_t>{2}));
  EXPECT_EQ(Count(kChanged), 1);
  host.notifications.clear();
  // Nothing of type 32 is left, so this second call changes no list and must not announce a
  // change.
  m.Breakpoints().RemoveRCountdownBreakpoints();
  EXPECT_EQ(Count(kChanged), 0);
}

TEST_F(BreakpointTest, EachTypeStopsOnlyOnEventsOfItsOwnType) {
  // Type 256 is left out because Make sets no condition and the add would be refused.
  const uint32_t types[] = {1, 2, 4, 8, 16, 32, 64, 128, 512, 1024};
  for (uint32_t type : types) {
    TestMachine machine{debug};
    // With mask 0 every address matches, so the type alone decides whether the event stops.
    Breakpoint b = Make(type, 0x8000, 0);
    const uint32_t id = machine.Breakpoints().AddBreakpoint(b);
    for (uint32_t event : types) {
      velvz80::Z80& z = machine.GetZ80();
      z.ExitRequested = false;
      // Each event gets its own instruction count, so that no result depends on the rule against
      // stopping twice in one instruction.
      z.InstructionCount = event;
      machine.Breakpoints().CheckBreakpoints(event, 0x8000, 0);
      EXPECT_EQ(z.ExitRequested, event == type) << "breakpoint " << type << " event " << event;
      if (event == type) {
        EXPECT_EQ(z.StopBreakpointId, id);
      }
    }
  }
}

TEST_F(BreakpointTest, MasksSelectAddresses) {
  // A breakpoint matches when the accessed address, ANDed with the mask, equals the stored
  // address. 0x7FFE & 0x00FF gives 0x00FE and stops; 0x80FE & 0x00FF also gives 0x00FE, which
  // differs from a stored 0x80FE, so that breakpoint cannot match at all.
  struct Case {
    uint16_t address, mask, accessed;
    bool stops;
  } cases[] = {
      {0x8000, 0x0000, 0x1234, true},   // mask 0: every address
      {0x8000, 0xFFFF, 0x8000, true},   {0x8000, 0xFFFF, 0x8001, false},
      {0x00FE, 0x00FF, 0x7FFE, true},   {0x00FE, 0x00FF, 0x7FFD, false},
      {0x80FE, 0x00FF, 0x80FE, false},  // address bits outside the mask never match
  };
  uint64_t n = 0;
  for (const Case& c : cases) {
    TestMachine machine{debug};
    machine.Breakpoints().AddBreakpoint(Make(4, c.address, c.mask));
    machine.GetZ80().InstructionCount = ++n;
    machine.GetZ80().ExitRequested = false;
    machine.Breakpoints().CheckBreakpoints(4, c.accessed, 0);
    EXPECT_EQ(machine.GetZ80().ExitRequested, c.stops) << std::hex << c.address << " " << c.mask
                                                        << " " << c.accessed;
  }
}

TEST_F(BreakpointTest, PageTestComparesThePagesMappedAtTheAddress) {
  Breakpoint b = Make(16, 0x4000);
  b.ramPage = static_cast<RAMPage>(5);
  m.Breakpoints().AddBreakpoint(b);
  EXPECT_TRUE(Event(16, 0x4000, 1));

  // Swap the pages at 0x4000 and 0xC000: page 5 is no longer at 0x4000.
  MemoryMapEntries entries = m.Memory().GetMemoryMapEntries();
  std::swap(entries[1].ramPage, entries[3].ramPage);
  // The swap was made in a copy of the map, so it has no effect until the entries are handed back
  // to the machine.
  m.SetMapEntries(entries);
  EXPECT_FALSE(Event(16, 0x4000, 2));

  // A ROM breakpoint needs that ROM and no RAM page; port types skip the test.
  Breakpoint rom = Make(1, 0x0038);
  rom.rom = ROMType::zx_48k;
  m.Breakpoints().AddBreakpoint(rom);
  EXPECT_TRUE(Event(1, 0x0038, 3));
  // Type 2 keeps this check apart from the type 1 breakpoint at the same address, which would stop
  // on an event of its own type.
  Breakpoint wrongRom = Make(2, 0x0038);
  wrongRom.rom = ROMType::zx_128k_0;
  m.Breakpoints().AddBreakpoint(wrongRom);
  EXPECT_FALSE(Event(2, 0x0038, 4));
  Breakpoint port = Make(8, 0x00FE);
  // Page 7 is not what is mapped at 0x00FE, yet the event must stop, because a port number has no
  // memory page.
  port.ramPage = static_cast<RAMPage>(7);
  m.Breakpoints().AddBreakpoint(port);
  EXPECT_TRUE(Event(8, 0x00FE, 5));
}

TEST_F(BreakpointTest, HitModesDecideWhichMatchesStop) {
  // Mode 0 stops on every match, 1 on the match whose number equals the parameter, 2 from that
  // number on, 3 on its multiples, and 4 on none. With mode 3 and parameter 4, matches 4, 8 and 12
  // stop; parameter 0 stops on every match instead of dividing by zero.
  struct Case {
    int32_t mode;
    uint32_t parameter;
    std::vector<int> stops;  // among matches 1 to 12
  } cases[] = {
      {0, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {1, 3, {3}},
      {2, 10, {10, 11, 12}},
      {3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, 4, {4, 8, 12}},
      {4, 1, {}},
  };
  for (const Case& c : cases) {
    TestMachine machine{debug};
    Breakpoint b = Make(16, 0x8000);
    b.hitMode = c.mode;
    b.hitParameter = c.parameter;
    machine.Breakpoints().AddBreakpoint(b);
    std::vector<int> stops;
    for (int i = 1; i <= 12; ++i) {
      machine.GetZ80().ExitRequested = false;
      // A fresh count for each pass, as a repeated one would suppress the stop and distort the
      // list.
      machine.GetZ80().InstructionCount = static_cast<uint64_t>(i);
      machine.Breakpoints().CheckBreakpoints(16, 0x8000, 0);
      if (machine.GetZ80().ExitRequested) stops.push_back(i);
    }
    EXPECT_EQ(stops, c.stops) << "mode " << c.mode << " parameter " << c.parameter;
    // Matches are counted even when the mode lets execution continue, so every case ends at 12.
    EXPECT_EQ(machine.Breakpoints().GetBreakpoints()[0].hitCount, 12u);
  }
}

TEST_F(BreakpointTest, NeverModeRunsSnippetAndReportsButDoesNotStop) {
  Breakpoint b = Make(16, 0x8000);
  b.hitMode = 4;
  b.snippet = 3;
  b.text = "count";
  m.Breakpoints().AddBreakpoint(b);
  EXPECT_FALSE(Event(16, 0x8000, 1));
  EXPECT_FALSE(Event(16, 0x8000, 2));
  // No script function is set, so each run answers 0, which is success, and the snippet stays
  // armed for the second pass.
  EXPECT_EQ(debug.scripts.size(), 2u);
  EXPECT_EQ(debug.messages.size(), 2u);
  EXPECT_EQ(m.Breakpoints().GetLastHitBreakpoint().id, 0u);  // nothing stopped execution
}

TEST_F(BreakpointTest, AHitStopsOnceAndRecordsWhereItStopped) {
  const uint32_t id = m.Breakpoints().AddBreakpoint(Make(16, 0x8000));
  EXPECT_TRUE(Event(16, 0x8000, 10));
  EXPECT_EQ(m.GetZ80().StopBreakpointId, id);
  EXPECT_EQ(m.Breakpoints().GetLastHitBreakpoint().id, id);
  // This stored count is what makes the next event at count 10 pass without a stop.
  EXPECT_EQ(m.Breakpoints().GetLastHitBreakpoint().instructionCountAtHit, 10u);
  EXPECT_EQ(m.Breakpoints().GetLastHitBreakpoint().pcAtHit, 0x8000);
  // Resuming runs the same instruction again without stopping; the next
  // pass stops again.
  EXPECT_FALSE(Event(16, 0x8000, 10));
  EXPECT_TRUE(Event(16, 0x8000, 11));
  EXPECT_EQ(m.Breakpoints().GetLastAccessAddress(), 0x8000);
}

TEST_F(BreakpointTest, ConditionsGateTheHitAndLeaveTheirValues) {
  Breakpoint b = Make(256, 0);
  b.condition = "A == 3 && HL > 100";
  const uint32_t id = m.Breakpoints().AddBreakpoint(b);
  // A is 2, so the condition is false and the match must not raise the hit count.
  debug.evaluator.values = {{"A", 2}, {"HL", 16384}};
  EXPECT_FALSE(Event(256, 0x1234, 1));
  EXPECT_EQ(m.Breakpoints().FindBreakpoint(id)->hitCount, 0u);

  debug.evaluator.values["A"] = 3;
  // The breakpoint's address is 0 with a full mask, yet the event at 0x1234 stops: type 256 is
  // decided by its condition, not by the address.
  EXPECT_TRUE(Event(256, 0x1234, 2));
  EXPECT_EQ(m.Breakpoints().FindBreakpoint(id)->hitCount, 1u);
  EXPECT_EQ(m.Breakpoints().FindBreakpoint(id)->conditionValues, "A=3,HL=16384");
  // Recording of identifiers is switched on only while the condition is evaluated and must be off
  // again afterwards.
  EXPECT_FALSE(debug.evaluator.RecordIdentifiers());
  EXPECT_EQ(debug.messages.back(), "Breakpoint #1. A == 3 && HL > 100 (A=3,HL=16384)");

  // A condition that cannot be evaluated counts as false.
  Breakpoint bad = Make(16, 0x8000);
  bad.condition = "UNKNOWN + (";
  const uint32_t badId = m.Breakpoints().AddBreakpoint(bad);
  // The first breakpoint's condition still holds here, but its type 256 does not answer to an
  // event of type 16, so a stop could only come from the malformed condition.
  EXPECT_FALSE(Event(16, 0x8000, 3));
  EXPECT_EQ(m.Breakpoints().FindBreakpoint(badId)->hitCount, 0u);
}

TEST_F(BreakpointTest, OneShotBreakpointIsGoneAfterItsFirstHit) {
  Breakpoint b = Make(16, 0x8000);
  b.oneShot = true;
  b.text = "once";
  m.Breakpoints().AddBreakpoint(b);
  host.notifications.clear();
  EXPECT_TRUE(Event(16, 0x8000, 1));
  EXPECT_TRUE(m.Breakpoints().GetBreakpoints().empty());
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 0u);
  // The removal is announced once; the add was cleared from the record above.
  EXPECT_EQ(Count(kChanged), 1);
  EXPECT_EQ(debug.messages, (std::vector<std::string>{"Breakpoint #1 [once] hit (one-shot)"}));
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"[MACH] Breakpoint #1 [once] hit (one-shot)"}));
}

TEST_F(BreakpointTest, SnippetThatChangesTheListWhileItRuns) {
  // The snippet adds enough breakpoints to move the list and then deletes
  // everything; the hit must finish on its own copy.
  Breakpoint b = Make(16, 0x8000);
  b.oneShot = true;
  b.snippet = 3;
  b.text = "busy";
  m.Breakpoints().AddBreakpoint(b);
  debug.script = [&](const std::string&) {
    // The hit breakpoint is still in the list while the script runs. The 100 additions can
    // reallocate the list, so a pointer or reference to the entry taken before the call may
    // dangle.
    for (int i = 0; i < 100; ++i) m.Breakpoints().AddBreakpoint(Make(1, static_cast<uint16_t>(i)));
    return 2;  // and fails, so the breakpoint would be disarmed
  };
  EXPECT_TRUE(Event(16, 0x8000, 1));
  // The script ran exactly once and between BeginSnippet and EndSnippet, and the depth is back at
  // 0 even though the script failed.
  EXPECT_EQ(debug.runningDepthSeen, (std::vector<int>{1}));
  EXPECT_EQ(debug.snippetDepth, 0);
  // Only the one-shot breakpoint is removed, found by its id, and the 100 added by the script
  // stay.
  EXPECT_EQ(m.Breakpoints().GetBreakpoints().size(), 100u);
  EXPECT_EQ(m.Breakpoints().FindBreakpoint(1), nullptr);
  EXPECT_EQ(debug.messages.back(), "Breakpoint #1 [busy] hit (one-shot). Snippet #3");

  m.Breakpoints().DeleteAllBreakpoints();
  b.oneShot = false;
  const uint32_t id = m.Breakpoints().AddBreakpoint(b);
  debug.script = [&](const std::string&) {
    // Here the snippet deletes the very breakpoint that is being handled. The stop and the last
    // hit record must still carry its id.
    m.Breakpoints().DeleteAllBreakpoints();
    return 0;
  };
  EXPECT_TRUE(Event(16, 0x8000, 2));
  EXPECT_TRUE(m.Breakpoints().GetBreakpoints().empty());
  EXPECT_EQ(m.Breakpoints().GetLastHitBreakpoint().id, id);
}

TEST_F(BreakpointTest, FailingSnippetIsLoggedAndDisarmed) {
  // Replaces the whole command, so the log can show both the stored code and the expanded one that
  // was run.
  debug.expand = [](std::string& text) { text = "print(7)"; };
  debug.script = [](const std::string&) { return 2; };
  Breakpoint b = Make(16, 0x8000);
  b.snippet = 3;
  // Suppresses the message to the user only; the hit line still goes to the log.
  b.showMessage = false;
  const uint32_t id = m.Breakpoints().AddBreakpoint(b);
  EXPECT_TRUE(Event(16, 0x8000, 1));
  EXPECT_EQ(debug.scripts, (std::vector<std::string>{"print(7)"}));
  EXPECT_FALSE(m.Breakpoints().FindBreakpoint(id)->snippetArmed);
  EXPECT_TRUE(debug.messages.empty());
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            "[MACH] Error executing breakpoint #1 snippet #3:",
                            "[MACH] print([a])",
                            "[MACH]   Expanded command: print(7)",
                            "[MACH] Breakpoint #1. Snippet #3",
                        }));
  EXPECT_TRUE(Event(16, 0x8000, 2));
  // The breakpoint still stops, but its disarmed snippet is not run a second time.
  EXPECT_EQ(debug.scripts.size(), 1u);
}

TEST_F(BreakpointTest, HiddenBreakpointsAreReportedOnlyWhenVerbose) {
  Breakpoint b = Make(16, 0x8000);
  b.hidden = true;
  m.Breakpoints().AddBreakpoint(b);
  EXPECT_TRUE(Event(16, 0x8000, 1));
  // Level 2 keeps a hidden hit out of the log although it does stop the processor.
  EXPECT_TRUE(log.Take().empty());
  debug.Settings().DebuggerLogLevel = 3;
  EXPECT_TRUE(Event(16, 0x8000, 2));
  EXPECT_EQ(log.Take().size(), 1u);
  EXPECT_TRUE(debug.messages.empty());  // never a message for the user

  // With the setting off, even a visible breakpoint that wants a message gives none.
  debug.Settings().DebuggerShowBreakpointHitMsg = false;
  m.Breakpoints().AddBreakpoint(Make(16, 0x9000));
  EXPECT_TRUE(Event(16, 0x9000, 3));
  EXPECT_TRUE(debug.messages.empty());
}

}  // namespace
}  // namespace machinetest
