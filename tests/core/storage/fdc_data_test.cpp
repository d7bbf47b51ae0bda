// The data commands: READ DATA and READ DELETED DATA, WRITE DATA, READ
// TRACK, READ ID, FORMAT TRACK and the scans.

#include <functional>

#include <fmt/format.h>

#include "fdc_fixture.h"

namespace fdctest {
namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in argument order. Tests also grow a value with expected = Concat({expected,
// more}); the braces copy the old contents before the assignment replaces them, so a vector may be
// appended to itself this way.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Picks a sector by its ID number R, not by its place on the track, so it still works after an
// interleaved format. The track must exist, because the FindTrack result is used at once. The
// reference points into the track's sector list and holds only while that list stays in place.
DiskSector& SectorR(DiskImage& disk, uint8_t cylinder, uint8_t side, uint8_t r) {
  for (auto& s : disk.FindTrack(cylinder, side)->sectors)
    if (s.R == r) return s;
  // Throwing makes a wrong R fail the test by name rather than hand back some other sector.
  throw std::runtime_error("no such sector");
}

TEST_F(FdcTest, ReadDataToEndOfCylinder) {
  MakeDisk(0);
  MotorOn();
  // Nine bytes: command code, head and unit, C, H, R, N, EOT, GPL, DTL. 0x66 is READ DATA (6) with
  // MF (0x40) and SK (0x20). R 1 to EOT 9 at N 2 gives 9 * 512 = 4608 bytes.
  Write({0x66, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  // 0xF0 is RQM, DIO, EXM and CB: a byte is ready for the processor during execution.
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0xF0);
  const Bytes data = ReadData();
  ASSERT_EQ(data.size(), 4608u);
  Bytes expected;
  for (uint8_t r = 1; r <= 9; ++r) expected = Concat({expected, Pattern(0, 0, r)});
  EXPECT_EQ(data, expected);
  // Nothing here signals terminal count, so the transfer runs past EOT. That makes an otherwise
  // complete read end with ST0 0x40 (abnormal termination) and ST1 0x80 (end of cylinder); the
  // other tests expect the same pair.
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 9, 2}));
  // One notification for each sector read, not one for the command.
  EXPECT_EQ(Notified(ObserverEvent::FloppyAccess), 9);
  EXPECT_EQ(fdc.GetPhase(), FDCPhase::Idle);
  EXPECT_EQ(fdc.GetDrive(0).state, FloppyDriveState::Idle);
}

TEST_F(FdcTest, ReadDataMultiTrackGoesOnToSideOne) {
  MakeDisk(1, true);
  MotorOn();
  // 0xE6 adds MT (0x80) to the command above, and unit byte 0x01 selects drive B. The two-sided
  // disk has 18 sectors a track, but EOT 9 ends each side, so 2 * 9 * 512 = 9216 bytes arrive.
  Write({0xE6, 0x01, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  const Bytes data = ReadData();
  ASSERT_EQ(data.size(), 9216u);
  // These slices check the join: sector 9 of side 0 starts at 8 * 512 = 4096, and sector 1 of side
  // 1 follows directly at 4608.
  EXPECT_EQ(Bytes(data.begin() + 4096, data.begin() + 4608), Pattern(0, 0, 9));
  EXPECT_EQ(Bytes(data.begin() + 4608, data.begin() + 5120), Pattern(0, 1, 1));
  EXPECT_EQ(Bytes(data.end() - 512, data.end()), Pattern(0, 1, 9));
  // ST0 0x45 is 0x40 plus head 1 (0x04) plus unit 1, although the command named head 0: the result
  // reports the side where the transfer ended.
  EXPECT_EQ(Result(), (Bytes{0x45, 0x80, 0x00, 0, 1, 9, 2}));
}

// Commands that find no data: each hands out nothing and reports why.
TEST_F(FdcTest, ReadDataFailures) {
  struct Case {
    const char* name;
    Bytes command;
    Bytes result;
  };
  // ST1 0x04 is no data, for IDs seen but none matching; ST1 0x01 is a missing address mark, for
  // no ID found at all. ST2 0x10 is wrong cylinder, and a sector whose C is 0xFF adds 0x02, bad
  // cylinder, giving 0x12. The empty drive gives 0x4D: 0x40, not ready (0x08), head 1 (0x04) and
  // unit 1.
  const Case cases[] = {
      {"record not on the track", {0x66, 0x00, 0, 0, 20, 2, 20, 0x2A, 0xFF},
       {0x40, 0x04, 0x00, 0, 0, 20, 2}},
      {"cylinder 0xFF", {0x66, 0x00, 0, 0, 3, 2, 9, 0x2A, 0xFF}, {0x40, 0x04, 0x12, 0, 0, 3, 2}},
      {"another cylinder", {0x66, 0x00, 0, 0, 4, 2, 9, 0x2A, 0xFF},
       {0x40, 0x04, 0x10, 0, 0, 4, 2}},
      {"another head passed over", {0x66, 0x00, 0, 1, 1, 2, 9, 0x2A, 0xFF},
       {0x40, 0x04, 0x00, 0, 1, 1, 2}},
      {"another size passed over", {0x66, 0x00, 0, 0, 1, 3, 9, 0x2A, 0xFF},
       {0x40, 0x04, 0x00, 0, 0, 1, 3}},
      {"FM", {0x26, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF}, {0x40, 0x01, 0x00, 0, 0, 1, 2}},
      {"drive B empty", {0x66, 0x05, 0, 1, 1, 2, 9, 0x2A, 0xFF}, {0x4D, 0x00, 0x00, 0, 1, 1, 2}},
      {"head over a missing cylinder", {0x66, 0x00, 60, 0, 1, 2, 9, 0x2A, 0xFF},
       {0x40, 0x01, 0x00, 60, 0, 1, 2}},
  };
  DiskImage& disk = MakeDisk(0);
  // Sectors 3 and 4 get IDs that disagree with the cylinder they lie on. The other sectors keep C
  // 0, so the remaining cases are not affected.
  SectorR(disk, 0, 0, 3).C = 0xFF;
  SectorR(disk, 0, 0, 4).C = 5;
  MotorOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the head on the cylinder the command names without a SEEK. Cylinder 60 lies beyond the
    // 40 of this disk, so there the head finds no track.
    fdc.GetDrive(0).headPosition = c.command[2];
    WriteBytes(c.command);
    // With no sector to transfer, the command must go straight to the result phase. Had it entered
    // execution, Result() would come back empty and the next check would fail.
    EXPECT_TRUE(ReadData().empty());
    EXPECT_EQ(Result(), c.result);
  }
}

TEST_F(FdcTest, DeletedSectors) {
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t r, eot;
    Bytes data;
    Bytes result;
  };
  // ST2 0x40 is the control mark: the sector's kind is not the one the command asks for. Without
  // SK the mismatched sector is still handed over and the command then ends normally, so 0x46 from
  // R 1 to EOT 3 gives sectors 1 and 2 but not 3. With SK it is passed over and reading goes on to
  // EOT, yet the mark stays set in the result.
  const Case cases[] = {
      {"READ DATA meets a deleted sector", 0x46, 1, 3, Concat({Pattern(0, 0, 1), Pattern(0, 0, 2)}),
       {0x00, 0x00, 0x40, 0, 0, 2, 2}},
      {"READ DATA skips it", 0x66, 1, 3, Concat({Pattern(0, 0, 1), Pattern(0, 0, 3)}),
       {0x40, 0x80, 0x40, 0, 0, 3, 2}},
      {"skipped at EOT", 0x66, 2, 2, {}, {0x40, 0x80, 0x40, 0, 0, 2, 2}},
      {"READ DELETED DATA of a normal sector", 0x4C, 1, 1, Pattern(0, 0, 1),
       {0x00, 0x00, 0x40, 0, 0, 1, 2}},
      {"READ DELETED DATA of a deleted sector", 0x4C, 2, 2, Pattern(0, 0, 2),
       {0x40, 0x80, 0x00, 0, 0, 2, 2}},
  };
  DiskImage& disk = MakeDisk(0);
  // Bit 0x40 in the sector's stored ST2 is what makes it a deleted sector.
  SectorR(disk, 0, 0, 2).ST2 = 0x40;
  MotorOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write({c.code, 0x00, 0, 0, c.r, 2, c.eot, 0x2A, 0xFF});
    EXPECT_EQ(ReadData(), c.data);
    EXPECT_EQ(Result(), c.result);
  }
}

