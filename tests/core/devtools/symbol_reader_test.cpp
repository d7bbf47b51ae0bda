// Symbol and listing file readers: detection, the formats of sjasmplus,
// Pasmo (made by Debian's pasmo when it is installed) and TASM, name look-up
// and the cache's byte form.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "captured_log.h"
#include "core/devtools/symbol_reader.h"
#include "page_key.h"
#include "test_support.h"

using devtoolstest::Key;

namespace {

// The length comes from the string, so no closing zero byte reaches the parsers.
std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string NameAt(const SymbolReader& reader, const PageDescriptor& key) {
  std::string name = "<none>";
  reader.FindName(key, name);
  return name;
}

std::string TextAt(const SymbolReader& reader, const PageDescriptor& key) {
  std::string text = "<none>";
  reader.FindListingText(key, text);
  return text;
}

TEST(SymbolReaderTest, DetectsSymbolFormatsFromTheFirstLine) {
  // The rows pin the tolerance of each format: "equ" in either case and trailing blanks pass as
  // sjasmplus, and so does a page form with nothing before the colon. For the two refused rows the
  // type is only a filler.
  struct Case {
    std::string firstLine;
    bool found;
    AssemblerImportType type;
  } cases[] = {
      {"start: EQU 0x00008000", true, AssemblerImportType::sjasmplus},
      {"start: equ 0x00008000   ", true, AssemblerImportType::sjasmplus},
      {"05:0000 main", true, AssemblerImportType::sjasmplus},
      {":8000 top", true, AssemblerImportType::sjasmplus},
      {"loop EQU 08000H", true, AssemblerImportType::pasmo},
      {"ab\t\tEQU 08003H", true, AssemblerImportType::pasmo},
      {"; comment 30 characters long.", true, AssemblerImportType::tasm},
      {"short line", false, AssemblerImportType::automatic},
      {"", false, AssemblerImportType::automatic},
  };
  for (const Case& c : cases) {
    AssemblerImportType type = AssemblerImportType::automatic;
    // A second line that fits no format is added to every case, so the answer has to come from the
    // first line.
    EXPECT_EQ(SymbolReader::DetectSymbolFileType(TextBytes(c.firstLine + "\nmore\n"), type), c.found)
        << c.firstLine;
    if (c.found) {
      EXPECT_EQ(type, c.type) << c.firstLine;
    }
  }
  AssemblerImportType type = AssemblerImportType::automatic;
  EXPECT_TRUE(SymbolReader::DetectListingFileType(TextBytes("# File opened: a.asm\n"), type));
  EXPECT_EQ(type, AssemblerImportType::sjasmplus);
  EXPECT_TRUE(SymbolReader::DetectListingFileType(TextBytes("0001   0000             x\n"), type));
  EXPECT_EQ(type, AssemblerImportType::tasm);
  // Compared with the accepted TASM line above, this one has two blanks, not three, before the
  // address and no source text behind it.
  EXPECT_FALSE(SymbolReader::DetectListingFileType(TextBytes("0001  0000\n"), type));
}

TEST(SymbolReaderTest, SjasmEquFormUsesDefaultPaging) {
  SymbolReader reader;
  // The text mixes CR LF, LF and a lone CR, and each of them has to end a line. A line without a
  // colon or with bad hex digits is skipped and does not fail the read, so four of the six lines
  // count.
  ASSERT_TRUE(reader.ParseSymbols(20, AssemblerImportType::automatic,
                                  TextBytes("start: EQU 0x00008000\r\nscreen: EQU 0x00004000\n"
                                        "rst38: EQU 0x00000038\rtop: EQU 0x0000C000\n"
                                        "no colon here 1234\n"
                                        "bad: EQU 0x0000XY00\n"),
                                  "f.sym"));
  EXPECT_EQ(reader.GetSymbolType(), AssemblerImportType::sjasmplus);
  // The arguments of Key are address, RAM page and ROM page, with 255 for no page. Default paging
  // gives 0x4000 page 5, 0x8000 page 2 and 0xC000 page 0. An address below 0x4000 gets no page at
  // all: the 20 passed to ParseSymbols does not show up in this format.
  EXPECT_EQ(NameAt(reader, Key(0x8000, 2, 255)), "start");
  EXPECT_EQ(NameAt(reader, Key(0x4000, 5, 255)), "screen");
  EXPECT_EQ(NameAt(reader, Key(0x0038, 255, 255)), "rst38");
  EXPECT_EQ(NameAt(reader, Key(0xC000, 0, 255)), "top");
  EXPECT_EQ(reader.GetSymbolCount(), 4u);
}

TEST(SymbolReaderTest, SjasmPageForm) {
  SymbolReader reader;
  ASSERT_TRUE(reader.ParseSymbols(0, AssemblerImportType::automatic,
                                  TextBytes("05:0000 main\n07:0100 bank7\n:8000 top\n02:0010 two\n"
                                        "x\n00:0000 zero\n"),
                                  "p.sym"));
  // In this form the number after the colon is an offset into the page, and pages 5, 2 and 0 are
  // moved to the address where they normally sit: 05:0000 becomes 0x4000, 02:0010 becomes 0x8010
  // and 00:0000 becomes 0xC000. Page 7 has no such place and keeps 0x0100. With no page given, the
  // number is the address itself and the page stays 255.
  EXPECT_EQ(NameAt(reader, Key(0x4000, 5, 255)), "main");
  EXPECT_EQ(NameAt(reader, Key(0x0100, 7, 255)), "bank7");
  EXPECT_EQ(NameAt(reader, Key(0x8000, 255, 255)), "top");
  EXPECT_EQ(NameAt(reader, Key(0x8010, 2, 255)), "two");
  EXPECT_EQ(NameAt(reader, Key(0xC000, 0, 255)), "zero");
  EXPECT_EQ(reader.GetSymbolCount(), 5u);
}

TEST(SymbolReaderTest, PasmoLines) {
  SymbolReader reader;
  ASSERT_TRUE(reader.ParseSymbols(20, AssemblerImportType::pasmo,
                                  TextBytes("1loop EQU 08000H\nloop  EQU 08001H\nloopa EQU 0FFH\n"
                                        "ab\t\tEQU 04003H\nverylongname\tEQU 0C000H\n"
                                        "x equ 08000H\n"),
                                  "p.sym"));
  // A name that begins with a digit gets the prefix ".local", so look-ups have to use the longer
  // form.
  EXPECT_EQ(NameAt(reader, Key(0x8000, 2, 255)), ".local1loop");
  EXPECT_EQ(NameAt(reader, Key(0x4003, 5, 255)), "ab");
  EXPECT_EQ(NameAt(reader, Key(0xC000, 0, 255)), "verylongname");
  // Two spaces, a short number and a lower-case "equ" are not Pasmo's.
  EXPECT_EQ(reader.GetSymbolCount(), 3u);
}

TEST(SymbolReaderTest, PasmoOutputOfDebianPasmo) {
  if (!velvtest::HaveTool("pasmo")) {
    // A build server without the tool fails, so that this check cannot drop out unnoticed there; a
    // developer's machine only skips it.
    if (velvtest::UnderCI()) FAIL() << "pasmo is missing";
    GTEST_SKIP() << "pasmo is not installed";
  }
  const auto dir = velvtest::MakeTempDir("pasmo");
  velvtest::WriteFileText(dir / "t.asm",
                          "org 8000h\nstart: ld a,1\nloop: jr loop\nverylongname: nop\n"
                          "screen equ 4000h\nrst38 equ 38h\nbig equ 0C123h\n");
  ASSERT_EQ(velvtest::RunCommand("cd " + dir.string() + " && pasmo t.asm t.bin t.sym"), 0);
  SymbolReader reader;
  ASSERT_TRUE(reader.LoadSymbolFile(20, AssemblerImportType::automatic, dir / "t.sym"));
  EXPECT_EQ(reader.GetSymbolType(), AssemblerImportType::pasmo);
  PageDescriptor at;
  // The code starts at 0x8000. "ld a,1" and "jr loop" take two bytes each, which puts loop at
  // 0x8002 and verylongname at 0x8004. The three equ constants are paged by their value just like
  // labels, so 0xC123 lands in page 0.
  struct {
    const char* name;
    PageDescriptor key;
  } expected[] = {{"start", Key(0x8000, 2, 255)},        {"loop", Key(0x8002, 2, 255)},
                  {"verylongname", Key(0x8004, 2, 255)}, {"screen", Key(0x4000, 5, 255)},
                  {"rst38", Key(0x0038, 255, 255)},      {"big", Key(0xC123, 0, 255)}};
  for (const auto& e : expected) {
    // Fatal, because after a miss the variable could still hold the address of the name before it.
    ASSERT_TRUE(reader.FindAddress(e.name, at)) << e.name;
    EXPECT_EQ(at, e.key) << e.name;
  }
  EXPECT_EQ(reader.GetSymbolCount(), 6u);
}

TEST(SymbolReaderTest, TasmFormsUseTheSlotRom) {
  SymbolReader reader;
  ASSERT_TRUE(reader.ParseSymbols(1, AssemblerImportType::automatic,
                                  TextBytes("; comment line of thirty chars\n"
                                        "  START           0038 \n"
                                        "MAIN_LOOP         12AB\n"
                                        "SHORT             12\n"
                                        "BAD               12G4\n"),
                                  "t.sym"));
  EXPECT_EQ(reader.GetSymbolType(), AssemblerImportType::tasm);
  // Blanks in front of a name are part of it, and only those behind it are trimmed. The address
  // starts after 18 columns and needs four hex digits, so "12" and "12G4" are dropped. The keys
  // carry ROM 1, the first argument of ParseSymbols, and no RAM page.
  EXPECT_EQ(NameAt(reader, Key(0x0038, 255, 1)), "  START");
  EXPECT_EQ(NameAt(reader, Key(0x12AB, 255, 1)), "MAIN_LOOP");
  EXPECT_EQ(reader.GetSymbolCount(), 2u);

  SymbolReader fromListing;
  // Here the symbols come from a listing: a ";;" line gives the name and the line right after it
  // gives the address through its L label, so L0038 becomes 0x0038. The name ends at the next
  // semicolon and loses the blanks around it. The empty line after ";; LOST" breaks the pair, so
  // L0040 gets no name.
  ASSERT_TRUE(fromListing.ParseSymbols(0, AssemblerImportType::tasm_double_sc,
                                       TextBytes(";; MASK-INT ; maskable interrupt\n"
                                             "L0038:  PUSH AF\n"
                                             ";; LOST\n\nL0040:  NOP\n"
                                             ";;  KEY-SCAN  \nL028E:  LD L,$2F\n"),
                                       "d.lst"));
  EXPECT_EQ(fromListing.GetSymbolType(), AssemblerImportType::tasm_double_sc);
  EXPECT_EQ(NameAt(fromListing, Key(0x0038, 255, 0)), "MASK-INT");
  EXPECT_EQ(NameAt(fromListing, Key(0x028E, 255, 0)), "KEY-SCAN");
  EXPECT_EQ(fromListing.GetSymbolCount(), 2u);
}

TEST(SymbolReaderTest, UndetectableFileIsRefusedWithALogLine) {
  // The capture has to exist before the parse, as the log line is written during it.
  velvtest::LogCapture log({"SYMR"});
  SymbolReader reader;
  EXPECT_FALSE(reader.ParseSymbols(20, AssemblerImportType::automatic, TextBytes("abc\n"), "x.sym"));
  const auto lines = log.Tagged("[SYMR] ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[SYMR] Unable to determine the assembler that produced x.sym");
  // A refused file leaves the type unset, so callers do not see a format that was never
  // recognised.
  EXPECT_EQ(reader.GetSymbolType(), AssemblerImportType::automatic);
}

TEST(SymbolReaderTest, Listings) {
  SymbolReader tasm;
  ASSERT_TRUE(tasm.ParseListing(20, AssemblerImportType::automatic,
                                TextBytes("0001   0000             ; header\n"
                                      "0012   8003 3E 01             ld a,1\n"
                                      "0013   8005                   ; only a comment\n"
                                      "0014   8005 C9          LOOP: ret\t; back\n"
                                      "0015   8006 00\n")));
  EXPECT_EQ(tasm.GetListingType(), AssemblerImportType::tasm);
  // TASM lines are keyed by the ROM passed in, with no RAM page, even for addresses at 0x8000 and
  // above. The sjasmplus lines below get default paging, so the same address has another key
  // there.
  EXPECT_EQ(TextAt(tasm, Key(0x8003, 255, 20)), "ld a,1");
  EXPECT_EQ(TextAt(tasm, Key(0x8005, 255, 20)), "ret ; back");
  // Two of the five lines remain. Those with only a comment, or with code bytes but no source
  // text, give no entry; from the others the label goes and a tab becomes a blank.
  EXPECT_EQ(tasm.GetListing().size(), 2u);

  // sjasmplus: the column is found at 6 or 7 from the first line that fits.
  SymbolReader sjasm;
  ASSERT_TRUE(sjasm.ParseListing(20, AssemblerImportType::automatic,
                                 TextBytes("# file opened: t.asm\n"
                                       "1     0000              org $8000\n"
                                       "2      8000 3E 01         ld a,1\n"
                                       "3      8002 18 FE       > jr\t$\n"
                                       "4      8004 C9        label: ret\n"
                                       "5     8005 00             nop\n")));
  EXPECT_EQ(sjasm.GetListingType(), AssemblerImportType::sjasmplus);
  EXPECT_EQ(TextAt(sjasm, Key(0x8000, 2, 255)), "ld a,1");
  EXPECT_EQ(TextAt(sjasm, Key(0x8002, 2, 255)), "jr $");
  EXPECT_EQ(TextAt(sjasm, Key(0x8004, 2, 255)), "ret");
  EXPECT_EQ(sjasm.GetListing().size(), 3u);

  // Pasmo has no listing reader.
  SymbolReader none;
  EXPECT_FALSE(none.ParseListing(20, AssemblerImportType::pasmo, TextBytes("x\n")));
}

TEST(SymbolReaderTest, TwoNamesAtOneAddress) {
  SymbolReader reader;
  reader.AddSymbol(Key(0x8000, 255, 255), "first");
  reader.AddSymbol(Key(0x8000, 255, 255), "second");
  reader.AddSymbol(Key(0x8000, 255, 255), "third");
  // An address answers with the name added first, while the name index knows all three. Code that
  // goes from address to name and back must not expect to see the later names.
  EXPECT_EQ(NameAt(reader, Key(0x8000, 255, 255)), "first");
  PageDescriptor at;
  for (const char* name : {"first", "second", "third"}) {
    ASSERT_TRUE(reader.FindAddress(name, at)) << name;
    EXPECT_EQ(at.address, 0x8000);
  }
  // Names are case-sensitive.
  EXPECT_FALSE(reader.FindAddress("FIRST", at));
  // A name added after the index was built is found too.
  reader.AddSymbol(Key(0x9000, 255, 255), "late");
  ASSERT_TRUE(reader.FindAddress("late", at));
  EXPECT_EQ(at.address, 0x9000);
  reader.Clear();
  // Clear has to drop the name index along with the symbols, otherwise an index built earlier
  // would still answer.
  EXPECT_FALSE(reader.FindAddress("first", at));
}

TEST(SymbolReaderTest, SerialisedFormRoundTrips) {
  SymbolReader reader;
  reader.AddSymbol(Key(0x1234, 5, 255), "alpha");
  reader.AddSymbol(Key(0x1234, 5, 255), "beta");
  reader.AddSymbol(Key(0x0000, 255, 3), "");
  std::vector<uint8_t> bytes;
  reader.Serialise(SymbolReader::kSymbols, bytes);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[0], 0x43);
  EXPECT_EQ(bytes[1], 0x01);
  // The count takes four bytes, lowest first, so a small count shows in this byte alone.
  EXPECT_EQ(bytes[2], 3);
  // Six header bytes, then for each record seven bytes plus its text: address (2), RAM page, ROM
  // page, text length (2) and a closing zero. With names of 5, 4 and 0 characters that is 6 + 12 +
  // 11 + 7 = 36. A change to this layout needs a new version byte, or blobs already in a cache
  // would be misread.
  EXPECT_EQ(bytes.size(), 6u + (5 + 7) + (4 + 7) + 7);

