/*
 * Tests the .dsk disk image from bytes to sectors and back. Images are built in memory with the
 * dsktest helpers or read from a shared test disk, parsed, then checked through the track list,
 * FindTrack and ReadSector. The formatting tests set the geometry for Format, or call FormatTrack
 * before FormatSector, since a sector can only go on a track already laid out. The saving tests
 * write a disk, parse the result again and compare sectors, so the writer is judged by the reader.
 * Failure cases also check the log, the modified flag and what is left of the image or the file.
 */
#include "core/storage/disk_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "captured_log.h"
#include "disk_test_support.h"
#include "dsk_builder.h"
#include "test_support.h"

using namespace dsktest;
namespace fs = std::filesystem;

namespace {


fs::path TestDsk() { return velvtest::SharedPath("testdata/disks/testdsk.dsk"); }

// ---------------------------------------------------------------------------
// Parsing failures: status, log line, and an empty image afterwards.

struct BadImage {
  const char* name;
  std::vector<uint8_t> bytes;
  Status status;
  std::string line;
};

// Past the first two, each case starts from built bytes and gives them one fault, so the check
// under test is the first to fail. push_back copies the bytes, which lets one buffer be changed
// again for the next case.
std::vector<BadImage> BadImages() {
  std::vector<BadImage> cases;
  // One byte less than the 256-byte Disk-Info block. The next case has the full length but no
  // signature, so it passes the size check and stops at the header.
  cases.push_back({"short", std::vector<uint8_t>(255, 0), Status::bad_size,
                   "[DSKI] The disk image size (255) is too small to be valid."});
  cases.push_back({"no signature", std::vector<uint8_t>(256, 0), Status::unsupported,
                   "[DSKI] Unrecognised .dsk header"});
  {
    auto b = BuildStandard(1, 1, {PlainTrack(0, 0, 1)});
    b[0x30] = 0;
    cases.push_back({"no tracks", b, Status::malformed,
                     "[DSKI] The disk image has an invalid number of tracks (0)"});
    b[0x30] = 205;
    cases.push_back({"205 tracks", b, Status::malformed,
                     "[DSKI] The disk image has an invalid number of tracks (205)"});
    // The track count goes back to a valid 1, or the load would stop at it and never reach the
    // side count.
    b[0x30] = 1;
    b[0x31] = 3;
    cases.push_back({"three sides", b, Status::malformed,
                     "[DSKI] The disk image has an invalid number of sides (3)"});
    b[0x31] = 0;
    cases.push_back({"no sides", b, Status::malformed,
                     "[DSKI] The disk image has an invalid number of sides (0)"});
  }
  {
    // 103 x 2 logical tracks: the table would be read past its block.
    auto b = BuildExtended(103, 2, {});
    // The size table runs from 0x34 to the end of the 256-byte block, 256 - 52 = 204 entries, and
    // 103 x 2 = 206 needs two more. The image is padded so that its length is not what fails.
    b.resize(4096, 0);
    cases.push_back({"table past its block", b, Status::malformed,
                     "[DSKI] The disk image has 206 logical tracks, more than its track size "
                     "table describes (204)"});
  }
  {
    auto b = BuildExtended(2, 1, {PlainTrack(0, 0, 1), PlainTrack(1, 0, 1)});
    b.resize(b.size() - 1);
    cases.push_back({"table past the end", b, Status::malformed,
                     "[DSKI] The data for track 1 would go off the end of the disk image."});
  }
  {
    auto b = BuildExtended(1, 1, {PlainTrack(0, 0, 1)});
    b[256] = 'X';
    cases.push_back(
        {"no Track-Info", b, Status::malformed, "[DSKI] Bad or missing track info signature"});
  }
  {
    // The fixed block size covers the Track-Info block only.
    auto b = BuildStandard(1, 1, {PlainTrack(0, 0, 2)}, 256);
    cases.push_back(
        {"sector data past the end", b, Status::malformed,
         "[DSKI] The data for sector #0, track 0 exceeds the length of the disk image"});
  }
  {
    // 40 entries of stored length 0: entry 29 starts where the file ends.
    TrackSpec t;
    // Entries take 8 bytes each after 24 bytes of track fields, and 24 + 29 x 8 = 256 fills the
    // block, so entries 0 to 28 can be read and entry 29 cannot.
    t.sectorCount = 40;
    auto b = BuildExtended(1, 1, {t});
    cases.push_back({"sector list past the end", b, Status::malformed,
                     "[DSKI] The sector information for sector #29, track 0 exceeds the length of "
                     "the disk image"});
  }
  {
    // A block of 16 bytes: the signature fits, the track's fields do not.
    auto b = DiskInfo(false, 1, 1);
    b[0x32] = 16;
    const char sig[] = "Track-Info\r\nABCD";
    // Copies 16 characters and leaves out the string's closing zero, to match the block size set
    // above.
    b.insert(b.end(), sig, sig + 16);
    cases.push_back(
        {"Track-Info cut short", b, Status::malformed,
         "[DSKI] The track information of track 0 exceeds the length of the disk image"});
  }
  return cases;
}

TEST(DiskImageParse, FailuresLogAndLeaveTheImageEmpty) {
  for (const auto& c : BadImages()) {
    SCOPED_TRACE(c.name);
    SeverityLog log;
    DiskImage disk;
    EXPECT_EQ(LoadBytes(disk, c.bytes), c.status);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, c.line);
    EXPECT_EQ(log.Lines()[0].severity, 2);
    // A failed load may not leave a half-read image: flag, tracks and source are as on an empty
    // disk.
    EXPECT_FALSE(disk.inserted);
    EXPECT_TRUE(disk.trackList.empty());
    EXPECT_EQ(disk.tracks, 0);
    EXPECT_EQ(disk.source->GetKind(), DataSourceKind::None);
  }
}

