/*
 * Checks the shared behaviour of SnapshotReader with parses written as lambdas or plain functions,
 * so no real snapshot bytes are involved. Load runs the scripted parse and, when that answers ok,
 * completes the machine: joystick interfaces, display copy, INT line and an optional state log.
 * Other tests bypass Load and call single reader methods, after CreateMachine where the method
 * works on a machine. Results are read back from the test host, which records messages, events and
 * peripheral requests, and from captured log lines. The controller profiles are process-wide, so
 * tests that touch them wrap themselves in ProfilesScope.
 */
#include "core/snapshot/snapshot_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/machine/observer.h"
#include "core/peripherals/controller_profiles.h"
#include "core/peripherals/peripheral_registry.h"
#include "snapshot_test_host.h"

namespace {

using snaptest::Bytes;
using snaptest::HostScope;
using snaptest::LogLines;

// A reader whose parse is the test's own.
class ScriptedReader : public SnapshotReader {
 public:
  // The source is empty because the script never reads it. The base is constructed before m_parse,
  // so the script can run only once construction is complete.
  ScriptedReader(MachineContext& host, FileType type,
                 std::function<Status(ScriptedReader&)> parse)
      : SnapshotReader(host, type, snaptest::MemorySource("x", {})), m_parse(std::move(parse)) {}
  // Hands the reader itself to the script, which can then call CreateMachine and GetMachine on it
  // as a real format's parse would.
  Status Parse() override { return m_parse(*this); }

