/*
 * Checks the exact bytes that BASICGenerator makes from BASIC text for the Spectrum, ZX81 and
 * ZX80. AddLine appends one numbered, tokenised line to the generator's program and moves its line
 * counter on, so what a test expects depends on the calls made before on the same object. The
 * number tests look at the binary value stored after the digits, and the loader tests follow the
 * address returned for machine code into the line that calls it. The last test compares a whole
 * program with the output of zmakebas.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "basic_test_util.h"
#include "core/basic/basic_generator.h"
#include "core/basic/character_table.h"
#include "test_support.h"

namespace {

using basictest::Bytes;
using basictest::Concat;

BASICGenerator Spectrum() { return BASICGenerator(GetSpectrumCharacterTable(), Model::spectrum_48k); }
BASICGenerator ZX81() { return BASICGenerator(GetZX81CharacterTable(), Model::zx81); }

// The content of the only line of a Spectrum program (no number, length or
// ENTER).
Bytes SpectrumContent(const std::string& text) {
  BASICGenerator g = Spectrum();
  g.AddLine(text);
  EXPECT_EQ(g.program.back(), 0x0D);
  // The four bytes skipped are the line number and the length, two bytes each; the last one
  // dropped is the ENTER checked above.
  return Bytes(g.program.begin() + 4, g.program.end() - 1);
}

// Gives an empty string when the line is accepted. The generator belongs to the caller, who can
// then check what a refused line left behind.
std::string ErrorOf(BASICGenerator& g, const std::string& text) {
  try {
    g.AddLine(text);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(BASICGenerator, LineNumbersAndFormat) {
  BASICGenerator g = Spectrum();
  EXPECT_EQ(g.remToken, 0xEA);
  EXPECT_EQ(g.numberPrefix, 0x0E);
  g.AddLine("STOP");
  EXPECT_EQ(g.lastLineNumber, 10);
  EXPECT_EQ(g.nextLineNumber, 20);
  g.AddLine("CLS");
  EXPECT_EQ(g.lastLineNumber, 20);
  // The line number is stored high byte first but the length low byte first, and the length counts
  // the ENTER: STOP is one token plus ENTER, so 2, 0.
  EXPECT_EQ(g.program, (Bytes{0, 10, 2, 0, 226, 13, 0, 20, 2, 0, 251, 13}));

  EXPECT_EQ(ErrorOf(g, ""), "Empty BASIC line");
  // A refused line must change neither the program nor the counter, or the next good line would
  // skip a number.
  EXPECT_EQ(g.program.size(), 12u);
  EXPECT_EQ(g.nextLineNumber, 30);

  // A text whose codes are empty still makes a line.
  g.AddLine("``");
  EXPECT_EQ(Bytes(g.program.begin() + 12, g.program.end()), (Bytes{0, 30, 1, 0, 13}));

  // For this model AddLine stores nothing and leaves the counter at 10, although the character
  // table is the Spectrum's.
  BASICGenerator none(GetSpectrumCharacterTable(), Model::ace);
  none.AddLine("PRINT");
  EXPECT_TRUE(none.program.empty());
  EXPECT_EQ(none.nextLineNumber, 10);
}

TEST(BASICGenerator, SpectrumHiddenNumbers) {
  // The short form of a whole number: the prefix 14, a zero, a zero sign byte, the value low byte
  // first and a closing zero. 1000 is 0x03E8, hence 0xE8, 3.
  const Bytes n5{14, 0, 0, 5, 0, 0}, n2{14, 0, 0, 2, 0, 0}, n1000{14, 0, 0, 0xE8, 3, 0};
  // AddLine numbers lines itself, so the 10 that opens the first text is content and gets a hidden
  // number too. The floating form is the exponent plus 128, then a mantissa whose top bit gives
  // way to the sign: 1.5 is 0.75 * 2^1, so 0x81, and 0.75 is 0xC0, stored as 0x40. An e without
  // digits after it ends the number, so in 1e the hidden value comes before the e.
  struct Case {
    const char* text;
    Bytes content;
  } cases[] = {
      {"10 PRINT 5", Concat({{'1', '0', 14, 0, 0, 10, 0, 0, 245, '5'}, n5})},
      {"PRINT \"123\"", {245, '"', '1', '2', '3', '"'}},
      {"REM 123", {234, '1', '2', '3'}},
      {"PRINT 65535", {245, '6', '5', '5', '3', '5', 14, 0, 0, 255, 255, 0}},
      // Numbers above 65535 take the floating form.
      {"PRINT 65536", {245, '6', '5', '5', '3', '6', 14, 0x91, 0, 0, 0, 0}},
      {"GO TO 3000000000", {236, '3', '0', '0', '0', '0', '0', '0', '0', '0', '0', 14, 0xA0, 0x32, 0xD0, 0x5E, 0}},
      // The apostrophe is a PRINT separator, not a quote.
      {"PRINT '2'", Concat({{245, '\'', '2'}, n2, {'\''}})},
      // Digits inside a name belong to the name.
      {"LET a1=a12b3", {241, 'a', '1', '=', 'a', '1', '2', 'b', '3'}},
      {"PRINT 1.5", {245, '1', '.', '5', 14, 0x81, 0x40, 0, 0, 0}},
      {"PRINT .5", {245, '.', '5', 14, 0x80, 0, 0, 0, 0}},
      {"PRINT 1e3", Concat({{245, '1', 'e', '3'}, n1000})},
      {"PRINT 2.5E-1", {245, '2', '.', '5', 'E', '-', '1', 14, 0x7F, 0, 0, 0, 0}},
      {"PRINT 1e", {245, '1', 14, 0, 0, 1, 0, 0, 'e'}},
      {"PRINT BIN 101", Concat({{245, 196, '1', '0', '1'}, n5})},
      {"PRINT BIN", {245, 196}},
      {"PRINT 2: REM 5", Concat({{245, '2'}, n2, {':', 234, '5'}})},
      {"PRINT \"a\";2", Concat({{245, '"', 'a', '"', ';', '2'}, n2})},
  };
  for (const Case& c : cases) EXPECT_EQ(SpectrumContent(c.text), c.content) << c.text;

  BASICGenerator g = Spectrum();
  // Too large a number is an error and leaves no part of its line in the program; one too small to
  // hold, such as 1e-999, becomes a plain zero.
  EXPECT_EQ(ErrorOf(g, "PRINT 1e39"), "Number out of range");
  EXPECT_EQ(ErrorOf(g, "PRINT 1e999"), "Number out of range");
  EXPECT_TRUE(g.program.empty());
  EXPECT_EQ(SpectrumContent("PRINT 1e-999"), (Bytes{245, '1', 'e', '-', '9', '9', '9', 14, 0, 0, 0, 0, 0}));
}

TEST(BASICGenerator, ZX81Lines) {
  BASICGenerator g = ZX81();
  EXPECT_EQ(g.numberPrefix, 0x7E);
  g.AddLine("RAND USR 16514");
  // 16514 is 0x4082; shifted left until its top bit is set it is 0x8104, and with that bit cleared
  // for the sign it gives 1, 4. The exponent is 15 + 128 = 143.
  const Bytes codes = {249, 212, 29, 34, 33, 29, 32, 0x7E, 143, 1, 4, 0, 0, 0x76};
  EXPECT_EQ(g.program, Concat({{0, 10, static_cast<uint8_t>(codes.size()), 0}, codes}));

  // Zero is stored with all five bytes, and the next number still gets its own.
  BASICGenerator z = ZX81();
  z.AddLine("PRINT 0,1");
  const Bytes one{0x81, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(z.program.begin() + 4, z.program.end()),
            Concat({{245, 28, 0x7E, 0, 0, 0, 0, 0, 26, 29, 0x7E}, one, {0x76}}));

  // Names, strings and REM.
  BASICGenerator n = ZX81();
  n.AddLine("LET A1=\"2\"");
  // Neither the 1 of the name (29) nor the 2 inside the quotes (30) is followed by the 0x7E
  // prefix.
  EXPECT_EQ(Bytes(n.program.begin() + 4, n.program.end()), (Bytes{241, 38, 29, 20, 11, 30, 11, 0x76}));
  BASICGenerator r = ZX81();
  r.AddLine("REM 1");
  EXPECT_EQ(Bytes(r.program.begin() + 4, r.program.end()), (Bytes{234, 29, 0x76}));
}

TEST(BASICGenerator, ZX81Loader) {
  BASICGenerator g = ZX81();
  const Bytes code = {0xC9, 0x01, 0x02};
  const uint16_t address = g.BuildZX81Program(memview(code), 1);

  const std::string signature = BASICGenerator::SignatureText();
  EXPECT_EQ(signature.rfind("REM MADE BY VELVANE ", 0), 0u);
  EXPECT_EQ(signature.find_first_of("[]"), std::string::npos);

  ASSERT_GE(g.program.size(), 4u);
  const size_t line10 = 4 + (g.program[2] | (g.program[3] << 8));
  EXPECT_EQ(address, 0x407D + line10 + 5);
  EXPECT_EQ(Bytes(g.program.begin() + static_cast<long>(line10), g.program.begin() + static_cast<long>(line10) + 9),
            (Bytes{0x00, 0x14, 0x05, 0x00, 0xEA, 0xC9, 0x01, 0x02, 0x76}));
  Bytes line30 = {249, 212, 197, 11};
  for (char c : std::to_string(address)) line30.push_back(static_cast<uint8_t>(28 + (c - '0')));
  line30.push_back(11);
  line30.push_back(0x76);
  EXPECT_EQ(Bytes(g.program.begin() + static_cast<long>(line10) + 9 + 4, g.program.end()), line30);

  BASICGenerator empty = ZX81();
  const uint16_t where = empty.BuildZX81Program(memview(), 0);
  EXPECT_EQ(where, 0x407D + empty.program.size() + 5);
  EXPECT_EQ(empty.lastLineNumber, 10);
}

TEST(BASICGenerator, ZX80Loader) {
  BASICGenerator g(GetZX80CharacterTable(), Model::zx80);
  const uint16_t without = g.BuildZX80Program(memview(), 0);
  EXPECT_EQ(without, 0x4028 + g.program.size() + 5);
  EXPECT_EQ(g.lastLineNumber, 30);
  // Line 20 still holds the five X codes.
  const size_t line20 = [&] {
    size_t i = 2;
    while (g.program[i] != 0x76) ++i;
    return i + 1;
  }();
  EXPECT_EQ(Bytes(g.program.begin() + static_cast<long>(line20), g.program.begin() + static_cast<long>(line20) + 14),
            (Bytes{0, 20, 244, 58, 56, 55, 218, 61, 61, 61, 61, 61, 217, 0x76}));

  BASICGenerator c(GetZX80CharacterTable(), Model::zx80);
  const Bytes code = {0x3E, 0x01, 0xC9};
  // The five digits of the address take the place of the five X codes, so writing them in does not
  // move the code they point to.
  const uint16_t address = c.BuildZX80Program(memview(code), 2);
  EXPECT_EQ(address, without + 2) << "LET R= is two codes longer than PRINT";
  // Six bytes surround the code: the number, the REM token, 0x76 and 0x80 ahead of it, and the
  // final NEWLINE.
  const size_t line40 = c.program.size() - (code.size() + 6);
  EXPECT_EQ(Bytes(c.program.begin() + static_cast<long>(line40), c.program.end()),
            (Bytes{0x00, 0x28, 0xFE, 0x76, 0x80, 0x3E, 0x01, 0xC9, 0x76}));
  EXPECT_EQ(address, 0x4028 + line40 + 5);
  Bytes digits;
  for (char ch : std::to_string(address)) digits.push_back(static_cast<uint8_t>(28 + (ch - '0')));
  const size_t c20 = [&] {
    size_t i = 2;
    while (c.program[i] != 0x76) ++i;
    return i + 1;
  }();
  // The digits start at 9: two bytes of number, three codes for LET R= and four for USR and its
  // bracket.
  EXPECT_EQ(Bytes(c.program.begin() + static_cast<long>(c20) + 9, c.program.begin() + static_cast<long>(c20) + 14),
            digits);
}

// The same statements through zmakebas, which stores every number the way the
// Spectrum does. Texts are chosen where both tokenise alike: zmakebas drops
// every blank outside strings and REM, while the tokeniser keeps those that
// no word keyword absorbs. zmakebas also reads VAL$ as VAL and a "$", and
// restarts a number after the first digit of a name that has more than one
// (ab12), so neither appears here; the tokeniser and generator cases above
// cover them.
TEST(BASICGenerator, MatchesZmakebas) {
  VELV_REQUIRE_TOOL("zmakebas");
  const std::vector<std::string> statements = {
      "PRINT 1;2.5;0.1;3.14159;123456789;65535;65536;100000",
      "LET a1=1e3: LET b=BIN 101: LET c=1E-2: PRINT .5;1.",
      "PRINT a1'2'\"3\": GO TO 10",
      "PRINT 1: REM 5 and 6",
      "DIM b(2,3): LET c$=\"HI 42\": FOR i=1 TO 10 STEP 2: NEXT i",
      "IF INKEY$=\"\" THEN GO TO 40",
      "PRINT INK 2;AT 0,0;\"X\";TAB 3;1e38;3000000000",
      "RANDOMIZE USR 32768",
      "IF a<>b AND c<=d OR NOT e THEN GO SUB 100",
      "LET x=SIN PI+COS 1-VAL \"2\"+CODE \"A\"+INKEY$",
      "FOR i=1 TO 10 STEP -1: NEXT i",
      "SAVE \"name\" LINE 10: LOAD \"\" CODE 32768,100",
      "DATA 1,2,3: READ a: RESTORE : CLS",
      "PRINT #4;\"X\": OPEN #4,\"s\": CLOSE #4",
      "PLOT 1,1: DRAW 2,2: CIRCLE 3,3,3: BEEP 1,2: OUT 254,0: POKE 23606,0",
      "LET total1=a1'2: PRINT ATTR (1,1); SCREEN$ (0,0); POINT (1,1); USR 0; PEEK 0; IN 254",
      "PRINT LN 2;EXP 1;INT 2;SQR 4;SGN 1;ABS 1;ASN 1;ACS 1;ATN 1;TAN 1;LEN \"a\";STR$ 1;CHR$ 65;RND",
      "REM 123 PRINT 1",
  };
  const auto dir = velvtest::MakeTempDir("zmakebas");
  std::string source;
  BASICGenerator g = Spectrum();
  for (const std::string& s : statements) {
    // The number must be read before AddLine moves it on, so that both programs number the
    // statement alike.
    source += std::to_string(g.nextLineNumber) + " " + s + "\n";
    g.AddLine(s);
  }
  velvtest::WriteFileText(dir / "p.bas", source);
  // -r asks for the bare program without a tape header, and 2>&1 brings error messages into the
  // output shown on failure.
  const std::string command = "zmakebas -r -o '" + (dir / "p.raw").string() + "' '" + (dir / "p.bas").string() + "' 2>&1";
  std::string output;
  ASSERT_EQ(velvtest::RunCommand(command, &output), 0) << output;
  const auto raw = velvtest::ReadFileBytes(dir / "p.raw");
  const Bytes expected(raw.begin(), raw.end());
  // Line by line, so that a difference names its statement.
  auto lineAt = [](const Bytes& p, size_t& at) {
    if (at + 4 > p.size()) return Bytes();
    const size_t end = std::min(p.size(), at + 4 + (p[at + 2] | (p[at + 3] << 8)));
    Bytes line(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(end));
    at = end;
    return line;
  };
  // Each program has its own offset, so a line of different length in one does not upset the
  // comparison of those after it.
  size_t a = 0, b = 0;
  for (const std::string& s : statements) EXPECT_EQ(lineAt(g.program, a), lineAt(expected, b)) << s;
  // Also catches bytes left over after the last statement, which the loop does not reach.
  EXPECT_EQ(g.program, expected);
}

}  // namespace