TEST(DiskImageParse, MissingFileLeavesTheImageEmpty) {
  DiskImage disk;
  auto source = std::make_shared<DataSource>();
  source->SetPath(velvtest::MakeTempDir() / "absent.dsk");
  EXPECT_NE(disk.Load(source), Status::ok);
  EXPECT_FALSE(disk.inserted);
}

// ---------------------------------------------------------------------------
// Geometry and unformatted tracks

TEST(DiskImageParse, SmallestStandardImageIsOneUnformattedTrack) {
  DiskImage disk;
  // Disk-Info stands alone, with no track block behind it. That loads as an unformatted track,
  // while a block that is there but cut short is an error in BadImages.
  auto b = DiskInfo(false, 1, 1, "tiny");
  ASSERT_EQ(LoadBytes(disk, b), Status::ok);
  EXPECT_TRUE(disk.inserted);
  EXPECT_FALSE(disk.modified);
  EXPECT_EQ(disk.creator, "tiny");
  ASSERT_EQ(disk.trackList.size(), 1u);
  EXPECT_FALSE(disk.trackList[0].formatted);
  EXPECT_EQ(disk.trackList[0].sectorCount, 0);
}

TEST(DiskImageParse, ExtendedZeroTableEntryIsAnUnformattedTrackAtItsPlace) {
  TrackSpec blank;
  blank.formatted = false;
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildExtended(2, 2,
                                          {PlainTrack(0, 0, 2), PlainTrack(0, 1, 2),
                                           PlainTrack(1, 0, 2), blank})),
            Status::ok);
  ASSERT_EQ(disk.trackList.size(), 4u);
  // Tracks are listed by cylinder, then side, so index 3 on a two-sided disk is cylinder 3 / 2 =
  // 1, side 3 % 2 = 1. A blank track has no block to name its place, which must come from its
  // index.
  const DiskTrack& t = disk.trackList[3];
  EXPECT_FALSE(t.formatted);
  EXPECT_EQ(t.track, 1);
  EXPECT_EQ(t.side, 1);
  EXPECT_EQ(disk.FindTrack(1, 0)->sectors[1].data, Fill(512, 1 * 16 + 1));
}

TEST(DiskImageParse, CreatorStopsAtFourteenCharactersOrAZero) {
  // Fourteen characters fill the creator field with no closing zero, so the read must stop by
  // length or it would run into the bytes that follow.
  auto b = DiskInfo(false, 1, 1, "ABCDEFGHIJKLMN");
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, b), Status::ok);
  EXPECT_EQ(disk.creator, "ABCDEFGHIJKLMN");
}

TEST(DiskImageParse, StandardSectorsTakeTheirOwnSize) {
  // The track's own code 2 says 512 bytes, but the sectors hold 256, 512, 1024 and 128. Their data
  // therefore starts at 0, 256, 768 and 1792, and a parser stepping by the track's size would read
  // the wrong bytes from the second sector on.
  TrackSpec t;
  t.N = 2;
  for (uint8_t n : {1, 2, 3, 0}) {
    SectorSpec s;
    s.R = static_cast<uint8_t>(n + 10);
    s.N = n;
    s.data = Fill(size_t{128} << n, static_cast<uint8_t>(n * 40 + 1), 3);
    t.sectors.push_back(s);
  }
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildStandard(1, 1, {t})), Status::ok);
  const DiskTrack* track = disk.FindTrack(0, 0);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->sectorSize, 512);
  ASSERT_EQ(track->sectors.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(track->sectors[k].data, t.sectors[k].data) << k;
    EXPECT_EQ(track->sectors[k].copies, 1);
  }
}

