// SP snapshots and Interface 2 ROM files: the files the SP reader refuses,
// the header's fields, round trips of the 16K and 48K, libspectrum's
// snapdump reading our files, and the cartridge a ROM file gives.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/snapshot/formats/snapshot_rom.h"
#include "core/snapshot/formats/snapshot_sp.h"
#include "core/models/spectrum/speccy.h"
#include "core/z80/z80.h"
#include "extra_formats_host.h"
#include "snapdump.h"
#include "test_support.h"

namespace {

using extratest::Bytes;
using extratest::Host;

// Words in this format are stored low byte first: 0x1234 becomes 0x34, 0x12.
void PutSpWord(Bytes& b, std::size_t at, uint16_t value) {
  b[at] = static_cast<uint8_t>(value);
  b[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A header with the block's length and start, registers set, and `length`
// bytes of memory after it.
Bytes SpFile(uint16_t length, uint16_t start, uint8_t status = 0x05, std::size_t memory = SIZE_MAX) {
  // The header takes 38 bytes, so memory byte k of the block lies at file offset 38 + k. Fields
  // not set below stay zero.
  Bytes b(38, 0);
  b[0] = 'S';
  b[1] = 'P';
  PutSpWord(b, 2, length);
  PutSpWord(b, 4, start);
  PutSpWord(b, 6, 0x1111);   // BC
  PutSpWord(b, 10, 0x3333);  // HL
  PutSpWord(b, 12, 0x4455);  // AF
  PutSpWord(b, 24, 0xAAAA);  // AF'
  b[26] = 0x85;            // R
  b[27] = 0x3F;            // I
  PutSpWord(b, 28, 0x8000);  // SP
  PutSpWord(b, 30, 0x1234);  // PC
  b[34] = 0xFD;            // border 5, other bits ignored
  b[36] = status;
  // SIZE_MAX means as many bytes as the header announces; another value makes a file whose size
  // disagrees with its header.
  const std::size_t n = memory == SIZE_MAX ? length : memory;
  // The multiplier is odd, so the pattern repeats only every 256 bytes, and a block loaded a few
  // bytes off does not match.
  for (std::size_t k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>(k * 13 + 1));
  return b;
}

// The cast is to a reference, so a machine of another kind throws std::bad_cast instead of giving
// a null pointer.
Speccy& Spectrum(Host& host) { return dynamic_cast<Speccy&>(*host.machine); }

TEST(SP, RefusedFilesLeaveTheMachineAlone) {
  struct Case {
    const char* name;
    Bytes file;
    Status status;
    const char* line;
  };
  Bytes badSignature = SpFile(0, 16384);
  badSignature[1] = 'Q';
  // The limits are tried one step outside: 16383 is the last address below RAM, and 32768 + 32769
  // ends at 65537. That second file has no memory bytes either, yet it must be malformed and not
  // bad_size, so the range is checked before the file's length.
  const std::vector<Case> cases = {
      {"37 bytes", Bytes(37, 'S'), Status::bad_size,
       "[SPR ] The size of the .sp file is less than the expected 38 bytes minimum"},
      {"signature", badSignature, Status::malformed, "[SPR ] The .sp file signature is not valid"},
      {"start below RAM", SpFile(0, 16383), Status::malformed,
       "[SPR ] Invalid memory start/length values. Start = 16383, length = 0"},
      {"block past 65536", SpFile(32769, 32768, 0, 0), Status::malformed,
       "[SPR ] Invalid memory start/length values. Start = 32768, length = 32769"},
      {"file shorter than its block", SpFile(16384, 16384, 0x05, 16383), Status::bad_size,
       "[SPR ] The .sp file holds 16383 bytes of memory where its header gives 16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    EXPECT_EQ(host.Load(FileType::sp, c.file), c.status);
    // A refusal comes before any machine is built, so the one that is running stays.
    EXPECT_EQ(host.instantiations, 0);
    const auto lines = host.log.Tagged("[SPR ] ");
    ASSERT_FALSE(lines.empty());
    // The refusal must be the last line logged, and the user gets the same text without the tag.
    EXPECT_EQ(lines.back(), c.line);
    ASSERT_FALSE(host.loadMessages.empty());
    EXPECT_EQ("[SPR ] " + host.loadMessages.back(), c.line);
  }
  // Every prefix of a small file.
  const Bytes good = SpFile(64, 0x5B00);
  Host host;
  // Runs up to and including the whole file: 38 header bytes and 64 of memory, so 102 is the only
  // length that loads.
  for (std::size_t n = 0; n <= good.size(); ++n) {
    const Status s = host.Load(FileType::sp, Bytes(good.begin(), good.begin() + n));
    ASSERT_EQ(s, n == good.size() ? Status::ok : Status::bad_size) << n;
  }
}

TEST(SP, HeaderFieldsAndModels) {
  struct Case {
    uint16_t length, start;
    Model model;
  };
  // The end of the block picks the model: 16384 + 16384 stops exactly at 0x8000 and fits a 16K,
  // while one byte more needs a 48K. The last case ends exactly at 65536, the highest end allowed.
  for (const Case& c : {Case{0, 16384, Model::spectrum_16k}, Case{16384, 16384, Model::spectrum_16k},
                        Case{16385, 16384, Model::spectrum_48k},
                        Case{32768, 32768, Model::spectrum_48k}}) {
    SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.start));
    Host host;
    const Bytes file = SpFile(c.length, c.start);
    ASSERT_EQ(host.Load(FileType::sp, file), Status::ok);
    Speccy& m = Spectrum(host);
    EXPECT_EQ(m.GetModel(), static_cast<int32_t>(c.model));
    const velvz80::Z80& z = m.GetZ80();
    EXPECT_EQ(z.BC.W, 0x1111);
    EXPECT_EQ(z.HL.W, 0x3333);
    EXPECT_EQ(z.AF.W, 0x4455);
    EXPECT_EQ(z.AF_.W, 0xAAAA);
    EXPECT_EQ(z.GetR(), 0x85);
    EXPECT_EQ(z.I, 0x3F);
    EXPECT_EQ(z.SP, 0x8000);
    EXPECT_EQ(z.PC, 0x1234);
    // Status 0x05 has bit 0 for IFF1 and bit 2 for IFF2, so the two flags are stored apart.
    EXPECT_EQ(z.IFF1, 1);
    EXPECT_EQ(z.IFF2, 1);
    // 0xFD & 7 = 5.
    EXPECT_EQ(m.GetLastPortFEWrite() & 7, 5);
    // Checks a sample of the block, a byte in every 997; k is 32 bits wide so that the step past
    // the end cannot wrap.
    for (uint32_t k = 0; k < c.length; k += 997) {
      ASSERT_EQ(m.ReadByte(static_cast<uint16_t>(c.start + k)), file[38 + k]) << k;
    }
    // RAM below a block that starts higher up is left at zero.
    if (c.start > 16384) {
      EXPECT_EQ(m.ReadByte(0x4000), 0);
    }
  }
  // Bit 3 means mode 0 and wins over bit 1, as 0x0A shows; bit 1 alone means mode 2, and neither
  // means mode 1. Bit 0 is clear in all four values, so IFF1 must be 0.
  for (auto [status, mode] : {std::pair<uint8_t, uint8_t>{0x0A, 0}, {0x02, 2}, {0x00, 1}, {0x08, 0}}) {
    Host host;
    ASSERT_EQ(host.Load(FileType::sp, SpFile(0, 16384, status)), Status::ok);
    EXPECT_EQ(host.machine->GetZ80().InterruptMode, mode) << int(status);
    EXPECT_EQ(host.machine->GetZ80().IFF1, 0);
  }
}

void Randomise(Machine& m, std::mt19937& rng, uint32_t top) {
  // top is one past the last RAM address: 0x8000 for a 16K, 0x10000 for a 48K. The counter has 32
  // bits because a 16-bit one could never reach 0x10000.
  for (uint32_t a = 0x4000; a < top; ++a) {
    m.WriteByte(static_cast<uint16_t>(a), static_cast<uint8_t>(rng()));
  }
  velvz80::Z80& z = m.GetZ80();
  for (velvz80::RegPair* pair : {&z.AF, &z.BC, &z.DE, &z.HL, &z.IX, &z.IY, &z.AF_, &z.BC_,
                                 &z.DE_, &z.HL_}) {
    pair->W = static_cast<uint16_t>(rng());
  }
  z.SP = static_cast<uint16_t>(rng());
  // The lowest bit is forced on, so PC is never 0, the value of a header field left unset.
  z.PC = static_cast<uint16_t>(rng() | 1);
  z.I = static_cast<uint8_t>(rng());
  z.SetR(static_cast<uint8_t>(rng()));
  // The two flags differ on purpose: a format that kept just one of them, or swapped them, would
  // fail the comparison. The callers also rely on these fixed values for the status byte and the
  // dump.
  z.IFF1 = 1;
  z.IFF2 = 0;
  z.InterruptMode = 2;
}

TEST(SP, RoundTrips16KAnd48K) {
  std::mt19937 rng(1988);
  for (Model model : {Model::spectrum_16k, Model::spectrum_48k}) {
    SCOPED_TRACE(static_cast<int>(model));
    const uint32_t top = model == Model::spectrum_16k ? 0x8000 : 0x10000;
    Host host;
    ASSERT_NE(host.InstantiateMachine(model), nullptr);
    Speccy& m = Spectrum(host);
    Randomise(m, rng, top);
    m.SetBorderColour(3);
    // Starts as a failure, so the check below passes only if Save reports its own result.
    Status status = Status::unexpected;
    const Bytes file = host.Save(FileType::sp, &status);
    ASSERT_EQ(status, Status::ok);
    ASSERT_EQ(file.size(), 38 + (top - 0x4000));
    // The length is the whole RAM: 0x4000 for a 16K, 0xC000 for a 48K.
    EXPECT_EQ(file[2] | (file[3] << 8), static_cast<int>(top - 0x4000) & 0xFFFF);
    EXPECT_EQ(file[4] | (file[5] << 8), 16384);
    EXPECT_EQ(file[34], 3);
    // IFF1 set gives bit 0, mode 2 gives bit 1, and IFF2 clear leaves bit 2 out.
    EXPECT_EQ(file[36], 0x01 | 0x02);  // the table's bits alone

    Host other;
    ASSERT_EQ(other.Load(FileType::sp, file), Status::ok);
    Speccy& n = Spectrum(other);
    // Unlike an SNA file, this one brings a 16K back as a 16K, since its block ends at 0x8000.
    EXPECT_EQ(n.GetModel(), static_cast<int32_t>(model));
    const velvz80::Z80& a = m.GetZ80();
    const velvz80::Z80& b = n.GetZ80();
    EXPECT_EQ(a.AF.W, b.AF.W);
    EXPECT_EQ(a.BC.W, b.BC.W);
    EXPECT_EQ(a.DE.W, b.DE.W);
    EXPECT_EQ(a.HL.W, b.HL.W);
    EXPECT_EQ(a.IX.W, b.IX.W);
    EXPECT_EQ(a.IY.W, b.IY.W);
    EXPECT_EQ(a.AF_.W, b.AF_.W);
    EXPECT_EQ(a.BC_.W, b.BC_.W);
    EXPECT_EQ(a.DE_.W, b.DE_.W);
    EXPECT_EQ(a.HL_.W, b.HL_.W);
    EXPECT_EQ(a.SP, b.SP);
    EXPECT_EQ(a.PC, b.PC);
    EXPECT_EQ(a.I, b.I);
    EXPECT_EQ(a.GetR(), b.GetR());
    EXPECT_EQ(b.IFF1, 1);
    EXPECT_EQ(b.IFF2, 0);
    EXPECT_EQ(b.InterruptMode, 2);
    EXPECT_EQ(n.GetLastPortFEWrite() & 7, 3);
    // PC has its own header field and is not pushed, so RAM must match in full, with no bytes
    // cleared around SP.
    for (uint32_t addr = 0x4000; addr < top; ++addr) {
      ASSERT_EQ(n.ReadByte(static_cast<uint16_t>(addr)), m.ReadByte(static_cast<uint16_t>(addr)))
          << addr;
    }
  }
  // The 128K family cannot be saved so.
  Host host;
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_128k), nullptr);
  // Starts as ok, so the expected error must come from Save.
  Status status = Status::ok;
  EXPECT_TRUE(host.Save(FileType::sp, &status).empty());
  EXPECT_EQ(status, Status::unsupported_hardware);
}

