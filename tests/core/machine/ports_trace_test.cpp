/*
 * Checks how a machine counts and logs port traffic, how it turns controller state into key
 * presses and fire flags, and what a cold reset clears. The fixture builds the machine on a fake
 * host link, whose log level setting decides what a traced access leaves behind. Controller tests
 * pass a key map and a KeyboardState that is changed in place, while the keys pressed pile up in
 * m.pressed.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine_fixture.h"

using namespace machinetest;

namespace {

class PortsTest : public ::testing::Test {
 protected:
  // The host comes before the machine built from it: members are destroyed in reverse order, so
  // the machine goes first.
  FakeHostLink host;
  TestMachine m{host};
  MachLogCapture log;
};

// Level 1 starts the counting, 2 adds the read lines and 3 the write lines; 4 adds nothing here.
TEST_F(PortsTest, CountingAndLoggingFollowTheLevel) {
  struct Case {
    int32_t level;
    bool counted;
    bool readLogged;
    bool writeLogged;
  };
  const Case cases[] = {
      {0, false, false, false}, {1, true, false, false}, {2, true, true, false},
      {3, true, true, true},    {4, true, true, true},
  };
  for (const Case& c : cases) {
    // A new machine for each level: an entry counted at level 1 would otherwise satisfy the size
    // checks of the higher levels.
    TestMachine fresh{host};
    ScopedHardwareLogLevel level(host, c.level);
    log.Take();
    fresh.TracePortRead(0x00FE, 0xBF);
    fresh.TracePortWrite(0x00FE, 0x07);
    const std::vector<std::string> lines = log.Take();
    EXPECT_EQ(fresh.GetPortReadCounts().size(), c.counted ? 1u : 0u) << c.level;
    EXPECT_EQ(fresh.GetPortWriteCounts().size(), c.counted ? 1u : 0u) << c.level;
    size_t expectedLines = (c.readLogged ? 1 : 0) + (c.writeLogged ? 1 : 0);
    EXPECT_EQ(lines.size(), expectedLines) << c.level;
  }
}

TEST_F(PortsTest, LogLinesGivePortValuePcAndTStates) {
  ScopedHardwareLogLevel level(host, 3);
  velvz80::Z80& z80 = m.GetZ80();
  z80.PC = 0x0562;
  z80.TStates = 12345;
  log.Take();
  m.TracePortRead(0x00FE, 0xBF);
  m.TracePortWrite(0x7FFD, 0x10);
  const std::vector<std::string> lines = log.Take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[MACH] Z80 is reading port $00FE. Result: $BF. PC: $0562, T-States: 12345");
  EXPECT_EQ(lines[1],
            "[MACH] Z80 is writing value $0010 to port $7FFD. PC: $0562, T-States: 12345");
}

// The full 16-bit port number is the key and the value plays no part, so writes of 1 and 2 to
// 0x00FE give one entry with count 2.
TEST_F(PortsTest, RepeatedAccessesShareOneCounter) {
  ScopedHardwareLogLevel level(host, 1);
  for (int i = 0; i < 5; ++i) m.TracePortRead(0xFEFE, 0xFF);
  m.TracePortRead(0x001F, 0x00);
  m.TracePortWrite(0x00FE, 1);
  m.TracePortWrite(0x00FE, 2);
  EXPECT_EQ(m.GetPortReadCounts(), (std::map<uint16_t, uint64_t>{{0x001F, 1}, {0xFEFE, 5}}));
  EXPECT_EQ(m.GetPortWriteCounts(), (std::map<uint16_t, uint64_t>{{0x00FE, 2}}));

  // Switching counting off keeps what was counted.
  host.Settings().HardwareLogLevel = 0;
  m.TracePortRead(0xFEFE, 0xFF);
  EXPECT_EQ(m.GetPortReadCounts().at(0xFEFE), 5u);
}

class FakeKeyMap : public ControllerKeyMapView {
 public:
  void SetModel(int32_t model) override { models.push_back(model); }
  EmulatedJoystick GetJoystick() const override { return joystick; }
  // The index is not checked, so a direction must be 0 to 3.
  uint16_t GetDirectionKey(uint32_t direction) const override { return directions[direction]; }
  std::span<const uint16_t> GetButtonKeys() const override { return buttons; }

  EmulatedJoystick joystick = EmulatedJoystick::comcon;
  std::array<uint16_t, 4> directions{10, 11, 12, 13};
  std::vector<uint16_t> buttons;
  std::vector<int32_t> models;
};

TEST_F(PortsTest, ComconDirectionsPressKeysOrRaiseFire) {
  FakeKeyMap keys;
  keys.directions = {kFireKeyCode, 11, 12, 13};
  KeyboardState state;
  // Bit n stands for direction n: 0x4 is direction 2, which presses key 12, while direction 0
  // presses no key and sets the fire flag.
  state.directions[1] = 0x1 | 0x4;  // direction 0 (bound to Fire) and 2
  // The number in the braces matches the slot of the state that is used: directions[1] here, and
  // slots 2 and 0 in the tests below.
  m.ApplyControllerKeys({1, &keys}, state);
  EXPECT_EQ(keys.models, std::vector<int32_t>{1}) << "the key map is converted for the model";
  EXPECT_EQ(m.pressed, std::vector<uint16_t>{12});
  EXPECT_EQ(state.directions[1], 0x1 | 0x4 | KeyboardState::kFireFlag);
  EXPECT_EQ(state.matrix[1], 1u << 4);
  EXPECT_EQ(state.directions[0], 0);
}

TEST_F(PortsTest, OtherJoysticksMapButtonsOnly) {
  FakeKeyMap keys;
  keys.joystick = EmulatedJoystick::kempston;
  keys.buttons = {20, 21};
  KeyboardState state;
  state.directions[2] = 0xF;
  // Bit 1 picks buttons[1], key 21. The four direction bits press nothing with this joystick.
  state.buttons[2] = 0x2;
  m.ApplyControllerKeys({2, &keys}, state);
  EXPECT_EQ(m.pressed, std::vector<uint16_t>{21});
  EXPECT_EQ(state.directions[2], 0xF);
}

TEST_F(PortsTest, ButtonBitsBeyondTheLastCodePressNothing) {
  FakeKeyMap keys;
  keys.buttons = {20, kFireKeyCode, 22};
  KeyboardState state;
  // All 32 bits are set but there are three codes, so bits 3 to 31 must be ignored rather than
  // index past the list.
  state.buttons[0] = 0xFFFFFFFFu;
  m.ApplyControllerKeys({0, &keys}, state);
  EXPECT_EQ(m.pressed, (std::vector<uint16_t>{20, 22}));
  EXPECT_EQ(state.directions[0], KeyboardState::kFireFlag);
}

TEST_F(PortsTest, FireFlagOnEntryIsButtonZeroButARaisedOneIsNot) {
  FakeKeyMap keys;
  keys.buttons = {30};

  KeyboardState held;
  held.directions[0] = KeyboardState::kFireFlag;
  m.ApplyControllerKeys({0, &keys}, held);
  EXPECT_EQ(m.pressed, std::vector<uint16_t>{30});

  m.pressed.clear();
  keys.directions = {kFireKeyCode, 11, 12, 13};
  KeyboardState raised;
  // The button step must judge the flag as it was on entry; reading it after the directions would
  // press key 30 as well.
  raised.directions[0] = 0x1;  // direction 0 raises the fire flag
  m.ApplyControllerKeys({0, &keys}, raised);
  EXPECT_TRUE(m.pressed.empty());
  EXPECT_EQ(raised.directions[0], 0x1 | KeyboardState::kFireFlag);
}

TEST_F(PortsTest, ColdResetClearsTheTotalBeforeTheModelReset) {
  m.SetCompletedFrameTStates(69888 * 50);
  m.ColdReset();
  EXPECT_EQ(m.resets, 1);
  // The total as the model's own reset saw it, which proves the order and not just the end result.
  EXPECT_EQ(m.completedAtReset, 0u);
  EXPECT_EQ(m.GetCompletedFrameTStates(), 0u);
}

}  // namespace
