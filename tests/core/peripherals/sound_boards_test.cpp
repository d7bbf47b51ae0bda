/*
 * Checks the sound add-ons at their ports and in the machine's list of audio devices. Most tests
 * take a board straight from the factory and call its Write and Read, whose bool result tells
 * whether the board took the address; one attaches boards through the machine instead. Creating a
 * board adds its sound device to the machine's list and destroying it takes the device out, so a
 * board must go before its machine does. Joystick reads combine the context's choice of joysticks
 * with the machine's keyboard state. The last test covers the Multiface model that a machine asks
 * for.
 */
#include "core/peripherals/sound_boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/machine/keyboard_state.h"
#include "core/peripherals/peripheral_factory.h"
#include "core/peripherals/sp0256al2.h"
#include "../machine/machine_fixture.h"

namespace {

using machinetest::TestMachine;
using machinetest::TestMachine;

// A machine with a keyboard state, and a context whose inputs emulate the
// joysticks a test names.
class JoystickContext : public NullMachineContext {
 public:
  // The input's enum value is the index, so it must stay within the three slots: the keyboard,
  // then the two controllers, in the order of KeyboardState's directions.
  std::optional<EmulatedJoystick> GetActiveJoystick(ControllerType input) override {
    return joysticks[static_cast<std::size_t>(input)];
  }
  // An empty slot means that the input emulates no joystick.
  std::optional<EmulatedJoystick> joysticks[3];
};

class SoundBoardTest : public ::testing::Test {
 protected:
  // The board is not attached to the machine: the caller owns it, and a local one is destroyed
  // before the fixture's machine.
  std::unique_ptr<Peripheral> Make(PeripheralId id) {
    return CorePeripheralFactory::Create(machine, static_cast<int32_t>(id));
  }
  // Returns a copy of the pointers, so that a list taken earlier can be compared after boards have
  // come and gone.
  std::vector<EmulatedAudioDevice*> Devices() const {
    return {machine.GetAudioDevices().begin(), machine.GetAudioDevices().end()};
  }

