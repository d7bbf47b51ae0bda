// ZXS files read by us and by libspectrum's snapdump (a separate process).
//
// libspectrum reads ZXS otherwise than we do in these ways, and ours stands:
// - it knows the stored form by compression type 0xFFFF and refuses 0; we
//   take 0 as stored and refuse 0xFFFF (unsupported);
// - it insists that the first field of a compressed chunk's 12-byte header
//   is 12; we do not read that field;
// - it keeps the T-state count as the file has it; we fold whole frames
//   into the machine's completed-frame total;
// - it takes A from the first byte of the "rZ80" chunk and F from the
//   second; we read AF low byte first like every other pair (F first), so
//   its AF and AF' are ours with the bytes swapped;
// - it shows the AY registers as the file has them; the chip keeps only
//   the bits each register has (the coarse tunes and the envelope shape
//   four, the noise period and the volumes five);
// - it stops on stored RAM pages (snapdump dies on them), so the stored
//   file it reads carries registers and ports only.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>

#include "core/models/spectrum/speccy128.h"
#include "core/peripherals/sound_boards.h"
#include "core/snapshot/snapshot_factory.h"
#include "snapdump.h"
#include "test_support.h"
#include "zxs_test_support.h"

namespace zxstest {
namespace {
using velvtest::SnapDump;
using velvtest::SnapDumpHex;
using velvtest::PageSha1;

Status Load(Host& host, const Bytes& file) {
  auto reader = SnapshotReaderFactory::Create(host, FileType::zxs, Source(file));
  return reader->Load();
}

uint16_t Swapped(uint16_t w) { return static_cast<uint16_t>((w >> 8) | (w << 8)); }

void ExpectDumpedRegisters(const std::map<std::string, std::string>& dump, const Machine& m) {
  const velvz80::Z80& z = m.GetZ80();
  const std::map<std::string, std::string> ours = {
      {"PC", SnapDumpHex(z.PC, 4)},            {"SP", SnapDumpHex(z.SP, 4)},
      {"AF", SnapDumpHex(Swapped(z.AF.W), 4)}, {"AF'", SnapDumpHex(Swapped(z.AF_.W), 4)},
      {"BC", SnapDumpHex(z.BC.W, 4)},          {"BC'", SnapDumpHex(z.BC_.W, 4)},
      {"DE", SnapDumpHex(z.DE.W, 4)},          {"DE'", SnapDumpHex(z.DE_.W, 4)},
      {"HL", SnapDumpHex(z.HL.W, 4)},          {"HL'", SnapDumpHex(z.HL_.W, 4)},
      {"IX", SnapDumpHex(z.IX.W, 4)},          {"IY", SnapDumpHex(z.IY.W, 4)},
      {"I", SnapDumpHex(z.I, 2)},              {"R", SnapDumpHex(z.GetR(), 2)},
      {"IM", std::to_string(z.InterruptMode)}, {"IFF1", std::to_string(z.IFF1)}};
  for (const auto& [name, value] : ours) {
    auto it = dump.find(name);
    ASSERT_NE(it, dump.end()) << name;
    EXPECT_EQ(it->second, value) << name;
  }
  // The whole count, wherever we keep its frames.
  EXPECT_EQ(dump.at("tstates"), std::to_string(m.GetTotalTStates()));
}

Registers RandomZxsRegisters(std::mt19937& rng) {
  Registers r;
  for (uint16_t* w : {&r.af, &r.bc, &r.de, &r.hl, &r.af2, &r.bc2, &r.de2, &r.hl2, &r.ix, &r.iy,
                      &r.pc, &r.sp}) {
    *w = static_cast<uint16_t>(rng());
  }
  r.i = static_cast<uint8_t>(rng());
  r.r = static_cast<uint8_t>(rng());
  r.iff1 = 1;
  r.iff2 = 1;
  r.im = static_cast<uint8_t>(rng() % 3);
  r.tstates = rng() % 200000;
  return r;
}

TEST(ZXSOracle, DeflatedFilesReadAlike) {
  VELV_REQUIRE_TOOL("snapdump");
  const auto dir = velvtest::MakeTempDir("zxsoracle");
  std::mt19937 rng(2026);
  for (uint16_t hardware : {0x20, 0x30}) {
    SCOPED_TRACE(hardware);
    const bool big = hardware == 0x30;
    File f;
    f.Chunk("fmtz", Header(hardware, zxs::kDeflated)).Chunk("rZ80", RegisterChunk(RandomZxsRegisters(rng)));
    f.Chunk("r048", {static_cast<uint8_t>(rng() & 0x1F), 0, 0, 0, 0, 0, 0, 0, 0});
    if (big) f.Chunk("r128", Chunk128(static_cast<uint8_t>(rng() & 0x1F), 9));
    std::vector<uint8_t> pages = big ? std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}
                                     : std::vector<uint8_t>{5, 2, 0};
    for (uint8_t page : pages) {
      Bytes bytes(zxs::kRAMPageSize);
      for (auto& b : bytes) b = static_cast<uint8_t>(rng() % 7);  // compressible
      f.Chunk("ram" + std::to_string(page), Deflated(bytes));
    }
    const Bytes file = f.Done();
    const auto path = dir / ("deflated" + std::to_string(hardware) + ".zxs");
    velvtest::WriteFileBytes(path, file);

    Host host;
    ASSERT_EQ(Load(host, file), Status::ok);
    Speccy& m = *host.spectrum();
    const auto dump = SnapDump(path);
    EXPECT_EQ(dump.at("machine"), big ? "Spectrum 128K" : "Spectrum 48K");
    ExpectDumpedRegisters(dump, m);
    EXPECT_EQ(dump.at("ULA"), SnapDumpHex(m.GetLastPortFEWrite(), 2).substr(2));
    for (uint8_t page : pages) {
      EXPECT_EQ(dump.at("ram_page_" + std::to_string(page)),
                PageSha1(m.GetRAMPagePointer(page), zxs::kRAMPageSize))
          << "page " << int(page);
    }
    if (big) {
      EXPECT_EQ(dump.at("128 mem"), SnapDumpHex(m.GetLast7FFD(), 2));
      const AY8912& ay = m.GetBuiltInAY()->GetChip();
      EXPECT_EQ(dump.at("AY"), SnapDumpHex(ay.GetSelectedRegister(), 2));
      // The chunk's values were 0x10 to 0x1F: what the chip keeps of them.
      static constexpr uint8_t kBits[16] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                            0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
      std::istringstream theirs(dump.at("AY registers"));
      for (uint8_t k = 0; k < 16; ++k) {
        std::string value;
        theirs >> value;
        EXPECT_EQ(std::stoi(value, nullptr, 16), 0x10 + k) << "register " << int(k);
        EXPECT_EQ(ay.GetRegister(k), (0x10 + k) & kBits[k]) << "register " << int(k);
      }
    }
  }
}

TEST(ZXSOracle, StoredFileReadAlike) {
  VELV_REQUIRE_TOOL("snapdump");
  const auto dir = velvtest::MakeTempDir("zxsoracle");
  // No header chunk: both take a 48K, and the chunks are stored.
  Registers r;
  r.iff1 = 1;
  const Bytes file = File().Chunk("rZ80", RegisterChunk(r)).Chunk("r048", Bytes(9, 0x15)).Done();
  const auto path = dir / "stored.zxs";
  velvtest::WriteFileBytes(path, file);
  Host host;
  ASSERT_EQ(Load(host, file), Status::ok);
  const auto dump = SnapDump(path);
  EXPECT_EQ(dump.at("machine"), "Spectrum 48K");
  ExpectDumpedRegisters(dump, *host.machine);
  EXPECT_EQ(dump.at("ULA"), "15");
}

TEST(ZXSOracle, WhereLibspectrumDiffers) {
  VELV_REQUIRE_TOOL("snapdump");
  const auto dir = velvtest::MakeTempDir("zxsoracle");
  auto run = [&](const Bytes& file, const std::string& name) {
    const auto path = dir / name;
    velvtest::WriteFileBytes(path, file);
    std::string out;
    velvtest::RunCommand("snapdump '" + path.string() + "' 2>&1", &out);
    return out;
  };
  // Compression 0: stored for us, refused by libspectrum.
  const Bytes stored = File().Chunk("fmtz", Header(0x20, 0)).Chunk("rZ80", RegisterChunk()).Done();
  Host host;
  EXPECT_EQ(Load(host, stored), Status::ok);
  EXPECT_NE(run(stored, "zero.zxs").find("unknown compression type 0x0000"), std::string::npos);
  // A compressed chunk's header whose first field is not 12.
  Bytes chunk = Deflated(Bytes(zxs::kRAMPageSize, 3));
  chunk[0] = 0;
  const Bytes odd = File().Chunk("fmtz", Header(0x20, 8)).Chunk("ram5", chunk).Done();
  EXPECT_EQ(Load(host, odd), Status::ok);
  EXPECT_EQ(host.spectrum()->GetRAMPagePointer(5)[100], 3);
  EXPECT_NE(run(odd, "header.zxs").find("unknown header length 0"), std::string::npos);
}

}  // namespace
}  // namespace zxstest
