// Keyboard assist (both key protocols) and BASIC spooling on a small test
// machine whose ROM state the test sets poll by poll.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/database/config.h"
#include "core/machine/keyboard_assist.h"
#include "core/machine/machine_tape_deck.h"
#include "signal_only_deck.h"
#include "core/tape/cassette_block.h"
#include "machine_fixture.h"
#include "test_support.h"

using machinetest::FakeHostLink;
using machinetest::MachLogCapture;
using machinetest::TestMachine;

namespace {

constexpr uint16_t kNone = 0xFFFF;
constexpr uint16_t kEnter = 13;

// Key codes are the characters themselves, ENTER 13. Lines containing "BAD"
// are refused by the conversion.
class AssistMachine : public TestMachine {
 public:
  AssistMachine(MachineContext& context, int32_t mode, int32_t model = 1)
      : TestMachine(context, model), mode(mode) {}

  int32_t GetKeyboardAssistMode() const override { return mode; }
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override {
    if (text.find("BAD") != std::string::npos) return Status::bad_param;
    typed.push_back(text);
    request.text = text;
    for (char c : text) request.keys.push_back(static_cast<uint8_t>(c));
    if (request.sendEnter) request.keys.push_back(kEnter);
    return Status::ok;
  }
  bool IsReadyForKeystroke() const override { return ready; }
  int32_t GetKeyHoldCount() const override { return hold; }
  int32_t GetEditorState(std::optional<int32_t>& code) const override {
    code = editorError;
    return editor;
  }
  std::optional<std::string> GetErrorReport() override {
    std::optional<std::string> report = pendingReport;
    pendingReport.reset();
    return report;
  }
  bool IsValidErrorCode(int32_t code) const override { return code >= 0 && code < 10; }
  std::string GetErrorCodeText(int32_t code) const override {
    return std::to_string(code) + " Out of screen";
  }

  int32_t GetKeyReleaseCount() const override { return release; }

  // Polls with the ROM always ready until keyboard assist is idle (taking
  // a key makes the Spectrum protocol's ROM busy for one poll), a frame
  // ending at every poll without a key; returns the keys seen, one per key
  // press.
  std::vector<uint16_t> TypeAll() {
    std::vector<uint16_t> keys;
    uint16_t last = kNone;
    for (int i = 0; i < 10000 && Spooler().GetKeyboardAssistState() != keyboard_assist::idle; ++i) {
      const uint16_t key = Spooler().GetKeyboardAssistKey();
      if (key != kNone && key != last) keys.push_back(key);
      if (key == kNone) Spooler().TrackTypedLine();
      last = key;
      if (mode == 1) ready = key == kNone;
    }
    ready = true;
    return keys;
  }

  int32_t mode;
  bool ready = true;
  int32_t hold = 3;
  int32_t release = 0;
  int32_t editor = 0;
  std::optional<int32_t> editorError;
  std::optional<std::string> pendingReport;
  std::vector<std::string> typed;
};

// The host's throttle, message queue and playback state.
class FakeAssistHost : public FakeHostLink {
 public:
  // With the gen.spool_at_max_speed setting on or off (the default).
  explicit FakeAssistHost(bool spoolAtMaxSpeed = false) {
    Settings().gen_spool_at_max_speed = spoolAtMaxSpeed;
  }
  bool GetThrottle() const override { return throttle; }
  void SetThrottle(bool on) override { throttle = on; }
  bool HasMachine() override { return true; }
  void AddMessageForUser(const std::string& text, MessageStyle style, uint32_t seconds) override {
    messages.push_back({text, style, seconds});
  }
  bool IsPlayingInputRecording() const override { return playing; }
  MachineTapeDeck* GetTapeDeck() override { return deck; }

