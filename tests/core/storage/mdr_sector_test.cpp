/*
 * Builds single sectors in memory and checks how their raw bytes are judged and shown. The tests
 * of MDRSector build on each other: presence needs the format flags, use needs a header flag and a
 * record mark, and a valid record needs both plus a matching checksum and a name. The volume name
 * depends on the header checksum and not on the record. File entries and texts are then decoded
 * from the same bytes. Most tests start from a good sector and spoil one byte, so that a single
 * rule decides the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mdr_test_support.h"

namespace {

using mdrtest::Name;
using mdrtest::Sector;

TEST(MDRSectorTest, ChecksumIsTheSumModulo255) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint8_t sum;
  };
  // The 14 bytes add up to 713, and 713 - 2 * 255 = 203. The result is never 255, so a stored
  // checksum of 0xFF cannot match.
  std::vector<uint8_t> header = {1, 200, 0, 0, 'T', 'E', 'S', 'T', ' ', ' ', ' ', ' ', ' ', ' '};
  const std::vector<Case> cases = {
      {std::vector<uint8_t>(14, 0xFF), 0},
      {std::vector<uint8_t>(512, 0x00), 0},
      {header, 203},
      {{254, 1}, 0},  // a sum of 255 gives 0
      {{254, 2}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MicrodriveChecksum(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.sum);
  }
}

TEST(MDRSectorTest, AnUnformattedSectorIsPresentAndInUseButNamesNothing) {
  MDRSector s;
  s.bytes.fill(0xFF);
  // The format flags are kept beside the bytes, so a sector filled with 0xFF counts as present.
  // Its header sums to 0 while 0xFF is stored, which is why it has no volume name.
  s.hdformatted = s.recformatted = s.selected = true;
  EXPECT_TRUE(s.IsPresent());
  EXPECT_TRUE(s.IsInUse());
  EXPECT_EQ(s.HeaderChecksum(), 0);
  std::string name = "kept";
  EXPECT_FALSE(s.GetVolumeName(name));
  EXPECT_EQ(name, "kept");
  EXPECT_FALSE(s.IsValidRecord());
  MicrodriveFileEntry entry;
  entry.length = 7;
  EXPECT_FALSE(s.GetFileEntry(entry));
  // The two getters fail differently: the name keeps its old text, whereas the file entry is
  // cleared.
  EXPECT_EQ(entry.length, 0);
}

TEST(MDRSectorTest, InUseByFlagOrFullLength) {
  struct Case {
    uint8_t recflag;
    uint16_t reclen;
    bool inUse;
  };
  // Either bit 1 of the record flag or a length of exactly 512 is enough. One byte less without
  // the bit is not in use.
  for (const Case& c : {Case{0, 0x0200, true}, Case{0, 0x01FF, false}, Case{0x02, 0, true}}) {
    MDRSector s = Sector(1, "V", Name("F"), 0, c.reclen);
    s.bytes[mdr::kRecFlag] = c.recflag;
    EXPECT_EQ(s.IsInUse(), c.inUse) << int(c.recflag) << " " << c.reclen;
  }
  MDRSector noHeader = Sector(1, "V", Name("F"), 0, 0x0200);
  // A full-length record does not count as in use when the header flag is clear.
  noHeader.bytes[mdr::kHdFlag] = 0;
  EXPECT_FALSE(noHeader.IsInUse());
}

TEST(MDRSectorTest, ValidRecordNeedsPresenceUseGoodRecordHeaderAndAName) {
  const MDRSector good = Sector(5, "VOL", Name("PROG"), 0, 100);
  EXPECT_TRUE(good.IsValidRecord());
  EXPECT_TRUE(good.BelongsToFile(Name("PROG")));
  // Names are compared over their whole padded length, so a shared beginning is no match.
  EXPECT_FALSE(good.BelongsToFile(Name("PROG2")));

  MDRSector badHeader = good;  // the header checksum is no part of the test
  badHeader.bytes[mdr::kHdChk] ^= 1;
  EXPECT_TRUE(badHeader.IsValidRecord());
  MDRSector badRecord = good;
  // Flipping one bit always changes the stored value, so the checksum is sure to differ.
  badRecord.bytes[mdr::kDesChk] ^= 1;
  EXPECT_FALSE(badRecord.IsValidRecord());
  MDRSector absent = good;
  absent.recformatted = false;
  EXPECT_FALSE(absent.IsValidRecord());
  MicrodriveName zeros{};
  EXPECT_FALSE(Sector(5, "VOL", zeros, 0, 100).IsValidRecord());
}

TEST(MDRSectorTest, VolumeNameNeedsAGoodHeader) {
  MDRSector s = Sector(5, "TEST", Name("F"), 0, 0);
  std::string name;
  ASSERT_TRUE(s.GetVolumeName(name));
  EXPECT_EQ(name, "TEST");
  s.bytes[mdr::kHdChk] ^= 1;
  name = "x";
  EXPECT_FALSE(s.GetVolumeName(name));
  EXPECT_EQ(name, "x");
}

TEST(MDRSectorTest, FileNamesAsTextAndHex) {
  MicrodriveName secret = Name("xAB");
  secret[0] = 0;
  // A leading zero byte hides a file. The text leaves that byte out, keeps the padding and adds
  // the mark, while an ordinary name loses its trailing spaces. The hex form shows all ten bytes.
  EXPECT_EQ(ZXFileNameToText(secret), "AB        [secret filename]");
  EXPECT_EQ(ZXFileNameToText(Name("PROG")), "PROG");
  EXPECT_EQ(MicrodriveFileNameToHex(Name("PROG")), "$50 $52 $4F $47 $20 $20 $20 $20 $20 $20");
  MicrodriveFileEntry entry;
  ASSERT_TRUE(Sector(1, "V", secret, 0, 0).GetFileEntry(entry));
  EXPECT_TRUE(entry.hidden);
  // A keyword code in a name is shown as its text.
  MicrodriveName token = Name("A");
  token[1] = 0xF5;  // PRINT
  EXPECT_NE(ZXFileNameToText(token).find("PRINT"), std::string::npos);
}

TEST(MDRSectorTest, FileEntryFieldsByType) {
  struct Case {
    std::vector<uint8_t> header;
    bool program, autorun, load, array;
    uint16_t value;
  };
  // The type decides which optional fields are filled: 0 is a program, 1 and 2 are arrays, 3 is
  // code, and an unknown type such as 9 fills none. The fourth argument is the program length or
  // the array name. A line of 0x8000 means no autorun, while 10 is taken as the line.
  const std::vector<Case> cases = {
      {mdrtest::FileHeader(0, 100, 0, 80, 0x8000), true, false, false, false, 0},
      {mdrtest::FileHeader(0, 100, 0, 80, 10), true, true, false, false, 10},
      {mdrtest::FileHeader(3, 6912, 16384, 0, 0), false, false, true, false, 16384},
      {mdrtest::FileHeader(1, 20, 0, 0xC1, 0), false, false, false, true, 0xC1},
      {mdrtest::FileHeader(2, 20, 0, 0xC2, 0), false, false, false, true, 0xC2},
      {mdrtest::FileHeader(9, 20, 1, 2, 3), false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    MicrodriveFileEntry e;
    ASSERT_TRUE(Sector(1, "V", Name("file"), 3, 20, c.header).GetFileEntry(e));
    SCOPED_TRACE(int(c.header[0]));
    EXPECT_EQ(e.type, c.header[0]);
    // The length is stored low byte first: 6912 is 0x1B00, so the bytes are 0x00 and 0x1B.
    EXPECT_EQ(e.length, c.header[1] | (c.header[2] << 8));
    EXPECT_EQ(e.filename, "file");
    EXPECT_EQ(e.program_length.has_value(), c.program);
    EXPECT_EQ(e.autorun_line.has_value(), c.autorun);
    EXPECT_EQ(e.load_address.has_value(), c.load);
    EXPECT_EQ(e.array_name.has_value(), c.array);
    if (c.autorun) {
      EXPECT_EQ(*e.autorun_line, c.value);
    }
    if (c.load) {
      EXPECT_EQ(*e.load_address, c.value);
    }
    if (c.array) {
      EXPECT_EQ(*e.array_name, c.value);
    }
  }
}

TEST(MDRSectorTest, HeaderTexts) {
  // Number 0xC8 and name "TEST" repeat the header of the checksum test, so the expected $CB is the
  // same 203.
  const MDRSector s = Sector(0xC8, "TEST", Name("run"), 1, 0x200);
  EXPECT_EQ(s.HeaderToText(), "hdflag:$01, hdnum:$C8, NU1:$00, NU2:$00, hdname:TEST      , hdchk:$CB");
  EXPECT_EQ(s.RecordHeaderToText().substr(0, 60),
            "recflag:$06, recnum:$01, reclen:$0200, recname:run       , d");
  EXPECT_NE(s.RecordHeaderToText().find("inuse:true"), std::string::npos);
}

}  // namespace
