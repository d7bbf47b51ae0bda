// The SZX container's byte layouts: block table, header, and the machine
// blocks' encoders and decoders, without a machine.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/foundations/compression.h"
#include "core/snapshot/formats/szx_blocks.h"
#include "szx_test_support.h"

namespace {

using szxtest::Deflate;
using szxtest::RandomBytes;

// Encodes blocks in memory and compares them at fixed offsets, then hands the same bytes to the
// matching decoder where there is one. The offset checks matter because a round trip alone would
// pass if encoder and decoder shared the same wrong layout. An encoder returns the whole block:
// four id bytes, the body size as a 32-bit number at offset 4, and the body from offset 8. Block
// offsets in the tests count from the block's start, while those in the table count from the body,
// so RAMP data at 3 is found at 11.
TEST(SZXBlockTable, OffsetsAndMinimumBodies) {
  struct Row {
    const char id[5];
    SZXBlockId index;
    uint64_t dataOffset;
    uint64_t minimum;
  };
  // The minimum is one above the data offset, except for CRTR and IF1, where the two are equal.
  // RAMP has two flag bytes and a page number, so its data starts at 3 and its body needs at least
  // 4 bytes.
  const Row rows[] = {
      {"CRTR", SZXBlockId::crtr, 36, 36}, {"Z80R", SZXBlockId::z80r, 36, 37},
      {"SPCR", SZXBlockId::spcr, 7, 8},   {"ROM", SZXBlockId::rom, 6, 7},
      {"RAMP", SZXBlockId::ramp, 3, 4},   {"AY", SZXBlockId::ay, 17, 18},
      {"MFCE", SZXBlockId::mfce, 2, 3},   {"IF1", SZXBlockId::if1, 40, 40},
      {"MDRV", SZXBlockId::mdrv, 12, 13}, {"IF2R", SZXBlockId::if2r, 4, 5},
      {"ZXPR", SZXBlockId::zxpr, 1, 2},   {"ZXPP", SZXBlockId::zxpp, 12, 13},
      {"KEYB", SZXBlockId::keyb, 4, 5},   {"JOY", SZXBlockId::joy, 5, 6},
      {"USPE", SZXBlockId::uspe, 0, 1},   {"+3", SZXBlockId::plus3, 1, 2},
      {"DSK", SZXBlockId::dsk, 7, 8},     {"TAPE", SZXBlockId::tape, 28, 29},
      {"AMXM", SZXBlockId::amxm, 6, 7},   {"FLOR", SZXBlockId::flor, 1, 2},
      {"DRUM", SZXBlockId::drum, 0, 1},
  };
  for (const Row& row : rows) {
    // The array starts zeroed and only the visible characters are copied, so a short id gets its
    // NUL padding: "AY" becomes 41 59 00 00.
    uint8_t id[4] = {};
    std::memcpy(id, row.id, std::strlen(row.id));
    EXPECT_EQ(SZXBlockTable::Find(id), row.index) << row.id;
    EXPECT_EQ(SZXBlockTable::DataOffset(row.index), row.dataOffset) << row.id;
    EXPECT_EQ(SZXBlockTable::MinimumBodySize(row.index), row.minimum) << row.id;
  }
}

// The NUL padding of a short id is part of the id and letter case counts, so spaces or lower case
// give unknown instead of a near match.
TEST(SZXBlockTable, IdsMatchOnAllFourBytes) {
  const uint8_t aySpaces[4] = {'A', 'Y', ' ', ' '};
  const uint8_t romSpace[4] = {'R', 'O', 'M', ' '};
  const uint8_t lower[4] = {'r', 'a', 'm', 'p'};
  EXPECT_EQ(SZXBlockTable::Find(aySpaces), SZXBlockId::unknown);
  EXPECT_EQ(SZXBlockTable::Find(romSpace), SZXBlockId::unknown);
  EXPECT_EQ(SZXBlockTable::Find(lower), SZXBlockId::unknown);

  // SZXIdText leaves the NUL padding out of the text. The bytes 0x01 and 0x80 make it return
  // false, while 0x7F, the last ASCII code, is accepted.
  std::string text;
  const uint8_t ay[4] = {'A', 'Y', 0, 0};
  EXPECT_TRUE(SZXIdText(ay, text));
  EXPECT_EQ(text, "AY");
  const uint8_t control[4] = {'A', 'Y', 0x01, 0};
  EXPECT_FALSE(SZXIdText(control, text));
  const uint8_t high[4] = {'A', 0x80, 0, 0};
  EXPECT_FALSE(SZXIdText(high, text));
  const uint8_t del[4] = {'A', 0x7F, 0, 0};
  EXPECT_TRUE(SZXIdText(del, text));
}

TEST(SZXHeader, RoundTripAndMachineIds) {
  SZXFileHeader h{1, 4, 1, 1};
  auto bytes = EncodeSZXHeader(h);
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_TRUE(HasSZXMagic(bytes.data(), bytes.size()));
  auto back = DecodeSZXHeader(bytes.data());
  // The major number sits in the high byte and the minor in the low one, so versions compare as
  // plain numbers: 1.4 is 0x0104.
  EXPECT_EQ(back.Version(), 0x0104);
  EXPECT_EQ(back.machineId, 1);
  EXPECT_EQ(back.flags, 1);
  bytes[3] = 'X';
  EXPECT_FALSE(HasSZXMagic(bytes.data(), bytes.size()));
  EXPECT_FALSE(HasSZXMagic(bytes.data(), 3));

  // Ids 0 to 5 equal the numeric values of the Model enumerators, so renumbering those would break
  // the mapping both ways.
  for (uint8_t id = 0; id <= 5; ++id) {
    EXPECT_EQ(SZXMachineIdToModel(id, false), static_cast<Model>(id));
    EXPECT_EQ(SZXModelToMachineId(static_cast<Model>(id)), id);
  }
  // The second argument allows a Pentagon to be replaced. It turns id 7 into a 128K, while 6, 8
  // and 255 stay without a model even when it is true.
  EXPECT_FALSE(SZXMachineIdToModel(6, true));
  EXPECT_FALSE(SZXMachineIdToModel(7, false));
  EXPECT_EQ(SZXMachineIdToModel(7, true), Model::spectrum_128k);
  EXPECT_FALSE(SZXMachineIdToModel(8, true));
  EXPECT_FALSE(SZXMachineIdToModel(255, true));
  // A model without an SZX id yields 0, which is also the id of the 16K, so the result alone does
  // not tell the two apart.
  EXPECT_EQ(SZXModelToMachineId(Model::zx81), 0);
}

TEST(SZXCreatorBlock, OwnRecordAndNames) {
  SZXCreator own = OwnSZXCreator();
  auto block = EncodeSZXCreator(own);
  const std::string xml(own.custom.begin(), own.custom.end());
  // The body is 36 fixed bytes plus the XML; no terminating NUL is counted.
  EXPECT_EQ(SZXRead32(block.data() + 4), 36 + xml.size());
  EXPECT_EQ(xml.find('\0'), std::string::npos);
  // The closing tag and its newline are 12 characters, so this position means that nothing follows
  // them.
  EXPECT_EQ(xml.rfind("</Snapshot>\n"), xml.size() - 12);
  EXPECT_EQ(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Snapshot>\n  <Producer>Velvane"
                     "</Producer>\n  <Version>"),
            0u);
  EXPECT_EQ(std::memcmp(block.data(), "CRTR", 4), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 8)), "Velvane");

  // The decoder takes the start of the block but the size of the body, hence 8 less than the
  // whole.
  auto back = DecodeSZXCreator(block.data(), block.size() - 8);
  EXPECT_EQ(back.name, "Velvane");
  EXPECT_EQ(back.custom, own.custom);

  // A 32-character name without a NUL is taken whole; longer names are cut.
  SZXCreator longName{std::string(40, 'x'), 3, 7, {}};
  auto bare = EncodeSZXCreator(longName);
  // 8 header bytes, 32 for the name and 4 for the two version numbers make 44.
  ASSERT_EQ(bare.size(), 44u);
  auto decoded = DecodeSZXCreator(bare.data(), 36);
  EXPECT_EQ(decoded.name, std::string(32, 'x'));
  EXPECT_EQ(decoded.major, 3);
  EXPECT_EQ(decoded.minor, 7);
  EXPECT_TRUE(decoded.custom.empty());
}

