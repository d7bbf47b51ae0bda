// Disk management: inserting, ejecting, saving and creating disks in the
// controller's drives, and the statuses that refuse them.
//
// The tests marked "needs the .dsk reader" load or save real files; they
// skip while DiskImage cannot read or write .dsk files yet.


#include <filesystem>

#include "fdc_fixture.h"
#include "test_support.h"
#include "zip_fixture.h"

namespace fdctest {
namespace {

using Bytes = std::vector<uint8_t>;
using velvtest::MakeZip;
namespace fs = std::filesystem;

// GTEST_SKIP returns from the function it stands in, so use this macro directly in a test body; in
// a helper it would leave only the helper. The do/while makes it a single statement that is fit
// for an unbraced if.
#define SKIP_WITHOUT_DSK_FILES(status)                                     \
  do {                                                                     \
    if ((status) == Status::not_implemented)                               \
      GTEST_SKIP() << "the .dsk reader and writer are not built yet";      \
  } while (0)

fs::path TestDisk() { return velvtest::SharedPath("testdata/disks/testdsk.dsk"); }

// Makes a new DataSource at each call. Two inserts of one path therefore share no object, and an
// in_use answer has to come from comparing names.
std::shared_ptr<DataSource> SourceFor(const fs::path& path) {
  return std::make_shared<DataSource>(path.string());
}

// A disk "in" a drive as if loaded from `path`, without reading a file.
void PretendLoaded(DiskImage& disk, const std::string& path) {
  // Sets just the source and the inserted flag, which is enough for the checks on names and
  // saving. Tracks and sectors stay as they were.
  disk.source = std::make_shared<DataSource>(path);
  disk.inserted = true;
}

TEST_F(FdcTest, UnitAboveThreeIsABadParameter) {
  EXPECT_EQ(fdc.CheckDiskAccess(4), Status::bad_param);
  EXPECT_EQ(fdc.InsertDisk(4, SourceFor(TestDisk())), Status::bad_param);
  EXPECT_EQ(fdc.EjectDisk(4), Status::bad_param);
  EXPECT_EQ(fdc.SaveDisk(4), Status::bad_param);
  EXPECT_EQ(fdc.CreateBlankDisk(4, true, true), Status::bad_param);
  // A refused call must leave the observers alone as well.
  EXPECT_TRUE(host.notifications.empty());
}

TEST_F(FdcTest, AccessCheck) {
  EXPECT_EQ(fdc.CheckDiskAccess(0), Status::ok);
  // A unit number can be valid and still have no drive behind it: that is not_found, whereas unit
  // 4 is bad_param.
  fdc.ConnectDrive(1, false);
  EXPECT_EQ(fdc.CheckDiskAccess(1), Status::not_found);
  EXPECT_EQ(fdc.InsertDisk(1, SourceFor(TestDisk())), Status::not_found);
  fdc.SetMotor(true);
  // A running motor alone makes the drive busy, even with no command in progress.
  EXPECT_EQ(fdc.CheckDiskAccess(0), Status::device_busy);
  EXPECT_EQ(fdc.InsertDisk(0, SourceFor(TestDisk())), Status::device_busy);
  // A unit still moving its head after the motor stopped.
  Write({0x0F, 0x00, 30});
  // With the motor off, the seek to cylinder 30 is the only thing left that can make the unit
  // busy.
  fdc.SetMotor(false);
  EXPECT_EQ(fdc.CheckDiskAccess(0), Status::device_busy);
  // Connects the drive afresh, so that the last check turns on the unfinished command and not on
  // the seek.
  fdc.ConnectDrive(0, true);
  // A command being collected.
  Write({0x46});
  // 0x46 is the first of nine bytes; the controller counts as busy from that first byte on.
  EXPECT_EQ(fdc.CheckDiskAccess(0), Status::device_busy);
}

TEST_F(FdcTest, ImageInUseComparesPathsExactly) {
  PretendLoaded(fdc.GetDrive(0).disk, "/disks/Game.dsk");
  EXPECT_EQ(fdc.IsImageInUse(1, "/disks/Game.dsk"), Status::in_use);
  // The unit asked for is left out of the comparison, so a drive's own image does not block it.
  EXPECT_EQ(fdc.IsImageInUse(0, "/disks/Game.dsk"), Status::ok);
  EXPECT_EQ(fdc.IsImageInUse(1, "/disks/game.dsk"), Status::ok);
  EXPECT_EQ(fdc.IsImageInUse(1, "/disks/Other.dsk"), Status::ok);
  // The source keeps its path here, yet the image is free again: only inserted disks count.
  fdc.GetDrive(0).disk.inserted = false;
  EXPECT_EQ(fdc.IsImageInUse(1, "/disks/Game.dsk"), Status::ok);
}

TEST_F(FdcTest, FailedInsertKeepsTheDiskInTheDrive) {
  DiskImage& disk = MakeDisk(0);
  const fs::path missing = velvtest::MakeTempDir("fdc") / "missing.dsk";
  // Any failure will do, so the test holds with or without a working .dsk reader.
  EXPECT_NE(fdc.InsertDisk(0, SourceFor(missing)), Status::ok);
  EXPECT_TRUE(disk.inserted);
  // A one-sided test disk has 40 tracks. Finding them all shows that the failed load did not clear
  // or half replace the old disk.
  EXPECT_EQ(disk.trackList.size(), 40u);
  EXPECT_TRUE(host.notifications.empty());
}

// Needs the .dsk reader.
TEST_F(FdcTest, InsertedDiskReadsThroughTheController) {
  VELV_REQUIRE_FILE(TestDisk());
  const Status status = fdc.InsertDisk(0, SourceFor(TestDisk()));
  SKIP_WITHOUT_DSK_FILES(status);
  ASSERT_EQ(status, Status::ok);
  // Exactly one DiskChanged, with the unit number as its value.
  EXPECT_EQ(host.notifications,
            (std::vector<std::pair<int32_t, int32_t>>{{ToCode(ObserverEvent::DiskChanged), 0}}));
  // The same file in the other drive is refused; a name spelt differently
  // is another file.
  EXPECT_EQ(fdc.InsertDisk(1, SourceFor(TestDisk())), Status::in_use);
  fs::path otherCase = TestDisk();
  otherCase.replace_filename("TESTDSK.dsk");
  // The precise status is left open, because whether this name opens a file depends on how the
  // file system treats case.
  EXPECT_NE(fdc.InsertDisk(1, SourceFor(otherCase)), Status::in_use);

  MotorOn();
  Write({0x66, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  const Bytes data = ReadData();
  const auto file = velvtest::ReadFileBytes(TestDisk());
  // Guards the iterator arithmetic below against a short file.
  ASSERT_GE(file.size(), 512u + 4608u);
  // Sector data in a .dsk file begins after the 256-byte disk header and the 256-byte header of
  // the first track, hence the offset of 512. Nine sectors of 512 bytes follow.
  EXPECT_EQ(data, Bytes(file.begin() + 512, file.begin() + 512 + 4608));
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 9, 2}));
}

// Needs the .dsk reader and writer.
TEST_F(FdcTest, SaveWritesTheDiskBack) {
  VELV_REQUIRE_FILE(TestDisk());
  const fs::path copy = velvtest::MakeTempDir("fdc") / "copy.dsk";
  fs::copy_file(TestDisk(), copy);
  // copy_file carries the permissions over, so a read-only original would give a copy that cannot
  // be saved.
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
  const Status status = fdc.InsertDisk(0, SourceFor(copy));
  SKIP_WITHOUT_DSK_FILES(status);
  ASSERT_EQ(status, Status::ok);
  MotorOn();
  Write({0x45, 0x00, 0, 0, 2, 2, 2, 0x2A, 0xFF});
  WriteBytes(Bytes(512, 0x5A));
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 2, 2}));
  // Saving needs the motor off, as inserting does, so the first attempt is refused and the second
  // goes through.
  EXPECT_EQ(fdc.SaveDisk(0), Status::device_busy);
  fdc.SetMotor(false);
  // Drops the notifications from the insert and the write, so the count below belongs to the save
  // alone.
  host.notifications.clear();
  const Status saved = fdc.SaveDisk(0);
  // Checked a second time because reading may work while writing does not yet.
  SKIP_WITHOUT_DSK_FILES(saved);
  ASSERT_EQ(saved, Status::ok);
  EXPECT_EQ(Notified(ObserverEvent::DiskChanged), 1);

  ASSERT_EQ(fdc.EjectDisk(0), Status::ok);
  // The eject has to come first, or the same path in drive B would be refused as in use. Loading
  // the file anew proves that the bytes reached it and not merely the image in memory.
  ASSERT_EQ(fdc.InsertDisk(1, SourceFor(copy)), Status::ok);
  MotorOn();
  Write({0x46, 0x01, 0, 0, 2, 2, 2, 0x2A, 0xFF});
  EXPECT_EQ(ReadData(), Bytes(512, 0x5A));
}

