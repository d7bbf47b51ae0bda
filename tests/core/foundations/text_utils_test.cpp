/*
 * Checks the text helpers on byte level: decoding and encoding UTF-8, converting to and from
 * UTF-16, wide strings and paths, making text displayable, reading fixed-width fields and tidying
 * BASIC lines. Inputs that aren't plain text are spelled as byte values through Bytes. The decoder
 * tests look at the cursor as well as the code point, because the place where decoding resumes
 * after bad input decides what the following bytes turn into.
 */
#include "core/foundations/text_utils.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Takes ints because a value such as 0xC3 in a braced list of char would be a narrowing error
// where char is signed.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Every result of decoding the input to its end, with the cursor offset
// after each call.
std::vector<std::pair<int32_t, size_t>> DecodeAllSteps(const std::string& input) {
  std::vector<std::pair<int32_t, size_t>> steps;
  const char* cursor = input.data();
  const char* end = cursor + input.size();
  for (;;) {
    // DecodeUTF8 moves the cursor itself, so the loop ends only if each call moves on or returns
    // kUTF8End.
    int32_t cp = utils::DecodeUTF8(cursor, end);
    // The end step is recorded too, which also checks where the cursor stops when the input is cut
    // inside a sequence.
    steps.emplace_back(cp, static_cast<size_t>(cursor - input.data()));
    if (cp == utils::kUTF8End) break;
  }
  return steps;
}

// For E2 82 AC the steps are {0x20AC, 3}, {kEnd, 3}: the payload bits 2, 02 and 2C give 0x2000 +
// 0x80 + 0x2C = 0x20AC, and the cursor has passed three bytes.
struct DecodeCase {
  const char* what;
  std::string input;
  std::vector<std::pair<int32_t, size_t>> steps;  // the final -2 included
};

constexpr int32_t kBad = utils::kUTF8Invalid;
constexpr int32_t kEnd = utils::kUTF8End;

