/*
 * Exercises the emulated joystick interfaces and the mouse through Read and Write on devices built
 * by the peripheral factory. Held directions reach a device by way of a KeyboardState passed to
 * SetInputState, while InputContext says which joystick each of the three inputs emulates; an
 * interface reports only the inputs assigned to its own type. The mouse takes its state from the
 * context instead.
 */
#include "core/peripherals/joysticks.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/machine/keyboard_state.h"
#include "core/peripherals/joystick_inputs.h"
#include "core/peripherals/peripheral_factory.h"
#include "../machine/machine_fixture.h"

namespace {

using machinetest::TestMachine;
using joystick::kDown;
using joystick::kFire;
using joystick::kLeft;
using joystick::kRight;
using joystick::kUp;

// The inputs' joysticks and the mouse as a test sets them.
class InputContext : public NullMachineContext {
 public:
  // The enum value doubles as the array index, so it has to stay within 0 to 2.
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) override {
    return joysticks[static_cast<std::size_t>(input)];
  }
  const MouseState* GetMouseState() override { return mouse; }
  std::optional<EmulatedJoystick> joysticks[3];
  // Not owned: it points to a MouseState local to the test. Null stands for no mouse record.
  const MouseState* mouse = nullptr;
};

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override { context.Settings().GenuineKempstonJoystickInterface = true; }

  std::unique_ptr<Peripheral> Make(PeripheralId id) {
    return CorePeripheralFactory::Create(machine, static_cast<int32_t>(id));
  }

  // Must come before machine, which is constructed from it: members are built in this order and
  // destroyed in reverse.
  InputContext context;
  TestMachine machine{context};
  KeyboardState keys;
};

// Every interface's decode and encoding: the inputs' direction words, the
// joystick each input emulates, a port (or address) and what it answers.
TEST_F(JoystickTest, InterfacesDecodeAndEncodeAsTheirHardware) {
  using EJ = EmulatedJoystick;
  struct Case {
    const char* what;
    PeripheralId id;
    // Joysticks and direction words go by input. Entries a row leaves out become no joystick and
    // 0, so a row for input 0 needs one value in each list.
    std::optional<EJ> joystick[3];
    uint16_t directions[3];
    uint16_t port;
    // Kempston sets a bit for each direction held: right 0x01, left 0x02, down 0x04, up 0x08, fire
    // 0x10, so right with fire is 0x11. Mikro-gen digital and Zebra work the other way round,
    // idling at 0xFF and clearing bits: on the Zebra, up with fire clears 0x11 and leaves 0xEE.
    std::optional<uint8_t> expected;  // none: not answered
    // The rows with this off fit a decode of port bit 5 alone: 0x5F and 0x9F have it clear and are
    // answered, 0x3F has it set and is not.
    bool genuine = true;
  } cases[] = {
      {"kempston genuine 0x1F", PeripheralId::kempston_joystick, {EJ::kempston}, {kRight | kFire}, 0x1F, 0x11},
      {"kempston genuine 0x7F ignored", PeripheralId::kempston_joystick, {EJ::kempston}, {kRight}, 0x7F, std::nullopt},
      {"kempston genuine, high byte free", PeripheralId::kempston_joystick, {EJ::kempston}, {kUp | kDown}, 0xFF1F, 0x0C},
      {"kempston not genuine 0x5F", PeripheralId::kempston_joystick, {EJ::kempston}, {kLeft}, 0x5F, 0x02, false},
      {"kempston not genuine 0x9F", PeripheralId::kempston_joystick, {EJ::kempston}, {kLeft}, 0x9F, 0x02, false},
      {"kempston not genuine 0x3F ignored", PeripheralId::kempston_joystick, {EJ::kempston}, {kLeft}, 0x3F, std::nullopt, false},
      {"kempston two inputs ORed", PeripheralId::kempston_joystick, {EJ::kempston, EJ::kempston}, {kLeft, kRight}, 0x1F, 0x03},
      {"kempston only its own inputs", PeripheralId::kempston_joystick, {EJ::kempston, EJ::fuller, EJ::kempston_55}, {kUp, kLeft, kRight}, 0x1F, 0x08},
      {"kempston no input emulates it", PeripheralId::kempston_joystick, {EJ::native_cursor_keys}, {kLeft}, 0x1F, 0x00},
      {"kempston '55' 0x37", PeripheralId::kempston_55_joystick, {std::nullopt, EJ::kempston_55}, {0, kDown | kFire}, 0x37, 0x14},
      {"kempston '55' 0x1F ignored", PeripheralId::kempston_55_joystick, {EJ::kempston_55}, {kDown}, 0x1F, std::nullopt},
      {"kempston '55' reads no kempston input", PeripheralId::kempston_55_joystick, {EJ::kempston}, {kDown}, 0x37, 0x00},
      {"boldfield odd port", PeripheralId::boldfield_joystick, {EJ::boldfield}, {kUp | kLeft | kFire}, 0x0001, 0x29},
      {"boldfield right down", PeripheralId::boldfield_joystick, {EJ::boldfield}, {kRight | kDown}, 0xFE7F, 0x06},
      {"boldfield even port ignored", PeripheralId::boldfield_joystick, {EJ::boldfield}, {kUp}, 0x00FE, std::nullopt},
      {"mikro-gen digital idle", PeripheralId::mikrogen_digital_joystick, {EJ::mikrogen_digital}, {0}, 0x12DF, 0xFF},
      {"mikro-gen digital all", PeripheralId::mikrogen_digital_joystick, {EJ::mikrogen_digital}, {kUp | kRight | kFire}, 0x00DF, 0xEA},
      {"mikro-gen digital down left", PeripheralId::mikrogen_digital_joystick, {EJ::mikrogen_digital}, {kDown | kLeft}, 0x00DF, 0xF5},
      {"mikro-gen digital other port", PeripheralId::mikrogen_digital_joystick, {EJ::mikrogen_digital}, {0}, 0x00DE, std::nullopt},
      {"zebra idle", PeripheralId::zebra_joystick, {EJ::zebra}, {0}, 0x001D, 0xFF},
      {"zebra up fire", PeripheralId::zebra_joystick, {EJ::zebra}, {kUp | kFire}, 0xFF1D, 0xEE},
      {"zebra left down right", PeripheralId::zebra_joystick, {EJ::zebra}, {kLeft | kDown}, 0x001D, 0xF9},
      {"zebra right", PeripheralId::zebra_joystick, {EJ::zebra}, {kRight}, 0x001D, 0xF7},
      {"zebra other port", PeripheralId::zebra_joystick, {EJ::zebra}, {0}, 0x001F, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context.Settings().GenuineKempstonJoystickInterface = c.genuine;
    for (std::size_t i = 0; i < 3; ++i) {
      context.joysticks[i] = c.joystick[i];
      keys.directions[i] = c.directions[i];
    }
    machine.SetInputState(keys);
    std::unique_ptr<Peripheral> device = Make(c.id);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->PagesMemory());
    EXPECT_FALSE(device->RequiresHardReset());
    // A marker value. A device that does not answer must leave it alone, so the rows without an
    // expected byte want 0x5A back.
    uint8_t value = 0x5A;
    EXPECT_EQ(device->Read(c.port, value), c.expected.has_value());
    EXPECT_EQ(value, c.expected.value_or(0x5A));
    // These interfaces take no writes, not even on the port where they answer reads.
    EXPECT_FALSE(device->Write(c.port, 0));
  }
}

