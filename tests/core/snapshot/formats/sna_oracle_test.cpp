// SNA files checked against libspectrum's tools, run in separate processes:
// snapdump shows what libspectrum reads from our files, and snapconv writes
// files of its own for our reader.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "core/snapshot/formats/snapshot_sna.h"
#include "sna_test_support.h"
#include "snapdump.h"
#include "test_support.h"

namespace {

using snaptest::Bytes;
using snaptest::HostScope;
using snatest::Host128;
using snatest::LoadSNA;
using snatest::Paged128;

using velvtest::SnapDump;

using velvtest::SnapDumpHex;
using velvtest::PageSha1;

// The register lines snapdump prints for a machine with the given SP.
std::map<std::string, std::string> ExpectedRegisters(const Speccy& m, uint16_t sp) {
  const velvz80::Z80& z = m.GetZ80();
  return {{"PC", SnapDumpHex(z.PC, 4)},     {"SP", SnapDumpHex(sp, 4)},
          {"AF", SnapDumpHex(z.AF.W, 4)},   {"AF'", SnapDumpHex(z.AF_.W, 4)},
          {"BC", SnapDumpHex(z.BC.W, 4)},   {"BC'", SnapDumpHex(z.BC_.W, 4)},
          {"DE", SnapDumpHex(z.DE.W, 4)},   {"DE'", SnapDumpHex(z.DE_.W, 4)},
          {"HL", SnapDumpHex(z.HL.W, 4)},   {"HL'", SnapDumpHex(z.HL_.W, 4)},
          {"IX", SnapDumpHex(z.IX.W, 4)},   {"IY", SnapDumpHex(z.IY.W, 4)},
          {"I", SnapDumpHex(z.I, 2)},       {"R", SnapDumpHex(z.GetR(), 2)},
          {"IFF2", std::to_string(z.IFF2)}, {"IM", std::to_string(z.InterruptMode)}};
}

void ExpectRegisters(const std::map<std::string, std::string>& dump,
                     const std::map<std::string, std::string>& expected) {
  for (const auto& [name, value] : expected) {
    auto it = dump.find(name);
    ASSERT_NE(it, dump.end()) << name;
    EXPECT_EQ(it->second, value) << name;
  }
}

TEST(SnaOracle, LibspectrumReadsOur48KFilesAndWeReadItsOwn) {
  VELV_REQUIRE_TOOL("snapdump");
  VELV_REQUIRE_TOOL("snapconv");
  HostScope scope;
  const auto dir = velvtest::MakeTempDir("snaoracle");
  std::mt19937 rng(1982);
  for (int round = 0; round < 3; ++round) {
    ASSERT_NE(scope.host.InstantiateMachine(Model::spectrum_48k), nullptr);
    Speccy48& m = *scope.host.Speccy();
    snatest::FillRandom(m.GetRAM().data(), m.GetRAM().size(), rng);
    snatest::RandomRegisters(m, rng);
    m.GetZ80().SP = static_cast<uint16_t>(0x5B00 + rng() % 0xA000);
    const auto registers = ExpectedRegisters(m, m.GetZ80().SP);

    SnapshotWriterSNA writer(scope.host);
    const Bytes ours = snatest::Written(writer);
    ASSERT_EQ(ours.size(), sna::kFile48K);
    const auto ourPath = dir / ("ours" + std::to_string(round) + ".sna");
    velvtest::WriteFileBytes(ourPath, ours);

    // What libspectrum reads from our file: the registers, PC popped, and
    // the three pages as the file holds them (the pushed PC included).
    auto dump = SnapDump(ourPath);
    EXPECT_EQ(dump["machine"], "Spectrum 48K");
    ExpectRegisters(dump, registers);
    EXPECT_EQ(dump["IFF1"], dump["IFF2"]);
    const uint8_t* ram = ours.data() + 27;
    EXPECT_EQ(dump["ram_page_5"], PageSha1(ram, 0x4000));
    EXPECT_EQ(dump["ram_page_2"], PageSha1(ram + 0x4000, 0x4000));
    EXPECT_EQ(dump["ram_page_0"], PageSha1(ram + 0x8000, 0x4000));

    // A file libspectrum writes, read by us. Its pages differ from ours in
    // one respect only: we clear the two stack bytes the PC was popped from.
    const auto theirPath = dir / ("theirs" + std::to_string(round) + ".sna");
    std::string out;
    ASSERT_EQ(velvtest::RunCommand("snapconv '" + ourPath.string() + "' '" + theirPath.string() +
                                       "' 2>&1",
                                   &out),
              0)
        << out;
    const auto theirDump = SnapDump(theirPath);
    const auto theirs = velvtest::ReadFileBytes(theirPath);
    ASSERT_EQ(LoadSNA(scope.host, Bytes(theirs.begin(), theirs.end())), Status::ok);
    Speccy48& loaded = *scope.host.Speccy();
    ExpectRegisters(theirDump, ExpectedRegisters(loaded, loaded.GetZ80().SP));
    Bytes memory = loaded.GetRAM();
    const uint16_t below = static_cast<uint16_t>(loaded.GetZ80().SP - 2);
    memory[below - 0x4000u] = static_cast<uint8_t>(loaded.GetZ80().PC);
    memory[below + 1u - 0x4000u] = static_cast<uint8_t>(loaded.GetZ80().PC >> 8);
    EXPECT_EQ(theirDump.at("ram_page_5"), PageSha1(memory.data(), 0x4000));
    EXPECT_EQ(theirDump.at("ram_page_2"), PageSha1(memory.data() + 0x4000, 0x4000));
    EXPECT_EQ(theirDump.at("ram_page_0"), PageSha1(memory.data() + 0x8000, 0x4000));
  }
}

TEST(SnaOracle, The128KLayoutAgreesWithLibspectrum) {
  VELV_REQUIRE_TOOL("snapdump");
  VELV_REQUIRE_TOOL("snapconv");
  HostScope scope;
  Host128 host;
  const auto dir = velvtest::MakeTempDir("snaoracle");
  std::mt19937 rng(128);
  for (uint8_t port : {uint8_t{0x13}, uint8_t{0x05}, uint8_t{0x02}, uint8_t{0x07}}) {
    ASSERT_NE(host.InstantiateMachine(Model::spectrum_128k), nullptr);
    Paged128& m = *host.Machine128();
    for (auto& p : m.pages) snatest::FillRandom(p.data(), p.size(), rng);
    snatest::RandomRegisters(m, rng);
    m.GetZ80().SP = static_cast<uint16_t>(rng());
    m.GetZ80().PC = static_cast<uint16_t>(rng());
    m.last7FFD = port;
    SnapshotWriterSNA writer(host);
    const Bytes file = snatest::Written(writer);
    const auto path = dir / ("p" + std::to_string(port) + ".sna");
    velvtest::WriteFileBytes(path, file);

    auto dump = SnapDump(path);
    // libspectrum takes every 128K SNA file for a Pentagon (the format came
    // from TR-DOS emulators); the layout is the same.
    EXPECT_EQ(dump["machine"], "Pentagon 128K") << int(port);
    ExpectRegisters(dump, ExpectedRegisters(m, m.GetZ80().SP));
    EXPECT_EQ(dump["128 mem"], SnapDumpHex(port, 2));
    for (int page = 0; page < 8; ++page) {
      EXPECT_EQ(dump["ram_page_" + std::to_string(page)], PageSha1(m.pages[page].data(), 0x4000))
          << int(port) << " page " << page;
    }

    // The same machine as libspectrum writes it, read back by us.
    const auto theirPath = dir / ("q" + std::to_string(port) + ".sna");
    std::string out;
    ASSERT_EQ(velvtest::RunCommand("snapconv '" + path.string() + "' '" + theirPath.string() +
                                       "' 2>&1",
                                   &out),
              0)
        << out;
    const auto pages = m.pages;
    const auto registers = snatest::SnaRegisters(m);
    const auto theirs = velvtest::ReadFileBytes(theirPath);
    ASSERT_EQ(LoadSNA(host, Bytes(theirs.begin(), theirs.end())), Status::ok);
    EXPECT_EQ(host.Machine128()->pages, pages);
    EXPECT_EQ(host.Machine128()->GetLast7FFD(), port);
    auto expected = registers;
    expected[14] = expected[15];
    EXPECT_EQ(snatest::SnaRegisters(*host.Machine128()), expected);
  }
}

}  // namespace
