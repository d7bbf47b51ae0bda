// SNX files: the header and options, the RAM blocks, the writer's encoding
// and a round trip through a 48K and a 16K.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/snapshot/formats/snapshot_snx.h"
#include "core/snapshot/snapshot_factory.h"
#include "more_formats_host.h"

namespace {

using Bytes = std::vector<uint8_t>;
using formattest::Contains;
using FormatHost = formattest::Host;
using z80test::MemorySource;

Bytes SnxHeader(uint8_t zySw = 0x43, uint8_t if1 = 0) {
  Bytes b(snx::kHeaderSize, 0);
  // The signature is followed by a length stored high byte first: bytes 4 and 5 are 0 and 37. From
  // byte 6 the registers keep the order of an SNA header, so SP moves from offset 23 to 29 and the
  // interrupt mode from 25 to 31, with SP still low byte first.
  b[0] = 'X';
  b[1] = 'S';
  b[2] = 'N';
  b[3] = 'A';
  b[5] = 37;
  b[29] = 0x00;  // SP 0x8000
  b[30] = 0x80;
  b[31] = 1;
  b[33] = if1;
  b[36] = zySw;
  return b;
}

Status LoadSNX(FormatHost& host, const Bytes& file) {
  // The host keeps the reader, so it outlives this call until the next load replaces it.
  host.reader = SnapshotReaderFactory::Create(host, FileType::snx, MemorySource(file, "t.snx"));
  return host.reader->Load();
}

TEST(SNX, EncoderBlockForms) {
  Bytes ram(snx::kRAMSize, 0);
  // One block fills the whole RAM: the count 0xC000 high byte first, 0xFF for a fill, then the
  // value.
  EXPECT_EQ(snx::EncodeRAM(ram.data()), (Bytes{0xC0, 0x00, 0xFF, 0x00}));
  // 17 distinct bytes, then 4, 16 and 17 equal ones, then zeros.
  for (int k = 0; k < 17; ++k) ram[k] = static_cast<uint8_t>(k + 1);
  // The run lengths sit on the edge between the two block forms: 16 is the longest that fits the
  // short one, 17 needs the long one.
  std::fill_n(ram.begin() + 17, 4, 0x55);
  std::fill_n(ram.begin() + 21, 16, 0x66);
  std::fill_n(ram.begin() + 37, 17, 0x77);
  const Bytes out = snx::EncodeRAM(ram.data());
  // A long copy block: count 0x0011, then 0x00 for a copy, then the 17 bytes themselves.
  Bytes expected = {0x00, 0x11, 0x00};
  for (int k = 0; k < 17; ++k) expected.push_back(static_cast<uint8_t>(k + 1));
  // A short fill is 0xF0 plus the count less one, then the value: 4 bytes give 0xF3 and 16 give
  // 0xFF. The run of 17 takes the long form, 0x00 0x11 0xFF. A long count never exceeds 0xC000, so
  // its first byte cannot be taken for a short block.
  expected.insert(expected.end(), {0xF3, 0x55, 0xFF, 0x66, 0x00, 0x11, 0xFF, 0x77});
  // 17 + 4 + 16 + 17 = 54 bytes are used, which leaves 49098 zeros, or 0xBFCA.
  const std::size_t rest = snx::kRAMSize - 54;
  expected.insert(expected.end(),
                  {static_cast<uint8_t>(rest >> 8), static_cast<uint8_t>(rest), 0xFF, 0x00});
  EXPECT_EQ(out, expected);
  // Starts as ones, so the zeros at the end must have been written by the decoder.
  Bytes decoded(snx::kRAMSize, 1);
  SnapshotDecodeListener quiet;
  ASSERT_EQ(snx::DecodeRAM(out.data(), out.size(), decoded, quiet), Status::ok);
  EXPECT_EQ(decoded, ram);
}

TEST(SNX, MalformedAndShortFiles) {
  FormatHost host;
  Bytes fullFill = SnxHeader();
  fullFill.insert(fullFill.end(), {0xC0, 0x00, 0xFF, 0x00});
  Bytes littleEndian = fullFill;
  // Read high byte first, 0x25 0x00 is 0x2500, the 9472 of the expected message.
  littleEndian[4] = 0x25;
  littleEndian[5] = 0;
  Bytes badSig = fullFill;
  badSig[0] = 'Y';
  Bytes fillOver = SnxHeader();
  // A count of 0xC001 is one more than the 49152 bytes of RAM.
  fillOver.insert(fillOver.end(), {0xC0, 0x01, 0xFF, 0x00});
  Bytes copyOver = SnxHeader();
  // The fill stops one byte short of the end (0xBFFF = 49151); the short copy 0xE1 then brings two
  // bytes where one fits.
  copyOver.insert(copyOver.end(), {0xBF, 0xFF, 0xFF, 0x00, 0xE1, 1, 2});
  Bytes copyPastInput = SnxHeader();
  // The block announces 32 bytes and the file ends after four.
  copyPastInput.insert(copyPastInput.end(), {0x00, 0x20, 0x00, 1, 2, 3, 4});
  Bytes headerPastInput = SnxHeader();
  // After two one-byte fills the file ends inside a long block, whose third byte, the one that
  // tells fill from copy, is absent.
  headerPastInput.insert(headerPastInput.end(), {0xF0, 1, 0xF0, 2, 0x00, 0x20});
  Bytes fillValuePastInput = SnxHeader();
  // Two one-byte copies pass, then a one-byte fill comes without its value.
  fillValuePastInput.insert(fillValuePastInput.end(), {0xE0, 1, 0xE0, 2, 0xF0});
  struct Case {
    const char* name;
    Bytes file;
    Status status;
    const char* message;  // empty: none
  };
  const std::vector<Case> cases = {
      {"46 bytes", Bytes(fullFill.begin(), fullFill.begin() + 46), Status::bad_size, ""},
      {"signature", badSig, Status::malformed, "[SNXR] Missing header of 'XSNA'"},
      {"little-endian length", littleEndian, Status::malformed,
       "[SNXR] SNX reported header length of 9472 bytes. Expected 37."},
      {"fill past RAM", fillOver, Status::malformed, "[SNXR] Block fill count would overflow RAM"},
      {"copy past RAM", copyOver, Status::malformed, "[SNXR] Block copy count would overflow RAM"},
      {"copy past input", copyPastInput, Status::malformed,
       "[SNXR] Block copy count would overflow input"},
      {"header past input", headerPastInput, Status::malformed,
       "[SNXR] Block header would overflow input"},
      {"fill value past input", fillValuePastInput, Status::malformed,
       "[SNXR] Block fill value would overflow input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the lines of earlier cases, so that a message found below belongs to this load.
    host.TakeOwnLog();
    EXPECT_EQ(LoadSNX(host, c.file), c.status);
    const auto log = host.TakeOwnLog();
    if (*c.message) {
      EXPECT_TRUE(Contains(log, c.message));
    }
  }
  // Every prefix of a good file.
  for (std::size_t n = 0; n < fullFill.size(); ++n) {
    (void)LoadSNX(host, Bytes(fullFill.begin(), fullFill.begin() + n));
  }
}

TEST(SNX, ShortDataWarnsAndOptionsApply) {
  FormatHost host;
  Bytes file = SnxHeader(0x40, 2);
  // Three blocks: 16384 bytes of 0x11 for 0x4000 to 0x7FFF, a long fill with count 0 that stores
  // nothing, and a single 0x33 at 0x8000. That makes the 16385 bytes of the warning, which does
  // not fail the load.
  file.insert(file.end(), {0x40, 0x00, 0xFF, 0x11, 0x00, 0x00, 0xFF, 0x22, 0xF0, 0x33});
  ASSERT_EQ(LoadSNX(host, file), Status::ok);
  const auto log = host.TakeOwnLog();
  EXPECT_TRUE(Contains(log, "[SNXR] Expected SNX RAM decode to fill 48K memory - only populated "
                            "16385 bytes"));
  EXPECT_TRUE(Contains(log, "[SNXR] zy_sw: 40"));
  EXPECT_TRUE(Contains(log, "[SNXR] Interface 1:  2"));
  Machine& m = *host.machine;
  EXPECT_EQ(m.ReadByte(0x4000), 0x11);
  EXPECT_EQ(m.ReadByte(0x8000), 0x00);  // the popped PC's place is cleared
  EXPECT_EQ(m.ReadByte(0xA000), 0x00);
  // SP is 0x8000, so the low byte is the 0x33 just decoded and the high byte is the untouched zero
  // after it.
  EXPECT_EQ(m.GetZ80().PC, 0x0033);
  EXPECT_EQ(m.GetZ80().SP, 0x8002);
}

TEST(SNX, RoundTripKeepsRegistersAndRAM) {
  std::mt19937 rng(81);
  for (Model model : {Model::spectrum_48k, Model::spectrum_16k}) {
    SCOPED_TRACE(static_cast<int>(model));
    FormatHost host;
    host.InstantiateMachine(model);
    Machine& m = *host.machine;
    for (uint32_t a = 0x4000; a < (model == Model::spectrum_16k ? 0x8000u : 0x10000u); ++a) {
      // Zeros come up in about a third of the places, so short runs occur among the random bytes
      // and the encoder has to mix fills with copies.
      m.WriteByte(static_cast<uint16_t>(a), static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng()));
    }
    m.GetZ80().PC = 0x1234;
    m.GetZ80().SP = 0x6000;
    m.GetZ80().HL.W = 0xBEEF;
    // The two bytes the writer overwrites while PC is on the stack.
    const uint8_t below[2] = {m.ReadByte(0x5FFE), m.ReadByte(0x5FFF)};
    auto writer = SnapshotWriterFactory::Create(host, FileType::snx);
    ASSERT_EQ(writer->Write(), Status::ok);
    EXPECT_EQ(writer->GetBlocks().size(), 2u);
    EXPECT_EQ(m.ReadByte(0x5FFE), below[0]);  // the save leaves memory as it was
    const Bytes file = writer->ConcatenateBlocks();
    Bytes ram(0xC000);
    // Read after the save, through the memory map. On the 16K the part above 0x7FFF is not RAM, so
    // the comparison below stops at top.
    for (uint32_t a = 0x4000; a < 0x10000; ++a) ram[a - 0x4000] = m.ReadByte(static_cast<uint16_t>(a));

    FormatHost other;
    ASSERT_EQ(LoadSNX(other, file), Status::ok);
    Machine& n = *other.machine;
    EXPECT_EQ(n.GetModel(), static_cast<int32_t>(Model::spectrum_48k));
    EXPECT_EQ(n.GetZ80().PC, 0x1234);
    // The file holds 0x5FFE, and the load's pop brings it back to 0x6000.
    EXPECT_EQ(n.GetZ80().SP, 0x6000);
    EXPECT_EQ(n.GetZ80().HL.W, 0xBEEF);
    // Offsets 0x1FFE and 0x1FFF are addresses 0x5FFE and 0x5FFF, where PC was pushed; the reader
    // clears them after the pop.
    ram[0x1FFE] = 0;
    ram[0x1FFF] = 0;
    const uint32_t top = model == Model::spectrum_16k ? 0x8000u : 0x10000u;
    for (uint32_t a = 0x4000; a < top; ++a) {
      ASSERT_EQ(n.ReadByte(static_cast<uint16_t>(a)), ram[a - 0x4000]) << a;
    }

    // A stack that leaves no RAM for the pushed PC refuses the save.
    m.GetZ80().SP = model == Model::spectrum_16k ? 0x8001 : 0x4001;
    // In both models one of the two pushed bytes falls outside RAM: at 0x8000 on the 16K, at
    // 0x3FFF on the 48K. The load went into the other host, so m is still the machine that was
    // saved.
    auto refused = SnapshotWriterFactory::Create(host, FileType::snx);
    EXPECT_EQ(refused->Write(), Status::unsupported);
    EXPECT_TRUE(refused->GetBlocks().empty());
    EXPECT_TRUE(Contains(host.TakeOwnLog(), "the program counter cannot be pushed onto the stack"));
  }
}

}  // namespace
