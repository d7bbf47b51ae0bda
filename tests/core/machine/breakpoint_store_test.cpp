// Breakpoints stored per model in the application database and read back
// into a new machine.

#include <gtest/gtest.h>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "machine_fixture.h"
#include "test_support.h"

namespace machinetest {
namespace {

// Writes one machine's breakpoints through the serialiser into a database file in a temporary
// directory, then reads them into a second machine and compares field by field. The database must
// be open and marked open before the serialiser gets its pointer. Of the three breakpoints
// written, only the plain one may return; the hidden and notSaved ones must not.
TEST(BreakpointStoreTest, StoredBreakpointsComeBackWithNewIdsAndRules) {
  FakeHostLink host;
  Trevix3 trevix;
  trevix.SetStorageMode(Trevix3::kStorageFile);
  trevix.SetDatabasePath(velvtest::MakeTempDir("breakpoints") / "Velvane.sqlite");
  ASSERT_TRUE(trevix.OpenDatabase());
  trevix.SetOpen(trevix.GetDatabase().HasHandle());
  Config config;
  ConfigSerialiser serialiser(config, &trevix.GetDatabase());

  TestMachine before{host};
  Breakpoint skipped;
  skipped.address = 0x1000;
  before.Breakpoints().AddBreakpoint(skipped);  // id 1, later deleted: ids do not carry over
  before.Breakpoints().DeleteAllBreakpoints();
  Breakpoint a;
  a.type = 2;
  a.address = 0x4000;
  a.mask = 0xFF00;
  a.ramPage = static_cast<RAMPage>(5);
  a.condition = "A::B";
  a.snippet = 3;
  a.text = "label";
  a.hitMode = 3;
  a.hitParameter = 4;
  // Saved disabled, so the reading machine must keep the entry but leave its type out of the type
  // mask, which the last check expects to be 0.
  a.enabled = false;
  a.oneShot = true;
  before.Breakpoints().AddBreakpoint(a);
  Breakpoint hidden;
  hidden.hidden = true;
  before.Breakpoints().AddBreakpoint(hidden);
  Breakpoint notSaved;
  notSaved.notSaved = true;
  before.Breakpoints().AddBreakpoint(notSaved);
  ASSERT_TRUE(before.Breakpoints().WriteStoredBreakpoints(serialiser, &trevix.GetDatabase()));
  // A successful write clears the modified flag that the earlier adds had set.
  EXPECT_FALSE(before.Breakpoints().AreBreakpointsModified());

  TestMachine after{host};
  // This entry takes id 1 here and is replaced by the read, so the stored breakpoint receives id
  // 2.
  Breakpoint stale;
  after.Breakpoints().AddBreakpoint(stale);
  after.Breakpoints().ReadStoredBreakpoints(serialiser);
  EXPECT_FALSE(after.Breakpoints().AreBreakpointsModified());
  ASSERT_EQ(after.Breakpoints().GetBreakpoints().size(), 1u);
  const Breakpoint& b = after.Breakpoints().GetBreakpoints()[0];
  EXPECT_EQ(b.id, 2u);  // the next id of the reading machine
  EXPECT_EQ(b.type, 2u);
  EXPECT_EQ(b.address, 0x4000);
  EXPECT_EQ(b.mask, 0xFF00);
  EXPECT_EQ(b.ramPage, static_cast<RAMPage>(5));
  EXPECT_EQ(b.rom, ROMType::any);
  EXPECT_EQ(b.condition, "A::B");
  EXPECT_EQ(b.snippet, 3u);
  EXPECT_EQ(b.text, "label");
  EXPECT_EQ(b.hitMode, 3);
  EXPECT_EQ(b.hitParameter, 4u);
  EXPECT_FALSE(b.enabled);
  EXPECT_TRUE(b.oneShot);
  EXPECT_EQ(after.Breakpoints().GetBreakpointTypeMask(), 0u);
}

}  // namespace
}  // namespace machinetest