// Needs the .dsk reader. A disk from an archive is write-protected, cannot
// be saved back, and is in use under the archive's name too.
TEST_F(FdcTest, DiskFromAnArchive) {
  VELV_REQUIRE_FILE(TestDisk());
  const fs::path dir = velvtest::MakeTempDir("fdc");
  const fs::path zip = dir / "pack.zip";
  ASSERT_TRUE(MakeZip(zip, "game.dsk", velvtest::ReadFileBytes(TestDisk())));
  const Status status = fdc.InsertDisk(0, SourceFor(zip));
  SKIP_WITHOUT_DSK_FILES(status);
  ASSERT_EQ(status, Status::ok);
  const DiskImage& disk = fdc.GetDrive(0).disk;
  // A member is named by the archive's path, a colon and its own name; SaveRefusals builds the
  // same form by hand.
  EXPECT_EQ(disk.source->GetDisplayPath(), zip.string() + ":game.dsk");
  EXPECT_TRUE(disk.writeProtected);
  EXPECT_EQ(fdc.InsertDisk(1, SourceFor(zip.string() + ":game.dsk")), Status::in_use);
  EXPECT_EQ(fdc.InsertDisk(1, SourceFor(zip)), Status::in_use);
  EXPECT_FALSE(fdc.GetDrive(1).disk.inserted);
  EXPECT_EQ(fdc.SaveDisk(0), Status::unsupported);
  // The directory still holds just pack.zip, so nothing was unpacked or saved beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FdcTest, SaveRefusals) {
  const fs::path dir = velvtest::MakeTempDir("fdc");
  struct Case {
    const char* name;
    std::string path;  // empty: a created disk never saved
    bool writeProtected;
    Status status;
  };
  // The archive member is write-protected too but reports unsupported, so that check wins over
  // read_only.
  const Case cases[] = {
      {"created disk", "", false, Status::not_found},
      {"archive member", (dir / "pack.zip").string() + ":game.dsk", true, Status::unsupported},
      {"write-protected file", (dir / "ro.dsk").string(), true, Status::read_only},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDisk(0);
    if (!c.path.empty()) PretendLoaded(fdc.GetDrive(0).disk, c.path);
    fdc.GetDrive(0).disk.writeProtected = c.writeProtected;
    EXPECT_EQ(fdc.SaveDisk(0), c.status);
  }
  // Nothing was written beside the archive or anywhere else.
  EXPECT_TRUE(fs::is_empty(dir));
  // A source made in memory has a name but no file path, so there is nowhere to save it, just as
  // for a created disk.
  auto memory = std::make_shared<DataSource>();
  memory->SetName("dummy.dsk");
  fdc.GetDrive(0).disk.source = memory;
  EXPECT_EQ(fdc.SaveDisk(0), Status::not_found);
  EXPECT_TRUE(host.notifications.empty());
}

