/*
 * Checks how a microdrive unit turns raw sectors into files: reading a file's records, listing the
 * catalogue, exporting BASIC text and counting faults on a cartridge. Units are built without an
 * interface, and the first fixture's tests push hand-made sectors straight into m_sectors, then
 * compare results and captured log lines. A last group loads a shared cartridge image and compares
 * its BASIC export with the external listbasic tool, for which it wraps the program in a tape
 * image.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "captured_log.h"
#include "mdr_test_support.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using mdrtest::FileHeader;
using mdrtest::Name;
using mdrtest::Sector;

// Byte i is seed + 7 * i modulo 256, so the content expected at an offset can be computed again
// instead of stored: with seed 1, byte 503 is 3522 mod 256 = 194.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// Record 0 of a file: the header, then the body's first bytes.
std::vector<uint8_t> Record0(uint8_t type, uint16_t length, const std::vector<uint8_t>& body, uint16_t w5 = 0,
                             uint16_t w7 = 0x8000) {
  // For type 0, w5 carries the program length and w7 the autostart line; 0x8000 in w7 stands for
  // no autostart.
  std::vector<uint8_t> data = FileHeader(type, length, 0x8000, w5, w7);
  data.insert(data.end(), body.begin(), body.end());
  return data;
}

class CatalogueTest : public ::testing::Test {
 protected:
  // The present flag is set by hand because no image is loaded; without a cartridge CheckCartridge
  // stops after a single log line.
  CatalogueTest() : unit(nullptr, 1) { unit.m_cartridgePresent = true; }

  // A code file of `length` bytes split into records, as the Interface 1
  // writes it; `which` picks the records put on the tape.
  void AddFile(const std::string& name, uint16_t length, const std::vector<uint8_t>& which, uint8_t seed = 1) {
    // The 9-byte header shares record 0 with the body, so that record holds up to 503 body bytes,
    // and record r starts at r * 512 of header plus body. A length of 1000 gives 1009 bytes: 512
    // in record 0 and 497 in record 1.
    std::vector<uint8_t> all = FileHeader(3, length, 0x8000, 0, 0);
    const auto body = Pattern(length, seed);
    all.insert(all.end(), body.begin(), body.end());
    for (uint8_t rec : which) {
      const size_t from = rec * 512u;
      const size_t n = from < all.size() ? std::min<size_t>(512, all.size() - from) : 0;
      std::vector<uint8_t> data(all.begin() + static_cast<std::ptrdiff_t>(from),
                                all.begin() + static_cast<std::ptrdiff_t>(from + n));
      unit.m_sectors.push_back(Sector(static_cast<uint8_t>(200 - unit.m_sectors.size()), "VOL", Name(name), rec,
                                      static_cast<uint16_t>(n), data));
    }
  }
  // Just the blank-padded name is filled in the key, so the file has to be found by name alone.
  Status Read(const std::string& name, MicrodriveFileData& out, bool checking = false) {
    MicrodriveFileEntry key;
    key.raw_filename = Name(name);
    return unit.ReadFile(key, out, checking);
  }

  Microdrive unit;
  velvtest::LogCapture log{{"MDRV"}};
};

TEST_F(CatalogueTest, ReadFileCases) {
  struct Case {
    const char* what;
    uint16_t length;
    std::vector<uint8_t> records;
    Status status;
    uint64_t issues;
    size_t bytes;
  };
  // A file without its last record or its record 0 returns no data, while a gap inside still gives
  // the full declared size with two issues. The last row shows that records are joined by record
  // number and not by tape position.
  const std::vector<Case> cases = {
      {"two records", 1000, {0, 1}, Status::ok, 0, 1000},
      {"one full record", 503, {0}, Status::ok, 0, 503},
      {"last record missing", 1000, {0}, Status::incomplete, 2, 0},  // size and count fall short
      {"a gap", 1100, {0, 1, 3}, Status::ok, 2, 1100},                // the gap and the size
      {"no record 0", 1100, {2}, Status::malformed, 1, 0},
      {"records out of tape order", 1000, {1, 0}, Status::ok, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows reuse the name F, so records left from the row before would be read as part of the same
    // file.
    unit.m_sectors.clear();
    AddFile("F", c.length, c.records);
    MicrodriveFileData out;
    EXPECT_EQ(Read("F", out), c.status);
    EXPECT_EQ(out.issues, c.issues);
    EXPECT_EQ(out.data.size(), c.bytes);
    if (c.status == Status::ok && c.records.size() == 2) {
      EXPECT_EQ(out.data, Pattern(c.length, 1));
    }
  }
}

TEST_F(CatalogueTest, ReadFileMessages) {
  AddFile("G", 1100, {0, 1, 3});
  MicrodriveFileData out;
  log.Clear();
  EXPECT_EQ(Read("G", out, true), Status::ok);
  // One recnum issue (3 where 2 was due) plus the size mismatch make up the two issues that the
  // gap row above expects.
  EXPECT_TRUE(log.Contains("recnum #2 was expected to be 2 next in the sequence, but is actually 3"));
  EXPECT_TRUE(log.Contains("recnums for this file: 0,1,3"));
  EXPECT_TRUE(log.Contains("1 issues were found with the recnum values"));
  EXPECT_TRUE(log.Contains("All 3 sector data checksums match the data"));
  EXPECT_TRUE(log.Contains("File size of 1100 is different"));
  EXPECT_EQ(Read("nothing", out), Status::not_found);
  // out is reused, so zero shows that a failed lookup resets the count left by the read before it.
  EXPECT_EQ(out.issues, 0u);
  EXPECT_TRUE(log.Contains("Unable to find any sector records belonging to file 'nothing'"));
}

TEST_F(CatalogueTest, DuplicatesAndBadChecksums) {
  AddFile("D", 1000, {0, 1});
  unit.m_sectors.push_back(unit.m_sectors[1]);
  unit.m_sectors.back().bytes[mdr::kData] ^= 0xFF;  // a later copy of record 1 with other data
  // The checksum is remade so that the duplicate is the one issue counted, not a bad checksum as
  // well.
  unit.m_sectors.back().bytes[mdr::kDChk] = unit.m_sectors.back().DataChecksum();
  MicrodriveFileData out;
  EXPECT_EQ(Read("D", out), Status::ok);
  EXPECT_EQ(out.issues, 1u);
  EXPECT_EQ(log.Count("Duplicate recnum of 1 in sector #2"), 1);
  // Body byte 503 is the first of record 1 (512 - 9), the one flipped in the copy: 194 becomes 61.
  EXPECT_EQ(out.data[503], static_cast<uint8_t>(Pattern(1000, 1)[503] ^ 0xFF));  // the later one

  unit.m_sectors.pop_back();
  // With the copy gone, a wrong data checksum is one issue but does not withhold the data.
  unit.m_sectors[1].bytes[mdr::kDChk] ^= 1;
  EXPECT_EQ(Read("D", out), Status::ok);
  EXPECT_EQ(out.issues, 1u);
  EXPECT_EQ(out.data.size(), 1000u);
}

TEST_F(CatalogueTest, CatalogueOrderCountsAndHeaders) {
  AddFile("B", 100, {0});
  unit.m_sectors.push_back(Sector(9, "VOL", Name("A"), 1, 100));
  unit.m_sectors.push_back(Sector(8, "VOL", Name("A"), 0, 109, Record0(0, 600, {}, 550, 10)));
  MicrodriveName hidden = Name("xH");
  // A first name byte of 0 marks the file as hidden, and it sorts before the letters, so this
  // entry comes first although it stands after B and A on the tape.
  hidden[0] = 0;
  unit.m_sectors.push_back(Sector(7, "VOL", hidden, 0, 20, Record0(3, 11, {})));
  unit.m_sectors.push_back(Sector(6, "VOL", Name("A"), 1, 100));  // a duplicate still counts
  MDRSector badHeader = Sector(5, "VOL", Name("C"), 0, 20);
  // A bad header checksum keeps the sector out of the catalogue, so C isn't listed and three
  // entries remain.
  badHeader.bytes[mdr::kHdChk] ^= 1;
  unit.m_sectors.push_back(badHeader);

  std::vector<MicrodriveFileEntry> cat;
  unit.Catalogue(cat);
  ASSERT_EQ(cat.size(), 3u);
  EXPECT_TRUE(cat[0].hidden);
  EXPECT_EQ(cat[1].filename, "A");
  EXPECT_EQ(cat[1].num_sectors, 3);
  EXPECT_EQ(cat[1].type, 0);  // from record 0, which comes after record 1
  EXPECT_EQ(cat[1].length, 600);
  EXPECT_EQ(cat[1].autorun_line, 10);
  EXPECT_EQ(cat[2].filename, "B");
  EXPECT_EQ(cat[2].num_sectors, 1);

  EXPECT_TRUE(unit.SelectFile(Name("A")));
  EXPECT_EQ(unit.m_selectedFile.length, 600);
  // Selecting takes the header fields from record 0 but doesn't count sectors: the count stays 0
  // while three sectors, the duplicate included, are marked.
  EXPECT_EQ(unit.m_selectedFile.num_sectors, 0);
  int selected = 0;
  for (const MDRSector& s : unit.m_sectors) selected += s.selected;
  EXPECT_EQ(selected, 3);
  EXPECT_FALSE(unit.SelectFile(Name("Z")));
}

TEST_F(CatalogueTest, EmptyUnit) {
  Microdrive empty(nullptr, 4);
  EXPECT_EQ(empty.GetVolumeName(), "<NO-VOL-NAME>");
  std::vector<MicrodriveFileEntry> cat(2);
  empty.Catalogue(cat);
  EXPECT_TRUE(cat.empty());
  MicrodriveBASICExport out;
  empty.ExportBASICText(out);
  EXPECT_EQ(out.startLine, "--- START OF MICRODRIVE CART '<NO-VOL-NAME>' IN UNIT 4 ---");
  EXPECT_EQ(out.endLine, "--- END OF MICRODRIVE CART '<NO-VOL-NAME>' IN UNIT 4 ---");
  EXPECT_TRUE(out.files.empty());
  log.Clear();
  EXPECT_EQ(empty.CheckCartridge(), 0u);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("No cartridge present in Microdrive unit 4. Cannot check cartridge image."));
}

TEST_F(CatalogueTest, ExportOfAProgramWithVariablesAndACodeFile) {
  // 10 PRINT 1, then a number variable a = 0.
  const std::vector<uint8_t> program = {0x00, 0x0A, 0x05, 0x00, 0xF5, '1', 0x0E, 0, 0, 1, 0, 0, 0x0D};
  // One-letter number variable a: 0x61, five bytes of value, then 0x80 as the end of the area.
  const std::vector<uint8_t> vars = {0x61, 0, 0, 0, 0, 0, 0x80};
  std::vector<uint8_t> body = program;
  body.insert(body.end(), vars.begin(), vars.end());
  // The program length of 13 in the header splits the 20-byte body into program and variables; the
  // record uses 9 + 20 = 29 bytes.
  unit.m_sectors.push_back(Sector(2, "MINE", Name("prog"), 0, static_cast<uint16_t>(9 + body.size()),
                                  Record0(0, static_cast<uint16_t>(body.size()), body,
                                          static_cast<uint16_t>(program.size()), 10)));
  AddFile("code", 20, {0});
  MicrodriveBASICExport out;
  unit.ExportBASICText(out);
  EXPECT_EQ(out.startLine, "--- START OF MICRODRIVE CART 'MINE' IN UNIT 1 ---");
  ASSERT_EQ(out.files.size(), 1u);
  const MicrodriveBASICFile& f = out.files[0];
  EXPECT_EQ(f.programHeading, "--- PROGRAM FILE 'prog' AUTOSTART LINE 10 ---");
  ASSERT_EQ(f.programLines.size(), 1u);
  EXPECT_EQ(f.programLines[0].lineNumber, 10u);
  EXPECT_EQ(f.variablesHeading, "--- VARIABLES IN FILE 'prog' ---");
  ASSERT_EQ(f.variableLines.size(), 1u);
  EXPECT_EQ(f.variableLines[0].name, "a");
}

// ---- The checker -----------------------------------------------------------------

TEST_F(CatalogueTest, CheckerCases) {
  struct Case {
    const char* what;
    std::function<void(Microdrive&)> build;
    uint64_t issues;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"quick formatted",
       [](Microdrive& u) {
         u.m_sectors.resize(200);
         u.FormatSectors("NEW");
       },
       0,
       {"The cartridge contains 200 sectors, of which 200 are formatted.", "  0 bad sector header checksums",
        "Found 0 files:", "cartridge checked. 0 issues found."}},
      {"unformatted",
       [](Microdrive& u) {
         // Sectors filled with 0xFF have the id 255, so 180 entries collide. The log counts bad
         // checksums per sector, but the issue total is 2 for the whole cartridge.
         MDRSector blank;
         blank.bytes.fill(0xFF);
         blank.hdformatted = blank.recformatted = true;
         u.m_sectors.assign(180, blank);
       },
       2,
       {"There are 180 sector entries with the same formatted sector id of #255",
        "  180 bad sector header checksums", "  180 bad record header checksums", "  180 bad data checksums",
        "  180 data block lengths", "Found 0 files:"}},
      {"duplicate sector ids",
       [](Microdrive& u) {
         // Two ids appear twice and 5 once, which makes two issues. 17 stands before 3 on the tape
         // for the order check at the end.
         for (uint8_t n : {17, 3, 17, 3, 5}) u.m_sectors.push_back(Sector(n, "V", Name("f"), 0, 0));
         for (auto& s : u.m_sectors) s.bytes[mdr::kRecFlag] = 0;  // unused records
         // Runs after the flags are cleared, since the checksum has to match the changed record
         // header or it would be reported as bad.
         for (auto& s : u.m_sectors) s.bytes[mdr::kDesChk] = s.RecordHeaderChecksum();
       },
       2,
       {"There are 2 sector entries with the same formatted sector id of #3",
        "There are 2 sector entries with the same formatted sector id of #17"}},
      {"two volume names",
       [](Microdrive& u) {
         // A second volume name makes one issue; numbering the sectors 1 to 3 keeps duplicate ids
         // out of the count.
         for (const char* v : {"ONE", "TWO", "ONE"}) {
           u.m_sectors.push_back(Sector(static_cast<uint8_t>(u.m_sectors.size() + 1), v, Name("f"), 0, 0));
           u.m_sectors.back().bytes[mdr::kRecFlag] = 0;
           u.m_sectors.back().bytes[mdr::kDesChk] = u.m_sectors.back().RecordHeaderChecksum();
         }
       },
       1,
       {"The cartridge contains 2 unique volume names:", "  Cartridge name: ONE, stored in 2 sectors",
        "  Cartridge name: TWO, stored in 1 sectors"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unit.m_sectors.clear();
    c.build(unit);
    log.Clear();
    EXPECT_EQ(unit.CheckCartridge(), c.issues);
    const auto lines = log.Lines();
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    for (const std::string& expected : c.lines) EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  }
  // The order of the duplicate lines: by sector id.
  unit.m_sectors.clear();
  cases[2].build(unit);
  log.Clear();
  unit.CheckCartridge();
  std::string all;
  for (const auto& l : log.Lines()) all += l + "\n";
  EXPECT_LT(all.find("id of #3"), all.find("id of #17"));
}

TEST_F(CatalogueTest, AFileMissingItsLastRecordAddsTwoIssues) {
  unit.m_sectors.clear();
  AddFile("F", 1000, {0});
  // 1009 bytes with the header need two records, so the short file counts once for the records and
  // once for the size.
  EXPECT_EQ(unit.CheckCartridge(), 2u);
  EXPECT_TRUE(log.Contains("Checking file 'F'..."));
  EXPECT_TRUE(log.Contains("Expected to find 2 sectors belonging to file 'F', but only seen 1"));
}

// ---- The shared test cartridge ---------------------------------------------------

class TestCartridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may take the
    // cartridge as loaded.
    VELV_REQUIRE_FILE(path);
    ASSERT_EQ(unit.LoadCartridge(std::make_shared<DataSource>(path.string()), false), Status::ok);
  }
  fs::path path = velvtest::SharedPath("testdata/microdrives/testmicrodrive.mdr");
  Microdrive unit{nullptr, 1};
};

TEST_F(TestCartridge, VolumeCatalogueAndCheck) {
  EXPECT_EQ(unit.GetVolumeName(), "TEST");
  EXPECT_EQ(unit.m_sectors.size(), 10u);
  EXPECT_TRUE(unit.m_hasWriteProtectByte);
  EXPECT_FALSE(unit.m_writeProtectByte);
  std::vector<MicrodriveFileEntry> cat;
  unit.Catalogue(cat);
  ASSERT_EQ(cat.size(), 1u);
  EXPECT_EQ(cat[0].filename, "test");
  EXPECT_EQ(cat[0].type, 0);
  EXPECT_EQ(cat[0].length, 107);
  EXPECT_EQ(cat[0].autorun_line, 1);
  EXPECT_EQ(unit.CheckCartridge(), 0u);
}

// A tape image of the program, for the lister that reads tapes.
std::vector<unsigned char> ProgramTap(const MicrodriveFileEntry& e, const std::vector<uint8_t>& body) {
  const auto block = [](uint8_t flag, const std::vector<uint8_t>& bytes) {
    std::vector<unsigned char> b;
    // The block length counts the flag and the checksum as well as the bytes, and goes out low
    // byte first: the 17-byte header gives 19.
    const size_t n = bytes.size() + 2;
    b.push_back(static_cast<unsigned char>(n));
    b.push_back(static_cast<unsigned char>(n >> 8));
    b.push_back(flag);
    uint8_t x = flag;
    for (uint8_t c : bytes) {
      b.push_back(c);
      x ^= c;
    }
    b.push_back(x);
    return b;
  };
  std::vector<uint8_t> header = {0};
  header.insert(header.end(), e.raw_filename.begin(), e.raw_filename.end());
  // Missing values get the tape format's own way of saying so: 0x8000 for no autostart line, and
  // the full length as program length, which leaves no variables.
  for (uint16_t w : {e.length, e.autorun_line.value_or(0x8000), e.program_length.value_or(e.length)}) {
    header.push_back(static_cast<uint8_t>(w));
    header.push_back(static_cast<uint8_t>(w >> 8));
  }
  auto tap = block(0x00, header);
  const auto data = block(0xFF, body);
  tap.insert(tap.end(), data.begin(), data.end());
  return tap;
}

std::string Squeeze(const std::string& text) {
  // Runs of white space become one blank and the ends are trimmed, so spacing differences between
  // the two listers don't count. Quoted text is squeezed too, on both sides alike.
  std::string out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST_F(TestCartridge, BasicExportMatchesListbasic) {
  MicrodriveBASICExport out;
  unit.ExportBASICText(out);
  EXPECT_EQ(out.startLine, "--- START OF MICRODRIVE CART 'TEST' IN UNIT 1 ---");
  ASSERT_EQ(out.files.size(), 1u);
  const MicrodriveBASICFile& f = out.files[0];
  EXPECT_EQ(f.programHeading, "--- PROGRAM FILE 'test' AUTOSTART LINE 1 ---");
  ASSERT_FALSE(f.programLines.empty());
  EXPECT_EQ(Squeeze(f.programLines[0].text), "1 PRINT \"RUN PROGRAM OK\"");

  VELV_REQUIRE_TOOL("listbasic");
  std::vector<MicrodriveFileEntry> cat;
  unit.Catalogue(cat);
  MicrodriveFileData file;
  ASSERT_EQ(unit.ReadFile(cat[0], file, false), Status::ok);
  const fs::path tap = velvtest::MakeTempDir("lb") / "test.tap";
  velvtest::WriteFileBytes(tap, ProgramTap(file.header, file.data));
  std::string listed;
  ASSERT_EQ(velvtest::RunCommand("listbasic " + tap.string(), &listed), 0);
  std::vector<std::string> theirs;
  std::istringstream in(listed);
  for (std::string line; std::getline(in, line);) {
    if (!Squeeze(line).empty()) theirs.push_back(Squeeze(line));
  }
  ASSERT_EQ(theirs.size(), f.programLines.size()) << listed;
  for (size_t i = 0; i < theirs.size(); ++i) EXPECT_EQ(Squeeze(f.programLines[i].text), theirs[i]);
}

}  // namespace