  bool throttle = true;
  bool playing = false;
  MachineTapeDeck* deck = nullptr;
  std::vector<MessageForUser> messages;
};

// A deck whose tape plays or not, as the test says.
class PlayingDeck : public machinetest::SignalOnlyDeck {
 public:
  bool OnEdge(uint64_t) override { return false; }
  void OnStartTape() override {}
  bool GetEarLevel() const override { return false; }
  bool IsIdle() const override { return !playing; }
  bool HasTape() const override { return true; }
  bool OnEARRead(Machine&, uint8_t&) override { return false; }
  bool IsRecording() const override { return false; }
  bool RecordSpectrumSave(Machine&, uint16_t, uint16_t, bool) override { return false; }
  const std::vector<CassetteBlock>& GetBlocks() const override { return blocks; }

  bool playing = false;
  std::vector<CassetteBlock> blocks;
};


// Runs spooling to its end, typing each queued line.
void SpoolToEnd(AssistMachine& m) {
  for (int i = 0; i < 100 && m.Spooler().IsSpoolingActive(); ++i) {
    m.Spooler().ContinueSpooling();
    m.TypeAll();
  }
}

const char kFiveLines[] = "10 PRINT 1\r\n\r\nPRINT 2\n# note\n20 GOTO 10";

}  // namespace

TEST(KeyAssistProtocol, Zx81HoldsEachKeyForTheHoldCountOnceReady) {
  NullMachineContext context;
  AssistMachine m(context, 2);
  m.ready = false;
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("AB", false), Status::ok);
  EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::waiting_for_ready);
  EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), kNone);
  EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), kNone);
  m.ready = true;
  std::vector<uint16_t> polls;
  for (int i = 0; i < 9; ++i) polls.push_back(m.Spooler().GetKeyboardAssistKey());
  EXPECT_EQ(polls, (std::vector<uint16_t>{'A', 'A', 'A', 'B', 'B', 'B', kNone, kNone, kNone}));
  EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
  EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 0u);
}

// Between two keys every key is up for the release count of polls, so that
// the ROM sees a key-up even when it is ready again at once; a request
// behind a line typed with ENTER starts once the ROM has taken the line
// (at a frame's end it no longer stands in the editor), however ready the
// ROM looks before.
TEST(KeyAssistProtocol, Zx81ReleasesEveryKeyAndWaitsForTheTypedLine) {
  NullMachineContext context;
  AssistMachine m(context, 2);
  m.hold = 2;
  m.release = 2;
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("AA", true), Status::ok);
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("B", false), Status::ok);
  std::vector<uint16_t> polls;
  for (int i = 0; i < 12; ++i) polls.push_back(m.Spooler().GetKeyboardAssistKey());
  EXPECT_EQ(polls, (std::vector<uint16_t>{'A', 'A', kNone, kNone, 'A', 'A', kNone, kNone, kEnter,
                                          kEnter, kNone, kNone}));
  m.editor = 1;  // the line still runs
  m.Spooler().TrackTypedLine();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), kNone) << i;
  m.editor = 0;
  m.Spooler().TrackTypedLine();
  EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), 'B');
  EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), 'B');
  EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
}

// A ROM that shows when it takes a key, scanning the keyboard as the
// ZX81's does: three polls a scan; a key seen alike in two scans in a row,
// with DEBOUNCE at 0, is offered to the editor until the next scan, and the
// editor takes it only when it is not still busy with the key before (it
// then sets DEBOUNCE to 0xFF); DEBOUNCE runs down to 0 over the scans that
// follow a scan with a key, and the ROM is ready for a key at 0.
namespace {

class ScanningMachine : public AssistMachine {
 public:
  explicit ScanningMachine(MachineContext& context) : AssistMachine(context, 2) { hold = 1000; }

  // "_" is a step that presses nothing.
  Status TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) override {
    const Status status = AssistMachine::TextToKeystrokes(text, request);
    for (uint16_t& key : request.keys) {
      if (key == '_') key = kNone;
    }
    return status;
  }