TEST_F(JoystickTest, WithNothingHeldReadsGiveTheIdleValue) {
  context.joysticks[0] = EmulatedJoystick::kempston;
  uint8_t value = 0x5A;
  // SetInputState is not called in this test, so the machine's initial input has to count as
  // nothing held: 0x00 where bits are set for a direction, 0xFF where they are cleared.
  EXPECT_TRUE(Make(PeripheralId::kempston_joystick)->Read(0x1F, value));
  EXPECT_EQ(value, 0x00);
  context.joysticks[0] = EmulatedJoystick::zebra;
  EXPECT_TRUE(Make(PeripheralId::zebra_joystick)->Read(0x1D, value));
  EXPECT_EQ(value, 0xFF);
}

TEST_F(JoystickTest, KempstonIdsShareAClassButNotTheirNamesOrState) {
  std::unique_ptr<Peripheral> kempston = Make(PeripheralId::kempston_joystick);
  std::unique_ptr<Peripheral> k55 = Make(PeripheralId::kempston_55_joystick);
  // One class serves both ids, so the name, the port and the dumped state have to depend on the id
  // it was created with.
  ASSERT_NE(dynamic_cast<KempstonJoystick*>(kempston.get()), nullptr);
  ASSERT_NE(dynamic_cast<KempstonJoystick*>(k55.get()), nullptr);
  EXPECT_EQ(kempston->GetName(), "Kempston Joystick Interface");
  EXPECT_NE(k55->GetName(), kempston->GetName());
  std::vector<std::string> lines;
  k55->DumpState(lines);
  EXPECT_TRUE(lines.empty());
  kempston->DumpState(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"  Genuine Issue 4: true"});
  // The device is not rebuilt after this change, so the second dump shows that the setting is
  // looked up each time and not stored at creation.
  context.Settings().GenuineKempstonJoystickInterface = false;
  lines.clear();
  kempston->DumpState(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"  Genuine Issue 4: false"});
}

