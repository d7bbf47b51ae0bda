/*
 * Exercises what Machine does for every model through the small TestMachine: its state when new,
 * attaching and detaching peripherals, feature and joystick queries, and audio volumes. An attach
 * request goes from the machine to its context, which passes it to the registered factory;
 * observer notifications come back to the same context, where the tests read them. Configuration
 * stamps and the peripheral mask show whether a request changed anything.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/machine/beeper.h"
#include "machine_fixture.h"

using namespace machinetest;

namespace {

constexpr int32_t kAttached = 5;  // ObserverEvent::PeripheralAttached
constexpr int32_t kDetached = 6;  // ObserverEvent::PeripheralDetached

// The factory registers itself with the host and unregisters in its destructor, so host has to be
// declared first and destroyed last. Machines are locals of the test bodies and are gone before
// either.
class MachineBaseTest : public ::testing::Test {
 protected:
  FakeHostLink host;
  FakePeripheralFactory factory{host};
};

TEST_F(MachineBaseTest, NewMachineStartsEmpty) {
  host.seed = 0x7FFFFFFF;
  // With buildMap false the RAM and ROM buffers exist but no map entry refers to them, which is
  // what the reads of 0xFF below depend on.
  TestMachine m(host, 1, false);
  ASSERT_EQ(m.GetAudioDevices().size(), 1u);
  EXPECT_EQ(m.GetAudioDevices()[0], &m.GetTapeNoise());
  EXPECT_EQ(m.Spooler().GetLastSpoolResult(), Status::not_found);
  EXPECT_EQ(m.Breakpoints().GetNextBreakpointId(), 1u);
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 0u);
  EXPECT_EQ(m.Memory().GetLastROMPageMapped(), ROMType::any);
  EXPECT_EQ(m.GetRAMFillSeed(), 0x7FFFFFFFu);
  EXPECT_EQ(m.GetAttachedPeripheralMask(), 0u);
  EXPECT_TRUE(m.GetAttachedPeripheralIds().empty());
  EXPECT_TRUE(m.GetPortReadCounts().empty());
  EXPECT_EQ(m.GetCompletedFrameTStates(), 0u);
  EXPECT_EQ(m.Spooler().GetKeyboardAssistQueueLength(), 0u);
  EXPECT_EQ(m.GetModel(), 1);
  // Before the model maps anything, memory reads 0xFF and writes go nowhere.
  EXPECT_EQ(m.ReadByte(0x8000), 0xFF);
  // Writes 0 rather than 0xFF, since a stored 0xFF could not be told from an unmapped read.
  m.WriteByte(0x8000, 0);
  EXPECT_EQ(m.ReadByte(0x8000), 0xFF);
}

TEST_F(MachineBaseTest, DefaultSeedIsInTheHostRange) {
  // FakeHostLink would return the same fixed seed each time, leaving a single element in the set.
  NullMachineContext builtIn;  // the context's own generator
  std::set<uint32_t> seeds;
  for (int i = 0; i < 8; ++i) {
    TestMachine m(builtIn, 1, false);
    EXPECT_LE(m.GetRAMFillSeed(), 2147483647u);
    seeds.insert(m.GetRAMFillSeed());
  }
  // Random draws may repeat, so the eight seeds need not all differ; two distinct ones are enough.
  EXPECT_GT(seeds.size(), 1u);
}

TEST_F(MachineBaseTest, BaseOperations) {
  TestMachine m{host};
  // The qualified call bypasses TestMachine's override, which splits RAM into pages 0, 2 and 5.
  // The base version treats all 3 * 0x4000 = 49152 bytes as page 0.
  const memview whole = m.Machine::GetRAMPage(0);
  EXPECT_EQ(whole.data, m.GetRAM().data());
  EXPECT_EQ(whole.size, m.GetRAM().size());
  EXPECT_TRUE(m.Machine::GetRAMPage(1).empty());
  std::vector<uint8_t> pages;
  m.Machine::AppendRAMPageIds(pages);
  EXPECT_EQ(pages, std::vector<uint8_t>{0});

  // Starts at 0 so that the -1 values can only have been written by the call.
  int32_t column = 0, line = 0;
  m.GetBeamPosition(column, line);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(line, -1);
  EXPECT_EQ(m.Initialise(), Status::ok);
  EXPECT_EQ(m.SelectStartupMenuItem(1), Status::unsupported);
  KeyboardAssistRequest request;
  EXPECT_EQ(m.TextToKeystrokes("RUN", request), Status::unsupported);
  EXPECT_EQ(m.GetKeyboardAssistMode(), 0);
  EXPECT_FALSE(m.GetErrorReport().has_value());
  EXPECT_FALSE(m.SupportsMemoryPaging());
  // The core's GIF recorder refuses an empty path before it looks at the
  // display.
  EXPECT_EQ(m.SaveScreenAsGIF("", true), Status::bad_param);
  EXPECT_STREQ(LineStateToString(LineState::low), "low");
  EXPECT_STREQ(LineStateToString(LineState::high), "high");
}

TEST_F(MachineBaseTest, StampsAreFreshForEachMachine) {
  TestMachine a{host}, b{host};
  EXPECT_NE(a.GetConfigurationStamp(), b.GetConfigurationStamp());
  // b is constructed after a and holds the later stamp, so the next number has to exceed b's.
  const int32_t id = NextInstanceId();
  EXPECT_GT(id, b.GetConfigurationStamp()) << "hosts and machines share one counter";
}

TEST_F(MachineBaseTest, RefusedAttachOrDetachChangesNothing) {
  TestMachine m{host};
  m.unsupported = {7};
  factory.refuse = {9};
  ASSERT_TRUE(m.SetPeripheralAttached(3, true));
  // Attaching 3 notified the host and renewed the stamp, so both baselines are taken after it.
  host.notifications.clear();
  const int32_t stamp = m.GetConfigurationStamp();

  struct Case {
    const char* what;
    int32_t id;
    bool attach;
  };
  // Each row has its own ground for refusal: 7 is turned down by the machine, while 9 passes that
  // check and fails only because the factory returns null.
  const Case cases[] = {
      {"past the slots", kPeripheralIdLimit, true}, {"id far out", 1000, true}, {"negative id", -1, true},
      {"unsupported", 7, true},      {"already attached", 3, true},
      {"not attached", 4, false},    {"factory gave nothing", 9, true},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(m.SetPeripheralAttached(c.id, c.attach)) << c.what;
  }
  EXPECT_TRUE(host.notifications.empty());
  EXPECT_EQ(m.GetConfigurationStamp(), stamp);
  EXPECT_EQ(m.GetAttachedPeripheralMask(), 1u << 3);
  // Trying to attach 3 again must not detach the one already there.
  EXPECT_EQ(factory.detaches, 0);
}

TEST_F(MachineBaseTest, AttachAndDetachNotifyOnceAndRenewTheStamp) {
  TestMachine m{host};
  int32_t stamp = m.GetConfigurationStamp();

  ASSERT_TRUE(m.SetPeripheralAttached(4, true, 8));
  EXPECT_EQ(factory.lastArgument, std::optional<int32_t>(8));
  EXPECT_NE(m.GetConfigurationStamp(), stamp);
  // Read again so that the detach is compared with the stamp from the attach, not with the one
  // before it.
  stamp = m.GetConfigurationStamp();
  ASSERT_EQ(host.notifications.size(), 1u);
  EXPECT_EQ(host.notifications[0], std::make_pair(kAttached, 4));
  ASSERT_NE(m.GetPeripheral(4), nullptr);
  EXPECT_TRUE(m.IsPeripheralAttached(4));

  ASSERT_TRUE(m.SetPeripheralAttached(4, false));
  // The count lives in the factory, so it can still be read after the peripheral is gone.
  EXPECT_EQ(factory.detaches, 1);
  EXPECT_NE(m.GetConfigurationStamp(), stamp);
  ASSERT_EQ(host.notifications.size(), 2u);
  EXPECT_EQ(host.notifications[1], std::make_pair(kDetached, 4));
  EXPECT_EQ(m.GetPeripheral(4), nullptr);
  EXPECT_EQ(m.GetAttachedPeripheralMask(), 0u);
}

TEST_F(MachineBaseTest, AttachedIdsAreAscendingWhateverTheOrder) {
  TestMachine m{host};
  for (int32_t id : {22, 0, 30, 15, 2}) ASSERT_TRUE(m.SetPeripheralAttached(id, true));
  // Copies the span on each call, so a result compares by value and does not depend on the
  // machine's list staying unchanged.
  const auto ids = [&m] {
    const std::span<const int32_t> list = m.GetAttachedPeripheralIds();
    return std::vector<int32_t>(list.begin(), list.end());
  };
  EXPECT_EQ(ids(), (std::vector<int32_t>{0, 2, 15, 22, 30}));
  EXPECT_EQ(m.GetAttachedPeripheralMask(), (1u << 0) | (1u << 2) | (1u << 15) | (1u << 22) | (1u << 30));

  ASSERT_TRUE(m.SetPeripheralAttached(15, false));
  EXPECT_EQ(ids(), (std::vector<int32_t>{0, 2, 22, 30}));
  // Every possible id has a slot and a bit, also those past 31 that no
  // peripheral has yet.
  ASSERT_TRUE(m.SetPeripheralAttached(kPeripheralIdLimit - 1, true));
  // Attached after the highest id, so 32 has to be inserted before the end of the list, not
  // appended.
  ASSERT_TRUE(m.SetPeripheralAttached(32, true));
  EXPECT_EQ(ids(), (std::vector<int32_t>{0, 2, 22, 30, 32, kPeripheralIdLimit - 1}));
  // Shifting the 32-bit 1u by 32 or more is undefined, so the high ids go through PeripheralBit.
  EXPECT_EQ(m.GetAttachedPeripheralMask(),
            (1u << 0) | (1u << 2) | (1u << 22) | (1u << 30) | PeripheralBit(32) | PeripheralBit(kPeripheralIdLimit - 1));
  ASSERT_NE(m.GetPeripheral(32), nullptr);
  EXPECT_EQ(static_cast<int32_t>(m.GetPeripheral(32)->GetId()), 32);
  EXPECT_FALSE(m.SetPeripheralAttached(kPeripheralIdLimit, true));
  ASSERT_TRUE(m.SetPeripheralAttached(32, false));
  EXPECT_EQ(m.GetAttachedPeripheralMask() & PeripheralBit(32), 0u);
}

TEST_F(MachineBaseTest, PeripheralFeatures) {
  TestMachine m{host};
  factory.setUp = [](Peripheral& p) {
    // 0x80000005 offers bits 0, 2 and 31, and 0x00000004 has only bit 2 active. That gives three
    // rows for peripheral 11, with true only in the one for bit 2.
    if (static_cast<int32_t>(p.GetId()) == 11) SetPeripheralFeatures(p, 0x80000005u, 0x00000004u);
    if (static_cast<int32_t>(p.GetId()) == 1) SetPeripheralFeatures(p, 0x2u, 0x2u);
  };
  ASSERT_TRUE(m.SetPeripheralAttached(11, true));
  ASSERT_TRUE(m.SetPeripheralAttached(1, true));
  ASSERT_TRUE(m.SetPeripheralAttached(5, true));  // offers nothing
  using F = std::tuple<int32_t, uint32_t, bool>;
  // Rows are ordered by id, then by bit: 1 comes before 11 although it was attached later, and 5
  // adds no row.
  EXPECT_EQ(m.GetPeripheralFeatures(),
            (std::vector<F>{F{1, 1, true}, F{11, 0, false}, F{11, 2, true}, F{11, 31, false}}));
}

// An input absent from the map has no active joystick. No factory is registered with this context,
// so the joystick mask has to come from the profiles and not from attached peripherals.
class FakeProfiles : public FakeHostLink {
 public:
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) override {
    auto it = active.find(input);
    if (it == active.end()) return std::nullopt;
    return it->second;
  }
  std::map<ControllerType, EmulatedJoystick> active;
};

TEST_F(MachineBaseTest, JoystickInterfacesForControllers) {
  FakeProfiles profiles;
  TestMachine m{profiles};
  EXPECT_EQ(m.GetJoystickPeripheralsForControllers(), 0u);

  profiles.active = {{ControllerType::keyboard, EmulatedJoystick::kempston},
                     {ControllerType::controller_1, EmulatedJoystick::fuller},
                     {ControllerType::controller_2, EmulatedJoystick::boldfield}};
  EXPECT_EQ(m.GetJoystickPeripheralsForControllers(), (1u << 0) | (1u << 2) | (1u << 15));

  profiles.active = {{ControllerType::controller_2, EmulatedJoystick::kempston_55},
                     {ControllerType::keyboard, EmulatedJoystick::cursor}};
  // Two controllers are assigned here, yet only one bit results.
  EXPECT_EQ(m.GetJoystickPeripheralsForControllers(), 1u << 22);

  // The profiles stay as they were; withdrawing support for 22 is enough to clear its bit.
  m.unsupported = {22};
  EXPECT_EQ(m.GetJoystickPeripheralsForControllers(), 0u);
}

TEST_F(MachineBaseTest, AudioVolumesFollowTheDeviceKind) {
  host.Settings().TapeVolume = 41;
  host.Settings().BeeperVolume = 23;
  TestMachine m{host};
  EXPECT_EQ(m.GetTapeNoise().GetVolume(), 41) << "the machine's own device, from the start";
  Beeper speaker;
  m.AddAudioDevice(&speaker);
  EXPECT_EQ(speaker.GetVolume(), 23) << "a device added later takes its setting";
  // speaker is declared after m and so destroyed first; the machine must not keep a pointer to it.
  m.RemoveAudioDevice(&speaker);
  host.Settings().TapeVolume = 250;
  m.ApplyAudioVolumes();
  EXPECT_EQ(m.GetTapeNoise().GetVolume(), 100) << "a volume above 100 is stored as 100";
  // A value below the cap is taken as it is, even after the earlier one was cut from 250 to 100.
  host.Settings().TapeVolume = 37;
  m.ApplyAudioVolumes();
  EXPECT_EQ(m.GetTapeNoise().GetVolume(), 37);

  // The machine's own device is already listed. A size of 1 also confirms that speaker was
  // removed.
  m.AddAudioDevice(&m.GetTapeNoise());
  EXPECT_EQ(m.GetAudioDevices().size(), 1u) << "a device is listed once";
}

}  // namespace