// N = 0 hands out DTL bytes of the sector, padded with zeros.
TEST_F(FdcTest, ReadDataOfSizeZeroUsesDtl) {
  struct Case {
    uint8_t dtl;
    size_t bytes;
  };
  DiskImage& disk = MakeDisk(0);
  // The order here is SC, GPL, D, N, unlike the command's N, SC, GPL, D: one sector, filler 0x11,
  // size code 0.
  const uint8_t params[4] = {1, 0x2A, 0x11, 0};
  disk.FormatTrack(params, 0, 0);
  // The first four bytes are the ID: C 0, H 0, R 1, N 0.
  const uint8_t id[6] = {0, 0, 1, 0, 0, 0};
  disk.FormatSector(id, 0, 0, 0, {});
  MotorOn();
  // A sector of size code 0 stores 128 bytes. DTL 40 gives its first 40; DTL 200 gives all 128 and
  // then 72 zeros; DTL 0 gives nothing and goes directly to the result.
  for (const Case& c : {Case{40, 40}, Case{200, 200}, Case{0, 0}}) {
    SCOPED_TRACE(int(c.dtl));
    Write({0x46, 0x00, 0, 0, 1, 0, 1, 0x2A, c.dtl});
    const Bytes data = ReadData();
    ASSERT_EQ(data.size(), c.bytes);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], i < 128 ? 0x11 : 0) << i;
    EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 1, 0}));
  }
}