TEST(SP, SnapdumpReadsOurFiles) {
  VELV_REQUIRE_TOOL("snapdump");
  // libspectrum places an SP memory block 16 K above its start address (a
  // 16K file's RAM shows as its page 2, at 0x8000) and overruns its buffer
  // on larger blocks, so only the 16K's file is shown to it, and its RAM is
  // compared there.
  std::mt19937 rng(7);
  Host host;
  ASSERT_NE(host.InstantiateMachine(Model::spectrum_16k), nullptr);
  Speccy& m = Spectrum(host);
  Randomise(m, rng, 0x8000);
  m.SetBorderColour(6);
  const Bytes file = host.Save(FileType::sp);
  ASSERT_FALSE(file.empty());
  const auto dir = velvtest::MakeTempDir("sporacle");
  velvtest::WriteFileBytes(dir / "ours.sp", file);
  const auto dump = velvtest::SnapDump(dir / "ours.sp");
  const velvz80::Z80& z = m.GetZ80();
  const auto hex = [](uint32_t v, int digits) { return velvtest::SnapDumpHex(v, digits); };
  // The flags and the mode are written as literals because Randomise fixes them, and ULA is the
  // border colour set above. Other values are formatted from the machine, four digits for a pair
  // and two for a single register.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"PC", hex(z.PC, 4)},     {"SP", hex(z.SP, 4)},     {"AF", hex(z.AF.W, 4)},
      {"AF'", hex(z.AF_.W, 4)}, {"BC", hex(z.BC.W, 4)},   {"BC'", hex(z.BC_.W, 4)},
      {"DE", hex(z.DE.W, 4)},   {"DE'", hex(z.DE_.W, 4)}, {"HL", hex(z.HL.W, 4)},
      {"HL'", hex(z.HL_.W, 4)}, {"IX", hex(z.IX.W, 4)},   {"IY", hex(z.IY.W, 4)},
      {"I", hex(z.I, 2)},       {"R", hex(z.GetR(), 2)},  {"IFF1", "1"},
      {"IFF2", "0"},            {"IM", "2"},              {"ULA", "06"}};
  for (const auto& [name, value] : expected) {
    auto it = dump.find(name);
    ASSERT_NE(it, dump.end()) << name;
    EXPECT_EQ(it->second, value) << name;
  }
  DataSource page;
  // The dump is compared by hash, not byte by byte: the 16384 bytes after the header are hashed
  // here and must give the SHA-1 shown for the page.
  page.SetNameAndData("page", file.data() + 38, 16384);
  ASSERT_NE(dump.find("ram_page_2"), dump.end());
  EXPECT_EQ(dump.at("ram_page_2"), page.GetSHA1());
}

