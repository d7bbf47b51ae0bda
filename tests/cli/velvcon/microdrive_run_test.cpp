// The console program given a microdrive cartridge: it attaches an Interface 1
// to the 48K, puts the cartridge in unit 1 and queues RUN. (Like a disk, a
// cartridge starts no frames of its own: the ROM's loading is the core
// tests'.)

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;
using velvcontest::StoreSetting;

namespace {

void ExpectCartridgeInUnit1(const velvcontest::Run& run) {
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[MDRV] The cartridge ")) << run.output;
  EXPECT_TRUE(Contains(run.output, " contains 10 sectors")) << run.output;
  const auto iface = run.output.find("[USER] ZX Interface 1");
  ASSERT_NE(iface, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Microdrive #1 - Has Power: false, Has Cart: true", iface), std::string::npos)
      << run.output;
  EXPECT_TRUE(Contains(run.output, "ZXIF1 R/O")) << run.output;
  EXPECT_TRUE(Contains(run.output, "Requests Pending: 1")) << run.output;  // RUN
}

TEST(VelvconMicrodrive, CartridgeAttachesAnInterface1AndGoesIntoUnit1) {
  const fs::path source = velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr");
  VELV_REQUIRE_FILE(source);
  auto dir = velvtest::MakeTempDir("mdr");
  fs::copy_file(source, dir / "testmicrodrive.mdr");
  fs::permissions(dir / "testmicrodrive.mdr", fs::perms::owner_write, fs::perm_options::add);
  ExpectCartridgeInUnit1(RunVelvcon({"--machine", "48k", "--state", "--load", "testmicrodrive.mdr"}, dir));

  // Inside a ZIP the member goes in the same way.
  velvtest::RunCommand("cd '" + dir.string() + "' && zip -q carts.zip testmicrodrive.mdr", nullptr);
  if (!fs::exists(dir / "carts.zip")) GTEST_SKIP() << "zip is not available";
  ExpectCartridgeInUnit1(RunVelvcon({"--state", "--load", "carts.zip"}, dir));
  // The image is unchanged: nothing was written back.
  EXPECT_EQ(velvtest::ReadFileBytes(dir / "testmicrodrive.mdr"), velvtest::ReadFileBytes(source));
}

TEST(VelvconMicrodrive, AFileThatIsNoCartridgeFails) {
  auto dir = velvtest::MakeTempDir("mdr");
  velvtest::WriteFileText(dir / "short.mdr", "too short to hold a sector");
  auto run = RunVelvcon({"--machine", "48k", "--load", "short.mdr"}, dir);
  EXPECT_NE(run.status, 0) << run.output;
}

// The Interface 1 a cartridge brings has the number of units the settings
// ask for; a machine made again for the cartridge (the ZX81 takes no
// Interface 1) keeps the peripheral named for the run.
TEST(VelvconMicrodrive, InterfaceHasTheUnitsOfTheSettingsAndTheRunKeepsItsPeripheral) {
  const fs::path source = velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr");
  VELV_REQUIRE_FILE(source);
  auto dir = velvtest::MakeTempDir("mdr");
  auto config = velvtest::MakeTempDir("config");
  fs::copy_file(source, dir / "testmicrodrive.mdr");
  ASSERT_EQ(RunVelvcon({"--machine", "48k", "--state"}, dir, config).status, 0);
  ASSERT_NO_FATAL_FAILURE(StoreSetting(config, "IF1Microdrives", int32_t{8}));
  auto run = RunVelvcon({"--machine", "zx81", "--peripheral", "zx_printer", "--state", "--load",
                         "testmicrodrive.mdr"},
                        dir, config);
  ASSERT_EQ(run.status, 0) << run.output;
  const auto iface = run.output.find("[USER] ZX Interface 1");
  ASSERT_NE(iface, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Microdrive #1 - Has Power: false, Has Cart: true", iface),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Microdrive #8 - ", iface), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Microdrive #9 - ", iface), std::string::npos) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] ZX Printer")) << run.output;
}

}  // namespace