TEST_F(FdcTest, ReadOverrunEndsTheCommand) {
  MakeDisk(0);
  MotorOn();
  // No limit applies while no command is running.
  EXPECT_EQ(fdc.GetByteTimeout(), 0u);
  SetTime(1000);
  Write({0x46, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  // 92 T-states at 3.5469 MHz is about 26 microseconds, the time allowed for each MFM byte.
  EXPECT_EQ(fdc.GetByteTimeout(), 92u);
  SetTime(5000);
  // The limit counts from the latest byte moved. These reads come 4000 T-states after the command
  // and still succeed, with no frame end in between; they move the reference point to 5000.
  EXPECT_EQ(ReadData(100).size(), 100u);
  // 5092 is exactly 92 after the last byte and still in time; 5093 is one too many and ends the
  // command.
  fdc.OnFrameEnd(5092);
  EXPECT_EQ(fdc.GetPhase(), FDCPhase::Execution);
  fdc.OnFrameEnd(5093);
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0xD0);
  // ST1 0x10 is overrun. R stays 1 because the first sector was cut short after 100 of its 512
  // bytes.
  EXPECT_EQ(Result(), (Bytes{0x40, 0x10, 0x00, 0, 0, 1, 2}));
  EXPECT_EQ(fdc.ReadDataRegister(), 0xFF);
  // FM allows 54 microseconds.
  Write({0x06, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  // Checked before Result() takes the bytes away, while the command still occupies the controller.
  // 54 * 3.5469 is 191.5, cut to 191.
  EXPECT_EQ(fdc.GetByteTimeout(), 191u);
  Result();
}

TEST_F(FdcTest, EjectDuringReadMeetsNoSector) {
  MakeDisk(0);
  MotorOn();
  Write({0x46, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  EXPECT_EQ(ReadData(10).size(), 10u);
  EXPECT_EQ(fdc.EjectDisk(0), Status::ok);
  // The sector under way outlives the eject: 512 - 10 = 502 bytes still come. Only the search for
  // sector 2 meets the empty drive, so the result names R 2 with a missing address mark.
  EXPECT_EQ(ReadData().size(), 502u);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x01, 0x00, 0, 0, 2, 2}));
}

TEST_F(FdcTest, WriteData) {
  DiskImage& disk = MakeDisk(0);
  MotorOn();
  const Bytes fill(512, 0xA5);
  Write({0x45, 0x00, 0, 0, 3, 2, 3, 0x2A, 0xFF});
  // 0xB0 is RQM, EXM and CB with DIO clear: the controller waits for bytes from the processor.
  EXPECT_EQ(fdc.ReadMainStatusRegister(), 0xB0);
  WriteBytes(fill);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 3, 2}));
  // The reference is used through the later writes too, which relies on a write changing the
  // sector in place.
  const DiskSector& sector = SectorR(disk, 0, 0, 3);
  EXPECT_EQ(sector.data, fill);
  EXPECT_TRUE(sector.written);
  EXPECT_TRUE(disk.modified);
  // R 3 with EOT 3 covers one sector, so its neighbour must keep its pattern.
  EXPECT_EQ(SectorR(disk, 0, 0, 4).data, Pattern(0, 0, 4));
  EXPECT_EQ(Notified(ObserverEvent::FloppyAccess), 1);

  // A deleted sector, then a normal one again over it.
  Write({0x49, 0x00, 0, 0, 3, 2, 3, 0x2A, 0xFF});
  WriteBytes(fill);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 3, 2}));
  // WRITE DELETED DATA (0x49) leaves the control mark on the stored sector; plain WRITE DATA must
  // clear it again, or later reads would take the sector for a deleted one.
  EXPECT_EQ(sector.ST2, 0x40);
  Write({0x45, 0x00, 0, 0, 3, 2, 3, 0x2A, 0xFF});
  WriteBytes(fill);
  Result();
  EXPECT_EQ(sector.ST2, 0x00);

  // The user's lock does not stop the controller.
  disk.locked = true;
  Write({0x45, 0x00, 0, 0, 5, 2, 5, 0x2A, 0xFF});
  WriteBytes(fill);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 5, 2}));
  EXPECT_EQ(SectorR(disk, 0, 0, 5).data, fill);
}