  // Declared before the machine, which is constructed with it and so must also be destroyed first.
  JoystickContext context;
  TestMachine machine{context};
};

// Where each board selects a register, writes and reads its data; and an
// address of each kind it must leave alone.
TEST_F(SoundBoardTest, BoardsDecodeTheirAddresses) {
  // Reads and writes may decode differently. The Fuller Box takes a select at 0xFF3F and data at
  // 0x125F, so its writes ignore the high byte, yet it answers a read of 0x003F and declines one
  // of 0xFF3F.
  struct Case {
    PeripheralId id;
    uint32_t clock;
    uint16_t select, data;
    std::optional<uint16_t> read;  // none: the board has no reads
    uint16_t foreignWrite, foreignRead;
  } cases[] = {
      {PeripheralId::fuller_box, 1638190, 0xFF3F, 0x125F, 0x003F, 0x003E, 0xFF3F},
      {PeripheralId::qsboard, 812500, 0x7FFF, 0x7FFE, 0x7FFE, 0x7FFD, 0x7FFF},
      {PeripheralId::eme_soundbox, 1773400, 0x12FD, 0x34FF, 0x56FF, 0x00FE, 0x00FD},
      {PeripheralId::didaktic_melodik, 1773280, 0xFFFD, 0xBFFD, 0xFFFD, 0x7FFD, 0xBFFD},
      {PeripheralId::dk_3channel_sound, 1773280, 0x003F, 0x005F, std::nullopt, 0x007F, 0x003F},
      {PeripheralId::zx_128_ay, 1773280, 0xC000, 0x8000, 0xC001, 0xC002, 0x8000},
      {PeripheralId::lex_van_ay, 1773400, 0x00DD, 0x00DF, 0x00DD, 0x0020, 0x00DF},
      {PeripheralId::zon_x81, 1625000, 0x00CF, 0x004F, std::nullopt, 0x00CE, 0x00CF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    std::unique_ptr<Peripheral> device = Make(c.id);
    ASSERT_NE(device, nullptr);
    auto& board = dynamic_cast<AYBoard&>(*device);
    EXPECT_EQ(board.GetChip().GetClock(), c.clock);
    EXPECT_FALSE(board.PagesMemory());
    // The first write selects register 8 and the second stores 0x0B in it, which the read below
    // must return.
    EXPECT_TRUE(board.Write(c.select, 8));
    EXPECT_TRUE(board.Write(c.data, 0x0B));
    EXPECT_EQ(board.GetChip().GetRegister(8), 0x0B);
    // A foreign write of 9 wrongly taken as a select would change the selected register; taken as
    // data, it would show as 9 instead of 0x0B in the read that follows, on boards that have
    // reads.
    EXPECT_FALSE(board.Write(c.foreignWrite, 9));
    EXPECT_EQ(board.GetChip().GetSelectedRegister(), 8);
    uint8_t value = 0x77;
    if (c.read) {
      EXPECT_TRUE(board.Read(*c.read, value));
      EXPECT_EQ(value, 0x0B);
    }
    // 0x77 is neither the register's value nor 0xFF, so it shows that a declined read leaves the
    // caller's byte alone.
    value = 0x77;
    EXPECT_FALSE(board.Read(c.foreignRead, value));
    EXPECT_EQ(value, 0x77);
  }
}

TEST_F(SoundBoardTest, LexVanReadsNeedBitsOneAndFiveClear) {
  std::unique_ptr<Peripheral> board = Make(PeripheralId::lex_van_ay);
  uint8_t value = 0;
  // Bit 1 set, bit 5 set, both, then all sixteen bits.
  for (uint16_t port : {0x0002, 0x0020, 0x0022, 0xFFFF}) {
    EXPECT_FALSE(board->Read(port, value)) << port;
  }
  // 0xDD is 1101 1101 in binary, with bits 1 and 5 clear; 0xFFDD shows that the high byte does not
  // matter.
  for (uint16_t port : {0x0000, 0x00DD, 0xFFDD}) EXPECT_TRUE(board->Read(port, value)) << port;
}

TEST_F(SoundBoardTest, FullerJoystickCombinesEveryInputThatEmulatesIt) {
  std::unique_ptr<Peripheral> board = Make(PeripheralId::fuller_box);
  uint8_t value = 0;
  // Nothing held yet: still answered.
  ASSERT_TRUE(board->Read(0x007F, value));
  EXPECT_EQ(value, 0xFF);
  // Differs from 0x007F in bit 8 alone, so the joystick port decodes the high byte too.
  EXPECT_FALSE(board->Read(0x017F, value));

  KeyboardState keys;
  // Set after the board was built: it has to look up the emulated joysticks later than its
  // construction.
  context.joysticks[0] = EmulatedJoystick::fuller;
  context.joysticks[1] = EmulatedJoystick::kempston;  // not this interface
  context.joysticks[2] = EmulatedJoystick::fuller;
  struct Case {
    // Direction bits are set when held, but the port's bits are clear when held and in another
    // order. In the combined case the keyboard's 0x01 (left) clears 0x04, and the second
    // controller's 0x12 (right and fire) clears 0x08 and 0x80: 0xFF - 0x8C = 0x73.
    uint16_t keyboard, controller1, controller2;
    uint8_t expected;
  } cases[] = {
      {0x00, 0x00, 0x00, 0xFF},
      {0x01, 0x00, 0x00, 0xFB},   // left: bit 2
      {0x02, 0x00, 0x00, 0xF7},   // right: bit 3
      {0x04, 0x00, 0x00, 0xFE},   // up: bit 0
      {0x08, 0x00, 0x00, 0xFD},   // down: bit 1
      {0x10, 0x00, 0x00, 0x7F},   // fire: bit 7
      {0x01, 0x00, 0x12, 0x73},   // two inputs combined
      {0x00, 0x1F, 0x00, 0xFF},   // the Kempston input is not read
      {0xFFE0, 0x00, 0x00, 0xFF}, // further buttons are not used
  };
  for (const Case& c : cases) {
    keys.directions = {c.keyboard, c.controller1, c.controller2};
    machine.SetInputState(keys);
    ASSERT_TRUE(board->Read(0x007F, value));
    EXPECT_EQ(value, c.expected) << c.keyboard << " " << c.controller1 << " " << c.controller2;
  }
}

TEST_F(SoundBoardTest, SpecDrumSoundsItsDacFromTheWrite) {
  // The levels expected below hold for this volume: (value - 128) * 100, so 0xFF gives 127 * 100 =
  // 12700 and 0x00 gives -12800.
  context.Settings().SamplesVolume = 100;
  std::unique_ptr<Peripheral> device = Make(PeripheralId::cheetah_specdrum);
  auto& drum = dynamic_cast<CheetahSpecDrum&>(*device);
  EXPECT_EQ(drum.GetDevice().GetKind(), AudioDeviceKind::samples);
  EXPECT_EQ(drum.GetDevice().GetFrameLength(), 69888u);
  EXPECT_FALSE(drum.Write(0x0020, 0xFF));  // bit 5 set
  EXPECT_EQ(drum.GetDevice().GetLevel(), 0);
  // 0xDF has bit 5 clear and the other low bits set, so bit 5 alone decides; 0xFF1F below shows
  // the same for the high byte.
  EXPECT_TRUE(drum.Write(0x00DF, 0xFF));
  EXPECT_EQ(drum.GetDevice().GetLevel(), 12700);
  EXPECT_TRUE(drum.Write(0xFF1F, 0x00));
  EXPECT_EQ(drum.GetDevice().GetLevel(), -12800);
  EXPECT_TRUE(drum.Write(0x0000, 0x80));
  EXPECT_EQ(drum.GetDevice().GetLevel(), 0);
  drum.Write(0x0000, 0x90);
  std::vector<std::string> lines;
  drum.DumpState(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"  Last value written to DAC: $90"});
  // A reset is not the same as writing 0: the last value becomes 0 but the level goes to the
  // silent middle, where a write of 0 would give -12800.
  drum.Reset();
  EXPECT_EQ(drum.GetLastValue(), 0);
  EXPECT_EQ(drum.GetDevice().GetLevel(), 0);
}

TEST_F(SoundBoardTest, ResetAndStateGoToTheChip) {
  std::unique_ptr<Peripheral> board = Make(PeripheralId::fuller_box);
  board->Write(0x003F, 8);
  board->Write(0x005F, 15);
  board->Reset();
  EXPECT_EQ(dynamic_cast<AYBoard&>(*board).GetChip().GetRegister(8), 0);
  std::vector<std::string> lines;
  board->DumpInfo(lines);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "Fuller Box");
  EXPECT_EQ(lines[1], "  Requires Hard Reset On Attach/Detach: false");
  EXPECT_EQ(lines[8], "  Clock speed: 1638190 hz");
}