TEST(DecodeUTF8, ValidInvalidTruncatedAndOverlongSequences) {
  const std::vector<DecodeCase> cases = {
      {"empty input", "", {{kEnd, 0}}},
      {"ASCII", "A", {{0x41, 1}, {kEnd, 1}}},
      {"two bytes", Bytes({0xC3, 0xA9}), {{0xE9, 2}, {kEnd, 2}}},
      {"euro sign", Bytes({0xE2, 0x82, 0xAC}), {{0x20AC, 3}, {kEnd, 3}}},
      {"four bytes", Bytes({0xF0, 0x9F, 0x98, 0x80}), {{0x1F600, 4}, {kEnd, 4}}},
      {"highest code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), {{0x10FFFF, 4}, {kEnd, 4}}},
      {"lone continuation byte", Bytes({0x80, 0x41}), {{kBad, 1}, {0x41, 2}, {kEnd, 2}}},
      {"overlong lead C0", Bytes({0xC0, 0x80}), {{kBad, 1}, {kBad, 2}, {kEnd, 2}}},
      {"overlong lead C1", Bytes({0xC1, 0xBF}), {{kBad, 1}, {kBad, 2}, {kEnd, 2}}},
      {"lead above F4", Bytes({0xF5, 0x80}), {{kBad, 1}, {kBad, 2}, {kEnd, 2}}},
      {"lead FF", Bytes({0xFF}), {{kBad, 1}, {kEnd, 1}}},
      // Overlong forms, surrogates and values above U+10FFFF back off to just
      // after the first byte; the rest decode on their own.
      {"overlong three bytes", Bytes({0xE0, 0x80, 0x80}), {{kBad, 1}, {kBad, 2}, {kBad, 3}, {kEnd, 3}}},
      {"overlong U+07FF", Bytes({0xE0, 0x9F, 0xBF}), {{kBad, 1}, {kBad, 2}, {kBad, 3}, {kEnd, 3}}},
      {"overlong four bytes",
       Bytes({0xF0, 0x8F, 0xBF, 0xBF}),
       {{kBad, 1}, {kBad, 2}, {kBad, 3}, {kBad, 4}, {kEnd, 4}}},
      {"surrogate", Bytes({0xED, 0xA0, 0x80}), {{kBad, 1}, {kBad, 2}, {kBad, 3}, {kEnd, 3}}},
      {"above U+10FFFF",
       Bytes({0xF4, 0x90, 0x80, 0x80, 0x41}),
       {{kBad, 1}, {kBad, 2}, {kBad, 3}, {kBad, 4}, {0x41, 5}, {kEnd, 5}}},
      // Input ending inside a sequence.
      {"lone lead at end", Bytes({0xE2}), {{kEnd, 1}}},
      {"cut after two of three", Bytes({0x41, 0xE2, 0x82}), {{0x41, 1}, {kEnd, 3}}},
      // A byte that cannot continue the sequence is not swallowed with it.
      {"interrupted by ASCII", Bytes({0xE2, 0x41}), {{kBad, 1}, {0x41, 2}, {kEnd, 2}}},
      {"interrupted late", Bytes({0xE2, 0x82, 0x41}), {{kBad, 2}, {0x41, 3}, {kEnd, 3}}},
      {"interrupted by a new lead", Bytes({0xC3, 0xC3, 0xA9}), {{kBad, 1}, {0xE9, 3}, {kEnd, 3}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeAllSteps(c.input), c.steps) << c.what;
  }
}

TEST(DecodeUTF8, EveryScalarValueRoundTripsThroughAppendUTF8) {
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values and the decoder rejects them, so they can't make the round
    // trip.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string encoded;
    utils::AppendUTF8(encoded, cp);
    size_t expected_length = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    // ASSERT stops at the first bad value; EXPECT could print over a million failures.
    ASSERT_EQ(encoded.size(), expected_length) << std::hex << cp;
    const char* cursor = encoded.data();
    ASSERT_EQ(utils::DecodeUTF8(cursor, encoded.data() + encoded.size()), static_cast<int32_t>(cp))
        << std::hex << cp;
    ASSERT_EQ(cursor, encoded.data() + encoded.size());
  }
  std::string beyond;
  utils::AppendUTF8(beyond, 0x110000);
  // A value above U+10FFFF is encoded as U+FFFD, whose bytes are EF BF BD.
  EXPECT_EQ(beyond, Bytes({0xEF, 0xBF, 0xBD}));
}

TEST(WideText, ConversionsReplaceWhatCannotBeDecoded) {
  EXPECT_EQ(utils::UTF8ToUTF16(Bytes({0xE2, 0x82, 0xAC})), u"\u20AC");
  // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
  // DE00.
  EXPECT_EQ(utils::UTF8ToUTF16(Bytes({0xF0, 0x9F, 0x98, 0x80})), (std::u16string{0xD83D, 0xDE00}));
  EXPECT_EQ(utils::UTF8ToUTF16(Bytes({0xC0, 0x80})), (std::u16string{0xFFFD, 0xFFFD}));
  // A sequence cut by the end still yields one U+FFFD, although DecodeUTF8 returns kUTF8End for
  // it. The conversion has to tell this from a normal end, or the cut would vanish.
  EXPECT_EQ(utils::UTF8ToUTF16(Bytes({'a', 0xE2})), (std::u16string{'a', 0xFFFD}));
  EXPECT_EQ(utils::UTF8ToWide(Bytes({0xF0, 0x9F, 0x98, 0x80, 'x'})), L"\U0001F600x");
  EXPECT_EQ(utils::UTF8ToWide(Bytes({0xE2, 0x41})), (std::wstring{0xFFFD, L'A'}));

  const std::string smile = Bytes({0xF0, 0x9F, 0x98, 0x80});
  const std::string replacement = Bytes({0xEF, 0xBF, 0xBD});
  EXPECT_EQ(utils::UTF16ToUTF8(std::u16string{0xD83D, 0xDE00}), smile);
  EXPECT_EQ(utils::UTF16ToUTF8(std::u16string{0xDC00}), replacement);
  EXPECT_EQ(utils::UTF16ToUTF8(std::u16string{'a', 0xD83D}), "a" + replacement);
  // Only the unpaired surrogate is replaced; the unit after it is kept as a character of its own.
  EXPECT_EQ(utils::UTF16ToUTF8(std::u16string{0xD83D, 'A'}), replacement + "A");
  EXPECT_EQ(utils::WideToUTF8(std::wstring{static_cast<wchar_t>(0xDC00)}), replacement);
  EXPECT_EQ(utils::WideToUTF8(L"\U0001F600"), smile);
  EXPECT_EQ(utils::WideToUTF8(std::wstring{static_cast<wchar_t>(0x110000)}), replacement);

  const std::string mixed = "Caf" + Bytes({0xC3, 0xA9}) + " " + smile;
  EXPECT_EQ(utils::WideToUTF8(utils::UTF8ToWide(mixed)), mixed);
  EXPECT_EQ(utils::UTF16ToUTF8(utils::UTF8ToUTF16(mixed)), mixed);
}

TEST(Paths, BytesOfANameSurviveTheRoundTrip) {
  // File names on Linux need not be valid UTF-8; they must stay reachable.
  const std::string name = "/tmp/odd" + Bytes({0xFF, 0xC0}) + "name";
  // FF and C0 must come back unchanged. Going through the replacing conversions above would turn
  // them into U+FFFD and name another file.
  EXPECT_EQ(utils::PathToUTF8(utils::UTF8ToPath(name)), name);
}

TEST(DisplayUTF8, KeepsUTF8AndShowsEveryOtherByteAsLatinOne) {
  const std::string smile = Bytes({0xF0, 0x9F, 0x98, 0x80});
  // Bytes that aren't part of valid UTF-8 are each shown as the code point of the same value. In
  // the cut case E2 becomes C3 A2 and 82 becomes C2 82, so the two bytes of the broken sequence
  // give two characters.
  const struct {
    const char* what;
    std::string input;
    std::string shown;
  } cases[] = {
      {"UTF-8 stays", "Caf" + Bytes({0xC3, 0xA9}) + smile, "Caf" + Bytes({0xC3, 0xA9}) + smile},
      {"Latin-1 bytes", Bytes({'c', 0xE9, 0xFF}), "c" + Bytes({0xC3, 0xA9, 0xC3, 0xBF})},
      // A sequence cut short by a plain byte, and one cut by the end.
      {"cut short", Bytes({0xE2, 0x82, 'A', 0xE2}),
       Bytes({0xC3, 0xA2, 0xC2, 0x82, 'A', 0xC3, 0xA2})},
      {"overlong", Bytes({0xC0, 0x80}), Bytes({0xC3, 0x80, 0xC2, 0x80})},
  };
  for (const auto& c : cases) EXPECT_EQ(utils::DisplayUTF8(c.input), c.shown) << c.what;
}

TEST(StringFromFixedField, StopsAtTheFirstNulOrTheWidth) {
  const uint8_t padded[] = {'A', 'B', 'C', 0, 'X'};
  const uint8_t full[] = {'A', 'B', 'C', 'D', 'E'};
  const uint8_t blank[] = {0, 'A', 'B'};
  EXPECT_EQ(utils::StringFromFixedField(padded, 5), "ABC");
  // The array has no NUL, so the width alone must stop the read.
  EXPECT_EQ(utils::StringFromFixedField(full, 5), "ABCDE");
  EXPECT_EQ(utils::StringFromFixedField(full, 3), "ABC");
  EXPECT_EQ(utils::StringFromFixedField(blank, 3), "");
  EXPECT_EQ(utils::StringFromFixedField(full, 0), "");
}

TEST(CompressBASICLines, TidiesLinesForTyping) {
  // Lines that don't start with a number, after leading blanks, are dropped, and each kept line
  // ends in "\n" even if the input had none. Runs of spaces shrink to one and vanish around a
  // colon, but the one before a comma stays. Upper-casing and shrinking reach into quotes as well,
  // and a doubled backslash becomes a single one.
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  10 print  x : goto 10\nREM only", "10 PRINT X:GOTO 10\n"},
      {"", ""},
      {"\n\n   \n", ""},
      {"20 print \"a  b\"\r\n\r\n30 let a$=\"x\\\\y\"", "20 PRINT \"A B\"\n30 LET A$=\"X\\Y\"\n"},
      {"\t40 beep 1 ,  2   :  \n", "40 BEEP 1 , 2:\n"},
      {"# comment\n50 stop\rx 60\r", "50 STOP\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils::CompressBASICLines(c.text), c.expected) << c.text;
  }
}

}  // namespace