// A sector stored with several copies of its data reads them in turn; once
// written, it reads back what was written every time.
TEST_F(FdcTest, WriteReplacesStoredCopies) {
  DiskImage& disk = MakeDisk(0);
  DiskSector& sector = SectorR(disk, 0, 0, 4);
  // The copies lie end to end in the data, 3 * 512 = 1536 bytes, and the copies field tells how to
  // divide them. Both must be set together.
  sector.data = Concat({Bytes(512, 1), Bytes(512, 2), Bytes(512, 3)});
  sector.copies = 3;
  MotorOn();
  // The fourth read expects copy 1 again, so the turn wraps round.
  for (uint8_t copy : {1, 2, 3, 1}) {
    Write({0x46, 0x00, 0, 0, 4, 2, 4, 0x2A, 0xFF});
    EXPECT_EQ(ReadData(), Bytes(512, copy));
    // Takes the result bytes away; a command written while they wait would be dropped.
    Result();
  }
  Write({0x45, 0x00, 0, 0, 4, 2, 4, 0x2A, 0xFF});
  WriteBytes(Bytes(512, 9));
  Result();
  // Three reads, as many as there were copies, so a leftover one would show up.
  for (int i = 0; i < 3; ++i) {
    Write({0x46, 0x00, 0, 0, 4, 2, 4, 0x2A, 0xFF});
    EXPECT_EQ(ReadData(), Bytes(512, 9));
    Result();
  }
  EXPECT_EQ(sector.copies, 1);
}

