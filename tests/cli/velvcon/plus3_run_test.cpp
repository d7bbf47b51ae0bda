// The console program on the +2A and +3: both machines made by name with
// their state, and a disk image given on the command line booted headless
// through the +3's Loader.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/foundations/data_source.h"
#include "core/models/spectrum/ula_timing.h"
#include "core/snapshot/snapshot_image.h"
#include "core/snapshot/szx_codec.h"
#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

// The text of the screen a saved state shows, read against the character
// set of the 48 BASIC ROM (+3 ROM 3).
std::string ScreenOfSnapshot(const fs::path& file) {
  const std::vector<uint8_t> bytes = velvtest::ReadFileBytes(file);
  SnapshotImage image;
  SnapshotDecodeListener listener;
  if (szxcodec::Decode(bytes.data(), bytes.size(), image, listener) != Status::ok) return {};
  const uint8_t page = image.port7FFD && (*image.port7FFD & 0x08) ? 7 : 5;
  const auto found = image.ram.find(page);
  if (found == image.ram.end() || found->second.size() < 0x1B00) return {};
  const std::vector<uint8_t>& screen = found->second;
  const std::vector<uint8_t> rom = velvtest::ReadFileBytes(velvtest::SharedPath("roms/plus3-40-3.rom"));
  if (rom.size() < 0x4000) return {};
  std::string text;
  for (uint32_t row = 0; row < 24; ++row) {
    for (uint32_t col = 0; col < 32; ++col) {
      char shown = '?';
      for (uint32_t ch = 32; ch < 128 && shown == '?'; ++ch) {
        bool same = true;
        for (uint32_t k = 0; k < 8 && same; ++k) {
          same = screen[ula::LineOffset(row * 8 + k) + col] == rom[0x3D00 + (ch - 32) * 8 + k];
        }
        if (same) shown = static_cast<char>(ch);
      }
      text += shown;
    }
    text += '\n';
  }
  return text;
}

TEST(VelvconPlus3, BothModelsAreMadeByName) {
  auto dir = velvtest::MakeTempDir("plus3");
  struct Case {
    const char* machine;
    const char* created;
    bool drives;
  };
  for (const Case& c : {Case{"plus3", "Creating ZX Spectrum +3", true},
                        Case{"plus2a", "Creating ZX Spectrum +2A", false}}) {
    SCOPED_TRACE(c.machine);
    auto run = RunVelvcon({"--machine", c.machine, "--timeout", "2", "--state"}, dir);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, c.created)) << run.output;
    EXPECT_TRUE(Contains(run.output, "Spectrum +3 State:")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Paging mode: Normal")) << run.output;
    EXPECT_TRUE(Contains(run.output, "Port $7FFD disabled: false")) << run.output;
    EXPECT_EQ(Contains(run.output, "Disk Inserted"), c.drives) << run.output;
  }
}

TEST(VelvconPlus3, DiskImageBootsThroughTheLoader) {
  auto dir = velvtest::MakeTempDir("plus3");
  fs::copy_file(velvtest::SharedPath("testdata/disks/testdsk.dsk"), dir / "testdsk.dsk");
  auto run = RunVelvcon({"--machine", "48k", "--timeout", "40", "--save", "end.szx", "testdsk.dsk"}, dir);
  if (Contains(run.output, "(Not implemented)")) GTEST_SKIP() << "the controller takes no disks yet";
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Creating ZX Spectrum +3")) << run.output;
  ASSERT_TRUE(fs::exists(dir / "end.szx")) << run.output;
  const std::string screen = ScreenOfSnapshot(dir / "end.szx");
  EXPECT_NE(screen.find("RUN PROGRAM OK"), std::string::npos) << screen << run.output;
}

}  // namespace