TEST(DiskImageParse, StandardImageMayHoldMoreThan204LogicalTracks) {
  std::vector<TrackSpec> list;
  // 103 x 2 = 206 tracks: a standard image gives one block size for all its tracks and has no size
  // table to overflow.
  for (uint8_t c = 0; c < 103; ++c)
    for (uint8_t h = 0; h < 2; ++h) list.push_back(PlainTrack(c, h, 1, 0));
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildStandard(103, 2, list)), Status::ok);
  EXPECT_EQ(disk.trackList.size(), 206u);
  ASSERT_NE(disk.FindTrack(102, 1), nullptr);
  EXPECT_EQ(disk.FindTrack(102, 1)->sectors[0].data, Fill(128, uint8_t(102 * 16 + 8)));
  // The extended layout cannot hold it: saving refuses.
  std::vector<uint8_t> out;
  EXPECT_EQ(disk.Encode(out), Status::unsupported);
}

// ---------------------------------------------------------------------------
// Stored copies and short stored lengths (extended)

TEST(DiskImageParse, StoredCopiesAreReadInTurn) {
  TrackSpec t;
  SectorSpec weak;
  weak.R = 1;
  weak.N = 2;
  weak.data = Fill(1536, 7);
  SectorSpec next;
  next.R = 2;
  next.N = 2;
  next.data = Fill(512, 99);
  t.sectors = {weak, next};

  velvtest::LogCapture log({"DSKI"});
  SeverityLog severities;
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildExtended(1, 1, {t})), Status::ok);
  EXPECT_EQ(severities.SeverityOf(
                "[DSKI] The data for track 0, sector 1 contains 3 versions of its data"),
            0);
  const DiskTrack* track = disk.FindTrack(0, 0);
  EXPECT_EQ(track->sectors[0].copies, 3);
  // The next sector begins after all 1536 stored bytes; stepping by 512 would hand it the second
  // copy instead.
  EXPECT_EQ(track->sectors[1].data, next.data);

  const uint8_t chrn[4] = {0, 0, 1, 2};
  std::vector<uint8_t> out;
  // Each read moves on to the next copy and wraps: reads 0 to 3 return copies 0, 1, 2, 0. The
  // access time rises by one each time, so the last read leaves 1003.
  for (int read = 0; read < 4; ++read) {
    ASSERT_TRUE(disk.ReadSector(out, chrn, 0, 0, uint64_t{1000} + read, 1));
    const size_t copy = read % 3;
    EXPECT_TRUE(out == std::vector<uint8_t>(weak.data.begin() + copy * 512,
                                            weak.data.begin() + (copy + 1) * 512))
        << "read " << read;
  }
  EXPECT_EQ(disk.FindTrack(0, 0)->sectors[0].lastAccess, DiskAccessTime(1003));
  EXPECT_EQ(
      log.Count("[DSKI] Reading sector copy #0 of 3 for head 0,track 0, C: 0, H: 0, R: 1, N: 2"),
      2);
  EXPECT_TRUE(log.Contains("Reading sector copy #2 of 3"));
}

TEST(DiskImageParse, StoredLengthsThatAreNotWholeCopies) {
  TrackSpec t;
  t.filler = 0xAA;
  SectorSpec odd;  // 1000 bytes stored: one copy of its first 512
  odd.R = 1;
  odd.data = Fill(1000, 3);
  SectorSpec shortOne;  // 100 bytes stored: padded with the filler
  shortOne.R = 2;
  shortOne.data = Fill(100, 50);
  SectorSpec last;
  last.R = 3;
  last.data = Fill(512, 200);
  // In the file the sectors start at 0, 1000 and 1100, by stored length. The last one matches only
  // if the surplus 488 bytes of the first are stepped over and the padding of the second is not
  // counted.
  t.sectors = {odd, shortOne, last};
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildExtended(1, 1, {t})), Status::ok);
  const auto& s = disk.FindTrack(0, 0)->sectors;
  EXPECT_EQ(s[0].copies, 1);
  EXPECT_TRUE(s[0].data == std::vector<uint8_t>(odd.data.begin(), odd.data.begin() + 512));
  std::vector<uint8_t> padded = shortOne.data;
  padded.resize(512, 0xAA);
  EXPECT_TRUE(s[1].data == padded);
  EXPECT_TRUE(s[2].data == last.data);
}

TEST(DiskImageParse, CopyCountStaysWithinEightBits) {
  // 128-byte sectors stored 256 times: the count must not wrap to 0.
  TrackSpec t;
  SectorSpec s;
  s.N = 0;
  s.data = Fill(32768, 0);
  t.sectors = {s};
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildExtended(1, 1, {t})), Status::ok);
  const DiskSector& sector = disk.FindTrack(0, 0)->sectors[0];
  // 32768 / 128 = 256 copies, one more than an 8-bit count can hold. The count stops at 255 and
  // the data is cut to match, 255 x 128 = 32640 bytes, so copies times sector size still equals
  // the data length.
  EXPECT_EQ(sector.copies, 255);
  EXPECT_EQ(sector.data.size(), 255u * 128);
  std::vector<uint8_t> out;
  const uint8_t chrn[4] = {0, 0, 1, 0};
  ASSERT_TRUE(disk.ReadSector(out, chrn, 0, 0, {}));
  EXPECT_EQ(out.size(), 128u);
}