TEST_F(FdcTest, CreateBlankDisk) {
  struct Case {
    bool twoSided, format;
    size_t tracks;
    size_t bytes;
  };
  // Two-sided: 80 tracks of 18 * 512 bytes are 737280. One-sided: 40 tracks of 9 * 512 bytes are
  // 184320. Unformatted: no tracks and no bytes, though the disk still states 40 cylinders.
  for (const Case& c : {Case{true, true, 80, 737280}, Case{false, true, 40, 184320},
                        Case{true, false, 0, 0}}) {
    SCOPED_TRACE(c.tracks);
    // Cleared each round, so that the exact comparison below sees one event even where the new
    // disk replaces the previous round's.
    host.notifications.clear();
    ASSERT_EQ(fdc.CreateBlankDisk(1, c.twoSided, c.format), Status::ok);
    const DiskImage& disk = fdc.GetDrive(1).disk;
    EXPECT_TRUE(disk.inserted);
    EXPECT_TRUE(disk.modified);
    EXPECT_EQ(disk.creator, "Velvane");
    EXPECT_EQ(disk.tracks, 40);
    EXPECT_EQ(disk.sides, c.twoSided ? 2 : 1);
    // For a two-sided disk trackList has one entry per side of a cylinder, while tracks counts
    // cylinders.
    ASSERT_EQ(disk.trackList.size(), c.tracks);
    size_t bytes = 0;
    for (const auto& t : disk.trackList)
      for (const auto& s : t.sectors) {
        bytes += s.data.size();
        // Each ID must name the place it lies on, or reads by C and H would miss it.
        EXPECT_EQ(s.C, t.track);
        EXPECT_EQ(s.H, t.side);
      }
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(host.notifications,
              (std::vector<std::pair<int32_t, int32_t>>{{ToCode(ObserverEvent::DiskChanged), 1}}));
  }
  // A drive that is not connected takes no disk.
  fdc.ConnectDrive(1, false);
  host.notifications.clear();
  EXPECT_EQ(fdc.CreateBlankDisk(1, true, true), Status::not_found);
  EXPECT_FALSE(fdc.GetDrive(1).disk.inserted);
  EXPECT_TRUE(host.notifications.empty());
  // Allowed while the motor runs; the new disk makes the drive ready.
  fdc.SetMotor(true);
  // Takes away an interrupt that starting the motor may have left pending, so that the one read
  // below comes from the new disk.
  Write({0x08});
  Result();
  EXPECT_EQ(fdc.CreateBlankDisk(0, false, true), Status::ok);
  // The change in readiness is noticed here and raises the interrupt.
  fdc.UpdateReadyState();
  Write({0x08});
  // ST0 0xC0 reports a changed ready line on unit 0; the second byte is the cylinder, 0.
  EXPECT_EQ(Result(), (Bytes{0xC0, 0}));
}

