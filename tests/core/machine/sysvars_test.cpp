/*
 * Checks which system variables a machine lists and how it turns their memory into text. A fake
 * catalogue fills the table slots by model and attached peripherals, and the machine walks those
 * slots and collects pointers to the rows. Formatting reads memory at the row's address by its
 * kind and count, and takes the number base from the host's settings at each call, so a test can
 * switch from decimal to hex midway.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"

using namespace machinetest;

namespace {

using K = SystemVariableKind;

constexpr uint32_t Kind(K k) { return static_cast<uint32_t>(k); }

// The number after the address counts elements, not bytes: STRMS is 19 words, so 38 bytes. The
// blank row ends the table and is not listed.
const SystemVariable kRows48[] = {
    {"KSTATE", 0x5C00, 8, Kind(K::byte), "Keyboard state"},
    {"STRMS", 0x5C10, 19, Kind(K::word), "Stream addresses"},
    {"CHARS", 0x5C36, 1, Kind(K::pointer), "Character set"},
    {"E_LINE", 0x5C59, 1, Kind(K::text_ptr_80), "Edit line"},
    {"FRAMES", 0x5C78, 1, Kind(K::three_bytes), "Frame counter"},
    {"MEMBOT", 0x5C92, 6, Kind(K::zx_float), "Calculator memory"},
    {"", 0, 0, 0, ""},
};
const SystemVariable kRows128[] = {
    {"SWAP", 0x5B00, 20, Kind(K::byte), "Paging routine"},
    {"", 0, 0, 0, ""},
};
const SystemVariable kRowsIF1[] = {
    {"FLAGS3", 0x5CB6, 1, Kind(K::byte), "Flags"},
    {"", 0, 0, 0, ""},
};

// Answers like the catalogue for the models 0 to 3.
class FakeCatalogue : public FakeHostLink {
 public:
  void GetSystemVariableTables(int32_t model, PeripheralSet mask,
                               SystemVariableTables& tables) override {
    lastModel = model;
    lastMask = mask;
    // Slots are filled from the front without gaps, and their order is the order of the listed
    // rows: 128K, 48K, then Interface 1.
    size_t next = 0;
    if (model == 2 || model == 3) tables[next++] = kRows128;
    if (model <= 3) tables[next++] = kRows48;
    if (model <= 3 && (mask & 0x10)) tables[next++] = kRowsIF1;
  }
  int32_t lastModel = -1;
  PeripheralSet lastMask = 0;
};

class SysvarsTest : public ::testing::Test {
 protected:
  void SetUp() override { host.Settings().DebuggerResolveInHex = false; }

  std::string Format(const SystemVariable& row) { return m.FormatSystemVariable(row); }

  // The host is declared before the factory and the machine because both are built from it.
  FakeCatalogue host;
  FakeCatalogue& catalogue = host;
  FakePeripheralFactory factory{host};
  TestMachine m{host};
};

TEST_F(SysvarsTest, RowSizes) {
  EXPECT_EQ(kRows48[3].GetSize(), 2u);   // E_LINE
  // Six numbers of five bytes each.
  EXPECT_EQ(kRows48[5].GetSize(), 30u);  // MEMBOT
  EXPECT_EQ(kRows48[4].GetSize(), 3u);   // FRAMES
  EXPECT_EQ(kRows48[0].GetSize(), 8u);   // KSTATE
  EXPECT_EQ(kRows48[1].GetSize(), 38u);  // STRMS
  const SystemVariable ace{"FRAMES", 0x3C2B, 1, Kind(K::four_bytes), ""};
  EXPECT_EQ(ace.GetSize(), 4u);
  const SystemVariable odd{"ODD", 0x4000, 3, 99, ""};
  EXPECT_EQ(odd.GetSize(), 3u) << "an unknown kind counts one byte an element";
}

TEST_F(SysvarsTest, TablesFollowModelAndInterface1) {
  TestMachine m128(host, 2);
  std::vector<const SystemVariable*> rows;
  m128.GetSystemVariables(rows);
  // One 128K row and six 48K rows, without the blank end rows.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0]->name, "SWAP");
  EXPECT_EQ(rows[1]->name, "KSTATE");
  EXPECT_EQ(rows[6]->name, "MEMBOT");

  ASSERT_TRUE(m128.SetPeripheralAttached(4, true));  // the Interface 1
  rows.clear();
  m128.GetSystemVariables(rows);
  EXPECT_EQ(catalogue.lastModel, 2);
  // Peripheral number 4 shows up as bit 4 of the mask, 0x10.
  EXPECT_EQ(catalogue.lastMask, 0x10u);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[7]->name, "FLAGS3");
}

TEST_F(SysvarsTest, NullSlotDoesNotEndTheWalk) {
  class Gappy : public TestMachine {
   public:
    using TestMachine::TestMachine;
    void GetSystemVariableTables(SystemVariableTables& tables) const override {
      // The empty slot comes first, so a walk that stopped at a null would list nothing.
      tables = {nullptr, kRows128, kRowsIF1};
    }
  } gappy{host};
  std::vector<const SystemVariable*> rows;
  gappy.GetSystemVariables(rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]->name, "FLAGS3");
}

TEST_F(SysvarsTest, BytesAndWordsShowAtMostEight) {
  for (uint16_t i = 0; i < 8; ++i) m.WriteByte(0x5C00 + i, static_cast<uint8_t>(i * 30));
  for (uint16_t i = 0; i < 19; ++i) {
    m.WriteByte(0x5C10 + 2 * i, static_cast<uint8_t>(i));
    // With a high byte of 1, word i is 256 + i. STRMS has 19 of them, yet the text stops after the
    // eighth, 263.
    m.WriteByte(0x5C11 + 2 * i, 0x01);
  }
  EXPECT_EQ(Format(kRows48[0]), "0, 30, 60, 90, 120, 150, 180, 210");
  EXPECT_EQ(Format(kRows48[1]), "256, 257, 258, 259, 260, 261, 262, 263");
  host.Settings().DebuggerResolveInHex = true;
  EXPECT_EQ(Format(kRows48[0]), "$00, $1E, $3C, $5A, $78, $96, $B4, $D2");
  EXPECT_EQ(Format(kRows48[1]).substr(0, 12), "$0100, $0101");
}

TEST_F(SysvarsTest, PointerShowsEightBytesFromTheTarget) {
  // Pointers are stored low byte first: 0xCB, 0x5C is 0x5CCB, or 23755.
  m.Memory().PokeBytes(std::vector<uint8_t>{0xCB, 0x5C}, 0x5C36);
  for (uint16_t i = 0; i < 8; ++i) m.WriteByte(0x5CCB + i, static_cast<uint8_t>(i + 1));
  EXPECT_EQ(Format(kRows48[2]), "23755 -> 1, 2, 3, 4, 5, 6, 7, 8");
  host.Settings().DebuggerResolveInHex = true;
  EXPECT_EQ(Format(kRows48[2]), "$5CCB -> $01, $02, $03, $04, $05, $06, $07, $08");

  // The pointer is followed without checks, wrapping past 0xFFFF into ROM.
  m.Memory().PokeBytes(std::vector<uint8_t>{0xFE, 0xFF}, 0x5C36);
  m.Memory().PokeBytes(std::vector<uint8_t>{0xAA, 0xBB}, 0xFFFE);
  // The first two bytes come from 0xFFFE and 0xFFFF, the other six from address 0 on, where this
  // machine's ROM reads 1, 8, 15 and so on in steps of 7.
  EXPECT_EQ(Format(kRows48[2]), "$FFFE -> $AA, $BB, $01, $08, $0F, $16, $1D, $24");
}

TEST_F(SysvarsTest, ThreeAndFourByteNumbers) {
  m.Memory().PokeBytes(std::vector<uint8_t>{0x10, 0x27, 0x01}, 0x5C78);
  EXPECT_EQ(Format(kRows48[4]), "75536");
  host.Settings().DebuggerResolveInHex = true;
  // 0x012710 is 75536. In hex a three-byte number is padded to eight digits, like a four-byte one.
  EXPECT_EQ(Format(kRows48[4]), "$00012710");

  const SystemVariable ace{"FRAMES", 0x7000, 2, Kind(K::four_bytes), ""};
  // 0x84030201, then 0x000000FF.
  m.Memory().PokeBytes(std::vector<uint8_t>{0x01, 0x02, 0x03, 0x84, 0xFF, 0, 0, 0}, 0x7000);
  host.Settings().DebuggerResolveInHex = false;
  // The top bit of 0x84030201 is set, so a signed reading would print a negative number.
  EXPECT_EQ(Format(ace), "2214789633, 255");
}

TEST_F(SysvarsTest, FloatsGoThroughTheNumberFormat) {
  // 1 and 65535 in the integer form, 0.5 and -2 in the floating form, zero.
  m.Memory().PokeBytes(std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0x80, 0, 0, 0, 0,
                                   0x82, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
              0x5C92);
  // A first byte of 0 marks the integer form, printed without decimals. Otherwise it is the
  // exponent plus 0x80, and the top bit of the next byte is the sign: 0x82, 0x80 is -0.5 * 2^2 =
  // -2.
  EXPECT_EQ(Format(kRows48[5]), "1, 65535, 0.500000, -2.000000, 0, 0");
}

TEST_F(SysvarsTest, EditLineTextEndsAtItsTerminatorOrAfter100Bytes) {
  m.Memory().PokeBytes(std::vector<uint8_t>{0x00, 0x90}, 0x5C59);
  // The escape ends before the z, which is no hex digit, so 0x80 is a byte of its own. It ends the
  // text, and "zz" must not show.
  m.Memory().PokeBytes(std::string_view("PRINT 1\x80zz"), 0x9000);
  EXPECT_EQ(Format(kRows48[3]), "36864 -> PRINT 1");

  std::vector<uint8_t> noEnd(150, 'A');
  m.Memory().PokeBytes(noEnd, 0x9000);
  EXPECT_EQ(Format(kRows48[3]), "36864 -> " + std::string(100, 'A'));

  const SystemVariable zx81{"E_LINE", 0x5C59, 1, Kind(K::text_ptr_76), ""};
  // This kind ends at 0x76 instead; the two bytes before it appear as the ASCII characters with
  // those codes.
  m.Memory().PokeBytes(std::vector<uint8_t>{0x26, 0x27, 0x76, 0x80}, 0x9000);
  EXPECT_EQ(Format(zx81), "36864 -> &'");

  // For a model without a known character set the address is still shown, and only the text is
  // replaced.
  TestMachine unknown(host, 9);
  unknown.Memory().PokeBytes(std::vector<uint8_t>{0x00, 0x90}, 0x5C59);
  EXPECT_EQ(unknown.FormatSystemVariable(kRows48[3]), "36864 -> <not supported>");
}

TEST_F(SysvarsTest, CountZeroAndUnknownKindsAreEmpty) {
  for (K kind : {K::byte, K::word, K::three_bytes, K::four_bytes, K::zx_float}) {
    const SystemVariable row{"EMPTY", 0x5C00, 0, Kind(kind), ""};
    EXPECT_EQ(Format(row), "") << Kind(kind);
  }
  const SystemVariable odd{"ODD", 0x5C00, 1, 8, ""};
  EXPECT_EQ(Format(odd), "");
}

}  // namespace