TEST(ROMFile, CartridgeFromFilesOfAnySize) {
  // An empty file, one shorter than the 16 KB cartridge, one that fits exactly and one too long.
  for (std::size_t size : {std::size_t{0}, std::size_t{8192}, std::size_t{16384}, std::size_t{20000}}) {
    SCOPED_TRACE(size);
    Bytes file(size);
    for (std::size_t k = 0; k < size; ++k) file[k] = static_cast<uint8_t>(k * 7 + 3);
    Host host;
    ASSERT_EQ(host.Load(FileType::rom, file, "t.rom"), Status::ok);
    Machine& m = *host.machine;
    EXPECT_EQ(m.GetModel(), static_cast<int32_t>(Model::spectrum_48k));
    EXPECT_TRUE(m.IsPeripheralAttached(static_cast<int32_t>(PeripheralId::zx_if2)));
    EXPECT_TRUE(host.log.Contains(" is present"));
    for (uint32_t a = 0; a < 0x4000; ++a) {
      // Short files are filled up with 0xFF, so the empty one gives a cartridge of nothing else;
      // of the 20000 bytes only the first 16384 are seen.
      const uint8_t expected = a < size ? file[a] : 0xFF;
      ASSERT_EQ(m.ReadByte(static_cast<uint16_t>(a)), expected) << a;
    }
  }
  EXPECT_EQ(SnapshotROMFile::CartridgeImage({1, 2}).size(), 16384u);
}

}  // namespace