TEST(SZXRegistersBlock, FieldOffsetsAndRoundTrip) {
  SZXRegisters r;
  // The register pairs all differ, so a swap between two of them would show.
  r.af = 0x1122; r.bc = 0x3344; r.de = 0x5566; r.hl = 0x7788;
  r.af2 = 0x99AA; r.bc2 = 0xBBCC; r.de2 = 0xDDEE; r.hl2 = 0xFF01;
  r.ix = 0x0203; r.iy = 0x0405; r.sp = 0x0607; r.pc = 0x0809;
  r.i = 0x3F; r.r = 0x85; r.iff1 = 1; r.iff2 = 0; r.im = 2;
  r.tstates = 0x00012345; r.intHold = 0; r.flags = 7; r.memptr = 0xABCD;
  auto b = EncodeSZXRegisters(r);
  ASSERT_EQ(b.size(), 45u);
  EXPECT_EQ(SZXRead32(b.data() + 4), 37u);
  // Twelve 16-bit values fill offsets 8 to 31. SP is the eleventh, at 8 + 10 * 2 = 28.
  EXPECT_EQ(SZXRead16(b.data() + 8), 0x1122);
  EXPECT_EQ(SZXRead16(b.data() + 28), 0x0607);  // SP
  EXPECT_EQ(SZXRead16(b.data() + 30), 0x0809);  // PC
  EXPECT_EQ(b[33], 0x85);
  EXPECT_EQ(SZXRead32(b.data() + 37), 0x12345u);
  EXPECT_EQ(b[42], 7);
  EXPECT_EQ(SZXRead16(b.data() + 43), 0xABCD);
  EXPECT_EQ(DecodeSZXRegisters(b.data()), r);
}