  std::optional<KeyboardScanSigns> GetKeyboardScanSigns() const override {
    KeyboardScanSigns signs;
    signs.keyTaken = debounce == 0xFF;
    signs.scan = scan;
    return signs;
  }

  // Scans until keyboard assist is idle; busyAfter(n) is how many scans the
  // editor stays busy after taking its n-th key.
  template <typename Busy>
  void Run(Busy busyAfter, int scans = 5000) {
    for (int i = 0; i < scans && Spooler().GetKeyboardAssistState() != keyboard_assist::idle; ++i) {
      ++scan;
      const uint16_t key = Spooler().GetKeyboardAssistKey();
      for (int poll = 1; poll < 3; ++poll) {
        if (Spooler().GetKeyboardAssistKey() != key) ADD_FAILURE() << "a key changed within a scan";
      }
      if (key != kNone && key != lastPressed) pressed.push_back(key);
      lastPressed = key;
      const bool offered = key != kNone && key == lastScanKey && debounce == 0;
      debounce = static_cast<uint8_t>((((lastScanKey != kNone) ? 0xFF : 0) | debounce) & 0x1F) >> 1;
      lastScanKey = key;
      if (offered && busy == 0) {
        taken.push_back(key);
        debounce = 0xFF;
        busy = busyAfter(taken.size());
      } else if (busy > 0) {
        --busy;
      }
      ready = debounce == 0;
    }
  }

  uint16_t scan = 0;
  uint8_t debounce = 0;
  uint16_t lastScanKey = kNone;
  uint16_t lastPressed = kNone;
  int busy = 0;
  std::vector<uint16_t> taken;    // keys the editor took, in order
  std::vector<uint16_t> pressed;  // key presses, one per press
};

}  // namespace

// Each key is held until the ROM has taken it and released until the ROM
// is ready again, whatever the hold count says; a key the ROM let go by
// while busy (a ZX81 growing the lower screen of a collapsed display after
// the first key) is pressed again, and still typed once.
TEST(KeyAssistProtocol, Zx81HoldsEachKeyUntilTheROMHasTakenIt) {
  NullMachineContext context;
  const std::vector<uint16_t> line = {'P', '1', '1', '1', '1', kEnter};
  for (int busyAfterFirst : {0, 4, 12, 40}) {
    SCOPED_TRACE(busyAfterFirst);
    ScanningMachine m(context);
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("P1111", true), Status::ok);
    m.Run([&](std::size_t n) { return n == 1 ? busyAfterFirst : 0; });
    EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
    EXPECT_EQ(m.taken, line);
    // Pressed again only when the ROM was still busy when the key was
    // offered (the ROM is ready again five scans after a key went up).
    EXPECT_EQ(m.pressed.size() > line.size(), busyAfterFirst > 4) << m.pressed.size();
  }
}

// A step that presses nothing is done at once; a key the ROM never takes is
// pressed so many times, then given up with a warning, and the next key
// follows.
TEST(KeyAssistProtocol, Zx81GivesUpAKeyTheROMNeverTakes) {
  NullMachineContext context;
  MachLogCapture log;
  ScanningMachine m(context);
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("AB", false), Status::ok);
  m.Run([&](std::size_t n) { return n == 1 ? 1000000 : 0; });
  EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
  EXPECT_EQ(m.taken, std::vector<uint16_t>{'A'});
  EXPECT_EQ(m.pressed.size(), 1u + keyboard_assist::kMaxKeyPresses);
  EXPECT_EQ(log.Take(), std::vector<std::string>{
                            "[MACH] Keyboard assist: the ROM has not taken key 0042 of \"AB\" in 30 presses; "
                            "going on without it"});

  ScanningMachine steps(context);
  ASSERT_EQ(steps.Spooler().QueueKeyboardAssist("_A_", false), Status::ok);
  steps.Run([](std::size_t) { return 0; }, 100);
  EXPECT_EQ(steps.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
  EXPECT_EQ(steps.taken, std::vector<uint16_t>{'A'});
}