TEST(DiskImageRead, MatchesOnTheRecordOnly) {
  TrackSpec t;
  SectorSpec a;
  a.C = 5;
  a.R = 1;
  a.data = Fill(512, 1);
  SectorSpec b = a;
  b.C = 6;
  b.data = Fill(512, 2);
  t.sectors = {a, b};
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildExtended(1, 1, {t})), Status::ok);
  std::vector<uint8_t> out;
  // Cylinder, head and size code match neither sector; only the record number 1 does. Both sectors
  // carry it, and the first in track order wins.
  const uint8_t chrn[4] = {9, 9, 1, 7};
  ASSERT_TRUE(disk.ReadSector(out, chrn, 0, 0, {}));
  EXPECT_EQ(out, a.data);
  const uint8_t missing[4] = {0, 0, 3, 2};
  EXPECT_FALSE(disk.ReadSector(out, missing, 0, 0, {}));
  EXPECT_FALSE(disk.ReadSector(out, chrn, 1, 0, {}));
}

// ---------------------------------------------------------------------------
// Write protection

TEST(DiskImageLoad, ReadOnlyFileAndZipMemberAreWriteProtected) {
  // A file without write permission, whoever runs the test (the permission
  // bits decide, so this holds for root too).
  VELV_REQUIRE_FILE(TestDsk());
  const fs::path dir = velvtest::MakeTempDir("zip");
  const fs::path locked = dir / "locked.dsk";
  velvtest::WriteFileBytes(locked, velvtest::ReadFileBytes(TestDsk()));
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  DiskImage file;
  ASSERT_EQ(file.Load(std::make_shared<DataSource>(locked.string())), Status::ok);
  EXPECT_TRUE(file.writeProtected);

  VELV_REQUIRE_TOOL("python3");
  // A text file goes into the archive first, so the load has to pick out the disk image rather
  // than take the first member.
  velvtest::WriteFileBytes(dir / "readme.txt", {'h', 'i'});
  velvtest::WriteFileBytes(dir / "game.dsk", velvtest::ReadFileBytes(TestDsk()));
  const std::string cmd = "cd '" + dir.string() +
                          "' && python3 -c \"import zipfile; z = zipfile.ZipFile('pack.zip', 'w'); "
                          "z.write('readme.txt'); z.write('game.dsk'); z.close()\"";
  ASSERT_EQ(velvtest::RunCommand(cmd), 0);
  DiskImage member;
  ASSERT_EQ(member.Load(std::make_shared<DataSource>((dir / "pack.zip").string())), Status::ok);
  EXPECT_EQ(member.source->GetKind(), DataSourceKind::ArchiveMember);
  EXPECT_TRUE(member.writeProtected);
  EXPECT_EQ(member.tracks, 40);
  // The refused format must leave the sectors alone, which the comparison with the locked copy
  // then shows.
  EXPECT_EQ(member.Format({}), Status::read_only);
  ExpectSameSectors(file, member);

  // The same bytes load as writable from a plain file, so protection comes from the source and not
  // from the image.
  DiskImage plain;  // a writable copy
  ASSERT_EQ(plain.Load(std::make_shared<DataSource>((dir / "game.dsk").string())), Status::ok);
  EXPECT_FALSE(plain.writeProtected);
}

// ---------------------------------------------------------------------------
// Formatting

