/*
 * Turns a disk under a drive's head one sector at a time and checks which ID passes and when the
 * index hole comes round, then checks the drive's state text. The position is kept in sectorIndex
 * and overIndexHole, which carry over from one RotateDisk call to the next. A call made over the
 * hole just leaves it; a later one delivers the ID at sectorIndex and moves on, and the last
 * sector wraps the index to 0 and sets the hole again. A track of n sectors therefore takes n + 1
 * calls per revolution. DriveWith builds the disk image in memory, and Rotate packs the outcome of
 * a single call.
 */
#include "core/storage/floppy_drive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_log.h"
#include "disk_test_support.h"
#include "dsk_builder.h"

using namespace dsktest;

namespace {

struct Step {
  bool hole;
  bool found;
  int r;  // R of the delivered ID, -1 for none
};

// The outputs start with values a correct call has to replace: found is true and the ID bytes are
// 0xEE. R is the third ID byte and is taken just when an ID was delivered.
Step Rotate(FloppyDrive& drive, int32_t logLevel = 0) {
  uint8_t id[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  bool found = true;
  const bool hole = drive.RotateDisk(id, found, logLevel);
  return {hole, found, found ? id[2] : -1};
}

// The count is the number of cylinders and goes with the tracks given, on one side. A failed load
// is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
FloppyDrive DriveWith(const std::vector<TrackSpec>& tracks, uint8_t count) {
  FloppyDrive drive(0);
  EXPECT_EQ(LoadBytes(drive.disk, BuildExtended(count, 1, tracks)), Status::ok);
  return drive;
}

TEST(FloppyDriveRotation, NineSectorsTakeTenSteps) {
  FloppyDrive drive = DriveWith({PlainTrack(0, 0, 9)}, 1);
  ASSERT_TRUE(drive.overIndexHole);
  for (int revolution = 0; revolution < 2; ++revolution) {
    SCOPED_TRACE(revolution);
    Step first = Rotate(drive);  // off the hole: nothing
    EXPECT_FALSE(first.hole);
    EXPECT_FALSE(first.found);
    for (int k = 0; k < 9; ++k) {
      const Step s = Rotate(drive);
      EXPECT_TRUE(s.found);
      EXPECT_EQ(s.r, k + 1);
      // The ninth sector arrives in the same step that reaches the hole, so found and hole are
      // both true there.
      EXPECT_EQ(s.hole, k == 8) << k;
    }
    EXPECT_EQ(drive.sectorIndex, 0);
    EXPECT_TRUE(drive.overIndexHole);
  }
  // The whole ID comes through.
  drive.disk.trackList[0].sectors[0].ST1 = 0x20;
  drive.disk.trackList[0].sectors[0].ST2 = 0x40;
  // This step leaves the hole, so the following one delivers the first sector. Its six bytes are
  // C, H, R, N, ST1 and ST2.
  Rotate(drive);
  uint8_t id[6] = {};
  bool found = false;
  drive.RotateDisk(id, found);
  EXPECT_EQ(std::vector<int>(id, id + 6), (std::vector<int>{0, 0, 1, 2, 0x20, 0x40}));
}

TEST(FloppyDriveRotation, NothingUnderTheHeadReadsAsTheHoleAndDoesNotMove) {
  FloppyDrive empty(1);
  FloppyDrive other = DriveWith({PlainTrack(0, 0, 9)}, 1);
  other.headPosition = 5;  // a cylinder the disk does not have
  TrackSpec blank;
  blank.sectorCount = 0;
  FloppyDrive noSectors = DriveWith({blank}, 1);
  // No disk, no such cylinder and a track without sectors must all act alike. The odd starting
  // state, index 3 and off the hole, shows that the position is left untouched.
  for (FloppyDrive* drive : {&empty, &other, &noSectors}) {
    drive->sectorIndex = 3;
    drive->overIndexHole = false;
    for (int k = 0; k < 3; ++k) {
      const Step s = Rotate(*drive);
      EXPECT_TRUE(s.hole);
      EXPECT_FALSE(s.found);
    }
    EXPECT_EQ(drive->sectorIndex, 3);
    EXPECT_FALSE(drive->overIndexHole);
  }
}

TEST(FloppyDriveRotation, DeclaredSectorsMissingFromTheListStillPass) {
  TrackSpec t = PlainTrack(0, 0, 2);
  t.sectorCount = 2;
  FloppyDrive drive = DriveWith({t}, 1);
  // Raised after loading, so that the list itself keeps its two entries. The revolution follows
  // the declared count: steps three and four pass without an ID, and the fourth reaches the hole.
  drive.disk.trackList[0].sectorCount = 4;  // four declared, two listed
  EXPECT_FALSE(Rotate(drive).found);
  EXPECT_EQ(Rotate(drive).r, 1);
  EXPECT_EQ(Rotate(drive).r, 2);
  Step third = Rotate(drive);
  EXPECT_FALSE(third.found);
  EXPECT_FALSE(third.hole);
  EXPECT_EQ(drive.sectorIndex, 3);
  Step fourth = Rotate(drive);
  EXPECT_FALSE(fourth.found);
  EXPECT_TRUE(fourth.hole);
  EXPECT_EQ(drive.sectorIndex, 0);
}

TEST(FloppyDriveRotation, IndexLeftOverFromALongerTrackGoesToTheHole) {
  FloppyDrive drive = DriveWith({PlainTrack(0, 0, 9), PlainTrack(1, 0, 3)}, 2);
  drive.headPosition = 1;
  // Index 7 lies past the three sectors of this track. One step without an ID puts the drive at
  // the hole with index 0, and normal rotation resumes from there.
  drive.sectorIndex = 7;
  drive.overIndexHole = false;
  const Step s = Rotate(drive);
  EXPECT_TRUE(s.hole);
  EXPECT_FALSE(s.found);
  EXPECT_EQ(drive.sectorIndex, 0);
  EXPECT_TRUE(drive.overIndexHole);
  EXPECT_FALSE(Rotate(drive).hole);
  EXPECT_EQ(Rotate(drive).r, 1);
}

TEST(FloppyDriveRotation, VerboseLevelLogsEachStep) {
  velvtest::LogCapture log({"FLPD"});
  FloppyDrive drive = DriveWith({PlainTrack(0, 0, 1)}, 1);
  // This silent step at level 2 also takes the disk off the hole. The logged step then passes the
  // only sector, which is why it reports index 0 and the hole.
  Rotate(drive, 2);
  EXPECT_TRUE(log.Lines().empty());
  Rotate(drive, 3);
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"[FLPD] RotateDisk",
                                      "[FLPD] Rotating disk. New sector = 0. Over hole? true"}));
}

TEST(FloppyDriveState, DumpAndLogOfDriveTwo) {
  FloppyDrive drive(2);
  drive.head = 1;
  drive.headPosition = 12;
  std::vector<std::string> lines;
  drive.GetStateText(lines);
  const std::vector<std::string> expected = {"-------------",
                                             "Disk Drive #2",
                                             "-------------",
                                             "      Current Head: 1",
                                             "     Head Position: 12",
                                             " Max Head Position: 79",
                                             "   Over Index Hole: true",
                                             "     Disk Inserted: false"};
  EXPECT_EQ(lines, expected);

  velvtest::LogCapture log({"FLPD"});
  drive.LogStateText();  // logged whatever the level
  std::vector<std::string> logged;
  for (const auto& line : expected) logged.push_back("[FLPD] " + line);
  EXPECT_EQ(log.Lines(), logged);
}

}  // namespace