// An assist the machine does not take (a program runs, the ROM never ready)
// ends once the machine has taken no key for ten emulated seconds, a tape
// playing counting as the machine busy with what was typed; the user is
// told what was not typed, the queue is empty and nothing is busy. A spool
// it belongs to ends too, naming its line.
TEST(KeyAssistProtocol, AnAssistTheMachineDoesNotTakeEndsWithAMessage) {
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    FakeAssistHost host;
    PlayingDeck deck;
    host.deck = &deck;
    AssistMachine m(host, mode);
    const uint64_t second = m.GetClockHz();
    m.ready = false;
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("RUN", true), Status::ok);
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("X", false), Status::ok);
    const auto at = [&](uint64_t t) {
      m.SetCompletedFrameTStates(t);
      for (int poll = 0; poll < 20; ++poll) EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), kNone);
      m.Spooler().CheckAssistProgress();
    };
    at(9 * second);
    deck.playing = true;
    at(30 * second);
    deck.playing = false;
    at(39 * second);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 2u);
    at(40 * second + 1);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 0u);
    EXPECT_FALSE(m.Spooler().IsKeyboardAssistBusy());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Keyboard assist gave up: the " + m.GetModelName() +
                                         " has taken no key for 10 seconds (is a program running?); "
                                         "not typed: \"RUN\" and ENTER, \"X\"");
    EXPECT_EQ(host.messages[0].style, MessageStyle::error);
  }

  FakeAssistHost host;
  AssistMachine m(host, 2);
  ASSERT_EQ(m.Spooler().Spool(memview("10 PRINT 1\n20 PRINT 2"), false), Status::ok);
  m.Spooler().ContinueSpooling();
  ASSERT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 1u);
  m.ready = false;
  m.SetCompletedFrameTStates(10 * uint64_t{m.GetClockHz()});
  m.Spooler().CheckAssistProgress();
  EXPECT_FALSE(m.Spooler().IsSpoolingActive());
  EXPECT_EQ(m.Spooler().GetLastSpoolResult(), Status::device_busy);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(host.messages[0].text.ends_with(
      "not typed: \"10 PRINT 1\" and ENTER (the line: 10 PRINT 1; 1 line after it not spooled)"))
      << host.messages[0].text;
}

TEST(KeyAssistProtocol, SpectrumWaitsForSteadyReadinessAndGapsBetweenKeys) {
  NullMachineContext context;
  AssistMachine m(context, 1);
  m.hold = 2;
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("AB", false), Status::ok);
  // (ready at this poll, key expected)
  const std::pair<bool, uint16_t> script[] = {
      {true, kNone},   // ready once: one poll of two
      {false, kNone},  // not ready: the count starts again
      {true, kNone}, {true, 'A'},  // two ready polls, then the key
      {true, 'A'},                 // held until the ROM takes it
      {false, kNone},              // taken: gap of two polls
      {true, kNone}, {true, 'B'},
      {false, kNone},  // taken: nothing left
      {true, kNone},
  };
  int n = 0;
  for (auto [ready, key] : script) {
    m.ready = ready;
    EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), key) << "poll " << n;
    ++n;
  }
  EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
}

// The ready polls before the first key are counted with the hold count the
// machine gives once it is ready, not the one it gave when the request was
// queued (a machine not yet through its start-up, whose edit line is
// whatever its RAM held): both when the first poll finds it ready and when
// it is busy first.
TEST(KeyAssistProtocol, SpectrumTakesTheHoldCountOnceTheMachineIsReady) {
  NullMachineContext context;
  for (bool busyFirst : {false, true}) {
    SCOPED_TRACE(busyFirst);
    AssistMachine m(context, 1);
    m.ready = false;
    m.hold = 50;
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("A", false), Status::ok);
    if (busyFirst) {
      EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), kNone);
    }
    m.ready = true;
    m.hold = 2;
    EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), kNone);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), 'A');
  }
}