TEST_F(FdcTest, WriteProtectedImageIsRefused) {
  DiskImage& disk = MakeDisk(0);
  disk.writeProtected = true;
  MotorOn();
  Write({0x45, 0x00, 0, 0, 3, 2, 3, 0x2A, 0xFF});
  // The refusal comes before any data byte is accepted. ST0 0x48 sets not ready (0x08) beside
  // abnormal termination, and ST1 0x02 is not writable.
  EXPECT_EQ(Result(), (Bytes{0x48, 0x02, 0x00, 0, 0, 3, 2}));
  // FORMAT TRACK's target holds N, SC, GPL and D.
  Write({0x4D, 0x00, 2, 9, 0x2A, 0xE5});
  EXPECT_EQ(Result(), (Bytes{0x48, 0x02, 0x00, 2, 9, 0x2A, 0xE5}));
  EXPECT_EQ(SectorR(disk, 0, 0, 3).data, Pattern(0, 0, 3));
  EXPECT_FALSE(disk.modified);
}

TEST_F(FdcTest, WriteDataMultiTrack) {
  DiskImage& disk = MakeDisk(0, true);
  MotorOn();
  Write({0xC5, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  // Each sector gets its own fill byte: 0x80 to 0x88 on side 0, then 0x89 to 0x91 on side 1. A
  // sector written out of order or on the wrong side is therefore noticed.
  for (uint8_t n = 0; n < 18; ++n) WriteBytes(Bytes(512, static_cast<uint8_t>(0x80 + n)));
  EXPECT_EQ(Result(), (Bytes{0x44, 0x80, 0x00, 0, 1, 9, 2}));
  for (uint8_t r = 1; r <= 9; ++r) {
    EXPECT_EQ(SectorR(disk, 0, 0, r).data, Bytes(512, static_cast<uint8_t>(0x80 + r - 1)));
    EXPECT_EQ(SectorR(disk, 0, 1, r).data, Bytes(512, static_cast<uint8_t>(0x89 + r - 1)));
  }
  // The track goes on to sector 18, but EOT 9 must stop the write there.
  EXPECT_EQ(SectorR(disk, 0, 0, 10).data, Pattern(0, 0, 10));
}

TEST_F(FdcTest, WriteOverrunLeavesTheSector) {
  DiskImage& disk = MakeDisk(0);
  MotorOn();
  SetTime(100);
  Write({0x45, 0x00, 0, 0, 2, 2, 9, 0x2A, 0xFF});
  WriteBytes(Bytes(10, 0));
  // 93 is one T-state over the MFM limit, counted from the last of the ten bytes written at time
  // 100.
  fdc.OnFrameEnd(100 + 93);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x10, 0x00, 0, 0, 2, 2}));
  // Bytes gather outside the sector until all 512 have come, so ten zeros must leave no trace on
  // the disk.
  EXPECT_EQ(SectorR(disk, 0, 0, 2).data, Pattern(0, 0, 2));
}

TEST_F(FdcTest, FormatTrack) {
  // Two-sided but unformatted: the disk has no tracks yet, so any track found later comes from the
  // command.
  ASSERT_EQ(fdc.CreateBlankDisk(0, true, false), Status::ok);
  MotorOn();
  const Bytes order = {1, 6, 2, 7, 3, 8, 4, 9, 5};
  // Unit byte 0x04 is head 1 of drive 0. N 2, SC 9, GPL and the filler 0xE5 follow.
  Write({0x4D, 0x04, 2, 9, 0x2A, 0xE5});
  for (uint8_t r : order) {
    EXPECT_EQ(fdc.ReadMainStatusRegister(), 0xB0);
    // For each sector the processor supplies the four ID bytes C, H, R, N. After nine of them the
    // command ends by itself.
    Write({0, 1, r, 2});
  }
  // A format ends normally: ST0 0x04 is only the head bit. The bytes after the statuses are 10, 1,
  // 9, 2, not the last ID sent, which was 0, 1, 5, 2.
  EXPECT_EQ(Result(), (Bytes{0x04, 0x00, 0x00, 10, 1, 9, 2}));
  const DiskTrack* track = fdc.GetDrive(0).disk.FindTrack(0, 1);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->sectors.size(), 9u);
  // Sectors are stored in the order their IDs arrived, which keeps the interleave.
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_EQ(track->sectors[k].R, order[k]);
    EXPECT_EQ(track->sectors[k].H, 1);
    EXPECT_EQ(track->sectors[k].data, Bytes(512, 0xE5));
  }
  // Only the side named in the command gains a track.
  EXPECT_EQ(fdc.GetDrive(0).disk.FindTrack(0, 0), nullptr);
  // The new track reads back.
  Write({0x46, 0x04, 0, 1, 7, 2, 7, 0x2A, 0xFF});
  EXPECT_EQ(ReadData(), Bytes(512, 0xE5));
  EXPECT_EQ(Result(), (Bytes{0x44, 0x80, 0x00, 0, 1, 7, 2}));
}

