// Breakpoints kept beside a snapshot: the host reads the side file after a
// snapshot loads from a plain file, only while the setting is on.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/snapshot/snapshot_auxiliary.h"
#include "host_fixture.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hosttest::HostTest;

class SideFileHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    dir = velvtest::MakeTempDir("side");
  }
  // The host's own setting for side files.
  void UseSideFiles(bool on) {
    velvtest::ChangeHostSettings(*host, [on](MachineSettings& s) { s.UseAuxSnapshotFiles = on; });
  }
  size_t VisibleBreakpoints() { return host->GetMachine()->Breakpoints().GetBreakpointIds().size(); }

  fs::path dir;
};

TEST_F(SideFileHostTest, LoadingASnapshotRestoresItsBreakpoints) {
  Machine& m = Make48K();
  Breakpoint b;
  b.address = 0x8000;
  b.text = "kept";
  ASSERT_NE(m.Breakpoints().AddBreakpoint(b), 0u);
  const fs::path snapshot = dir / "game.sna";
  ASSERT_EQ(host->SaveFile(snapshot, false), Status::ok);
  ASSERT_EQ(SnapshotAuxiliary::SaveToFile(GetAuxFilePath(snapshot), m), Status::ok);

  UseSideFiles(false);
  m.Breakpoints().DeleteAllBreakpoints();
  ASSERT_EQ(host->LoadFile(snapshot, false), Status::ok);
  EXPECT_EQ(VisibleBreakpoints(), 0u) << "the setting is off";

  UseSideFiles(true);
  ASSERT_EQ(host->LoadFile(snapshot, false), Status::ok);
  ASSERT_EQ(VisibleBreakpoints(), 1u);
  EXPECT_EQ(host->GetMachine()->Breakpoints().GetBreakpoints().front().text, "kept");

  // A broken side file is reported and the snapshot loads all the same.
  velvtest::WriteFileText(GetAuxFilePath(snapshot), "<SnapshotAuxiliary>");
  hosttest::HostLogCapture log("[SNPX] ");
  ASSERT_EQ(host->LoadFile(snapshot, false), Status::ok);
  EXPECT_TRUE(log.Contains("Unable to read the auxiliary file as an XML document"));
}

}  // namespace