// A ROM still busy with the key it took when the gap's hold count is over
// (the 128 editor clearing a report) gets the next key once it is ready; one
// busy for longer than the limit (a program runs) has the keys go on unseen.
TEST(KeyAssistProtocol, SpectrumGapWaitsForABusyMachineUpToALimit) {
  NullMachineContext context;
  struct Case {
    int32_t busyPolls;
    std::vector<uint16_t> typed;
  };
  for (const Case& c : {Case{1, {'A', 'B', 'C'}}, Case{50, {'A', 'B', 'C'}},
                        Case{keyboard_assist::kMaxBusyPolls, {'A', 'B', 'C'}},
                        Case{keyboard_assist::kMaxBusyPolls + 10, {'A', 'C'}}}) {
    SCOPED_TRACE(c.busyPolls);
    AssistMachine m(context, 1);
    m.hold = 2;
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("ABC", false), Status::ok);
    std::vector<uint16_t> typed;
    uint16_t last = kNone;
    int busy = 0;  // polls the ROM stays busy after taking the first key
    for (int i = 0; i < 10000 && m.Spooler().GetKeyboardAssistState() != keyboard_assist::idle; ++i) {
      const uint16_t key = m.Spooler().GetKeyboardAssistKey();
      if (key != kNone && key != last) typed.push_back(key);
      last = key;
      if (key == 'A') busy = c.busyPolls;
      m.ready = key == kNone && --busy < 0;
    }
    EXPECT_EQ(typed, c.typed);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
  }
}

TEST(KeyAssistProtocol, RequestsFollowEachOtherInOrder) {
  NullMachineContext context;
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    AssistMachine m(context, mode);
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("AB", true), Status::ok);
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("C", false), Status::ok);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 2u);
    EXPECT_EQ(m.TypeAll(), (std::vector<uint16_t>{'A', 'B', kEnter, 'C'}));
    EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 0u);
  }
}

TEST(KeyAssistProtocol, RequestWithoutKeysIsNotQueued) {
  NullMachineContext context;
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    AssistMachine m(context, mode);
    EXPECT_EQ(m.Spooler().QueueKeyboardAssist("", false), Status::ok);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 0u);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.Spooler().GetKeyboardAssistKey(), kNone);
    // Between two real requests it leaves no hole either.
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("A", false), Status::ok);
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("", false), Status::ok);
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("B", false), Status::ok);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 2u);
    EXPECT_EQ(m.TypeAll(), (std::vector<uint16_t>{'A', 'B'}));
    // With ENTER asked for, the empty text still types ENTER.
    ASSERT_EQ(m.Spooler().QueueKeyboardAssist("", true), Status::ok);
    EXPECT_EQ(m.TypeAll(), std::vector<uint16_t>{kEnter});
  }
}

TEST(KeyAssistProtocol, RefusalsQueueNothing) {
  NullMachineContext context;
  AssistMachine none(context, 0);
  EXPECT_EQ(none.Spooler().QueueKeyboardAssist("A", true), Status::unsupported);
  EXPECT_EQ(none.Spooler().GetKeyboardAssistQueueLength(), 0u);
  EXPECT_FALSE(none.Spooler().CanStartKeyboardAssist());

  AssistMachine m(context, 2);
  EXPECT_EQ(m.Spooler().QueueKeyboardAssist("BAD", true), Status::bad_param);
  EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 0u);
  EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
}

TEST(KeyAssistProtocol, CanStartOnlyWhenIdleNotSpoolingAndNotPlayingBack) {
  FakeAssistHost host;
  AssistMachine m(host, 2);
  EXPECT_TRUE(m.Spooler().CanStartKeyboardAssist());
  host.playing = true;
  EXPECT_FALSE(m.Spooler().CanStartKeyboardAssist());
  host.playing = false;
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("A", false), Status::ok);
  EXPECT_FALSE(m.Spooler().CanStartKeyboardAssist());
  m.TypeAll();
  EXPECT_TRUE(m.Spooler().CanStartKeyboardAssist());
  ASSERT_EQ(m.Spooler().Spool("10 REM", false), Status::ok);
  EXPECT_FALSE(m.Spooler().CanStartKeyboardAssist());
}

