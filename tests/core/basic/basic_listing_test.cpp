#include <gtest/gtest.h>

#include "basic_test_util.h"
#include "core/basic/basic_listing.h"
#include "core/basic/character_table.h"
#include "core/basic/zx_float.h"

namespace {

using basictest::Bytes;
using basictest::Concat;
using basictest::Line;
using basictest::Listing;
using basictest::Text;

std::vector<BASICLine> ListSpectrum(const Bytes& program, const BASICListingOptions& options) {
  std::vector<BASICLine> out;
  ListSpectrumBASICProgram(memview(program), out, options);
  return out;
}

const Bytes kPrint1 = Line(10, {245, '1', 14, 0, 0, 1, 0, 0});

TEST(ListBASICProgram, PlainLineAndHiddenNumbers) {
  const BASICListingOptions plain = Listing(false, false);
  auto lines = ListSpectrum(kPrint1, plain);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].lineNumber, 10u);
  EXPECT_EQ(lines[0].text, "  10 PRINT 1");
  EXPECT_EQ(ListSpectrum(kPrint1, Listing(false, false, true, true))[0].text, "  10 PRINT 1[1]");
  EXPECT_EQ(ListSpectrum(kPrint1, Listing(true, false))[0].text, "  10 PRINT 1[1]");
  EXPECT_EQ(ListSpectrum(kPrint1, Listing(true, true))[0].text, "  10 PRINT 1");
  EXPECT_EQ(ListSpectrum(Line(10, {245, '1', 14, 0, 0, 2, 0, 0}), Listing(true, true))[0].text,
            "  10 PRINT 1[2]");
  // The caller's choice shows every hidden number, the same ones too.
  EXPECT_EQ(ListSpectrum(kPrint1, Listing(true, true, true, true))[0].text, "  10 PRINT 1[1]");
  // Five-digit line numbers take five columns; 16384 ends the program.
  lines = ListSpectrum(Concat({Line(9999, {226}), Line(16383, {226}), Line(16384, {226})}), plain);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "9999 STOP ");
  EXPECT_EQ(lines[1].text, "16383 STOP ");
}

TEST(ListBASICProgram, DamagedLines) {
  const BASICListingOptions s = Listing(false, false);
  // A stored length of 0: the rest of the area, but its last byte, is the line.
  Bytes zero = {0, 10, 0, 0, 245, '1', 13};
  auto lines = ListSpectrum(zero, s);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "  10<<< 0-length line >>> PRINT 1");

  // A length of 300 with 20 bytes after the length field.
  Bytes tooLong = {0, 20, 44, 1};
  for (int i = 0; i < 20; ++i) tooLong.push_back('A');
  lines = ListSpectrum(tooLong, s);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "  20<<< reported line length (300) exceeds remaining (20) >>>" + std::string(19, 'A'));

  // Anti-merge: nothing after line 9999 is listed.
  lines = ListSpectrum(Concat({kPrint1, Bytes{0x27, 0x0F, 0xFF, 0xFF, 13, 128}, kPrint1}), s);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].lineNumber, 9999u);
  EXPECT_EQ(lines[1].text.substr(0, 8), "9999<<< ");
  EXPECT_EQ(lines[1].text.substr(lines[1].text.size() - 4), " >>>");

  // A number prefix too near the end of the line.
  lines = ListSpectrum(Line(10, {245, '1', 14, 0, 0}), Listing(false, false, true, true));
  EXPECT_EQ(lines[0].text, "  10 PRINT 1[Not Enough FP Data]");

  // Too short to hold a line, and an empty view.
  EXPECT_TRUE(ListSpectrum(Bytes{0, 10, 1, 0, 13}, s).empty());
  std::vector<BASICLine> out;
  ListSpectrumBASICProgram(memview(), out);
  EXPECT_TRUE(out.empty());
}

TEST(ListBASICProgram, MachineCodeBehindREM) {
  Bytes content = {234};
  for (int i = 0; i < 1998; ++i) content.push_back(static_cast<uint8_t>((i * 7) % 256));
  // A long line of few values after the varied one: each line is judged by
  // its own bytes, so this one is listed whole.
  Bytes many = {245, '"'};
  many.insert(many.end(), 120, 'A');
  many.push_back('"');
  const Bytes program = Concat({Line(1, content), Line(2, {245, '"', 'O', 'K', '"'}), Line(3, many)});
  {
    const auto lines = ListSpectrum(program, Listing(false, false, true));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "   1 REM [1999 bytes of data hidden by Velvane]");
    EXPECT_EQ(lines[1].text, "   2 PRINT \"OK\"");
    EXPECT_EQ(lines[2].text, "   3 PRINT \"" + std::string(120, 'A') + "\"");
  }
  {
    const auto lines = ListSpectrum(program, Listing(false, false, false));
    EXPECT_EQ(lines[0].text.substr(0, 10), "   1 REM \\");
    EXPECT_GT(lines[0].text.size(), 2000u);
  }
}