TEST_F(SoundBoardTest, FactoryBuildsTheBoardsOfThisBuildOnly) {
  // The speech boards (3, 16, 20, 26, 27) need the allophone pack, which
  // this test's ROM folder lacks: they give nothing and add no device.
  SP0256AL2::UnloadAllophonePack();
  // The speech boards' ids are in neither list, so the loop expects null for them, as it does for
  // -1, 31 and 32.
  const std::vector<int32_t> built = {2, 9, 10, 12, 14, 17, 21, 23, 24};
  // The Interface 1 (4), the colour boards (11, 18, 19), the memory-paging boards (5, 7, 8, 13,
  // 25), the joysticks and the mouse (0, 1, 15, 22, 28, 29, 30) and the
  // printer (6) have no sound of their own; their own tests build them.
  const std::vector<int32_t> others = {0, 1, 4, 5, 6, 7, 8, 11, 13, 15, 18, 19, 22, 25, 28, 29, 30};
  for (int32_t id = -1; id <= 32; ++id) {
    if (std::find(others.begin(), others.end(), id) != others.end()) continue;
    // Taken anew for each id, so that a device left behind is reported against the id that caused
    // it.
    const std::vector<EmulatedAudioDevice*> before = Devices();
    std::unique_ptr<Peripheral> device = CorePeripheralFactory::Create(machine, id, 1);
    const bool expected = std::find(built.begin(), built.end(), id) != built.end();
    EXPECT_EQ(device != nullptr, expected) << id;
    if (device) {
      EXPECT_EQ(static_cast<int32_t>(device->GetId()), id);
      EXPECT_TRUE(device->IsInitialised()) << id;
      // The board's sound device joined the list, once.
      EXPECT_EQ(Devices().size(), before.size() + 1) << id;
      // Destroyed before the comparison below, which then proves that the board took its sound
      // device out. For an id that builds nothing, the same comparison proves that the failed
      // attempt added none.
      device.reset();
    }
    EXPECT_EQ(Devices(), before) << id;
  }
  // Through the interface every host is given.
  PeripheralFactory& factory = CorePeripheralFactory::Instance();
  EXPECT_NE(factory.CreatePeripheral(machine, 2, std::nullopt), nullptr);
  EXPECT_EQ(factory.CreatePeripheral(machine, 31, std::nullopt), nullptr);
}