TEST(DiskImageFormat, Geometries) {
  struct Case {
    uint8_t sides, tracks;
    bool locked, writeProtected;
    Status status;
    // trackCount is 1 where the format is refused, as the single track put in below then stays;
    // sectors is the number per track.
    size_t trackCount, sectors;
  };
  // The last row sets both flags and expects locked, so the lock is checked before write
  // protection. One side of 80 tracks is the geometry refused here.
  const Case cases[] = {
      {1, 40, false, false, Status::ok, 40, 9},
      {2, 80, false, false, Status::ok, 160, 18},
      {2, 40, false, false, Status::ok, 80, 18},  // a new disk's geometry
      {1, 80, false, false, Status::unsupported, 1, 0},
      {1, 40, true, false, Status::locked, 1, 0},
      {1, 40, false, true, Status::read_only, 1, 0},
      {1, 40, true, true, Status::locked, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.sides) << "x" << int(c.tracks) << " locked "
                                    << c.locked << " protected " << c.writeProtected);
    SeverityLog log;
    DiskImage disk;
    disk.inserted = true;
    disk.sides = c.sides;
    disk.tracks = c.tracks;
    disk.locked = c.locked;
    disk.writeProtected = c.writeProtected;
    disk.trackList.push_back(DiskTrack{});  // replaced by a format
    EXPECT_EQ(disk.Format(uint64_t{77}), c.status);
    EXPECT_EQ(disk.trackList.size(), c.trackCount);
    // Only the geometry refusal is logged, at severity 0; the locked and read-only refusals are
    // silent and show in the status alone.
    if (c.status == Status::unsupported) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].text, "[DSKI] Cannot format a disk with " + std::to_string(c.sides) +
                                         " sides and " + std::to_string(c.tracks) + " tracks");
      EXPECT_EQ(log.Lines()[0].severity, 0);
    } else {
      EXPECT_TRUE(log.Lines().empty());
    }
    if (c.status != Status::ok) {
      EXPECT_FALSE(disk.modified);
      continue;
    }
    EXPECT_TRUE(disk.modified);
    EXPECT_EQ(disk.tracks, c.tracks);
    EXPECT_EQ(disk.sides, c.sides);
    // Sides alternate in the list: with two sides, index 5 is cylinder 2, side 1. Records count up
    // from 1, and size code 2 gives sectors of 512 bytes.
    for (size_t i = 0; i < disk.trackList.size(); ++i) {
      const DiskTrack& t = disk.trackList[i];
      EXPECT_EQ(t.track, i / c.sides);
      EXPECT_EQ(t.side, i % c.sides);
      EXPECT_EQ(t.gap, 0x2A);
      ASSERT_EQ(t.sectors.size(), c.sectors);
      for (size_t k = 0; k < t.sectors.size(); ++k) {
        const DiskSector& s = t.sectors[k];
        EXPECT_EQ(s.R, k + 1);
        EXPECT_EQ(s.C, t.track);
        EXPECT_EQ(s.H, t.side);
        EXPECT_EQ(s.N, 2);
        EXPECT_EQ(s.data, std::vector<uint8_t>(512, 0xE5));
        EXPECT_TRUE(s.written);
        EXPECT_EQ(s.lastAccess, DiskAccessTime(77));
      }
    }
  }
}

TEST(DiskImageFormat, VerboseLevelLogsEachFormattedSector) {
  velvtest::LogCapture log({"DSKI"});
  DiskImage disk;
  // Track parameters are sector count, gap, filler byte and size code. A sector id is C, H, R and
  // N followed by two more bytes, left at 0 in these tests.
  const uint8_t params[4] = {1, 0x2A, 0xE5, 2};
  disk.FormatTrack(params, 3, 1);
  const uint8_t id[6] = {3, 1, 0xC1, 2, 0, 0};
  // The last argument is the log level: at 2 the sector is formatted silently, at 3 it is logged
  // too.
  ASSERT_TRUE(disk.FormatSector(id, 3, 1, 0, {}, 2));
  EXPECT_TRUE(log.Lines().empty());
  ASSERT_TRUE(disk.FormatSector(id, 3, 1, 0, {}, 3));
  EXPECT_FALSE(disk.FormatSector(id, 4, 1, 0, {}, 3));
  EXPECT_EQ(log.Count("[DSKI] Formatting physical track 3, sector 0, head: 1, CHRN: C: 3, H: 1, "
                      "R:193, N: 2"),
            1);
}

// ---------------------------------------------------------------------------
// Saving

TEST(DiskImageSave, TestDiskSavesAndReloadsWithTheSameSectors) {
  VELV_REQUIRE_FILE(TestDsk());
  DiskImage disk;
  ASSERT_EQ(disk.Load(std::make_shared<DataSource>(TestDsk().string())), Status::ok);
  EXPECT_EQ(disk.tracks, 40);
  EXPECT_EQ(disk.sides, 1);
  EXPECT_EQ(disk.trackList.size(), 40u);
  for (const auto& t : disk.trackList) {
    ASSERT_EQ(t.sectors.size(), 9u);
    EXPECT_EQ(t.sectors[0].data.size(), 512u);
  }
  // Loading leaves modified false, so it is set by hand to show that Save clears it.
  disk.modified = true;
  const fs::path out = velvtest::MakeTempDir("save") / "copy.dsk";
  ASSERT_EQ(disk.Save(out), Status::ok);
  EXPECT_FALSE(disk.modified);
  EXPECT_EQ(disk.source->GetPath(), TestDsk());  // Save keeps the source

  const auto bytes = velvtest::ReadFileBytes(out);
  ASSERT_GE(bytes.size(), 256u);
  // The two header lines are 23 + 11 = 34 characters, so the creator field begins at 0x22.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 34),
            "EXTENDED CPC DSK File\r\nDisk-Info\r\n");
  EXPECT_EQ(std::string(bytes.begin() + 0x22, bytes.begin() + 0x22 + 8),
            std::string("Velvane\0", 8));
  // Each of the 40 tracks takes a 256-byte Track-Info block and nine 512-byte sectors, 4864 bytes,
  // which makes 194816 in all.
  EXPECT_EQ(bytes.size(), 256u + 40 * (256 + 9 * 512));

  DiskImage back;
  ASSERT_EQ(back.Load(std::make_shared<DataSource>(out.string())), Status::ok);
  EXPECT_EQ(back.creator, "Velvane");
  EXPECT_EQ(back.tracks, 40);
  EXPECT_EQ(back.sides, 1);
  ExpectSameSectors(disk, back);
  ExpectSameSectors(back, disk);
}