TEST_F(JoystickTest, MikroGenAnalogueReportsTheSelectedAxis) {
  std::unique_ptr<Peripheral> device = Make(PeripheralId::mikrogen_analogue_joystick);
  // The cast gives access to GetSelectedAxis. Being a cast to a reference, it throws if the
  // factory built another type, which fails the test.
  auto& analogue = dynamic_cast<MikroGenAnalogueJoystick&>(*device);
  context.joysticks[2] = EmulatedJoystick::mikrogen_analogue;
  // Input 2 is the one that emulates this joystick, so the held directions go into slot 2 and are
  // passed to the machine again before every read.
  const auto read = [&](uint16_t held) {
    keys.directions[2] = held;
    machine.SetInputState(keys);
    uint8_t value = 0;
    EXPECT_TRUE(analogue.Read(0x3E80, value));
    return value;
  };
  // Vertical first.
  EXPECT_EQ(analogue.GetSelectedAxis(), 0);
  EXPECT_EQ(read(0), 0x48);
  EXPECT_EQ(read(kUp), 0x0A);
  // With both held, up wins over down instead of the two cancelling out to the centre value 0x48.
  EXPECT_EQ(read(kUp | kDown), 0x0A);
  // Fire shows as 0x80 on top of the position: right alone reads 0x75 further down, and down with
  // fire reads 0xF5.
  EXPECT_EQ(read(kDown | kFire), 0xF5);
  // Left belongs to the axis that is not selected, so the reading stays centred.
  EXPECT_EQ(read(kLeft), 0x48);
  // Horizontal.
  EXPECT_TRUE(analogue.Write(0x3E80, 1));
  // Left shares the low end 0x0A with up, and fire adds 0x80, which makes 0x8A.
  EXPECT_EQ(read(kLeft | kFire), 0x8A);
  EXPECT_EQ(read(0), 0x48);
  EXPECT_EQ(read(kRight), 0x75);
  EXPECT_EQ(read(kUp), 0x48);
  // Another axis: centred, fire not shown.
  EXPECT_TRUE(analogue.Write(0x3E80, 7));
  EXPECT_EQ(read(kLeft | kFire), 0x48);
  // Only the one address; reset keeps the axis.
  uint8_t value = 0x11;
  EXPECT_FALSE(analogue.Read(0x3E81, value));
  // The refused write must not touch the axis either: had this 0 been taken, the last check would
  // not find 7.
  EXPECT_FALSE(analogue.Write(0x3E7F, 0));
  EXPECT_EQ(value, 0x11);
  analogue.Reset();
  EXPECT_EQ(analogue.GetSelectedAxis(), 7);
}

TEST_F(JoystickTest, KempstonMouseReadsTheOwnersMouse) {
  std::unique_ptr<Peripheral> mouse = Make(PeripheralId::kempston_mouse);
  ASSERT_NE(mouse, nullptr);
  EXPECT_TRUE(mouse->RequiresHardReset());
  // The optional keeps a port that is not answered apart from one that answers 0x00, which is a
  // valid position.
  const auto read = [&](uint16_t port) -> std::optional<uint8_t> {
    uint8_t value = 0x5A;
    if (!mouse->Read(port, value)) return std::nullopt;
    return value;
  };
  // No mouse record: positions 0, buttons up.
  EXPECT_EQ(read(0xFBDF), 0x00);
  EXPECT_EQ(read(0xFFDF), 0x00);
  EXPECT_EQ(read(0xFADF), 0xFF);

  MouseState state;
  // The context hands out this address, so later edits to state show up in the next read without
  // any further call.
  context.mouse = &state;
  state.x = 0x1234;
  state.y = 3;
  // Only the low byte of the position is reported, so 0x1234 reads as 0x34 and the counter wraps
  // at 256.
  EXPECT_EQ(read(0xFBDF), 0x34);
  EXPECT_EQ(read(0xFFDF), 0xFD);  // -3: moving up counts up
  state.y = -2;
  EXPECT_EQ(read(0xFFDF), 0x02);
  EXPECT_EQ(read(0xFADF), 0xFF);
  state.left = true;
  // Buttons are active low: left clears bit 1, giving 0xFD, right clears bit 0, giving 0xFE, and
  // both together give 0xFC.
  EXPECT_EQ(read(0xFADF), 0xFD);
  state.right = true;
  EXPECT_EQ(read(0xFADF), 0xFC);
  state.left = false;
  EXPECT_EQ(read(0xFADF), 0xFE);
  // Other ports: bit 5 set, or neither decode.
  EXPECT_EQ(read(0xFBFF), std::nullopt);
  // The low byte is the mouse's own 0xDF here, so it is the high byte that rules these two ports
  // out: bits 8 and 9 of the address are both clear.
  EXPECT_EQ(read(0xF8DF), std::nullopt);
  EXPECT_EQ(read(0x00DF), std::nullopt);
}

}  // namespace