TEST_F(SoundBoardTest, AttachedBoardsJoinAndLeaveTheAudioDevices) {
  // The machine asks its context for peripherals.
  struct FactoryContext : JoystickContext {
    // SetPeripheralAttached gets its device through this call, so the test needs a machine of its
    // own on this context rather than the fixture's.
    std::unique_ptr<Peripheral> CreatePeripheral(Machine& m, int32_t id,
                                                 std::optional<int32_t> option) override {
      return CorePeripheralFactory::Create(m, id, option);
    }
  } factoryContext;
  TestMachine m(factoryContext);
  const std::vector<EmulatedAudioDevice*> before(m.GetAudioDevices().begin(),
                                                 m.GetAudioDevices().end());
  ASSERT_TRUE(m.SetPeripheralAttached(2, true));
  ASSERT_TRUE(m.SetPeripheralAttached(14, true));
  EXPECT_EQ(m.GetAudioDevices().size(), before.size() + 2);
  auto* box = dynamic_cast<FullerBox*>(m.GetPeripheral(2));
  ASSERT_NE(box, nullptr);
  // The list must hold the chip inside the attached board itself, so it is looked up by address.
  EXPECT_TRUE(m.GetAudioDevices().Contains(&box->GetChip()));
  // Detached in the order of attaching, not the reverse, so the first board has to leave while the
  // second stays in the list.
  ASSERT_TRUE(m.SetPeripheralAttached(2, false));
  ASSERT_TRUE(m.SetPeripheralAttached(14, false));
  EXPECT_EQ(std::vector<EmulatedAudioDevice*>(m.GetAudioDevices().begin(), m.GetAudioDevices().end()),
            before);
}

// 0, 1 and 2 stand for the Multiface 1, 128 and 3. The setting raises a 48K from 0 to 1 but leaves
// a ZX81 at 0 and a +2 at 1.
TEST(MultifaceModel, FollowsTheMachineModel) {
  NullMachineContext context;
  struct Case {
    Model model;
    bool mf128For48k;
    int32_t expected;
  } cases[] = {
      {Model::spectrum_16k, false, 0},  {Model::spectrum_48k, false, 0},
      {Model::spectrum_48k, true, 1},   {Model::spectrum_128k, false, 1},
      {Model::spectrum_plus2, true, 1}, {Model::spectrum_plus2A, false, 2},
      {Model::spectrum_plus3, false, 2}, {Model::zx81, true, 0},
      {Model::ace, false, 0},
  };
  for (const Case& c : cases) {
    // Set before the machine is built, as the context is shared by all the cases and keeps the
    // previous case's value.
    context.Settings().Multiface128For48kSpectrum = c.mf128For48k;
    TestMachine m(context, static_cast<int32_t>(c.model));
    EXPECT_EQ(m.GetMultifaceModel(), c.expected) << static_cast<int>(c.model);
  }
}

}  // namespace