  SymbolReader copy;
  ASSERT_TRUE(copy.Deserialise(SymbolReader::kSymbols, bytes));
  EXPECT_EQ(copy.GetSymbolCount(), 3u);
  // The order of names at one address has to survive as well: alpha was added first and must still
  // be the one that is shown.
  EXPECT_EQ(NameAt(copy, Key(0x1234, 5, 255)), "alpha");
  PageDescriptor at;
  ASSERT_TRUE(copy.FindAddress("beta", at));
  EXPECT_EQ(at, Key(0x1234, 5, 255));

  std::vector<uint8_t> none;
  reader.Serialise(SymbolReader::kListing, none);
  // An empty map writes nothing, not even a header with a count of zero.
  EXPECT_TRUE(none.empty());

  // Another version, a short header, or a truncated last record.
  std::vector<uint8_t> v2 = bytes;
  v2[1] = 0x02;
  EXPECT_FALSE(copy.Deserialise(SymbolReader::kSymbols, v2));
  // The copy held three symbols before this call. Refused data leaves the reader empty and does
  // not keep the old content.
  EXPECT_EQ(copy.GetSymbolCount(), 0u);
  // The header promises one record and none follows. Data without a single whole record is
  // refused, while the cut data below still has two and is accepted.
  EXPECT_FALSE(copy.Deserialise(SymbolReader::kSymbols, {0x43, 0x01, 1, 0, 0, 0}));
  // Losing one byte takes the closing zero of the last record, and that is enough to drop it. The
  // header still says three, so the count is no promise about what is read.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  ASSERT_TRUE(copy.Deserialise(SymbolReader::kSymbols, cut));
  EXPECT_EQ(copy.GetSymbolCount(), 2u);
}