TEST_F(FdcTest, EjectDisk) {
  MakeDisk(0);
  FloppyDrive& drive = fdc.GetDrive(0);
  // Set away from their resting values so that the reset shows.
  drive.headPosition = 12;
  drive.sectorIndex = 4;
  drive.overIndexHole = false;
  EXPECT_EQ(fdc.EjectDisk(0), Status::ok);
  EXPECT_FALSE(drive.disk.inserted);
  EXPECT_EQ(drive.headPosition, 0);
  EXPECT_EQ(drive.sectorIndex, 0);
  EXPECT_TRUE(drive.overIndexHole);
  EXPECT_EQ(Notified(ObserverEvent::DiskChanged), 1);
  // An empty drive: nothing to tell.
  EXPECT_EQ(fdc.EjectDisk(0), Status::ok);
  EXPECT_EQ(fdc.EjectDisk(3), Status::ok);
  // Still 1: ejecting from an empty drive succeeds but tells nobody.
  EXPECT_EQ(Notified(ObserverEvent::DiskChanged), 1);
}

TEST_F(FdcTest, DumpAndDestructionTouchConnectedDrivesOnly) {
  MakeDisk(0);
  std::vector<std::string> lines;
  fdc.DumpDrives(lines);
  int drives = 0;
  // Adds 1 for each matching line. Two are expected although only drive 0 has a disk, because
  // empty connected drives are listed too.
  for (const auto& line : lines) drives += line.find("Disk Inserted: ") != std::string::npos;
  EXPECT_EQ(drives, 2);
  {
    // A second controller on the same host, destroyed at the closing brace with a disk still
    // inserted. The list is emptied just before, so an entry found afterwards could only come from
    // the destructor.
    FDC other(machine, host, 1);
    other.ConnectDrive(0, true);
    ASSERT_EQ(other.CreateBlankDisk(0, false, true), Status::ok);
    host.notifications.clear();
  }
  EXPECT_TRUE(host.notifications.empty());
}

}  // namespace
}  // namespace fdctest
