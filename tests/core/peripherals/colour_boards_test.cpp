/*
 * Checks two colour add-on boards on a test machine, one adding shared RAM windows and a colour
 * mode port, the other a colour latch stamped onto display cells. Boards are normally attached by
 * number through the real factory, then driven either by direct port calls or by the machine's
 * memory accesses. Results are read back from the board, from memory or from the display's screen
 * copy. Tests run in a fresh fixture, but steps inside a test build on the state left by earlier
 * ones.
 */
#include "core/peripherals/colour_boards.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/machine/machine_display.h"
#include "core/peripherals/peripheral_factory.h"
#include "../machine/machine_fixture.h"

namespace {

using machinetest::FakeHostLink;
using machinetest::TestMachine;

// A test machine with a display the ETI board can colour, whose peripherals
// come from the real factory.
class DisplayMachine : public TestMachine {
 public:
  using TestMachine::TestMachine;
  // Hands out the public member below, so the tests can inspect the same display that callers of
  // this override get.
  MachineDisplay& GetDisplay() override { return display; }
  MachineDisplay display;
};

class ColourBoardTest : public ::testing::Test {
 protected:
  // Must run before a board is attached by number, since this is what points the context at the
  // real factory.
  void SetUp() override { context.peripherals = &CorePeripheralFactory::Instance(); }

  template <typename Board>
  Board& Attach(PeripheralId id) {
    // Failures are reported with EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns a reference.
    const int32_t n = static_cast<int32_t>(id);
    EXPECT_TRUE(machine.SetPeripheralAttached(n, true));
    auto* board = dynamic_cast<Board*>(machine.GetPeripheral(n));
    EXPECT_NE(board, nullptr);
    return *board;
  }

  uint8_t CellColour(std::size_t line, std::size_t column) const {
    return machine.display.screenCopy[line * MachineDisplay::kRowBytes + 32 + column];
  }