TEST(SymbolReaderTest, MapsRefilledAndClearedKeepTheirEntries) {
  // Enough entries to span many blocks of entry memory, texts longer than a
  // short string; each refill and Clear gives the old entries back.
  SymbolReader source;
  for (int i = 0; i < 5000; ++i) {
    source.AddListingLine(Key(static_cast<uint16_t>(i), 255, 255),
                          "line " + std::to_string(i) + " with a longer text than fits inline");
    source.AddSymbol(Key(static_cast<uint16_t>(i), 255, 255), "N" + std::to_string(i));
  }
  std::vector<uint8_t> symbols, listing;
  source.Serialise(SymbolReader::kSymbols, symbols);
  source.Serialise(SymbolReader::kListing, listing);

  SymbolReader reader;
  for (int round = 0; round < 3; ++round) {
    // Each call replaces only its own map. The listing is loaded first, so the text check further
    // down also shows that loading the symbols leaves it alone.
    ASSERT_TRUE(reader.Deserialise(SymbolReader::kListing, listing));
    ASSERT_TRUE(reader.Deserialise(SymbolReader::kSymbols, symbols));
    reader.AddSymbol(Key(0xFFFF, 255, 255), "late");
    // 5000 from the bytes plus the one just added. In later rounds a "late" left over from the
    // round before would make it 5002.
    EXPECT_EQ(reader.GetSymbolCount(), 5001u);
    EXPECT_EQ(TextAt(reader, Key(4999, 255, 255)),
              "line 4999 with a longer text than fits inline");
    PageDescriptor at;
    ASSERT_TRUE(reader.FindAddress("N1234", at));
    EXPECT_EQ(at, Key(1234, 255, 255));
    ASSERT_TRUE(reader.FindAddress("late", at));
    // Only the middle round clears, so round 1 refills maps that are full and round 2 refills maps
    // that are empty.
    if (round == 1) reader.Clear();
  }
  reader.Clear();
  // A cleared reader has to take new entries without a Deserialise in between.
  reader.AddSymbol(Key(1, 255, 255), "again");
  EXPECT_EQ(NameAt(reader, Key(1, 255, 255)), "again");
}