TEST_F(FdcTest, ReadId) {
  MakeDisk(0);
  MotorOn();
  Write({0x4A, 0x00});
  EXPECT_EQ(Result(), (Bytes{0x00, 0x00, 0x00, 0, 0, 1, 2}));
  Write({0x4A, 0x00});
  // Each READ ID reports the next ID to pass the head, so the same command now gives sector 2.
  EXPECT_EQ(Result(), (Bytes{0x00, 0x00, 0x00, 0, 0, 2, 2}));
  // Over a cylinder the disk lacks: the previous command's target.
  Write({0x46, 0x00, 0, 0, 5, 2, 5, 0x2A, 0xFF});
  ReadData();
  Result();
  fdc.GetDrive(0).headPosition = 50;
  Write({0x4A, 0x00});
  // With no ID found, C, H, R and N still hold 0, 0, 5, 2 from the READ DATA above.
  EXPECT_EQ(Result(), (Bytes{0x40, 0x01, 0x00, 0, 0, 5, 2}));
  Write({0x0A, 0x00});  // FM
  EXPECT_EQ(Result(), (Bytes{0x40, 0x01, 0x00, 0, 0, 5, 2}));
  Write({0x4A, 0x01});  // no disk in drive B
  // 0x49 is abnormal termination, not ready and unit 1.
  EXPECT_EQ(Result(), (Bytes{0x49, 0x00, 0x00, 0, 0, 5, 2}));
}

TEST_F(FdcTest, ReadTrack) {
  MakeDisk(0);
  MotorOn();
  Write({0x42, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  Bytes expected;
  for (uint8_t r = 1; r <= 9; ++r) expected = Concat({expected, Pattern(0, 0, r)});
  EXPECT_EQ(ReadData(), expected);
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x00, 0, 0, 9, 2}));

  // The command's sector size, whatever the sector's own; an ID of another
  // size reports ND, DE and DD.
  Write({0x42, 0x00, 0, 0, 1, 1, 3, 0x2A, 0xFF});
  // N 1 takes the first 256 bytes of each 512-byte sector, and EOT 3 ends the transfer after three
  // sectors.
  EXPECT_EQ(ReadData(), Concat({Pattern(0, 0, 1, 256), Pattern(0, 0, 2, 256),
                                Pattern(0, 0, 3, 256)}));
  EXPECT_EQ(Result(), (Bytes{0x40, 0xA4, 0x20, 0, 0, 3, 1}));

  // Sectors come in their physical order from the index hole; IDs that do
  // not match the advancing target report ND.
  DiskImage& disk = fdc.GetDrive(0).disk;
  const Bytes order = {1, 6, 2, 7, 3, 8, 4, 9, 5};
  // SC 9, GPL, filler, N 2.
  const uint8_t params[4] = {9, 0x2A, 0xE5, 2};
  disk.FormatTrack(params, 0, 0);
  for (uint8_t k = 0; k < 9; ++k) {
    const uint8_t id[6] = {0, 0, order[k], 2, 0, 0};
    disk.FormatSector(id, 0, 0, k, {});
    // Replaces the filler, which would be alike in all nine sectors and hide a wrong order.
    SectorR(disk, 0, 0, order[k]).data = Pattern(0, 0, order[k]);
  }
  Write({0x42, 0x00, 0, 0, 1, 2, 9, 0x2A, 0xFF});
  expected.clear();
  for (uint8_t r : order) expected = Concat({expected, Pattern(0, 0, r)});
  EXPECT_EQ(ReadData(), expected);
  // ST1 0x84 is end of cylinder plus no data. The target matches on sector 1 but then expects 2
  // where 6 lies; the data is handed over all the same.
  EXPECT_EQ(Result(), (Bytes{0x40, 0x84, 0x00, 0, 0, 9, 2}));
}