TEST(SZXPortsAndAY, RoundTrips) {
  SZXSpectrumPorts p{0x0A, 0x17, 0x04, 0xF8};
  auto b = EncodeSZXPorts(p);
  ASSERT_EQ(b.size(), 16u);
  EXPECT_EQ(DecodeSZXPorts(b.data()), p);
  // The border comes from the low three bits of the first field and the rest from the last: 2 out
  // of 0x0A joined with 0xF8 gives 0xFA.
  EXPECT_EQ(p.FELatch(), 0xFA);

  SZXAYRegisters ay;
  ay.flags = kSZXAY128;
  ay.selected = 7;
  for (int k = 0; k < 16; ++k) ay.registers[k] = static_cast<uint8_t>(k * 3);
  auto a = EncodeSZXAY(ay);
  // 8 header bytes, the flags, the selected register and 16 register values make 26.
  ASSERT_EQ(a.size(), 26u);
  EXPECT_EQ(std::memcmp(a.data(), "AY\0\0", 4), 0);
  EXPECT_EQ(DecodeSZXAY(a.data()), ay);
}

TEST(SZXRAMPage, CompressionRuleAndStrictInflate) {
  // One scratch buffer serves the whole test, so no result may depend on what an earlier call left
  // in it.
  std::vector<uint8_t> scratch;
  const std::vector<uint8_t> flat(kSZXPageSize, 0xE5);
  auto packed = EncodeSZXRAMPage(2, flat.data(), true, scratch);
  EXPECT_EQ(SZXRead16(packed.data() + 8), 1);
  EXPECT_EQ(packed[10], 2);
  EXPECT_LT(packed.size(), 200u);
  std::vector<uint8_t> page(kSZXPageSize, 0);
  EXPECT_EQ(InflateSZXPage(packed.data() + 11, packed.size() - 11, page.data(), scratch),
            Status::ok);
  EXPECT_EQ(page, flat);

  // Random bytes do not shrink: stored raw, flag clear, 16395 bytes in all.
  const auto noise = RandomBytes(kSZXPageSize, 5);
  // The total is 8 header bytes, 3 for flags and page number, and 16384 of data.
  auto raw = EncodeSZXRAMPage(5, noise.data(), true, scratch);
  EXPECT_EQ(raw.size(), 16395u);
  EXPECT_EQ(SZXRead16(raw.data() + 8), 0);
  EXPECT_TRUE(std::equal(noise.begin(), noise.end(), raw.begin() + 11));
  // Compression off: raw even when it would shrink.
  EXPECT_EQ(EncodeSZXRAMPage(0, flat.data(), false, scratch).size(), 16395u);

  // Streams that do not give exactly one page leave the page alone.
  auto halfNoise = RandomBytes(kSZXPageSize / 2, 6);
  halfNoise.resize(kSZXPageSize, 0);
  const auto stream = Deflate(halfNoise);
  struct Case {
    const char* what;
    std::vector<uint8_t> input;
  };
  std::vector<uint8_t> cut(stream.begin(), stream.begin() + stream.size() / 2);
  std::vector<uint8_t> hundred = Deflate(std::vector<uint8_t>(100, 0x11));
  std::vector<uint8_t> twoPages = Deflate(std::vector<uint8_t>(2 * kSZXPageSize, 0x22));
  std::vector<uint8_t> garbage = RandomBytes(64, 9);
  const Case cases[] = {{"cut short", cut},
                        {"one hundred bytes", hundred},
                        {"two pages", twoPages},
                        {"not zlib", garbage},
                        {"empty", {}}};
  for (const Case& c : cases) {
    // The fill value reveals a partial write: a stream that yields 100 good bytes before it fails
    // the size check must not leave them in the page.
    std::vector<uint8_t> target(kSZXPageSize, 0x5A);
    EXPECT_EQ(InflateSZXPage(c.input.data(), c.input.size(), target.data(), scratch),
              Status::malformed)
        << c.what;
    EXPECT_EQ(target, std::vector<uint8_t>(kSZXPageSize, 0x5A)) << c.what;
  }
}

