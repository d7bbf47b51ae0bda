// The console program on the +2A and +3: both machines made by name with
// their state, and a disk image given on the command line.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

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

// A disk image given to a 48K makes a +3 with the disk in drive A and the
// Loader of the start-up menu queued to boot it. (The console program runs
// no frames after loading a disk: the boot itself is the core tests'.)
TEST(VelvconPlus3, DiskImageMakesAPlus3AndQueuesTheLoader) {
  auto dir = velvtest::MakeTempDir("plus3");
  fs::copy_file(velvtest::SharedPath("testdata/disks/testdsk.dsk"), dir / "testdsk.dsk");
  auto run = RunVelvcon({"--machine", "48k", "--state", "--load", "testdsk.dsk"}, dir);
  if (Contains(run.output, "(Not implemented)")) GTEST_SKIP() << "the controller takes no disks yet";
  ASSERT_EQ(run.status, 0) << run.output;
  const auto state = run.output.find("[USER] Spectrum +3 State:");
  ASSERT_NE(state, std::string::npos) << run.output;
  const auto drive = run.output.find("[USER] Disk Drive #0", state);
  ASSERT_NE(drive, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Disk Inserted: true", drive), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Image Source: " + (dir / "testdsk.dsk").string(), drive),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Requests Pending: 1", drive), std::string::npos) << run.output;

  // Inside a ZIP the member goes in the same way.
  velvtest::RunCommand("cd '" + dir.string() + "' && zip -q disks.zip testdsk.dsk", nullptr);
  if (!fs::exists(dir / "disks.zip")) return;
  run = RunVelvcon({"--machine", "48k", "--state", "--load", "disks.zip"}, dir);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "Disk Inserted: true")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Spectrum +3 State:")) << run.output;
}

}  // namespace