TEST(KeyAssistProtocol, StopWithoutSpoolingLeavesTypingAlone) {
  NullMachineContext context;
  AssistMachine m(context, 2);
  ASSERT_EQ(m.Spooler().QueueKeyboardAssist("AB", false), Status::ok);
  m.Spooler().StopKeyboardAssist();
  EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 1u);
  EXPECT_EQ(m.TypeAll(), (std::vector<uint16_t>{'A', 'B'}));
}

TEST(KeyAssistSpool, SplitsLinesAtEveryTerminator) {
  const std::map<std::string, std::vector<std::string>> cases = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {"a\n\nb\r\r\n", {"a", "", "b", ""}},
      {"", {}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},
  };
  for (const auto& [text, lines] : cases) {
    EXPECT_EQ(keyboard_assist::SplitLines(text), lines) << text;
  }
}

TEST(KeyAssistSpool, TypesNumberedLinesAndLogsTheRest) {
  FakeAssistHost host;
  MachLogCapture log;
  AssistMachine m(host, 2);
  ASSERT_EQ(m.Spooler().Spool(kFiveLines, false), Status::ok);
  EXPECT_TRUE(m.Spooler().IsSpoolingActive());
  SpoolToEnd(m);
  EXPECT_FALSE(m.Spooler().IsSpoolingActive());
  EXPECT_EQ(m.Spooler().GetLastSpoolResult(), Status::ok);
  EXPECT_EQ(m.typed, (std::vector<std::string>{"10 PRINT 1", "20 GOTO 10"}));
  EXPECT_EQ(log.Take(), (std::vector<std::string>{
                            "[MACH] 5 lines will be spooled",
                            "[MACH] Spooling line     1/5: 10 PRINT 1",
                            "[MACH] Skipping line     2/5: ",
                            "[MACH] Skipping cmd.     3/5: PRINT 2",
                            "[MACH] Skipping line     4/5: # note",
                            "[MACH] Spooling line     5/5: 20 GOTO 10",
                            "[MACH] Spooling complete",
                        }));
}

TEST(KeyAssistSpool, CommandsAreTypedWhenAskedForAndAlwaysOnTheAce) {
  NullMachineContext context;
  const std::vector<std::string> expected = {"10 PRINT 1", "PRINT 2", "20 GOTO 10"};
  {
    AssistMachine spectrum(context, 1);
    ASSERT_EQ(spectrum.Spooler().Spool(kFiveLines, true), Status::ok);
    SpoolToEnd(spectrum);
    EXPECT_EQ(spectrum.typed, expected);
  }
  {
    AssistMachine ace(context, 2, 8);
    ASSERT_EQ(ace.Spooler().Spool(kFiveLines, false), Status::ok);
    SpoolToEnd(ace);
    EXPECT_EQ(ace.typed, expected);
  }
}

TEST(KeyAssistSpool, WaitsForTheEditorAndTheRom) {
  NullMachineContext context;
  AssistMachine m(context, 2);
  ASSERT_EQ(m.Spooler().Spool("10 REM\n20 REM", false), Status::ok);
  m.editor = 1;  // busy
  m.Spooler().ContinueSpooling();
  m.ready = false;
  m.editor = 0;
  m.Spooler().ContinueSpooling();
  EXPECT_TRUE(m.typed.empty());
  m.ready = true;
  m.Spooler().ContinueSpooling();
  m.Spooler().ContinueSpooling();  // keyboard assist still busy with the first line
  EXPECT_EQ(m.typed, std::vector<std::string>{"10 REM"});
  EXPECT_EQ(m.Spooler().GetSpoolIndex(), 1u);
}

