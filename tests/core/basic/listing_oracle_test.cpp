// The Spectrum program listing compared with listbasic (fuse-emulator-utils)
// on programs made by zmakebas.
//
// listbasic differs from this listing on purpose in ways the comparison
// normalises away: it right-aligns line numbers in five columns and puts a
// blank after them (here four columns, and the first keyword brings its own
// blank), it may end a line with the blank of a keyword (stripped on both
// sides), and it writes the special characters in zmakebas's escapes: "\a"
// for a user-defined graphic (here "\A"), "`" for the pound sign ("{UKP}"),
// "\*" for the copyright sign ("{C}"), "\\" for the backslash (a plain "\"),
// and two of " '.:" for a block graphic (here "\128" to "\143").
//
// Left out of the programs, because the two differ there by design: codes 163
// and 164, which listbasic always shows as the 128K keywords SPECTRUM and
// PLAY while Spectrum programs are listed here with the 48K set (as "\T" and
// "\U"); and control codes in strings, which listbasic drops together with
// their parameters while this listing shows each as a backslash and three
// digits.

#include <gtest/gtest.h>

#include <sstream>

#include "basic_test_util.h"
#include "core/basic/basic_listing.h"
#include "test_support.h"

namespace {

std::string Trim(std::string s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

int BlockHalf(char c, bool left) {
  switch (c) {
    case ' ':
      return 0;
    case '\'':
      return left ? 2 : 1;
    case '.':
      return left ? 8 : 4;
    case ':':
      return left ? 10 : 5;
    default:
      return -1;
  }
}

// listbasic's escapes in this listing's forms.
std::string FromListbasic(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '`') {
      out += "{UKP}";
      continue;
    }
    if (c != '\\' || i + 1 >= line.size()) {
      out += c;
      continue;
    }
    const char n = line[i + 1];
    if (n == '\\') {
      out += "\\\\";  // the backslash: two, as ours are written too
      ++i;
    } else if (n == '*') {
      out += "{C}";
      ++i;
    } else if (n >= 'a' && n <= 'u') {
      out += '\\';
      out += static_cast<char>(n - 'a' + 'A');
      ++i;
    } else if (i + 2 < line.size() && BlockHalf(n, true) >= 0 && BlockHalf(line[i + 2], false) >= 0) {
      out += "\\" + std::to_string(128 + BlockHalf(n, true) + BlockHalf(line[i + 2], false));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void CompareWithListbasic(const std::string& source) {
  const auto dir = velvtest::MakeTempDir("listbasic");
  const std::string bas = (dir / "p.bas").string(), tap = (dir / "p.tap").string(), raw = (dir / "p.raw").string();
  velvtest::WriteFileText(dir / "p.bas", source);
  std::string output;
  ASSERT_EQ(velvtest::RunCommand("zmakebas -o '" + tap + "' '" + bas + "' 2>&1", &output), 0) << output;
  ASSERT_EQ(velvtest::RunCommand("zmakebas -r -o '" + raw + "' '" + bas + "' 2>&1", &output), 0) << output;
  std::string listed;
  ASSERT_EQ(velvtest::RunCommand("listbasic '" + tap + "'", &listed), 0);

  std::vector<std::string> expected;
  std::istringstream in(listed);
  for (std::string line; std::getline(in, line);) expected.push_back(Trim(FromListbasic(line)));

  const auto bytes = velvtest::ReadFileBytes(raw);
  const basictest::Bytes program(bytes.begin(), bytes.end());
  std::vector<BASICLine> lines;
  ListSpectrumBASICProgram(memview(program), lines, basictest::Listing(false, false));
  std::vector<std::string> actual;
  for (const BASICLine& l : lines) actual.push_back(Trim(l.text));

  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]);
}

TEST(ListingOracle, KeywordsAndSpacing) {
  VELV_REQUIRE_TOOL("zmakebas");
  VELV_REQUIRE_TOOL("listbasic");
  CompareWithListbasic(
      "10 REM listing test\n"
      "30 IF a<>b AND c<=d OR NOT e THEN GO SUB 100\n"
      "40 LET x=SIN PI+COS 1-VAL$ \"2\"+CODE \"A\"+INKEY$\n"
      "50 FOR i=1 TO 10 STEP -1: NEXT i\n"
      "60 DEF FN f(x)=x*2: PRINT FN f(2)\n"
      "70 SAVE \"name\" LINE 10: LOAD \"\" CODE 32768,100\n"
      "80 DATA 1,2,3: READ a: RESTORE : CLS\n"
      "90 PRINT #4;\"X\": OPEN #4,\"s\": CLOSE #4\n"
      "100 RETURN\n"
      "110 INPUT \"?\";a$: BORDER 1: PAPER 2: INK 3: BRIGHT 1: FLASH 0: INVERSE 0: OVER 1\n"
      "120 PLOT 1,1: DRAW 2,2: CIRCLE 3,3,3: BEEP 1,2: OUT 254,0: POKE 23606,0\n"
      "140 LET total1=a1'2: PRINT ATTR (1,1); SCREEN$ (0,0); POINT (1,1); USR 0; PEEK 0; IN 254\n"
      "150 PRINT BIN 101;1.5;1e3;LN 2;EXP 1;INT 2;SQR 4;SGN 1;ABS 1;ASN 1;ACS 1;ATN 1;TAN 1;LEN \"a\";STR$ 1;CHR$ "
      "65;RND\n"
      "160 LPRINT 1: LLIST : COPY : CONTINUE : MERGE \"\": VERIFY \"\": CAT : FORMAT \"\": MOVE \"\",\"\": ERASE \"\"\n"
      "170 CLEAR : NEW : STOP : RUN : LIST : PAUSE 0: RANDOMIZE : GO TO 1\n"
      "9999 STOP\n");
}

TEST(ListingOracle, SpecialCharacters) {
  VELV_REQUIRE_TOOL("zmakebas");
  VELV_REQUIRE_TOOL("listbasic");
  CompareWithListbasic(
      "10 REM graphics \\a\\s ` and \\* done\n"
      "20 PRINT \"\\a\\b{x}\";\"\\*\";\"`\";AT 1,2;TAB 3;\"\\\\\"\n"
      "30 PRINT \"\\:.\\..\\ :\\  \\::\\' \\''\\.'\\: \"\n"
      "40 PRINT \"~|[]^_@#%&\"\n");
}

}  // namespace
