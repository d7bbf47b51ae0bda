// The placeholder machine of the preview hosts.

#include <gtest/gtest.h>

#include <filesystem>

#include "app_services.h"
#include "core/database/config.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary base folder, so the States folder exists only where a test
// creates it.
class PlaceholderServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = velvtest::MakeTempDir("base");
    // The link lets a machine find its ROMs under the temporary base without copying them.
    fs::create_directory_symlink(velvtest::SharedDir() / "roms", base / "Roms");
    FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    Config::Get().SetDefaults();
  }
  void TearDown() override {
    // The base folder sits in a process-wide singleton, so it has to be put back for later tests;
    // without the variable it stays on the temporary folder.
    if (const char* home = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(home, AppMode::Development);
    }
  }
  fs::path base;
};

TEST_F(PlaceholderServiceTest, LoadsOnceWhileRemembered) {
  fs::create_directories(base / "States");
  fs::copy_file(VELV_PLACEHOLDER_PATH, base / "States" / "nosnapshot.szx");
  MachineHost host;
  fs::path remembered;
  LoadNoSnapshotPlaceholder(host, remembered, true);
  EXPECT_EQ(remembered, base / "States" / "nosnapshot.szx");
  ASSERT_NE(host.GetMachine(), nullptr);
  // $F3 at $8000 marks a fresh load: the test overwrites it with 0 and watches whether a later
  // call brings it back.
  EXPECT_EQ(host.GetMachine()->ReadByte(0x8000), 0xF3);
  // Remembered: not loaded again (the change stays).
  host.GetMachine()->WriteByte(0x8000, 0x00);
  LoadNoSnapshotPlaceholder(host, remembered, false);
  EXPECT_EQ(host.GetMachine()->ReadByte(0x8000), 0x00);
  // Forgotten: loaded again.
  remembered.clear();
  LoadNoSnapshotPlaceholder(host, remembered, false);
  EXPECT_EQ(host.GetMachine()->ReadByte(0x8000), 0xF3);
}

TEST_F(PlaceholderServiceTest, AMissingPlaceholderEmptiesThePathEachTime) {
  MachineHost host;
  // No States folder exists here. The first call has to clear a non-empty path, the second has to
  // leave an empty one empty.
  fs::path remembered = "/somewhere/else.szx";
  LoadNoSnapshotPlaceholder(host, remembered, false);
  EXPECT_TRUE(remembered.empty());
  LoadNoSnapshotPlaceholder(host, remembered, false);
  EXPECT_TRUE(remembered.empty());
  EXPECT_EQ(host.GetMachine(), nullptr);
}

}  // namespace
