// 128K and +2 snapshots checked against libspectrum's tools, run as
// separate processes: snapdump shows what libspectrum reads from our SZX,
// .z80 and .sna files, and snapconv rewrites them as its own files of the
// same format for our readers.

#include <gtest/gtest.h>

#include <cstdio>

#include "snapdump.h"
#include "snapshot128_support.h"
#include "test_support.h"

namespace {

using namespace snap128test;
using szxtest::TestHost;
using velvtest::SnapDumpHex;

// Turns the bytes into the text snapdump prints for the sound chip: two upper-case hex digits
// each, register 0 first, single spaces between and none at the ends. {0x0A, 0xFF, ...} begins "0A
// FF".
std::string Registers(const std::array<uint8_t, 16>& registers) {
  std::string text;
  for (uint8_t value : registers) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", value);
    if (!text.empty()) text += ' ';
    text += pair;
  }
  return text;
}

TEST(Snapshot128Oracle, LibspectrumAgreesOnPagingSoundAndMemory) {
  VELV_REQUIRE_TOOL("snapdump");
  VELV_REQUIRE_TOOL("snapconv");
  TestHost host;
  // A host of its own for the files read back, so that loading does not replace the machine in the
  // first host, which m still refers to in the last comparisons.
  TestHost reader;
  const auto dir = velvtest::MakeTempDir("snap128oracle");
  struct Case {
    Model model;
    Format format;
    // Bits 0 to 2 name the page at 0xC000, bit 3 the second screen, bit 4 the ROM and bit 5 the
    // lock. 0x3A is page 2, screen 7, ROM 1 and locked; 0x0D is page 5, which a .sna holds twice.
    uint8_t port;
    const char* machine;  // as snapdump names it
  };
  // libspectrum takes every 128K .sna for a Pentagon; the layout is the same.
  const Case cases[] = {
      {Model::spectrum_128k, Format::szx, 0x1B, "Spectrum 128K"},
      {Model::spectrum_plus2, Format::szx, 0x3D, "Spectrum +2"},
      {Model::spectrum_128k, Format::z80, 0x3A, "Spectrum 128K"},
      {Model::spectrum_plus2, Format::z80, 0x06, "Spectrum +2"},
      {Model::spectrum_128k, Format::sna, 0x13, "Pentagon 128K"},
      {Model::spectrum_plus2, Format::sna, 0x0D, "Pentagon 128K"},
  };
  // Runs on over the whole table, 301 to 312, so no two runs share their RAM contents. The
  // selected register, seed % 16, goes 13, 14, 15 and then 0 to 8.
  uint32_t seed = 300;
  for (const Case& c : cases) {
    // A .sna has no compressed form, so its second pass differs from the first by the seed alone.
    for (bool compress : {true, false}) {
      SCOPED_TRACE(std::string(Extension(c.format)) + " " + c.machine + " 7FFD " +
                   std::to_string(c.port) + (compress ? " compressed" : " plain"));
      Speccy128& m = Make(host, c.model);
      ++seed;
      Prepare(m, seed, c.port, static_cast<uint8_t>(seed % 16));
      const PagedState ours = Paged(m);
      const auto path = dir / (std::string("ours.") + Extension(c.format));
      velvtest::WriteFileBytes(path, Save(host, c.format, compress));

      auto dump = velvtest::SnapDump(path);
      EXPECT_EQ(dump["machine"], c.machine);
      EXPECT_EQ(dump["PC"], SnapDumpHex(m.GetZ80().PC, 4));
      EXPECT_EQ(dump["SP"], SnapDumpHex(m.GetZ80().SP, 4));
      EXPECT_EQ(dump["128 mem"], SnapDumpHex(c.port, 2));
      for (int page = 0; page < 8; ++page) {
        // Both sides are SHA-1 sums of a whole 16K page, so a mismatch tells which page differs
        // but not where.
        EXPECT_EQ(dump["ram_page_" + std::to_string(page)], ours.pages[page]) << "page " << page;
      }
      if (c.format != Format::sna) {
        EXPECT_EQ(dump["AY"], SnapDumpHex(ours.aySelected, 2));
        EXPECT_EQ(dump["AY registers"], Registers(ours.ayRegisters));
      }

      // The same machine as libspectrum writes it, read back by us.
      const auto theirs = dir / (std::string("theirs.") + Extension(c.format));
      std::string out;
      // The tool's error output is folded into out, which is printed if the conversion fails.
      ASSERT_EQ(velvtest::RunCommand("snapconv '" + path.string() + "' '" + theirs.string() +
                                         "' 2>&1",
                                     &out),
                0)
          << out;
      const auto bytes = velvtest::ReadFileBytes(theirs);
      ASSERT_EQ(Load(reader, c.format, std::vector<uint8_t>(bytes.begin(), bytes.end())),
                Status::ok);
      auto& back = dynamic_cast<Speccy128&>(*reader.machine);
      const Model model = c.format == Format::sna ? Model::spectrum_128k : c.model;
      // The call is qualified because a locked machine's own GetModel answers 48K, which would
      // fail the runs with 0x3A and 0x3D.
      EXPECT_EQ(back.Machine::GetModel(), static_cast<int32_t>(model));
      const PagedState loaded = Paged(back);
      EXPECT_EQ(loaded.pages, ours.pages);
      EXPECT_EQ(loaded.port7FFD, ours.port7FFD);
      EXPECT_EQ(loaded.locked, ours.locked);
      EXPECT_EQ(loaded.screenPage, ours.screenPage);
      if (c.format != Format::sna) {
        EXPECT_EQ(loaded.aySelected, ours.aySelected);
        EXPECT_EQ(loaded.ayRegisters, ours.ayRegisters);
      }
      EXPECT_EQ(back.GetZ80().PC, m.GetZ80().PC);
      EXPECT_EQ(back.GetZ80().SP, m.GetZ80().SP);
    }
  }
}

}  // namespace