TEST_F(FdcTest, ReadTrackSkipsDeletedSectorsUnderSk) {
  DiskImage& disk = MakeDisk(0);
  SectorR(disk, 0, 0, 2).ST2 = 0x40;
  MotorOn();
  Write({0x62, 0x00, 0, 0, 1, 2, 3, 0x2A, 0xFF});
  EXPECT_EQ(ReadData(), Concat({Pattern(0, 0, 1), Pattern(0, 0, 3)}));
  // The skipped sector still counts towards EOT, so the command ends after sector 3 without
  // fetching a fourth. ST2 keeps the control mark.
  EXPECT_EQ(Result(), (Bytes{0x40, 0x80, 0x40, 0, 0, 3, 2}));
}

TEST_F(FdcTest, Scans) {
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t eot;
    uint8_t hostByte;
    Bytes result;
  };
  // ST2 0x08 is an equal hit and 0x04 is scan not satisfied. Sector 2 holds 0x10 against a host
  // byte of 0x20: low or equal is met without being equal, so ST2 is 0, while high or equal fails
  // and runs to EOT.
  const Case cases[] = {
      {"equal, all 0xFF", 0x51, 9, 0xFF, {0x00, 0x00, 0x08, 0, 0, 1, 2}},
      {"equal, no sector matches", 0x51, 2, 0x00, {0x40, 0x80, 0x04, 0, 0, 2, 2}},
      {"low or equal, disk below", 0x59, 1, 0x20, {0x00, 0x00, 0x00, 0, 0, 1, 2}},
      {"high or equal, disk below", 0x5D, 1, 0x20, {0x40, 0x80, 0x04, 0, 0, 1, 2}},
  };
  DiskImage& disk = MakeDisk(0);
  SectorR(disk, 0, 0, 1).data.assign(512, 0xFF);
  SectorR(disk, 0, 0, 2).data.assign(512, 0x10);
  MotorOn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The "below" cases scan sector 2, whose bytes are 0x10.
    const uint8_t r = c.hostByte == 0x20 ? 2 : 1;
    // The last byte of a scan command is the step between sectors, here 1, where a read has DTL.
    // An eot of 1 in the table means "just the sector scanned" and becomes r.
    Write({c.code, 0x00, 0, 0, r, 2, static_cast<uint8_t>(c.eot == 1 ? r : c.eot), 0x2A, 1});
    // The host sends the same 512 bytes for each sector compared until the controller leaves
    // execution. The cap of nine sectors stops the loop if it does not.
    for (int s = 0; s < 9 && fdc.GetPhase() == FDCPhase::Execution; ++s)
      WriteBytes(Bytes(512, c.hostByte));
    Bytes result = c.result;
    // An R of 1 in the table likewise means the sector scanned, so the "below" cases expect 2.
    result[5] = static_cast<uint8_t>(c.result[5] == 1 ? r : c.result[5]);
    EXPECT_EQ(Result(), result);
  }
  EXPECT_FALSE(disk.modified);
}

}  // namespace
}  // namespace fdctest