TEST(KeyAssistSpool, EditorErrorEndsSpoolingWithTheReportText) {
  struct Case {
    std::optional<int32_t> code;
    std::string message;
  };
  // The message names the refused line and the lines dropped after it.
  const std::string named = " (the line: 10 PRONT; 1 line after it not spooled)";
  const Case cases[] = {
      {5, "Spooling unable to enter line 1 due to editor showing error: 5 Out of screen" + named},
      {42, "Spooling unable to enter line 1 due to editor showing error" + named},
      {std::nullopt, "Spooling unable to enter line 1 due to editor showing error" + named},
  };
  for (const Case& c : cases) {
    FakeAssistHost host;
    AssistMachine m(host, 2);
    ASSERT_EQ(m.Spooler().Spool("10 PRONT\n20 REM", false), Status::ok);
    m.Spooler().ContinueSpooling();
    m.TypeAll();
    m.editor = 2;
    m.editorError = c.code;
    m.Spooler().ContinueSpooling();
    EXPECT_FALSE(m.Spooler().IsSpoolingActive());
    EXPECT_EQ(m.Spooler().GetLastSpoolResult(), Status::cancelled);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, c.message);
    EXPECT_EQ(host.messages[0].style, MessageStyle::error);
    EXPECT_EQ(host.messages[0].seconds, 0u);
  }
}