  // Declared before the machine, which is constructed from it: members are initialised in
  // declaration order and destroyed in reverse.
  FakeHostLink context;
  DisplayMachine machine{context};
};

TEST_F(ColourBoardTest, ChromaControlPortSetsModeAndColour) {
  Chroma81& chroma = Attach<Chroma81>(PeripheralId::chroma_81);
  // The low four bits are the colour. With bit 5 set, bit 4 picks the mode: 0x3A has it set
  // (attribute file), 0x27 has it clear (character code). The colour is stored even when the mode
  // is disabled, as 0x05 shows.
  struct Case {
    uint8_t value;
    ChromaColourMode mode;
    uint8_t colour;
  } cases[] = {
      {0x3A, ChromaColourMode::attribute_file, 0x0A},
      {0x05, ChromaColourMode::disabled, 0x05},
      {0x27, ChromaColourMode::character_code, 0x07},
      {0xDF, ChromaColourMode::disabled, 0x0F},  // bit 5 clear: off whatever bit 4 says
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    EXPECT_TRUE(chroma.Write(0x7FEF, c.value));
    EXPECT_EQ(chroma.GetColourMode(), c.mode);
    EXPECT_EQ(chroma.GetColour(), c.colour);
    EXPECT_EQ(chroma.GetLastPortValue(), c.value);
  }
  // The whole 16-bit port is decoded.
  EXPECT_FALSE(chroma.Write(0x7FEE, 0x3A));
  // Differs from the real port in bit 15 only, as 0x7FEE does in bit 0; neither refused write may
  // disturb the colour left by the last case.
  EXPECT_FALSE(chroma.Write(0xFFEF, 0x3A));
  EXPECT_EQ(chroma.GetColour(), 0x0F);
  uint8_t value = 0;
  EXPECT_FALSE(chroma.Read(0x7FEE, value));
  EXPECT_TRUE(chroma.Read(0x7FEF, value));
  EXPECT_EQ(value, 0xDF);

  // Created directly and never attached, so the test owns this board and calls its port itself.
  std::unique_ptr<Peripheral> chroma80 = CorePeripheralFactory::Create(machine, 18);
  ASSERT_NE(chroma80, nullptr);
  EXPECT_TRUE(chroma80->Read(0x7FEF, value));
  EXPECT_EQ(value, 0xBF);
}

TEST_F(ColourBoardTest, Chroma81MemoryIsSharedBetweenItsWindows) {
  Chroma81& chroma = Attach<Chroma81>(PeripheralId::chroma_81);
  EXPECT_TRUE(chroma.IsPagedIn());
  EXPECT_TRUE(chroma.RequiresHardReset());
  EXPECT_EQ(machine.ReadByte(0xC000), 0xFF);  // fresh RAM
  // Slots are 1K, so the address shifted right by 10 is the slot number: 0xC000 gives 48.
  EXPECT_EQ(machine.Memory().GetSlotRAMPage(0xC000 >> 10), RAMPage::page_chroma);

  // The windows agree on the low 14 address bits: 0x8400 and 0xC400 both reach RAM offset 0x0400,
  // and 0x2000, 0xA000 and 0xE000 all reach 0x2000.
  machine.WriteByte(0x8400, 0x12);
  EXPECT_EQ(machine.ReadByte(0xC400), 0x12);
  machine.WriteByte(0x2000, 0x34);
  EXPECT_EQ(machine.ReadByte(0xA000), 0x34);
  EXPECT_EQ(machine.ReadByte(0xE000), 0x34);
  machine.WriteByte(0xC3FF, 0x56);
  EXPECT_EQ(chroma.GetRAM()[0x03FF], 0x56);
  // 0xC800-0xDFFF stay the machine's own.
  EXPECT_NE(machine.Memory().GetSlotRAMPage(0xC800 >> 10), RAMPage::page_chroma);

  // Detaching takes the windows away with the RAM.
  ASSERT_TRUE(machine.SetPeripheralAttached(19, false));
  EXPECT_NE(machine.Memory().GetSlotRAMPage(0xC000 >> 10), RAMPage::page_chroma);
}

TEST_F(ColourBoardTest, Chroma81RAMImages) {
  Chroma81& chroma = Attach<Chroma81>(PeripheralId::chroma_81);
  // Images one byte short are refused whole, leaving the fresh 0xFF in place.
  EXPECT_EQ(chroma.SetRAMBlock1K(std::vector<uint8_t>(1023, 1)), Status::bad_size);
  EXPECT_EQ(chroma.SetRAM(std::vector<uint8_t>(16383, 1)), Status::bad_size);
  EXPECT_EQ(machine.ReadByte(0x8400), 0xFF);

  std::vector<uint8_t> image(16384);
  // Each byte holds the high byte of its own offset, so a read shows which 256-byte page it came
  // from.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i >> 8);
  ASSERT_EQ(chroma.SetRAM(image), Status::ok);
  EXPECT_EQ(machine.ReadByte(0xE123), 0x21);  // RAM offset 0x2123
  // The 1K block lands at offsets 0x0400 to 0x07FF. 0xC7FF is its last byte, while 0xC3FF, just
  // below it, keeps 0x03 from the full image.
  ASSERT_EQ(chroma.SetRAMBlock1K(std::vector<uint8_t>(1024, 0x99)), Status::ok);
  EXPECT_EQ(machine.ReadByte(0x8400), 0x99);
  EXPECT_EQ(machine.ReadByte(0xC7FF), 0x99);
  EXPECT_EQ(machine.ReadByte(0xC3FF), 0x03);
}

TEST_F(ColourBoardTest, Chroma81StateAndFeatures) {
  Chroma81& chroma = Attach<Chroma81>(PeripheralId::chroma_81);
  // Sets the mode and border colour shown below; the Colour Board feature itself still reports
  // false, as the port does not switch it on.
  EXPECT_TRUE(chroma.Write(0x7FEF, 0x3A));
  std::vector<std::string> lines;
  chroma.DumpInfo(lines);
  const std::vector<std::string> expected = {
      "Chroma 81 Interface",
      "  Paged in: true",
      "  Requires Hard Reset On Attach/Detach: true",
      "Features:",
      "  Character Generator, state false",
      "  Colour Board, state false",
      "  Colour mode: attribute file",
      "  Border colour: $0A",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(GetChroma81(machine), &chroma);
}

// What the ZX81's display takes from the board: where patterns and colours
// come from, and how a colour byte becomes an attribute.
TEST_F(ColourBoardTest, Chroma81DisplayRules) {
  Chroma81& chroma = Attach<Chroma81>(PeripheralId::chroma_81);
  EXPECT_EQ(Chroma81::PatternAddress(0x00, 0), 0x8400);
  EXPECT_EQ(Chroma81::PatternAddress(0x3F, 7), 0x8400 + 63 * 8 + 7);
  EXPECT_EQ(Chroma81::PatternAddress(0x80, 1), 0x8400 + 64 * 8 + 1);  // inverse codes follow
  EXPECT_EQ(Chroma81::PatternAddress(0xBF, 0), 0x8400 + 127 * 8);

  // Bit 7 or bit 3 alone is enough to set the attribute's bright bit, 0x40. Paper comes from bits
  // 4 to 6 and ink from bits 0 to 2.
  EXPECT_EQ(Chroma81::ToAttribute(0x80), 0x40);  // bright black on black
  EXPECT_EQ(Chroma81::ToAttribute(0x08), 0x40);
  EXPECT_EQ(Chroma81::ToAttribute(0x72), 0x3A);  // paper 7, ink 2
  EXPECT_EQ(Chroma81::ToAttribute(0xFF), 0x7F);

  // Nothing until the Colour Board is switched on.
  using Mode = ChromaColourMode;
  EXPECT_FALSE(chroma.ColourAddress(Mode::character_code, 0x8123, 0x26, 3).has_value());
  chroma.SetFeatureState(PeripheralFeature::colour_board, true);
  EXPECT_TRUE(chroma.IsColourBoardOn());
  EXPECT_FALSE(chroma.IsCharacterGeneratorOn());
  // Mode 1: the colour of the character code's pattern row; mode 2: the
  // byte at the fetch address itself.
  EXPECT_EQ(chroma.ColourAddress(Mode::character_code, 0x8123, 0x26, 3), 0xC000 + 0x26 * 8 + 3);
  // Codes with bit 7 set drop by 0x40 to follow the first 64: 0xA6 becomes 0x66, giving 0xC000 +
  // 0x330 + 3 = 0xC333. The fetch address plays no part in this mode.
  EXPECT_EQ(chroma.ColourAddress(Mode::character_code, 0x8123, 0xA6, 3), 0xC000 + (0xA6 - 0x40) * 8 + 3);
  EXPECT_EQ(chroma.ColourAddress(Mode::attribute_file, 0x8123, 0x26, 3), 0x8123);
  EXPECT_FALSE(chroma.ColourAddress(Mode::disabled, 0x8123, 0x26, 3).has_value());
}

TEST_F(ColourBoardTest, ETIStampsTheLatchOnWrittenCells) {
  ETIColourVideo& eti = Attach<ETIColourVideo>(PeripheralId::eti_colorvideo);
  EXPECT_EQ(CellColour(0, 0), 4);
  EXPECT_EQ(CellColour(191, 31), 4);

  EXPECT_TRUE(eti.Write(0x2700, 0x1A));  // bit 7 clear: taken, no change
  EXPECT_EQ(eti.GetLatch(), 4);
  // Ink is bits 0 to 2 and paper bits 4 to 6, packed as paper * 8 + ink: 0x9A gives 1 * 8 + 2 =
  // 0x0A.
  EXPECT_TRUE(eti.Write(0x2700, 0x9A));
  EXPECT_EQ(eti.GetLatch(), 0x0A);  // paper 1, ink 2

  // A screen write colours all eight lines of its own cell with the current latch; neighbouring
  // cells keep the initial 4.
  EXPECT_TRUE(eti.Write(0x2400, 0x41));
  for (std::size_t line = 0; line < 8; ++line) EXPECT_EQ(CellColour(line, 0), 0x0A) << line;
  EXPECT_EQ(CellColour(8, 0), 4);
  EXPECT_EQ(CellColour(0, 1), 4);

  EXPECT_TRUE(eti.Write(0x2700, 0xF7));
  EXPECT_TRUE(eti.Write(0x26FF, 0));
  for (std::size_t line = 184; line < 192; ++line) EXPECT_EQ(CellColour(line, 31), 0x3F) << line;
  EXPECT_EQ(CellColour(183, 31), 4);

  // These addresses lie just below the screen range and just above the latch port.
  EXPECT_FALSE(eti.Write(0x23FF, 0));
  EXPECT_FALSE(eti.Write(0x2701, 0));
  std::vector<std::string> lines;
  eti.DumpState(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"  Colour latched value: $3F"});

  // Detaching resets both stamped cells, 0x0A and 0x3F alike, to 0x07, paper 0 with ink 7.
  ASSERT_TRUE(machine.SetPeripheralAttached(11, false));
  EXPECT_EQ(CellColour(0, 0), 0x07);
  EXPECT_EQ(CellColour(191, 31), 0x07);
}

}  // namespace