namespace fdctest {
namespace {

TEST_F(FdcTest, SectorDataLog) {
  MakeDisk(0);
  MotorOn();
  velvtest::LogCapture log({"FDC "});
  host.Settings().FloppyLogLevel = 3;
  Write({0x46, 0x00, 0, 0, 1, 2, 1, 0x2A, 0xFF});
  ReadData();
  Result();
  // Logging goes off again before the checks; the captured lines stay available.
  host.Settings().FloppyLogLevel = 0;
  std::string row16 = "[FDC ]    +   16  ";
  // The row at offset 16 holds bytes 16 to 31 of sector 1. Its pattern starts at 13 + 16 = 29, so
  // the hex digits run from 1D to 2C.
  for (size_t i = 16; i < 32; ++i) row16 += fmt::format("{:02X}", PatternByte(0, 0, 1, i));
  EXPECT_TRUE(log.Contains("[FDC ] Starting READ DATA. CHRN: C: 0, H: 0, R: 1, N: 2. EOT: 1"));
  // The sector is dumped before its first byte is handed over, so the count is still 0 here and
  // 512 in the closing line.
  EXPECT_TRUE(log.Contains("[FDC ] Sector read bytes below. Bytes read from disk: 0 (0x0)"));
  EXPECT_TRUE(log.Contains("[FDC ]   CHRN: C: 0, H: 0, R: 1, N: 2"));
  EXPECT_TRUE(log.Contains(row16));
  // 512 bytes at 16 a row make 32 rows.
  EXPECT_EQ(log.Count("[FDC ]    +"), 32);
  EXPECT_TRUE(log.Contains("[FDC ] == End of sector data =="));
  EXPECT_TRUE(log.Contains("Bytes read from disk: 512 (0x200). Bytes written to disk: 0 (0x0)"));
}

}  // namespace
}  // namespace fdctest

namespace fdctest {
namespace {

// A processor polling the status register and moving a byte every 40
// T-states keeps up, however many frame ends fall inside the transfer.
TEST_F(FdcTest, PacedTransfersSurviveFrameEnds) {
  DiskImage& disk = MakeDisk(0, true);
  MotorOn();
  constexpr uint64_t kFrame = 1000;  // frame ends every 1000 T-states here
  uint64_t t = 10;
  // Moves time on by 40 T-states and reports a frame end when the step crosses a multiple of 1000.
  // Stepping from 970 to 1010 calls OnFrameEnd(1000) before the clock moves, 30 T-states after the
  // last byte and so within the limit of 92.
  auto tick = [&] {
    const uint64_t next = t + 40;
    if (next / kFrame != t / kFrame) fdc.OnFrameEnd(next / kFrame * kFrame);
    t = next;
    SetTime(t);
  };
  SetTime(t);
  Write({0xE6, 0x00, 0, 0, 1, 2, 18, 0x2A, 0xFF});
  size_t read = 0;
  while (fdc.GetPhase() == FDCPhase::Execution) {
    tick();
    // RQM and DIO must both be up at every poll; a transfer ended early by an overrun would fall
    // short of the byte count below.
    ASSERT_EQ(fdc.ReadMainStatusRegister() & 0xC0, 0xC0);
    fdc.ReadDataRegister();
    ++read;
  }
  // 18 sectors on each of two sides. At 40 T-states a byte the 18432 bytes take 737280 T-states,
  // so 737 frame ends fall inside the transfer.
  EXPECT_EQ(read, 36u * 512);
  EXPECT_EQ(Result(), (Bytes{0x44, 0x80, 0x00, 0, 1, 18, 2}));

  Write({0xC5, 0x00, 0, 0, 1, 2, 18, 0x2A, 0xFF});
  size_t written = 0;
  while (fdc.GetPhase() == FDCPhase::Execution) {
    tick();
    // Only RQM this time: DIO is clear while the controller takes bytes.
    ASSERT_EQ(fdc.ReadMainStatusRegister() & 0xC0, 0x80);
    fdc.WriteDataRegister(static_cast<uint8_t>(written++));
  }
  EXPECT_EQ(written, 36u * 512);
  EXPECT_EQ(Result(), (Bytes{0x44, 0x80, 0x00, 0, 1, 18, 2}));
  // The last index is 18431, whose low byte is 0xFF.
  EXPECT_EQ(SectorR(disk, 0, 1, 18).data.back(), static_cast<uint8_t>(36 * 512 - 1));
}

}  // namespace
}  // namespace fdctest