 private:
  std::function<Status(ScriptedReader&)> m_parse;
};

// The shortest successful parse: it turns CreateMachine's bool into the Status that Load passes
// on.
Status Create48K(ScriptedReader& r) {
  return r.CreateMachine(Model::spectrum_48k) ? Status::ok : Status::error_creating_machine;
}

// Resets the process-wide controller profiles around a test, in which the
// host answers with them.
struct ProfilesScope {
  // Starts from reset profiles, whatever an earlier test left behind. Declare it after the
  // HostScope: it is then destroyed first, while the host it refers to still exists.
  explicit ProfilesScope(snaptest::TestHost& host) : m_host(host) {
    ProfileManager::Get().Reset();
    host.useProfiles = true;
  }
  ~ProfilesScope() {
    m_host.useProfiles = false;
    ProfileManager::Get().Reset();
  }
  snaptest::TestHost& m_host;
};

// Both entry points must refuse before anything is built, hence zero instantiations and no
// peripheral request.
TEST(SnapshotReaderBase, ReaderWithoutFormatIsUnsupportedAndLeavesMachineAlone) {
  HostScope scope;
  SnapshotReader reader(scope.host, FileType::none, snaptest::MemorySource("<no snapshot loaded>", {}));
  EXPECT_EQ(reader.Load(), Status::unsupported);
  EXPECT_EQ(reader.LoadLevel(0x8000, 1), Status::unsupported);
  EXPECT_EQ(scope.host.instantiations, 0);
  EXPECT_TRUE(scope.host.peripheralRequests.empty());
  // The playback questions answer as a reader that plays nothing.
  EXPECT_FALSE(reader.IsPlaying());
  EXPECT_EQ(reader.StartPlayback(), Status::ok);
  EXPECT_FALSE(reader.NextFrame());
  EXPECT_EQ(reader.ReadPort(0xFE), 255);
  EXPECT_EQ(reader.GetProgressPercent(), 100);
  EXPECT_TRUE(reader.ReplacesMachineState());
  EXPECT_FALSE(reader.GetPauseAfterLoad().has_value());
}

TEST(SnapshotReaderBase, CreateMachineReportsAndChecksTheModel) {
  HostScope scope;
  LogLines log;
  ScriptedReader reader(scope.host, FileType::sna, Create48K);
  EXPECT_TRUE(reader.CreateMachine(Model::spectrum_48k));
  EXPECT_TRUE(log.Has(0, "[SNPR] Creating machine: ZX Spectrum 48k"));
  ASSERT_FALSE(scope.host.messages.empty());
  EXPECT_EQ(scope.host.messages.back(), "Creating machine: ZX Spectrum 48k");
  // A model the host cannot build.
  EXPECT_FALSE(reader.CreateMachine(Model::spectrum_plus3));
  // The 48K machine made above must not remain reachable after the failed attempt. The cast gives
  // null both for a null pointer and for a machine that is not a Speccy.
  EXPECT_EQ(dynamic_cast<Speccy*>(reader.GetMachine()), nullptr);
}

TEST(SnapshotReaderBase, InvalidInterruptModeIsReplacedByWhatIHints) {
  HostScope scope;
  ScriptedReader reader(scope.host, FileType::sna, Create48K);
  ASSERT_TRUE(reader.CreateMachine(Model::spectrum_48k));
  struct Case {
    uint8_t mode, i, expected;
    bool warned;
  };
  const Case cases[] = {{0, 0x3F, 0, false}, {2, 0x3F, 2, false}, {3, 0x3F, 1, true},
                        {3, 0xFE, 2, true},  {255, 0x00, 2, true}};
  for (const Case& c : cases) {
    LogLines log;
    reader.GetZ80().I = c.i;
    reader.SetInterruptMode(c.mode);
    EXPECT_EQ(reader.GetZ80().InterruptMode, c.expected) << int(c.mode) << " " << int(c.i);
    const std::string warning = "[SNPR] Invalid Z80 interrupt mode of IM" +
                                std::to_string(c.mode) + ". Assuming it should be IM" +
                                std::to_string(c.expected);
    EXPECT_EQ(log.Has(1, warning), c.warned) << int(c.mode);
  }
}

TEST(SnapshotReaderBase, LoadFinishesTheMachineAndAddsJoystickInterfaces) {
  HostScope scope;
  ProfilesScope profiles(scope.host);
  ProfileManager::Get().GetActive(0)->emulatedJoystick = EmulatedJoystick::kempston;
  ScriptedReader reader(scope.host, FileType::sna, [](ScriptedReader& r) {
    if (!r.CreateMachine(Model::spectrum_48k)) return Status::error_creating_machine;
    // Writes straight into page memory, so the display's own copy matches only if Load refreshes
    // it after the parse.
    dynamic_cast<Speccy*>(r.GetMachine())->GetRAMPagePointer(5)[0] = 0xAA;  // first screen byte
    return Status::ok;
  });
  ASSERT_EQ(reader.Load(), Status::ok);
  ASSERT_EQ(scope.host.peripheralRequests.size(), 1u);
  // Bit n of the mask stands for peripheral n: mask 1 is bit 0, the same Kempston that is looked
  // up as peripheral 0 below.
  EXPECT_EQ(scope.host.peripheralRequests[0].mask, 1u);  // Kempston, though the file names none
  EXPECT_TRUE(scope.host.peripheralRequests[0].addOnly);
  EXPECT_FALSE(scope.host.peripheralRequests[0].logResets);
  EXPECT_TRUE(scope.host.machine->IsPeripheralAttached(0));
  // The display shows the loaded screen from the first frame.
  EXPECT_EQ(scope.host.Speccy()->GetSpeccyDisplay().screenCopy[0], 0xAA);
}

TEST(SnapshotReaderBase, StateSavedWithinTheInterruptPulseResumesWithINTAsserted) {
  HostScope scope;
  // The pairs sit on both sides of the pulse's end: T-state 31 is still inside it, 32 is the first
  // one outside.
  for (const auto& [tstates, line] : {std::pair{0u, LineState::low}, std::pair{31u, LineState::low},
                                      std::pair{32u, LineState::high},
                                      std::pair{40000u, LineState::high}}) {
    // The init-capture copies the value under a new name, because C++17 does not let a lambda
    // capture a structured binding directly.
    ScriptedReader reader(scope.host, FileType::szx, [t = tstates](ScriptedReader& r) {
      if (!r.CreateMachine(Model::spectrum_48k)) return Status::error_creating_machine;
      r.GetMachine()->SetTStates(t);
      return Status::ok;
    });
    ASSERT_EQ(reader.Load(), Status::ok);
    EXPECT_EQ(scope.host.machine->GetZ80().IntLine, line) << tstates;
  }
}

// The script builds a machine and then fails, so the empty request list shows that Load stopped at
// the status and did not go on to the joystick step.
TEST(SnapshotReaderBase, FailedParseStopsTheDriver) {
  HostScope scope;
  ScriptedReader reader(scope.host, FileType::sna, [](ScriptedReader& r) {
    r.CreateMachine(Model::spectrum_48k);
    return Status::malformed;
  });
  EXPECT_EQ(reader.Load(), Status::malformed);
  EXPECT_TRUE(scope.host.peripheralRequests.empty());
}

TEST(SnapshotReaderBase, MachineStateIsLoggedOnRequestExceptForScreens) {
  HostScope scope;
  scope.host.Settings().ShowMachineStateOnLoad = true;
  {
    LogLines log;
    ScriptedReader reader(scope.host, FileType::sna, Create48K);
    ASSERT_EQ(reader.Load(), Status::ok);
    const auto lines = log.Starting("[SNPR] ");
    ASSERT_GE(lines.size(), 4u);
    // The search result is also the start of the later any_of, so a "Base Machine" line counts
    // only if it follows the opening marker.
    auto begin = std::find_if(lines.begin(), lines.end(), [](const auto& l) {
      return l.text == "[SNPR] >>> Begin machine state following successful snapshot decode";
    });
    ASSERT_NE(begin, lines.end());
    EXPECT_EQ(lines.back().text, "[SNPR] <<< End machine state following successful snapshot decode");
    EXPECT_TRUE(std::any_of(begin, lines.end(), [](const auto& l) {
      // rfind with position 0 can match only at the start of the text, which makes it a prefix
      // test.
      return l.text.rfind("[SNPR] Base Machine - ", 0) == 0;
    }));
  }
  // The setting is still on here; the file type alone suppresses the dump.
  for (FileType screen : {FileType::scr, FileType::mlt}) {
    LogLines log;
    ScriptedReader reader(scope.host, screen, Create48K);
    ASSERT_EQ(reader.Load(), Status::ok);
    for (const auto& l : log.lines) EXPECT_EQ(l.text.find(">>> Begin machine state"), std::string::npos);
  }
}

TEST(SnapshotReaderBase, SelectJoystickAttachesAndOverridesProfiles) {
  HostScope scope;
  ProfilesScope profiles(scope.host);
  ProfileManager& manager = ProfileManager::Get();
  manager.FindOrCreateProfile(1, "Pad", 4);
  ScriptedReader reader(scope.host, FileType::z80, Create48K);
  ASSERT_TRUE(reader.CreateMachine(Model::spectrum_48k));
  Machine& machine = *scope.host.machine;

  // Overrides off: the interface comes, the profile stays.
  reader.SelectJoystick(EmulatedJoystick::kempston, 1);
  EXPECT_TRUE(machine.IsPeripheralAttached(0));
  ASSERT_EQ(scope.host.events.size(), 1u);
  EXPECT_EQ(scope.host.events[0],
            std::make_pair(ToCode(ObserverEvent::PeripheralAttached), int32_t{0}));
  // Holds only because ProfilesScope reset the profiles, so no earlier Kempston choice can linger.
  EXPECT_NE(manager.GetActive(1)->emulatedJoystick, EmulatedJoystick::kempston);

  scope.host.Settings().AllowControllerOverrides = true;
  // Already attached: nothing further happens at all.
  reader.SelectJoystick(EmulatedJoystick::kempston, 1);
  EXPECT_EQ(scope.host.events.size(), 1u);
  EXPECT_NE(manager.GetActive(1)->emulatedJoystick, EmulatedJoystick::kempston);

  // Cursor needs no interface: only the profile changes.
  reader.SelectJoystick(EmulatedJoystick::cursor, 1);
  EXPECT_EQ(manager.GetActive(1)->emulatedJoystick, EmulatedJoystick::cursor);
  EXPECT_EQ(manager.GetActive(1)->profileName, "Default");

  // Fuller on a fresh machine: interface and profile.
  ASSERT_TRUE(reader.CreateMachine(Model::spectrum_48k));
  reader.SelectJoystick(EmulatedJoystick::fuller, 1);
  EXPECT_TRUE(scope.host.machine->IsPeripheralAttached(2));
  EXPECT_EQ(manager.GetActive(1)->emulatedJoystick, EmulatedJoystick::fuller);

  // An input without an active profile, and a preview host, change nothing.
  reader.SelectJoystick(EmulatedJoystick::boldfield, 2);
  // Input 2 never had a profile: the call must cope with a null one and must not create it.
  EXPECT_EQ(manager.GetActive(2), nullptr);
  scope.host.preview = true;
  reader.SelectJoystick(EmulatedJoystick::zebra, 1);
  EXPECT_EQ(manager.GetActive(1)->emulatedJoystick, EmulatedJoystick::fuller);
}

TEST(SnapshotReaderBase, AttachPeripheralReportsTheOutcome) {
  HostScope scope;
  ScriptedReader reader(scope.host, FileType::szx, Create48K);
  ASSERT_TRUE(reader.CreateMachine(Model::spectrum_48k));
  LogLines log;
  EXPECT_TRUE(reader.AttachPeripheral(PeripheralId::zx_printer, 3));
  // Checked before the second attach, which passes 0 and could otherwise overwrite the recorded 3.
  EXPECT_EQ(scope.peripherals.lastArgument, std::optional<int32_t>(3));
  EXPECT_FALSE(reader.AttachPeripheral(PeripheralId::zx_printer, 0));  // already there
  const std::string name = PeripheralName(PeripheralId::zx_printer);
  EXPECT_TRUE(log.Has(0, "[SNPR] " + name + " is present"));
  EXPECT_TRUE(log.Has(0, "[SNPR] " + name + " not attached"));
  EXPECT_EQ(scope.host.messages.back(), name + " not attached");
}

TEST(SnapshotReaderBase, CustomDataIsShownReadably) {
  HostScope scope;
  ScriptedReader reader(scope.host, FileType::szx, Create48K);
  auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    Bytes data;
    std::vector<std::string> expected;
  };
  // Leaf elements appear as "name: text" without their parents, and CDATA is dropped, so <b> shows
  // just x. CR LF, CR and LF each end one line, and a final one adds no empty line. Unprintable
  // bytes become hex after a single space, and a lone XML declaration, having no element, is shown
  // as text.
  const Case cases[] = {
      {{}, {}},
      {bytes("<info><tool>Velvane</tool></info>"), {"[SNPR]   tool: Velvane"}},
      {bytes("<a><b>x<![CDATA[hidden]]></b><c>y</c></a>"), {"[SNPR]   b: x", "[SNPR]   c: y"}},
      {bytes("abc"), {"[SNPR]   abc"}},
      {bytes("one\r\ntwo\rthree\n"), {"[SNPR]   one", "[SNPR]   two", "[SNPR]   three"}},
      {Bytes{0x01, 0xFF}, {"[SNPR]  $01FF"}},
      {bytes("<?xml version=\"1.0\"?>"), {"[SNPR]   <?xml version=\"1.0\"?>"}},
  };
  for (const Case& c : cases) {
    LogLines log;
    reader.InterpretAndDisplayCustomData(c.data);
    std::vector<std::string> texts;
    for (const auto& l : log.lines) texts.push_back(l.text);
    // Compares the whole list, so a surplus line fails as well as a missing one; empty data must
    // log nothing.
    EXPECT_EQ(texts, c.expected);
  }
  // Not well-formed: the parser's error, then the bytes as text.
  LogLines log;
  reader.InterpretAndDisplayCustomData(bytes("<open>text"));
  ASSERT_EQ(log.lines.size(), 2u);
  // Only the prefix is compared, leaving the error number and wording to TinyXML-2.
  EXPECT_EQ(log.lines[0].text.rfind("[SNPR] Unable to parse the data as XML. TinyXML-2 Error #", 0), 0u);
  EXPECT_EQ(log.lines[1].text, "[SNPR]   <open>text");

  reader.SetCustomData(bytes("creator"));
  // Feeds the reader its own data: the bytes must survive even if the argument refers to the
  // storage being replaced.
  reader.SetCustomData(reader.GetCustomData());
  EXPECT_EQ(reader.GetCustomData(), bytes("creator"));
}

}  // namespace