TEST(SZXROMAndIF2R, EncodersKeepTheData) {
  const std::vector<uint8_t> rom(2 * kSZXPageSize, 0xC9);
  auto packed = EncodeSZXROM(rom, true);
  EXPECT_EQ(SZXRead16(packed.data() + 8), 1);
  // The size stored at offset 10 is that of the expanded ROM, not of the stream that starts at 14.
  EXPECT_EQ(SZXRead32(packed.data() + 10), rom.size());
  std::vector<uint8_t> back;
  ASSERT_EQ(utils::ZlibInflate(packed.data() + 14, packed.size() - 14, back, rom.size()),
            Status::ok);
  EXPECT_EQ(back, rom);
  auto plain = EncodeSZXROM(rom, false);
  EXPECT_EQ(plain.size(), rom.size() + 14);
  EXPECT_EQ(SZXRead16(plain.data() + 8), 0);

  // A cartridge that does not shrink is still stored as a zlib stream.
  const auto noise = RandomBytes(kSZXPageSize, 77);
  auto if2 = EncodeSZXIF2R(noise.data(), noise.size());
  ASSERT_GT(if2.size(), 12u);
  // IF2R has no flag word to mark raw data; its 4 bytes before the stream hold the compressed
  // length.
  EXPECT_EQ(SZXRead32(if2.data() + 8), if2.size() - 12);
  ASSERT_EQ(utils::ZlibInflate(if2.data() + 12, if2.size() - 12, back, kSZXPageSize),
            Status::ok);
  EXPECT_EQ(back, noise);
}

TEST(SZXTapeBlock, ExtensionFieldAndLinkedPath) {
  const std::vector<uint8_t> image(300, 0x13);
  // The leading dot is dropped and 15 characters are kept, which leaves room for a NUL in the 16
  // bytes from offset 20 to 35. The image follows at 36.
  auto block = EncodeSZXEmbeddedTape(4, ".abcdefghijklmnopq", image, false);
  EXPECT_EQ(SZXRead16(block.data() + 8), 4);
  EXPECT_EQ(SZXRead16(block.data() + 10), kSZXTapeEmbedded);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 20)), "abcdefghijklmno");
  EXPECT_EQ(block.size(), 36 + image.size());
  block = EncodeSZXEmbeddedTape(0, "tzx", image, true);
  EXPECT_EQ(SZXRead16(block.data() + 10), kSZXTapeEmbedded | kSZXTapeCompressed);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 20)), "tzx");

  block = EncodeSZXLinkedTape(2, "/tapes/game.tzx");
  // The path is 15 characters long and stored without a NUL, so a reader must go by the length at
  // offset 16.
  EXPECT_EQ(SZXRead32(block.data() + 4), 28 + 15u);
  EXPECT_EQ(SZXRead16(block.data() + 10), 0);
  EXPECT_EQ(SZXRead32(block.data() + 16), 15u);
  EXPECT_EQ(std::string(block.begin() + 36, block.end()), "/tapes/game.tzx");
}

TEST(SZXJoystickBlocks, ValueTables) {
  struct Row {
    EmulatedJoystick joystick;
    uint8_t keyb;
    uint8_t joy;
  };
  // 8 stands for no joystick, and joysticks the format has no value for fall back to it. The
  // native cursor keys have a value in KEYB but not in JOY, so the two columns differ there.
  const Row rows[] = {
      {EmulatedJoystick::none, 8, 8},
      {EmulatedJoystick::native_cursor_keys, 5, 8},
      {EmulatedJoystick::cursor, 2, 2},
      {EmulatedJoystick::sinclair_if2_port_1, 3, 3},
      {EmulatedJoystick::sinclair_if2_port_2, 4, 4},
      {EmulatedJoystick::kempston, 0, 0},
      {EmulatedJoystick::fuller, 1, 1},
      {EmulatedJoystick::boldfield, 8, 8},
      {EmulatedJoystick::kempston_55, 8, 8},
      {EmulatedJoystick::zebra, 8, 8},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SZXKeyboardJoystickValue(row.joystick), row.keyb);
    EXPECT_EQ(SZXControllerJoystickValue(row.joystick), row.joy);
  }
  auto k = EncodeSZXKeyboard(true, 5);
  ASSERT_EQ(k.size(), 13u);
  EXPECT_EQ(SZXRead32(k.data() + 8), 1u);
  EXPECT_EQ(k[12], 5);
  auto j = EncodeSZXJoysticks(1, 2, 8);
  // A 32-bit flag word comes first, so the two joystick values land at 8 + 4 = 12 and 13.
  ASSERT_EQ(j.size(), 14u);
  EXPECT_EQ(std::memcmp(j.data(), "JOY\0", 4), 0);
  EXPECT_EQ(j[12], 2);
  EXPECT_EQ(j[13], 8);
}

}  // namespace
