// The arithmetic of the host joysticks: directions from positions, the
// button word, the translation table and the events a polled joystick makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "joysticks.h"
#include "platform/desktop/sdl_joysticks.h"

namespace {

// Drives the joystick arithmetic and HostJoystick through a fake device list whose readings a test
// edits between polls, so no hardware is needed. The map's keys serve as system ids and come out
// in ascending order, which fixes the index each one gets: with only id 4 present, index 0 is
// system id 4. The last test turns to SDL itself and checks only what holds whatever is plugged
// in.
class StillDevices : public JoystickDevices {
 public:
  std::map<int, JoystickReading> readings;
  std::vector<int> PresentIds() override {
    std::vector<int> ids;
    for (const auto& entry : readings) ids.push_back(entry.first);
    return ids;
  }
  bool GetCaps(int, JoystickCaps&) override { return true; }
  bool Open(int id) override { return readings.count(id) != 0; }
  void Close(int) override {}
  // Uses at(), so reading an id that is not in the map throws instead of returning false; only
  // Open answers whether an id is present.
  bool Read(int id, JoystickReading& reading) override {
    reading = readings.at(id);
    return true;
  }
  bool TakeDeviceChanges() override { return false; }
};

TEST(JoystickDirectionsTest, QuarterBoundaries) {
  StillDevices devices;
  PhysicalJoystick record(devices, 0);
  record.xMin = record.yMin = 0;
  record.xMax = record.yMax = 65535;
  struct Case {
    int32_t x, y;
    // 0x1 stands for low x, 0x2 for high x, 0x4 for low y and 0x8 for high y, so the corner 0,0
    // gives 0x1 + 0x4 = 0x5.
    uint16_t word;
  };
  // Horizontal boundaries count, vertical ones do not.
  const Case cases[] = {
      {16384, 32768, 0x1}, {16385, 32768, 0x0}, {49152, 32768, 0x2}, {49151, 32768, 0x0},
      {32768, 16383, 0x4}, {32768, 16384, 0x0}, {32768, 49153, 0x8}, {32768, 49152, 0x0},
      {0, 0, 0x5},         {65535, 65535, 0xA},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoystickDirections(record, c.x, c.y), c.word) << c.x << "," << c.y;
  }
  // SDL's signed range.
  record.xMin = record.yMin = -32768;
  record.xMax = record.yMax = 32767;
  // The same quarter points, shifted by the minimum: -16384 lies 16384 above -32768, -16385 lies
  // 16383 above it and 16384 lies 49152 above it.
  EXPECT_EQ(JoystickDirections(record, -16384, 0), 0x1);
  EXPECT_EQ(JoystickDirections(record, 16384, -16385), 0x2 | 0x4);
  EXPECT_EQ(JoystickDirections(record, 0, 0), 0);
}

TEST(JoystickDirectionsTest, ButtonsAndTranslation) {
  EXPECT_EQ(ApplyJoystickButtons(0, 0x2, 0x3), 0x2u);
  EXPECT_EQ(ApplyJoystickButtons(0x3, 0x2, 0x1), 0x1u);
  // The change mask is set or cleared as a whole: one bit shared with the state is enough, so -1
  // with state 0x4 sets all 32 bits, while -1 with state 0 clears them.
  EXPECT_EQ(ApplyJoystickButtons(0, -1, 0x4), 0xFFFFFFFFu);
  EXPECT_EQ(ApplyJoystickButtons(0x7, -1, 0), 0u);

  StillDevices devices;
  devices.readings[2] = {};
  devices.readings[5] = {};
  std::array<int32_t, 16> table{};
  // Filled with 9 so that a zero shows the slot was written. Absent ids get 0 too, the same value
  // as the first joystick present.
  table.fill(9);
  FillJoystickTranslationTable(devices, table);
  EXPECT_EQ(table[2], 0);
  EXPECT_EQ(table[5], 1);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[15], 0);
}

// A polled joystick reports its position once, then each change: one event
// per button, a move for x or y, a Z move for z.
TEST(HostJoystickTest, ChangesBecomeEvents) {
  StillDevices devices;
  devices.readings[4] = JoystickReading{10, 20, 0, 0};
  HostJoystick missing(devices, 1);
  EXPECT_FALSE(missing.IsOk());
  EXPECT_FALSE(missing.SetCapture());
  HostJoystick joystick(devices, 0);
  ASSERT_TRUE(joystick.IsOk());
  EXPECT_EQ(joystick.SystemId(), 4);
  std::vector<JoystickEvent> events;
  joystick.Poll(events);
  EXPECT_TRUE(events.empty());  // not captured yet
  ASSERT_TRUE(joystick.SetCapture());
  joystick.Poll(events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, JoystickEventKind::move);
  EXPECT_EQ(events[0].joystickId, 4);
  events.clear();
  joystick.Poll(events);
  EXPECT_TRUE(events.empty());
  // Buttons 0 to 0x5 makes two events, lowest bit first, and z 0 to 7 makes the third; x and y
  // stay, so there is no move.
  devices.readings[4] = JoystickReading{10, 20, 7, 0x5};
  joystick.Poll(events);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, JoystickEventKind::buttonDown);
  EXPECT_EQ(events[0].buttonChange, 0x1);
  EXPECT_EQ(events[1].buttonChange, 0x4);
  EXPECT_EQ(events[1].buttonState, 0x5);
  EXPECT_EQ(events[2].kind, JoystickEventKind::zMove);
  events.clear();
  // Only bit 0 is released, and the state in its event holds what is still pressed.
  devices.readings[4] = JoystickReading{11, 20, 7, 0x4};
  joystick.Poll(events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, JoystickEventKind::buttonUp);
  EXPECT_EQ(events[0].buttonState, 0x4);
  EXPECT_EQ(events[1].kind, JoystickEventKind::move);
  EXPECT_EQ(events[1].x, 11);
}

// SDL's devices: whatever the machine has, ids out of range are refused and
// nothing unopened is read.
TEST(SdlJoysticksTest, RefusesWhatIsNotThere) {
  platform::SdlJoysticks sdl;
  platform::SdlJoystickCaps caps;
  platform::SdlJoystickState state;
  EXPECT_GE(sdl.Count(), 0);
  EXPECT_FALSE(sdl.GetCaps(-1, caps));
  // Count() is the first id past the end, so this holds for any number of joysticks, zero
  // included.
  EXPECT_FALSE(sdl.GetCaps(sdl.Count(), caps));
  EXPECT_FALSE(sdl.Open(sdl.Count()));
  EXPECT_FALSE(sdl.Read(0, state));
  (void)sdl.TakeDeviceChanges();
  EXPECT_FALSE(sdl.TakeDeviceChanges());
  std::unique_ptr<JoystickDevices> devices = MakeSdlJoystickDevices();
  EXPECT_EQ(devices->PresentIds().size(), static_cast<std::size_t>(std::min(sdl.Count(), 16)));
}

}  // namespace
