// Recordings kept in the database: changed parts only, stale rows, rows of
// unknown types, and failures.

#include <gtest/gtest.h>

#include "core/database/sqlite_db.h"
#include "core/database/trevix3.h"
#include "core/rzx/rzx_generator.h"
#include "core/rzx/rzx_serialiser.h"
#include "rzx_test_support.h"

namespace {

// Saves recordings made on a running 48K host to a fresh database and reads them back, checking
// rows, ids and statuses. SetUp opens the database in a temporary folder, Record drives the host's
// generator through start, rollback points and stop, and a short-lived RZXSerialiser then moves
// the parts between that generator and db. Rows are counted with plain SQL, so the tests see what
// was stored and not merely what the serialiser reports.
class RZXSerialiserTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Make48K();
    host->SetPaused(false);
    for (int i = 0; i < 5; ++i) host->UpdateNow();
    db.SetStorageMode(1);
    db.SetDatabasePath(velvtest::MakeTempDir("db") / "Velvane.sqlite");
    ASSERT_TRUE(db.OpenDatabase());
    db.SetOpen(true);
  }
  RZXGenerator& gen() { return host->Recording().GetRZXGenerator(); }
  // Runs frames * (rollbacks + 1) frames, with a rollback point between the runs but none after
  // the last: Record(4, 2) gives 12 frames and 2 points.
  void Record(int frames, int rollbacks) {
    ASSERT_EQ(gen().StartRecording(), Status::ok);
    for (int r = 0; r <= rollbacks; ++r) {
      for (int i = 0; i < frames; ++i) host->UpdateNow();
      if (r < rollbacks) {
        ASSERT_EQ(gen().AddRollbackPoint(), Status::ok);
      }
    }
    ASSERT_EQ(gen().StopRecording(), Status::ok);
  }
  // n starts at -1, which no COUNT(*) can give, so a query that leaves it untouched doesn't pass
  // for an empty table.
  int32_t Count(const char* sql) {
    int32_t n = -1;
    db.GetDatabase().QueryInt(sql, n);
    return n;
  }
  Trevix3 db;
};

TEST_F(RZXSerialiserTest, SavesChangedPartsAndRestores) {
  Record(4, 2);
  // The apostrophe would end an SQL text literal early if it went in unescaped, so the name that
  // comes back tests the quoting too.
  gen().SetCreator("It's me");
  const size_t parts = gen().GetParts().size();
  ASSERT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::ok);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rzxpart;"), static_cast<int32_t>(parts));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob WHERE blb_type=1;"), static_cast<int32_t>(parts));
  // Row counts alone would not show a rewrite; a part stored again under a new, higher blob id
  // would raise this maximum.
  const int32_t blobs = Count("SELECT MAX(blb_id) FROM blob;");

  ASSERT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::ok);
  EXPECT_EQ(Count("SELECT MAX(blb_id) FROM blob;"), blobs) << "nothing changed, nothing written";

  // A rollback to the second snapshot drops the parts after it.
  ASSERT_EQ(gen().Rollback(2), Status::ok);
  (void)gen().StopRecording();
  ASSERT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::ok);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rzxpart;"), static_cast<int32_t>(gen().GetParts().size()));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob WHERE blb_type=1;"), static_cast<int32_t>(gen().GetParts().size()));

  // Snapshots are compared byte for byte, frames by their number. The snapshot of every part is
  // dereferenced, whatever its type.
  std::vector<std::tuple<int32_t, RZXPartType, size_t, std::vector<uint8_t>>> before;
  for (const RZXPart& p : gen().GetParts())
    before.emplace_back(p.id, p.type, p.frames.size(), p.snapshot->GetData());
  const int32_t nextId = gen().GetParts().back().id + 1;

  MachineHost other;
  ASSERT_EQ(RZXSerialiser(db, other.Recording().GetRZXGenerator()).RestoreFromDatabase(), Status::ok);
  RZXGenerator& restored = other.Recording().GetRZXGenerator();
  EXPECT_EQ(restored.GetCreator(), "It's me");
  EXPECT_EQ(restored.GetNextPartId(), nextId) << "the last stored id + 1";
  EXPECT_FALSE(restored.IsChanged());
  std::vector<std::tuple<int32_t, RZXPartType, size_t, std::vector<uint8_t>>> after;
  for (const RZXPart& p : restored.GetParts()) {
    after.emplace_back(p.id, p.type, p.frames.size(), p.snapshot->GetData());
    EXPECT_FALSE(p.needsSaving);
    if (p.type == RZXPartType::Snapshot) {
      EXPECT_EQ(p.snapshot->GetDisplayPath(), "dummy.szx");
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_TRUE(restored.Validate(true));
}

TEST_F(RZXSerialiserTest, EmptyRecordingClearsTheRows) {
  Record(3, 0);
  ASSERT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::ok);
  gen().DeleteRecording();
  ASSERT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::ok);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rzxpart;"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM blob WHERE blb_type=1;"), 0);
  // Empty tables are a valid recording without parts, not an error, and numbering starts again at
  // 1.
  ASSERT_EQ(RZXSerialiser(db, gen()).RestoreFromDatabase(), Status::ok);
  EXPECT_TRUE(gen().GetParts().empty());
  EXPECT_EQ(gen().GetNextPartId(), 1);
}

TEST_F(RZXSerialiserTest, UnknownRowTypesAreSkipped) {
  Record(3, 0);
  ASSERT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::ok);
  const size_t parts = gen().GetParts().size();
  ASSERT_EQ(db.GetDatabase().Execute("INSERT INTO rzxpart VALUES (7, 50, 'x', 0, 0, -1, 0);"), 0);
  ASSERT_EQ(RZXSerialiser(db, gen()).RestoreFromDatabase(), Status::ok);
  EXPECT_EQ(gen().GetParts().size(), parts);
  // The skipped row still reserves its id: 50 + 1 = 51, so a part recorded next cannot collide
  // with it.
  EXPECT_EQ(gen().GetNextPartId(), 51);
}

TEST_F(RZXSerialiserTest, FailuresAreReported) {
  Record(3, 0);
  ASSERT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::ok);
  // A missing blob fails the whole restore with an empty recording.
  ASSERT_EQ(db.GetDatabase().Execute("DELETE FROM blob WHERE blb_id=(SELECT MAX(rzp_blobid) FROM rzxpart);"), 0);
  // Only one blob is gone, yet no part is kept: the caller gets the whole recording or none of it.
  EXPECT_EQ(RZXSerialiser(db, gen()).RestoreFromDatabase(), Status::database_error);
  EXPECT_TRUE(gen().GetParts().empty());

  // Without an open database nothing can be kept: that is an error.
  Record(2, 0);
  db.CloseDatabase();
  EXPECT_EQ(RZXSerialiser(db, gen()).SaveToDatabase(), Status::database_error);
  EXPECT_TRUE(gen().IsChanged()) << "the next save writes the same parts";
}

}  // namespace