TEST(SymbolReaderTest, DamagedCountDoesNotReserveGigabytes) {
  // A header claiming four billion entries over a single record: the reader
  // takes the one record and reserves no more than the bytes can hold (under
  // the sanitiser a reservation of that count would fail outright).
  std::vector<uint8_t> data = {0x43, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 2, 255, 1, 0, 'x', 0};
  SymbolReader reader;
  // Eight bytes follow the six of the header and a record takes at least seven, so no more than
  // one can fit, whatever the count says.
  ASSERT_TRUE(reader.Deserialise(SymbolReader::kListing, data));
  EXPECT_EQ(reader.GetListing().size(), 1u);
  EXPECT_EQ(TextAt(reader, Key(0x8000, 2, 255)), "x");
}

TEST(SymbolReaderTest, FilesTooBigOrMissingAreRefused) {
  const auto dir = velvtest::MakeTempDir("symbig");
  const auto big = dir / "big.sym";
  {
    // The inner block closes the stream, so the whole file is written before it is read back.
    std::ofstream out(big, std::ios::binary);
    out << "start: EQU 0x00008000\n";
    // Seeking past the end and writing there gives a file of just over 40 MiB without producing
    // the data. The first line is a valid symbol, so the size is the only ground for refusal.
    out.seekp(40 * 1024 * 1024);
    out << "\n";
  }
  SymbolReader reader;
  EXPECT_FALSE(reader.LoadSymbolFile(20, AssemblerImportType::automatic, big));
  EXPECT_FALSE(reader.LoadListingFile(20, AssemblerImportType::automatic, big));
  EXPECT_FALSE(reader.LoadSymbolFile(20, AssemblerImportType::automatic, dir / "missing.sym"));
  EXPECT_EQ(reader.GetSymbolCount(), 0u);

  // A file in which no line fits loads as an empty, successful read.
  velvtest::WriteFileText(dir / "empty.lst", "\n\n");
  EXPECT_TRUE(reader.LoadListingFile(20, AssemblerImportType::automatic, dir / "empty.lst"));
  EXPECT_TRUE(reader.GetListing().empty());
  // The type is set although no line was read, so a type other than automatic does not mean that
  // there are entries.
  EXPECT_EQ(reader.GetListingType(), AssemblerImportType::sjasmplus);
}

TEST(SymbolReaderTest, ImportTypeTexts) {
  EXPECT_STREQ(AssemblerImportTypeToString(0), "automatic");
  EXPECT_STREQ(AssemblerImportTypeToString(4), "Tasm (taking symbols from listing)");
  // The function takes a plain number, and one past the last known type still gives a printable
  // text.
  EXPECT_STREQ(AssemblerImportTypeToString(5), "<Unknown AssemblerImportType>");
}

}  // namespace