// A line the model cannot type is named and passed over; the lines after
// it still go in, and the spool's result is the line's status.
TEST(KeyAssistSpool, ALineThatCannotBeTypedIsPassedOver) {
  FakeAssistHost host;
  AssistMachine m(host, 2);
  ASSERT_EQ(m.Spooler().Spool("10 REM\n20 BAD\n30 REM", false), Status::ok);
  SpoolToEnd(m);
  EXPECT_FALSE(m.Spooler().IsSpoolingActive());
  EXPECT_EQ(m.Spooler().GetLastSpoolResult(), Status::bad_param);
  EXPECT_EQ(m.typed, (std::vector<std::string>{"10 REM", "30 REM"}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Spooling passed over line 2, which cannot be typed (" +
                                       StatusToString(Status::bad_param) + ") (the line: 20 BAD)");
  EXPECT_EQ(host.messages[0].style, MessageStyle::error);
  EXPECT_EQ(m.Spooler().GetLastSpoolMessage(), "1 of 3 lines failed: " + host.messages[0].text);
}

TEST(KeyAssistSpool, ErrorReportsAreShownOutsideSpooling) {
  FakeAssistHost host;
  AssistMachine m(host, 2, 7);
  m.pendingReport = "BASIC error 2 - Variable not found";
  m.Spooler().ContinueSpooling();
  m.Spooler().ContinueSpooling();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "BASIC error 2 - Variable not found");
  EXPECT_EQ(host.messages[0].style, MessageStyle::error);
}

TEST(KeyAssistSpool, FullSpeedSpoolingPutsTheThrottleBack) {
  using Notes = std::vector<std::pair<int32_t, int32_t>>;
  {
    SCOPED_TRACE("at RUN");
    FakeAssistHost host{true};
    FakeHostLink& observers = host;
    AssistMachine m(host, 2);
    ASSERT_EQ(m.Spooler().Spool("10 REM\nrun 10\n", true), Status::ok);
    EXPECT_FALSE(host.throttle);
    EXPECT_EQ(observers.notifications, (Notes{{9, 0}}));
    m.Spooler().ContinueSpooling();
    m.TypeAll();
    EXPECT_FALSE(host.throttle);
    m.Spooler().ContinueSpooling();
    EXPECT_TRUE(host.throttle);
    EXPECT_EQ(observers.notifications, (Notes{{9, 0}, {9, 1}}));
    SpoolToEnd(m);
    EXPECT_EQ(observers.notifications.size(), 2u);
  }
  {
    SCOPED_TRACE("RUNNER is no RUN; the end of spooling restores");
    FakeAssistHost host{true};
    FakeHostLink& observers = host;
    AssistMachine m(host, 2);
    ASSERT_EQ(m.Spooler().Spool("RUNNER\n10 REM", true), Status::ok);
    m.Spooler().ContinueSpooling();
    EXPECT_FALSE(host.throttle);
    SpoolToEnd(m);
    EXPECT_TRUE(host.throttle);
    EXPECT_EQ(observers.notifications, (Notes{{9, 0}, {9, 1}}));
  }
  {
    SCOPED_TRACE("Ace: before its last line");
    FakeAssistHost host{true};
    AssistMachine m(host, 2, 8);
    ASSERT_EQ(m.Spooler().Spool(": A ;\n: B ;", false), Status::ok);
    m.Spooler().ContinueSpooling();
    m.TypeAll();
    EXPECT_FALSE(host.throttle);
    m.Spooler().ContinueSpooling();
    EXPECT_TRUE(host.throttle);
  }
  {
    SCOPED_TRACE("stopped by the user");
    FakeAssistHost host{true};
    AssistMachine m(host, 2);
    ASSERT_EQ(m.Spooler().Spool("10 REM", false), Status::ok);
    m.Spooler().ContinueSpooling();
    m.Spooler().StopKeyboardAssist();
    EXPECT_TRUE(host.throttle);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 0u);
    EXPECT_EQ(m.Spooler().GetKeyboardAssistState(), keyboard_assist::idle);
  }
  {
    SCOPED_TRACE("nothing to spool");
    FakeAssistHost host{true};
    AssistMachine m(host, 2);
    ASSERT_EQ(m.Spooler().Spool("", false), Status::ok);
    EXPECT_FALSE(m.Spooler().IsSpoolingActive());
    EXPECT_EQ(m.Spooler().GetLastSpoolResult(), Status::ok);
    EXPECT_TRUE(host.throttle);
  }
  {
    SCOPED_TRACE("throttle already off: nothing to restore");
    FakeAssistHost host{true};
    FakeHostLink& observers = host;
    host.throttle = false;
    AssistMachine m(host, 2);
    ASSERT_EQ(m.Spooler().Spool("10 REM", false), Status::ok);
    SpoolToEnd(m);
    EXPECT_FALSE(host.throttle);
    EXPECT_TRUE(observers.notifications.empty());
  }
}

TEST(KeyAssistSpool, SpoolFileRefusesMissingAndOversizedFiles) {
  NullMachineContext context;
  const std::filesystem::path dir = velvtest::MakeTempDir();
  AssistMachine m(context, 2);
  EXPECT_EQ(m.Spooler().SpoolFile(dir / "missing.bas", true), Status::not_found);
  EXPECT_EQ(m.Spooler().SpoolFile(dir, true), Status::not_a_file);

  const std::filesystem::path big = dir / "big.bas";
  { std::ofstream(big) << "x"; }
  std::filesystem::resize_file(big, keyboard_assist::kMaxSpoolFileSize + 1);
  EXPECT_EQ(m.Spooler().SpoolFile(big, true), Status::too_big);
  EXPECT_FALSE(m.Spooler().IsSpoolingActive());

  const std::filesystem::path ok = dir / "prog.bas";
  { std::ofstream(ok, std::ios::binary) << "10 PRINT 1\r\n20 GOTO 10\r\n"; }
  ASSERT_EQ(m.Spooler().SpoolFile(ok, false), Status::ok);
  EXPECT_EQ(m.Spooler().GetSpoolLines(), (std::vector<std::string>{"10 PRINT 1", "20 GOTO 10"}));
  SpoolToEnd(m);
  EXPECT_EQ(m.typed, (std::vector<std::string>{"10 PRINT 1", "20 GOTO 10"}));
}
