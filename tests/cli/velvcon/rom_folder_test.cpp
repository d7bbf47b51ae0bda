// The console program on a ROM folder that lacks a machine's ROM files: the
// 16K and 48K run on the free ROM found in its place, any other machine is
// refused with the missing files and the folder named, and the run fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_velvcon.h"

namespace fs = std::filesystem;
using velvcontest::Contains;
using velvcontest::RunVelvcon;

namespace {

// A base folder whose "Roms" holds only the free ROM; VELVANE_BASE names it
// for the child processes while the fixture lives.
class VelvconROMFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    VELV_REQUIRE_FILE(m_openSE);
    fs::create_directories(m_roms);
    fs::copy_file(m_openSE, m_roms / "opense.rom");
    setenv("VELVANE_BASE", (m_dir / "base").c_str(), 1);
  }

  const fs::path m_openSE = velvtest::SharedPath("roms/opense.rom");
  const fs::path m_dir = velvtest::MakeTempDir("roms");
  const fs::path m_roms = m_dir / "base" / "Roms";
  velvtest::EnvGuard m_base{"VELVANE_BASE"};
};

TEST_F(VelvconROMFolder, The16KAnd48KRunOnTheFreeROM) {
  // The sum of the ROM's bytes as the machine sees them, against the file's.
  unsigned sum = 0;
  for (unsigned char b : velvtest::ReadFileBytes(m_openSE)) sum += b;
  for (const char* machine : {"16k", "48k"}) {
    SCOPED_TRACE(machine);
    auto run = RunVelvcon({"--machine", machine, "--postscript",
                           "local s = 0 for a = 0, 16383 do s = s + velv.peek(a) end print('sum', s)"},
                          m_dir);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "[ROMC] The ROM file \"48.rom\" is missing: using the free "
                                     "replacement \"" + (m_roms / "opense.rom").string() +
                                         "\" in its place"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "[LUA ] sum\t" + std::to_string(sum) + "\n")) << run.output;
  }
}

// A ROM file of the wrong size is named for what is wrong with it, not as
// missing: the 48K says so as it takes the free ROM instead, the 128K as it
// is refused.
TEST_F(VelvconROMFolder, AROMFileOfTheWrongSizeIsSaidToBeSo) {
  const std::vector<unsigned char> part(8000, 0xF3);
  velvtest::WriteFileBytes(m_roms / "48.rom", part);
  velvtest::WriteFileBytes(m_roms / "128-0.rom", part);
  const std::string folder = "\"" + m_roms.string() + "\"";
  auto run = RunVelvcon({"--machine", "48k", "--state"}, m_dir);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "[ROMC] The ROM file \"48.rom\" is 8000 bytes long, where a 48K "
                                   "ROM is 16384 bytes: using the free replacement"))
      << run.output;
  EXPECT_FALSE(Contains(run.output, "missing")) << run.output;
  run = RunVelvcon({"--machine", "128k", "--state"}, m_dir);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] Unable to create the ZX Spectrum 128: the ROM file "
                                   "\"128-1.rom\" is missing from " + folder + ", and the ROM file "
                                   "\"128-0.rom\" in " + folder + " is 8000 bytes long, where a "
                                   "128K #0 ROM is 16384 bytes\n"))
      << run.output;
}

// A ROM file the user may not read is said to be so, not only that it
// could not be opened. Run as another user: root reads any file.
TEST_F(VelvconROMFolder, AROMFileTheUserMayNotReadIsSaidToBeSo) {
  if (geteuid() == 0 && !velvtest::HaveTool("setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  // Folders another user can reach: the test's own temporary folder is not.
  std::string name = "/tmp/velvrom.XXXXXX";
  ASSERT_NE(mkdtemp(name.data()), nullptr);
  const fs::path shared = name;
  for (const char* sub : {"", "home", "config", "base", "base/Roms"}) {
    fs::create_directories(shared / sub);
    fs::permissions(shared / sub, fs::perms::all);
  }
  fs::copy_file(m_openSE, shared / "base" / "Roms" / "opense.rom");
  velvtest::WriteFileBytes(shared / "base" / "Roms" / "zx81.rom", std::vector<unsigned char>(8192, 0));
  fs::permissions(shared / "base" / "Roms" / "zx81.rom", fs::perms::none);
  velvcontest::RunHow user;
  user.before = "export HOME=" + velvcontest::Quote((shared / "home").string()) +
                " VELVANE_BASE=" + velvcontest::Quote((shared / "base").string());
  if (geteuid() == 0) user.under = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  const auto run = velvcontest::RunVelvconHow(user, {"--machine", "zx81", "--state"}, shared, shared / "config");
  std::error_code ec;
  fs::remove_all(shared, ec);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "[USER] Unable to create the ZX81: the ROM file \"zx81.rom\" in \"" +
                                       (shared / "base" / "Roms").string() +
                                       "\" could not be opened (permission denied)\n"))
      << run.output;
}

TEST_F(VelvconROMFolder, OtherMachinesAreRefusedNamingTheFilesAndTheFolder) {
  const std::string folder = "\"" + m_roms.string() + "\"";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--machine", "128k", "--state"},
       "Unable to create the ZX Spectrum 128: the ROM files \"128-0.rom\" and \"128-1.rom\" are "
       "missing from " + folder},
      {{"--machine", "plus3", "--state"},
       "Unable to create the ZX Spectrum +3: the ROM files \"plus3-40-0.rom\", "
       "\"plus3-40-1.rom\", \"plus3-40-2.rom\" and \"plus3-40-3.rom\" are missing from " + folder},
      {{"--machine", "ace", "--state"},
       "Unable to create the Jupiter ACE: the ROM file \"ace.rom\" is missing from " + folder},
      // A file that needs another machine: its load fails the same way.
      {{"--machine", "48k", "--state", velvtest::SharedPath("testdata/zx81/printtrap_test.p").string()},
       "Unable to create the ZX81: the ROM file \"zx81.rom\" is missing from " + folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    auto run = RunVelvcon(c.args, m_dir);
    EXPECT_EQ(run.status, 1) << run.output;
    // Said to the user, not only logged.
    EXPECT_TRUE(Contains(run.output, "[USER] " + c.message + "\n")) << run.output;
    // Nothing ran on a ROM of 0xFF bytes.
    EXPECT_FALSE(Contains(run.output, "[USER] Z80")) << run.output;
  }
}

}  // namespace
