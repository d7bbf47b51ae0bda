/*
 * Feeds BASIC text to TokeniseBASIC and compares the codes that come out, machine by machine.
 * Tables of cases pair a line with its exact codes, first for typed text and then, with
 * listingForms set, for text as a listing prints it. A round trip takes codes 0 to 255 through the
 * lister and back, in strings and after REM, which holds lister and tokeniser to the same forms. A
 * model without a character table must be refused.
 */
#include <gtest/gtest.h>

#include "basic_test_util.h"
#include "core/basic/basic_listing.h"
#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"

namespace {

using basictest::Bytes;

struct Case {
  Model model;
  const char* text;
  Bytes expected;
  const char* why;
};

// ZX81 codes used below: space 0, quote 11, ':' 14, '?' 15, '0' 28, 'A' 38.
constexpr uint8_t Z81(char c) {
  // Only capitals and digits may be passed: C gives 38 + 2 = 40 and 1 gives 28 + 1 = 29. The rows
  // write other codes as numbers.
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(38 + (c - 'A')) : static_cast<uint8_t>(28 + (c - '0'));
}

TEST(TokeniseBASIC, Cases) {
  const Model s48 = Model::spectrum_48k;
  // A number at the start stays plain digits: in the first row 10 becomes 49, 48 and not a
  // two-byte line number. The blanks on both sides of print go with the keyword, leaving 245 and
  // 97.
  const Case cases[] = {
      {s48, "10 print a", {49, 48, 245, 97}, "blanks around a word keyword are absorbed; letters keep their case"},
      {s48, "10 REM print: print", {49, 48, 234, 'p', 'r', 'i', 'n', 't', ':', 245}, "REM stops keywords until a colon"},
      {s48, "PRINT \"AT\"", {245, 34, 'A', 'T', 34}, "no keywords inside strings"},
      {s48, "PRINT \"A\";AT 1,2", {245, 34, 'A', 34, ';', 172, '1', ',', '2'}, "the closing quote restores keywords"},
      {s48, "LET x=VAL$ a$", {241, 'x', '=', 174, 'a', '$'}, "VAL$ comes before VAL in table order"},
      {s48, "LET k$=INKEY$", {241, 'k', '$', '=', 166}, "INKEY$ wins over INK"},
      {s48, "PRINT PI", {245, 167}, ""},
      {s48, "PRINTPI", {'P', 'R', 'I', 'N', 'T', 'P', 'I'}, "no keyword touches a letter"},
      {s48, "PRINTER", {'P', 'R', 'I', 'N', 'T', 'E', 'R'}, "a keyword inside a longer word"},
      {s48, "PRINT `AT`", {245, 'A', 'T'}, "backquotes switch keywords off and on"},
      {s48, "PRINT PRINT", {245, 'P', 'R', 'I', 'N', 'T'}, "statement keywords only begin a statement"},
      {s48, "PRINT 1: PRINT 2", {245, '1', ':', 245, '2'}, "a colon begins a statement"},
      {s48, "IF a THEN PRINT", {250, 'a', 203, 245}, "THEN begins a statement"},
      {s48, "PRINT INK 2", {245, 217, '2'}, "colour items inside PRINT"},
      {s48, "IF a<=b", {250, 'a', 199, 'b'}, "a multi-character symbol beats its first character"},
      {s48, "PR. 1", {245, '1'}, "abbreviation"},
      {s48, "RE.", {227}, "the first keyword in table order with those letters"},
      {s48, "p.", {'P'}, "a single letter and a point give the capital"},
      {s48, "GO TO 10", {236, '1', '0'}, "keywords with a blank inside"},
      {s48, "GOTO 10: gosub 20", {236, '1', '0', ':', 237, '2', '0'}, "... or without it, in any case"},
      {s48, "DEFFN a()=1", {206, 'a', '(', ')', '=', '1'}, ""},
      {s48, "PRINT #4: OPEN#4", {245, '#', '4', ':', 211, '4'}, ""},
      {s48, "PRINT \\A{UKP}", {245, 144, 96}, "listed escapes outside strings give their codes"},
      {s48, "PRINT \"\\A\"", {245, 34, '\\', 'A', 34}, "escapes inside strings stay characters"},
      {s48, "PLAY \"a\"", {'P', 'L', 'A', 'Y', ' ', 34, 'a', 34}, "PLAY is no 48K keyword"},
      {Model::spectrum_128k, "PLAY \"a\"", {164, 34, 'a', 34}, "PLAY on the 128K"},
      {s48, "", {}, "empty text"},
      {Model::zx81, "print a", {245, Z81('A')}, "ZX81 upper-cases typed letters"},
      {Model::zx81, "REM A:PRINT", {234, Z81('A'), 14, Z81('P'), Z81('R'), Z81('I'), Z81('N'), Z81('T')},
       "no colon ends a ZX81 REM"},
      {Model::zx81, "PRINT ~", {245, 15}, "a character the set lacks becomes ?"},
      {Model::zx81, "PRINT \"A\"", {245, 11, Z81('A'), 11}, ""},
      {Model::zx81, "GOTO 10", {236, Z81('1'), Z81('0')}, ""},
      {Model::zx80, "PRINT (1)", {244, 218, 29, 217}, "ZX80 brackets are the keyword forms"},
      {Model::zx80, "LET A=1", {240, 38, 22, 29}, "the character '=' comes before the keyword form"},
      {Model::ace, "print 1", {'p', 'r', 'i', 'n', 't', ' ', '1'}, "the Jupiter Ace has no keyword tokens"},
  };
  for (const Case& c : cases) {
    // The byte put in beforehand would stay at the front if the tokeniser appended to its output
    // instead of replacing it.
    Bytes out{0xAA};
    EXPECT_EQ(TokeniseBASIC(c.text, out, c.model), Status::ok) << c.text;
    EXPECT_EQ(out, c.expected) << "\"" << c.text << "\": " << c.why;
  }
}

// A ZX81 listing's own forms read back: the escapes of the block graphics,
// the lower-case inverse letters of strings and REM text, the quote image.
TEST(TokeniseBASIC, ListingFormsOfTheZX81) {
  const Model z81 = Model::zx81;
  // An inverse letter is its code plus 128, so the a of a listing is 38 + 128 = 166. A malformed
  // escape goes through character by character: in \12X the backslash has no ZX81 code and becomes
  // 15, then 1, 2 and X follow as 29, 30 and 61.
  const Case cases[] = {
      {z81, "PRINT \"\\129\\005ab\"", {245, 11, 129, 5, 166, 167, 11}, "graphics and inverse letters in a string"},
      {z81, "REM hi \\128", {234, 173, 174, 0, 128}, "and in REM text"},
      {z81, "LET A$=\"SAID \"\"HI\"\"\"", {241, Z81('A'), 13, 20, 11, 56, 38, 46, 41, 0, 192, 45, 46, 192, 11},
       "two quotes in a string are the quote image"},
      {z81, "LET A$=\"\"\"\"", {241, Z81('A'), 13, 20, 11, 192, 11}, "a string of one quote image"},
      {z81, "IF A$=\"\" THEN PRINT \"\";\"\"", {250, Z81('A'), 13, 20, 11, 11, 222, 245, 11, 11, 25, 11, 11},
       "empty strings stay empty"},
      {z81, "10 let a=1", {Z81('1'), Z81('0'), 241, Z81('A'), 20, Z81('1')}, "lower case outside strings is capitals"},
      {z81, "PRINT \\12X\\256", {245, 15, Z81('1'), Z81('2'), 61, 15, Z81('2'), Z81('5'), Z81('6')},
       "no escape without three digits up to 255"},
      {z81, "REM \"\"a\"", {234, 11, 11, 166, 11}, "REM text opens no string"},
      {Model::spectrum_48k, "PRINT \"\\128a\\\\\\a{C}\"", {245, 34, 128, 'a', '\\', 144, 127, 34},
       "the Spectrum's forms, in strings too"},
      {Model::spectrum_48k, "REM a:print", {234, 'a', ':', 245}, "the 48K takes keywords after a colon"},
  };
  TokeniseOptions options;
  options.listingForms = true;
  for (const Case& c : cases) {
    Bytes out{0xAA};
    EXPECT_EQ(TokeniseBASIC(c.text, out, c.model, options), Status::ok) << c.text;
    EXPECT_EQ(out, c.expected) << "\"" << c.text << "\": " << c.why;
  }
  // Without the option the forms are plain characters, as before.
  Bytes out;
  ASSERT_EQ(TokeniseBASIC("PRINT \"\\128a\"", out, z81), Status::ok);
  // The small a is raised to the capital, 38, where the listing form would give 166.
  EXPECT_EQ(out, (Bytes{245, 11, 15, Z81('1'), Z81('2'), Z81('8'), Z81('A'), 11}));
}

// Every code in a string and in REM text, listed and read back as a
// listing, is the code again: on the Spectrum and the ZX81.
TEST(TokeniseBASIC, AListingReadsBackAsItsCodes) {
  struct Family {
    Model model;
    uint8_t quote;
    uint8_t end;
  } families[] = {{Model::spectrum_48k, 34, 13}, {Model::zx81, 11, 0x76}};
  TokeniseOptions options;
  options.listingForms = true;
  for (const Family& f : families) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
    for (int code = 0; code < 256; ++code) {
      const auto c = static_cast<uint8_t>(code);
      Bytes quoted = {245, f.quote, c, f.quote};
      if (c == f.quote) quoted.insert(quoted.begin() + 2, c);  // a Spectrum string's quote is doubled
      // Both places are tried because they are read by different rules: a quote opens a string
      // after PRINT but is plain text after REM.
      const Bytes contents[] = {quoted, {234, c}};
      for (const Bytes& content : contents) {
        // Only the doubled quote makes five bytes. On the ZX81 a pair of quotes inside a string
        // reads back as code 192, so four codes 11 could not return unchanged. The REM content
        // with code 11 has two bytes and is still tested.
        if (f.model == Model::zx81 && content[1] == f.quote && content.size() == 5) continue;  // no such string
        // The line number is stored high byte first, the length low byte first. The length counts
        // the end byte, so four bytes of content give 5; content is at most five bytes here, which
        // leaves the high byte 0.
        Bytes line = {0, 10, static_cast<uint8_t>(content.size() + 1), 0};
        line.insert(line.end(), content.begin(), content.end());
        line.push_back(f.end);
        std::vector<BASICLine> listed;
        ListBASICProgram(memview(line), *GetCharacterTable(f.model), f.model == Model::zx81 ? 126 : 14, listed,
                         basictest::Listing(false, false));
        ASSERT_EQ(listed.size(), 1u);
        Bytes back;
        // The five characters dropped are the number in four columns and the blank the keyword
        // brings. Left in, the number would come back as digit codes that the content does not
        // have.
        ASSERT_EQ(TokeniseBASIC(listed[0].text.substr(5), back, f.model, options), Status::ok);
        EXPECT_EQ(back, content) << int(f.model) << " code " << code << ": " << listed[0].text;
      }
    }
  }
}

TEST(TokeniseBASIC, ModelWithoutTableIsRefused) {
  // Output is cleared on refusal too, so bytes from an earlier call cannot be mistaken for a
  // result.
  Bytes out{1, 2};
  EXPECT_EQ(TokeniseBASIC("PRINT", out, Model::none), Status::bad_param);
  EXPECT_TRUE(out.empty());
}

}  // namespace