TEST(DiskImageSave, CopiesShortTracksAndGapsSurviveAReload) {
  TrackSpec t0 = PlainTrack(0, 0, 2);
  t0.sectors[0].data = Fill(1536, 9);  // three copies
  TrackSpec t1;                        // unformatted
  t1.formatted = false;
  TrackSpec t2 = PlainTrack(2, 0, 1, 0);  // 256 + 128: not a whole unit
  TrackSpec t3 = PlainTrack(3, 0, 2, 0);
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildExtended(4, 1, {t0, t1, t2, t3})), Status::ok);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(disk.Encode(bytes), Status::ok);
  // The table gives each track's block in units of 256 bytes: 2304 / 256 = 9. An unformatted track
  // has the entry 0.
  EXPECT_EQ(bytes[0x34], (256 + 1536 + 512) / 256);
  EXPECT_EQ(bytes[0x35], 0);
  EXPECT_EQ(bytes[0x36], 2);  // 384 bytes padded to 512
  DiskImage back;
  ASSERT_EQ(LoadBytes(back, bytes), Status::ok);
  EXPECT_FALSE(back.trackList[1].formatted);
  EXPECT_EQ(back.FindTrack(0, 0)->sectors[0].copies, 3);
  ExpectSameSectors(disk, back);
  ExpectSameSectors(back, disk);
}

TEST(DiskImageSave, OddlyNumberedTracksKeepTheirFileOrder) {
  // Every Track-Info block claims cylinder 0: the file order is kept.
  std::vector<TrackSpec> list = {PlainTrack(0, 0, 1), PlainTrack(1, 0, 2), PlainTrack(2, 0, 3)};
  // The sector counts 1, 2 and 3 are what tells the tracks apart once their cylinder numbers are
  // all 0.
  for (auto& t : list) t.track = 0;
  const auto original = BuildExtended(3, 1, list);
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, original), Status::ok);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(disk.Encode(bytes), Status::ok);
  DiskImage back;
  ASSERT_EQ(LoadBytes(back, bytes), Status::ok);
  ASSERT_EQ(back.trackList.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.trackList[i].sectors.size(), i + 1);
    EXPECT_EQ(back.trackList[i].sectors[0].data, disk.trackList[i].sectors[0].data);
  }
}

TEST(DiskImageSave, TracksFormattedBeyondTheGeometryKeepTheirPlace) {
  // Side 1 of a one-sided disk and tracks 40 to 79 of a 40-track disk.
  DiskImage disk;
  // Format takes its geometry from tracks and sides, so both are set before the call.
  disk.inserted = true;
  disk.tracks = 40;
  disk.sides = 1;
  ASSERT_EQ(disk.Format({}), Status::ok);
  // A filler of 0x11 and records from 0x41 or 0x42 mark the tracks added here, against 0xE5 and
  // records from 1 on those laid down by Format.
  const uint8_t params[4] = {9, 0x2A, 0x11, 2};
  disk.FormatTrack(params, 0, 1);
  disk.FormatTrack(params, 79, 0);
  for (uint8_t k = 0; k < 9; ++k) {
    const uint8_t id0[6] = {0, 1, uint8_t(0x41 + k), 2, 0, 0};
    ASSERT_TRUE(disk.FormatSector(id0, 0, 1, k, {}));
    const uint8_t id79[6] = {79, 0, uint8_t(0x42 + k), 2, 0, 0};
    ASSERT_TRUE(disk.FormatSector(id79, 79, 0, k, {}));
  }
  // Formatting outside the geometry widens it to reach the new track: side 1 makes two sides and
  // cylinder 79 makes 80 tracks.
  EXPECT_EQ(disk.sides, 2);
  EXPECT_EQ(disk.tracks, 80);

  const fs::path out = velvtest::MakeTempDir("grow") / "grown.dsk";
  ASSERT_EQ(disk.Save(out), Status::ok);
  DiskImage back;
  ASSERT_EQ(back.Load(std::make_shared<DataSource>(out.string())), Status::ok);
  EXPECT_EQ(back.sides, 2);
  EXPECT_EQ(back.tracks, 80);
  ASSERT_NE(back.FindTrack(0, 1), nullptr);
  EXPECT_EQ(back.FindTrack(0, 1)->sectors[0].R, 0x41);
  EXPECT_EQ(back.FindTrack(0, 1)->sectors[0].data, std::vector<uint8_t>(512, 0x11));
  ASSERT_NE(back.FindTrack(79, 0), nullptr);
  EXPECT_EQ(back.FindTrack(79, 0)->sectors[0].R, 0x42);
  // Track 1 side 0 is still track 1 side 0, not the one formatted on side 1.
  EXPECT_EQ(back.FindTrack(1, 0)->sectors[0].R, 1);
  EXPECT_EQ(back.FindTrack(1, 0)->sectors[0].data, std::vector<uint8_t>(512, 0xE5));
  ExpectSameSectors(disk, back);
  ExpectSameSectors(back, disk);
  // The unformatted places (side 1 of tracks 1 to 79, side 0 of 40 to 78).
  EXPECT_EQ(back.trackList.size(), 160u);
  // Index 3 is cylinder 1, side 1. Places that were not formatted stay in the list as unformatted
  // tracks, 80 x 2 = 160 places in all, so later tracks keep their index.
  EXPECT_FALSE(back.trackList[3].formatted);
  EXPECT_EQ(back.trackList[3].track, 1);
  EXPECT_EQ(back.trackList[3].side, 1);
}