TEST(ListBASICProgram, ZX81AndZX80) {
  // ZX81: 10 PRINT 1 with its hidden number, then a line number of the
  // variables area.
  const Bytes five = DoubleToZXFloat(1);
  Bytes content = {245, 29, 126};
  content.insert(content.end(), five.begin(), five.end());
  std::vector<BASICLine> lines;
  ListBASICProgram(memview(Concat({Line(10, content, 118), Bytes{0x40, 0, 0, 0, 0, 0}})), *GetZX81CharacterTable(), 126,
                   lines, Listing(false, false, true, true));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "  10 PRINT 1[1.000000]");

  // ZX80: number, codes, NEWLINE; the last line may lack its NEWLINE.
  const Bytes zx80 = {0, 10, 244, 29, 118, 0, 20, 248, 0};
  lines.clear();
  ListZX80BASICProgram(memview(zx80), lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "  10 PRINT 1");
  EXPECT_EQ(lines[1].text, "  20 STOP  ");
  lines.clear();
  ListZX80BASICProgram(memview(Bytes{0, 10, 244}), lines);
  EXPECT_TRUE(lines.empty());
}

// Variables ------------------------------------------------------------------

std::vector<BASICVariable> Vars(const Bytes& area, Model model = Model::spectrum_48k) {
  std::vector<BASICVariable> out;
  ListBASICVariables(memview(area), out, *GetCharacterTable(model), model);
  return out;
}

std::string Dump(const std::vector<BASICVariable>& vars) {
  std::string s;
  for (const auto& v : vars) s += v.name + "=" + v.value + ";";
  return s;
}

TEST(ListBASICVariables, Spectrum) {
  const Bytes one{0, 0, 1, 0, 0}, ten{0, 0, 10, 0, 0};
  struct Case {
    Bytes area;
    const char* expected;
  } cases[] = {
      {{97, 0, 0, 1, 0, 0, 128}, "a=1;"},
      {{65, 2, 0, 72, 73, 128}, "a$=\"HI\";"},
      {{65, 2, 0, 96, 245, 128}, "a$=\"{UKP} PRINT \";"},
      {{65, 0, 0, 128}, "a$=\"\";"},
      {{65, 9, 0, 72, 73}, "a$=\"\";"},  // longer than the area: listed empty
      {Concat({{0xA0 | 20, 'o', 't', 'a', 'l', '1' | 0x80}, one}), "total1=1;"},
      {Concat({{0x80 | 2, 35, 0, 2, 2, 0, 3, 0}, one, one, one, one, one, ten, {128}}),
       "b(1,1)=1;b(1,2)=1;b(1,3)=1;b(2,1)=1;b(2,2)=1;b(2,3)=10;"},
      {{0xC0 | 3, 6, 0, 1, 3, 0, 'X', 'Y', 'Z', 128}, "c$(1)=\"X\";c$(2)=\"Y\";c$(3)=\"Z\";"},
      {Concat({{0xE0 | 9}, one, ten, one, {20, 0, 2}}), "i=FOR 1 TO 10 STEP 1 @ line 20:2;"},
      {Concat({{97}, one, {0x80 | 2, 36, 0, 2, 2, 0, 3, 0}, one}), "a=1;"},  // total length disagrees
      {Concat({{97}, one, {0x80 | 2, 6, 0, 0, 2, 0}}), "a=1;"},              // no dimensions
      {Concat({{97}, one, {0x20}, one, {97}, one}), "a=1;"},                 // type 1 ends the listing
      {{128, 97, 0, 0, 1, 0, 0}, ""},
      {{97, 0, 0}, ""},  // a number without its five bytes
  };
  for (const Case& c : cases) EXPECT_EQ(Dump(Vars(c.area)), c.expected);
}

TEST(ListBASICVariables, ZX81AndZX80) {
  const Bytes one = DoubleToZXFloat(1), ten = DoubleToZXFloat(10);
  // ZX81 letters go through its set: (first AND 31) OR 32 is the letter code.
  const uint8_t a = 38 & 31, i = 46 & 31;
  EXPECT_EQ(Dump(Vars(Concat({{static_cast<uint8_t>(0x60 | a)}, one, {128}}), Model::zx81)), "A=1.000000;");
  EXPECT_EQ(Dump(Vars(Concat({{static_cast<uint8_t>(0xE0 | i)}, one, ten, one, {20, 0}}), Model::zx81)),
            "I=FOR 1.000000 TO 10.000000 STEP 1.000000 @ line 20;");
  EXPECT_EQ(Dump(Vars(Concat({{static_cast<uint8_t>(0xA0 | a), 38 | 0x80}, one}), Model::zx81)), "AA=1.000000;");

  auto zx80 = [](const Bytes& area) {
    std::vector<BASICVariable> out;
    ListZX80BASICVariables(memview(area), out, *GetCharacterTable(Model::zx80));
    return Dump(out);
  };
  const uint8_t b = 39 & 31;
  EXPECT_EQ(zx80({static_cast<uint8_t>(0x60 | a), 0xFF, 0xFF, 128}), "A=-1;");
  EXPECT_EQ(zx80({static_cast<uint8_t>(0x40 | a), 39 | 0x80, 5, 0}), "AB=5;");
  EXPECT_EQ(zx80({static_cast<uint8_t>(0x80 | b), 45, 46, 1, 128}), "B$=\"HI\";");
  EXPECT_EQ(zx80({static_cast<uint8_t>(0xA0 | a), 3, 1, 0, 2, 0, 3, 0, 0, 0x80}), "A(0)=1;A(1)=2;A(2)=3;A(3)=-32768;");
  EXPECT_EQ(zx80({static_cast<uint8_t>(0xA0 | a), 3, 1, 0}), "");
  EXPECT_EQ(zx80({static_cast<uint8_t>(0xE0 | a), 1, 0, 10, 0, 20, 0}), "A=FOR 1 TO 10 @ line 20;");
  EXPECT_EQ(zx80({128}), "");
}

}  // namespace