namespace {

// Mutated headers through the decoder alone: an accepted file always gives
// the pages of a 16K or 48K, whole.
TEST(SP, MutatedFilesDecodeWithinBounds) {
  // A fixed seed makes a failing round come up again on the next run.
  std::mt19937 rng(38);
  // 0x7F00 + 300 = 0x802C, so the block crosses the 16K's top, and small changes to start or
  // length move it between the two models.
  const Bytes seed = SpFile(300, 0x7F00);
  SnapshotDecodeListener quiet;
  for (int round = 0; round < 3000; ++round) {
    Bytes file = seed;
    for (int e = 0; e < 3; ++e) {
      // Three changes, which may hit the same byte twice. Later header fields are left alone, as
      // these eight bytes hold what decides whether the file is accepted and where its block goes.
      const std::size_t at = rng() % 8;  // signature, length and start
      file[at] = static_cast<uint8_t>(rng());
    }
    // About half the files are also cut, to any length from 0 to one byte less than the whole.
    if (rng() % 2) file.resize(rng() % file.size());
    SnapshotImage image;
    // A refusal is a good outcome here; the checks below apply to accepted files.
    if (sp::Decode(file.data(), file.size(), image, quiet) != Status::ok) continue;
    ASSERT_TRUE(image.model == Model::spectrum_16k || image.model == Model::spectrum_48k);
    // Pages must have their full size even where the block covers only part of them.
    for (const auto& [page, bytes] : image.ram) ASSERT_EQ(bytes.size(), SnapshotImage::kPageSize);
  }
}

}  // namespace