TEST(DiskImageSave, BlankDiskBuiltTrackByTrack) {
  // As the controller builds a blank disk: Clear, then formatting.
  DiskImage disk;
  disk.Clear();
  const uint8_t params[4] = {9, 0x2A, 0xE5, 2};
  for (uint8_t t : {0, 1, 2}) {
    disk.FormatTrack(params, t, 0);
    for (uint8_t k = 0; k < 9; ++k) {
      const uint8_t id[6] = {t, 0, uint8_t(k + 1), 2, 0, 0};
      ASSERT_TRUE(disk.FormatSector(id, t, 0, k, {}));
    }
  }
  disk.inserted = true;
  // No geometry was set: it has grown from the highest cylinder and side formatted.
  EXPECT_EQ(disk.tracks, 3);
  EXPECT_EQ(disk.sides, 1);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(disk.Encode(bytes), Status::ok);
  DiskImage back;
  ASSERT_EQ(LoadBytes(back, bytes), Status::ok);
  ExpectSameSectors(disk, back);
}

// The limits come from the layout: 204 entries in the size table, 29 sector entries in a 256-byte
// Track-Info block, and a one-byte size entry, so 255 x 256 = 65280 bytes for a block. Sixteen
// sectors of 128 << 5 = 4096 bytes plus the 256-byte header make 65792 and are refused; fifteen
// make 61696 and fit.
TEST(DiskImageSave, RefusesWhatTheExtendedLayoutCannotHold) {
  struct Case {
    const char* name;
    uint8_t tracks, sides, count, n;
    Status status;
  };
  // Each disk gets one track formatted with `count` sectors of code n at
  // cylinder tracks - 1, side sides - 1.
  const Case cases[] = {
      {"103 tracks on 2 sides", 103, 2, 9, 2, Status::unsupported},
      {"255 tracks", 255, 1, 9, 2, Status::unsupported},
      {"30 sectors", 1, 1, 30, 0, Status::too_big},
      {"block over 65280 bytes", 1, 1, 16, 5, Status::too_big},
      {"largest block", 1, 1, 15, 5, Status::ok},  // 256 + 61440
      {"204 logical tracks", 102, 2, 1, 2, Status::ok},
  };
  const fs::path dir = velvtest::MakeTempDir("refuse");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velvtest::LogCapture log({"DSKI"});
    DiskImage disk;
    disk.inserted = true;
    const uint8_t params[4] = {c.count, 0x2A, 0xE5, c.n};
    // One track at the far corner is enough, since the geometry grows to include it: cylinder 101
    // on side 1 gives 102 x 2 = 204 places.
    disk.FormatTrack(params, uint8_t(c.tracks - 1), uint8_t(c.sides - 1));
    for (uint8_t k = 0; k < c.count; ++k) {
      const uint8_t id[6] = {0, 0, uint8_t(k + 1), c.n, 0, 0};
      ASSERT_TRUE(disk.FormatSector(id, uint8_t(c.tracks - 1), uint8_t(c.sides - 1), k, {}));
    }
    EXPECT_EQ(disk.tracks, c.tracks);
    EXPECT_EQ(disk.sides, c.sides);
    const fs::path out = dir / (std::string(c.name) + ".dsk");
    // An old file is in place first, so a refused save can be seen to leave it as it was.
    velvtest::WriteFileText(out, "old image");
    EXPECT_EQ(disk.Save(out), c.status);
    if (c.status == Status::ok) {
      DiskImage back;
      ASSERT_EQ(back.Load(std::make_shared<DataSource>(out.string())), Status::ok);
      ExpectSameSectors(disk, back);
      EXPECT_FALSE(disk.modified);
    } else {
      EXPECT_EQ(log.Lines().size(), 1u);
      // Formatting set the flag, and a save that wrote nothing must not clear it, or the change
      // would be lost unnoticed.
      EXPECT_TRUE(disk.modified);
      const auto kept = velvtest::ReadFileBytes(out);
      EXPECT_EQ(std::string(kept.begin(), kept.end()), "old image");
    }
  }
  // A sector longer than its 16-bit stored length.
  DiskImage disk;
  // Code 8 gives 128 << 8 = 32768 bytes, which fits in 16 bits. Two copies make 65536, one more
  // than 65535, so data and copies are raised by hand together.
  const uint8_t params[4] = {1, 0x2A, 0xE5, 8};
  disk.FormatTrack(params, 0, 0);
  const uint8_t id[6] = {0, 0, 1, 8, 0, 0};
  ASSERT_TRUE(disk.FormatSector(id, 0, 0, 0, {}));
  disk.trackList[0].sectors[0].data.resize(65536);
  disk.trackList[0].sectors[0].copies = 2;
  std::vector<uint8_t> bytes;
  EXPECT_EQ(disk.Encode(bytes), Status::too_big);
  DiskImage empty;
  EXPECT_EQ(empty.Encode(bytes), Status::no_media);
}

