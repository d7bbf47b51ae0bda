// SZX files checked against an independent implementation: libspectrum's
// tools read what we write (snapdump), and we read what they write
// (snapconv). They run as separate processes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/foundations/formatting.h"
#include "core/foundations/file_utils.h"
#include "core/z80/z80.h"
#include "szx_test_support.h"
#include "snapdump.h"
#include "test_support.h"

namespace {

using namespace szxtest;

std::map<std::string, std::string> Dump(const std::filesystem::path& file) {
  return velvtest::SnapDump(file);
}

void ScrambleSpectrum48(Speccy48& m, uint32_t seed) {
  std::mt19937 rng(seed);
  velvz80::Z80& z = m.GetZ80();
  z.AF.W = 0x1A2B; z.BC.W = 0x3C4D; z.DE.W = 0x5E6F; z.HL.W = 0x7081;
  z.AF_.W = 0x92A3; z.BC_.W = 0xB4C5; z.DE_.W = 0xD6E7; z.HL_.W = 0xF809;
  z.IX.W = 0x1357; z.IY.W = 0x2468; z.SP = 0xFF42; z.PC = 0x8123; z.WZ = 0x4321;
  z.I = 0x3F;
  z.SetR(0xC5);
  z.IFF1 = 1;
  z.IFF2 = 0;
  z.InterruptMode = 2;
  z.Halted = true;
  m.SetTStates(31234);
  m.SetPortFELatch(0x15);
  const auto ram = RandomBytes(2 * kSZXPageSize, seed);
  std::copy(ram.begin(), ram.end(), m.GetRAM().begin());
  std::fill(m.GetRAM().begin() + 2 * kSZXPageSize, m.GetRAM().end(), 0);
}

TEST(SZXOracle, LibspectrumReadsOurFiles) {
  VELV_REQUIRE_TOOL("snapdump");
  TestHost host;
  const auto dir = velvtest::MakeTempDir();
  for (Model model : {Model::spectrum_16k, Model::spectrum_48k}) {
    for (bool compress : {true, false}) {
      Speccy48& m = host.Make(model);
      ScrambleSpectrum48(m, 8);
      const auto path = dir / "ours.szx";
      ASSERT_EQ(utils::WriteFileBytes(path, Save(host, compress)), Status::ok);
      auto d = Dump(path);
      EXPECT_EQ(d["machine"], model == Model::spectrum_16k ? "Spectrum 16K" : "Spectrum 48K");
      EXPECT_EQ(d["PC"], "0x8123");
      EXPECT_EQ(d["SP"], "0xFF42");
      EXPECT_EQ(d["AF"], "0x1A2B");
      EXPECT_EQ(d["AF'"], "0x92A3");
      EXPECT_EQ(d["HL'"], "0xF809");
      EXPECT_EQ(d["IX"], "0x1357");
      EXPECT_EQ(d["IY"], "0x2468");
      EXPECT_EQ(d["I"], "0x3F");
      EXPECT_EQ(d["R"], "0xC5");
      EXPECT_EQ(d["meptr"], "0x4321");
      EXPECT_EQ(d["IFF1"], "1");
      EXPECT_EQ(d["IFF2"], "0");
      EXPECT_EQ(d["IM"], "2");
      EXPECT_EQ(d["halted"], "1");
      EXPECT_EQ(d["tstates"], "31234");
      EXPECT_EQ(d["ULA"], "15");  // the port FE latch, hexadecimal
      EXPECT_EQ(d["ram_page_5"], Sha1(m.GetRAMPagePointer(5), kSZXPageSize));
      if (model == Model::spectrum_48k) {
        EXPECT_EQ(d["ram_page_2"], Sha1(m.GetRAMPagePointer(2), kSZXPageSize));
        EXPECT_EQ(d["ram_page_0"], Sha1(m.GetRAMPagePointer(0), kSZXPageSize));
      }
    }
  }
}

// libspectrum rewrites our file as its own SZX, directly and by way of a
// version-3 .z80 and a .sna; we read each back and find the machine we saved
// (the .z80 path may shift the T-state count by one, its known convention;
// the .sna keeps no T-states, MEMPTR or halted state at all).
TEST(SZXOracle, WeReadLibspectrumsFiles) {
  VELV_REQUIRE_TOOL("snapconv");
  TestHost host;
  const auto dir = velvtest::MakeTempDir();
  Speccy48& m = host.Make(Model::spectrum_48k);
  ScrambleSpectrum48(m, 21);
  m.GetZ80().Halted = false;
  m.GetZ80().IFF2 = 1;
  const std::vector<uint8_t> ram = m.GetRAM();
  const CpuState z = Cpu(m.GetZ80());
  const uint8_t border = m.GetLastPortFEWrite() & 7;
  const auto ours = dir / "ours.szx";
  ASSERT_EQ(utils::WriteFileBytes(ours, Save(host)), Status::ok);

  struct Route {
    const char* via;  // intermediate extension, or empty
    bool tstates;     // the route keeps the T-state count (to within one)
  };
  for (const Route& route : {Route{"", true}, Route{"z80", true}, Route{"sna", false}}) {
    SCOPED_TRACE(route.via);
    auto from = ours;
    if (*route.via) {
      const auto mid = dir / (std::string("mid.") + route.via);
      ASSERT_EQ(velvtest::RunCommand("snapconv '" + ours.string() + "' '" + mid.string() + "'"), 0);
      from = mid;
    }
    const auto theirs = dir / "theirs.szx";
    for (const char* option : {"-c", "-n"}) {
      ASSERT_EQ(velvtest::RunCommand(std::string("snapconv ") + option + " '" + from.string() + "' '" +
                                     theirs.string() + "'"),
                0);
      std::vector<uint8_t> bytes;
      ASSERT_EQ(utils::ReadFileBytes(theirs, bytes, 0, false), Status::ok);
      ASSERT_EQ(Read(host, bytes), Status::ok);
      const Speccy48& back = *host.speccy();
      const CpuState b = Cpu(back.GetZ80());
      std::vector<uint8_t> backRAM = back.GetRAM();
      EXPECT_EQ(back.GetModel(), static_cast<int32_t>(Model::spectrum_48k));
      EXPECT_EQ(b.af, z.af);
      EXPECT_EQ(b.bc, z.bc);
      EXPECT_EQ(b.de, z.de);
      EXPECT_EQ(b.hl2, z.hl2);
      EXPECT_EQ(b.ix, z.ix);
      EXPECT_EQ(b.iy, z.iy);
      EXPECT_EQ(b.i, z.i);
      EXPECT_EQ(b.r, z.r);
      EXPECT_EQ(b.iff1, z.iff1);
      EXPECT_EQ(b.im, z.im);
      EXPECT_EQ(b.pc, z.pc);
      EXPECT_EQ(b.sp, z.sp);
      if (std::string(route.via) == "sna") {
        // A .sna keeps PC on the stack: the two bytes below SP hold it.
        const size_t at = static_cast<size_t>(z.sp - 2 - 0x4000);
        EXPECT_EQ(backRAM[at], z.pc & 0xFF);
        EXPECT_EQ(backRAM[at + 1], z.pc >> 8);
        backRAM[at] = ram[at];
        backRAM[at + 1] = ram[at + 1];
      } else if (!*route.via) {
        EXPECT_EQ(b.wz, z.wz);
      }
      EXPECT_EQ(backRAM, ram);
      if (route.tstates) {
        EXPECT_LE(std::abs(static_cast<int64_t>(b.tstates) - static_cast<int64_t>(z.tstates)), 1);
      }
      EXPECT_EQ(back.GetLastPortFEWrite() & 7, border);
    }
  }
}

}  // namespace