TEST(DiskImageSave, FailedWriteKeepsTheImageModified) {
  DiskImage disk;
  disk.inserted = true;
  disk.tracks = 40;
  disk.sides = 1;
  ASSERT_EQ(disk.Format({}), Status::ok);
  const fs::path dir = velvtest::MakeTempDir("fail");
  velvtest::WriteFileText(dir / "file", "x");
  // One save fails while writing, the other because a plain file stands in the path. After both,
  // the disk is still modified and SaveAs has not taken the new path as its source.
  EXPECT_EQ(disk.Save("/dev/full"), Status::error_saving_file);
  EXPECT_EQ(disk.SaveAs(dir / "file" / "under.dsk"), Status::error_saving_file);
  EXPECT_TRUE(disk.modified);
  EXPECT_EQ(disk.source->GetKind(), DataSourceKind::None);
}

TEST(DiskImageSave, SaveAsMovesTheSourceAndKeepsWriteProtection) {
  DiskImage disk;
  ASSERT_EQ(LoadBytes(disk, BuildExtended(1, 1, {PlainTrack(0, 0, 9)})), Status::ok);
  disk.writeProtected = true;
  // A changed byte makes the reload prove that the disk as it stands in memory was written, not
  // the bytes it was loaded from.
  disk.FindTrack(0, 0)->sectors[0].data[0] ^= 0xFF;
  disk.modified = true;
  const fs::path out = velvtest::MakeTempDir("saveas") / "new.dsk";
  ASSERT_EQ(disk.SaveAs(out), Status::ok);
  EXPECT_FALSE(disk.modified);
  EXPECT_TRUE(disk.writeProtected);
  EXPECT_EQ(disk.source->GetKind(), DataSourceKind::File);
  EXPECT_EQ(disk.source->GetDisplayPath(), out.string());
  DiskImage back;
  ASSERT_EQ(back.Load(std::make_shared<DataSource>(out.string())), Status::ok);
  ExpectSameSectors(disk, back);
}

// ---------------------------------------------------------------------------
// State text and copies of the image

TEST(DiskImageState, TextOfAnEmptyAndALoadedDisk) {
  DiskImage disk;
  std::vector<std::string> lines;
  disk.GetStateText(lines);
  EXPECT_EQ(lines, std::vector<std::string>{"     Disk Inserted: false"});

  ASSERT_EQ(disk.Load(MemorySource(BuildStandard(2, 1, {PlainTrack(0, 0, 1), PlainTrack(1, 0, 1)}),
                                   "mem.dsk")),
            Status::ok);
  disk.locked = true;
  lines.clear();
  disk.GetStateText(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "     Disk Inserted: true", "             Sides: 1", "            Tracks: 2",
                       "     Disk Modified: false", "   Write Protected: false",
                       "      Image Locked: true", "     Image Creator: dsktest",
                       "      Image Source: mem.dsk"}));

  // A copy shares the source pointer but owns its tracks, so changing a sector in the copy leaves
  // the original as it was.
  DiskImage copy = disk;
  EXPECT_EQ(copy.source, disk.source);
  copy.trackList[0].sectors[0].data[0] ^= 1;
  EXPECT_NE(copy.trackList[0].sectors[0].data, disk.trackList[0].sectors[0].data);

  // Clear must also drop the lock, which was set by hand and not by the load.
  disk.Clear();
  EXPECT_FALSE(disk.inserted || disk.locked || disk.modified || disk.writeProtected);
  EXPECT_TRUE(disk.creator.empty());
}

}  // namespace
