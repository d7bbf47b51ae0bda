/*
 * Compares the text helpers' results with exact strings: number formatting, hashing, page
 * descriptors, durations, version texts, suggestions, splitting and time stamps. Many tests walk a
 * local table of cases and stream the input into the failure message, so a broken row names
 * itself. Two settings belong to the whole process, the hex/decimal switch and the TZ variable.
 * Tests change them only through scope objects whose destructors restore the old value, which lets
 * the remaining tests count on the defaults.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "core/build_info.h"
#include "core/foundations/formatting.h"
#include "core/foundations/settings_view.h"
#include "core/foundations/status.h"
#include "test_support.h"

namespace {

// Sets DebuggerResolveInHex for one test and puts the previous value back.
class ResolveInHex {
 public:
  // The old value is read in the initialiser list, before the body overwrites the setting. Read
  // afterwards, it would be the new value and the destructor would restore nothing.
  explicit ResolveInHex(bool inHex) : previous_(utils::DebuggerResolveInHex()) {
    utils::SetDebuggerResolveInHex(inHex);
  }
  ~ResolveInHex() { utils::SetDebuggerResolveInHex(previous_); }

 private:
  bool previous_;
};

TEST(HexFormatting, FixedWidthsTakeLowBits) {
  EXPECT_EQ(utils::HexByte(0), "$00");
  EXPECT_EQ(utils::HexByte(0xAB), "$AB");
  EXPECT_EQ(utils::HexWord(0x38), "$0038");
  EXPECT_EQ(utils::HexWord(0xFFFF), "$FFFF");
  // Bits above the low 24 are dropped: 0x12345678 leaves 0x345678, six digits.
  EXPECT_EQ(utils::HexAddress24(0x12345678), "$345678");
  EXPECT_EQ(utils::HexAddress24(0x1F), "$00001F");
  EXPECT_EQ(utils::HexDword(0xDEADBEEF), "$DEADBEEF");
  EXPECT_EQ(utils::HexDword(1), "$00000001");
  EXPECT_EQ(utils::HexQword(0x0123456789ABCDEFull), "$0123456789ABCDEF");
  EXPECT_EQ(utils::ToHex32(0xC0FFEE), "00C0FFEE");
}

TEST(BinaryFormatting, PaddingAndClamping) {
  // The width counts digits only, not the prefix: 5 is 101, so five zeros are added to reach
  // eight.
  EXPECT_EQ(utils::ToBinaryStringPrefixed(5, 8), "0b00000101");
  // Width 0 means no padding, yet zero still yields one digit rather than an empty text.
  EXPECT_EQ(utils::ToBinaryString(0, 0), "0");
  EXPECT_EQ(utils::ToBinaryString(5, 0), "101");
  EXPECT_EQ(utils::ToBinaryString(5, 2), "101");  // never cut
  // A width of 70 is clamped to 64, the number of bits in the value.
  EXPECT_EQ(utils::ToBinaryString(0, 70), std::string(64, '0'));
  EXPECT_EQ(utils::ToBinaryString(~0ull, 1), std::string(64, '1'));
  EXPECT_EQ(utils::ToBinaryString(1ull << 63, 70).size(), 64u);
}

// Hex output grows in steps of 2, 4, 8 and 16 digits, so the rows sit on both sides of each step:
// 255 fits two digits, 256 takes four, 65536 eight and 4294967296 sixteen. Decimal reads the 64
// bits as a signed number, which turns all ones into -1. Binary gets a prefix but no padding.
TEST(ToBase, WidthByMagnitudeAndSignedDecimal) {
  struct Case {
    uint64_t value;
    int base;
    const char* text;
  } cases[] = {
      {0, 16, "$00"},
      {255, 16, "$FF"},
      {256, 16, "$0100"},
      {65535, 16, "$FFFF"},
      {65536, 16, "$00010000"},
      {4294967295ull, 16, "$FFFFFFFF"},
      {4294967296ull, 16, "$0000000100000000"},
      {~0ull, 10, "-1"},
      {1234, 10, "1234"},
      {0x8000000000000000ull, 10, "-9223372036854775808"},
      {42, 8, "42"},  // any other base is decimal
      {0, 2, "0b0"},
      {6, 2, "0b110"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils::ToBase(c.value, c.base), c.text) << c.value << " base " << c.base;
  }
}

TEST(BytesToHexString, PairsSeparatedByBlanks) {
  const std::vector<uint8_t> bytes = {10, 31, 255};
  EXPECT_EQ(utils::BytesToHexString(bytes), "0A 1F FF");
  EXPECT_EQ(utils::BytesToHexString(std::vector<uint8_t>{0}), "00");
  // An empty view gives an empty text, with no stray blank, because blanks stand only between
  // pairs.
  EXPECT_EQ(utils::BytesToHexString(memview()), "");
}

TEST(SHA1Hex, PublishedTestVectors) {
  EXPECT_EQ(utils::SHA1Hex(memview()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(utils::SHA1Hex(std::string("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // These 56 bytes plus the 0x80 marker and the 8-byte length come to 65, one more than a block
  // holds, so the padding spills into a second block.
  EXPECT_EQ(utils::SHA1Hex(std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes are exactly 15625 blocks of 64, so the padding fills a block of its own after
  // a long run.
  EXPECT_EQ(utils::SHA1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Uses the system's sha1sum as an independent reference, with input lengths chosen around the
// 64-byte block size.
TEST(SHA1Hex, AgreesWithSha1sum) {
  VELV_REQUIRE_TOOL("sha1sum");
  const auto dir = velvtest::MakeTempDir("sha1");
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back({0});
  std::vector<uint8_t> ramp(70000);
  // Adding i >> 8 shifts the pattern every 256 bytes: byte 0 is 0, byte 256 is 1. With i * 7 alone
  // the data would repeat, and blocks taken in the wrong order could go unnoticed. The 70000 bytes
  // also end in a partial block of 48.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  inputs.push_back(ramp);
  inputs.push_back(std::vector<uint8_t>(64, 0xFF));  // exactly one block
  // 55 data bytes, the marker byte and the 8-byte length make exactly 64, the most that one block
  // can take.
  inputs.push_back(std::vector<uint8_t>(55, 'x'));   // padding edge
  inputs.push_back(std::vector<uint8_t>(56, 'y'));   // the length needs a block of its own
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto file = dir / ("in" + std::to_string(i));
    velvtest::WriteFileBytes(file, inputs[i]);
    std::string out;
    ASSERT_EQ(velvtest::RunCommand("sha1sum '" + file.string() + "'", &out), 0);
    // sha1sum prints the 40 hex digits first and the file name after them, so only the digits are
    // compared.
    EXPECT_EQ(utils::SHA1Hex(inputs[i]), out.substr(0, 40)) << "input " << i;
  }
}

TEST(ReplaceControlChars, OnlyPrintableAsciiKept) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string out = utils::ReplaceControlChars(all);
  // Each byte becomes exactly one character, so the length stays the same. This must hold before
  // the loop indexes the result.
  ASSERT_EQ(out.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    // The kept range is 32 to 127 with both ends included, so byte 127 stays while 128 and above
    // become '?'.
    const char expected = (b >= 32 && b <= 127) ? static_cast<char>(b) : '?';
    EXPECT_EQ(out[b], expected) << b;
  }
  // The length has to be given because the text contains a zero byte; built from the bare literal,
  // the string would end after "A\tB".
  EXPECT_EQ(utils::ReplaceControlChars(std::string("A\tB\0C\xA3", 6)), "A?B?C?");
}

TEST(DebuggerNumbers, HexAndDecimal) {
  struct Case {
    bool inHex;
    // The lambdas below capture nothing, so they convert to this plain function pointer. The
    // shared 64-bit parameter lets one table drive formatters that take different widths.
    std::string (*format)(uint64_t);
    uint64_t value;
    const char* text;
  };
  const auto byte = [](uint64_t v) { return FormatByte(static_cast<uint8_t>(v)); };
  const auto word = [](uint64_t v) { return FormatWord(static_cast<uint16_t>(v)); };
  const auto dword = [](uint64_t v) { return FormatDword(static_cast<uint32_t>(v)); };
  const auto address = [](uint64_t v) { return FormatAddress(static_cast<uint16_t>(v)); };
  const auto number = [](uint64_t v) { return FormatNumber(v); };
  // In hex, a number picks its width by magnitude (300 is $012C), while bytes, words, dwords and
  // addresses have a fixed one. In decimal, a number is signed and a dword is not, and only
  // addresses are padded, to the five columns that 65535 needs.
  const Case cases[] = {
      {true, byte, 7, "$07"},
      {false, byte, 255, "255"},
      {true, word, 0x4000, "$4000"},
      {false, word, 7, "7"},  // no padding for plain words
      {true, dword, 70000, "$00011170"},
      {false, dword, 4294967295u, "4294967295"},
      {true, number, 300, "$012C"},
      {false, number, ~0ull, "-1"},
      {false, number, 300, "300"},
      {true, address, 16384, "$4000"},
      {true, address, 7, "$0007"},
      {false, address, 16384, "16384"},
      {false, address, 7, "    7"},
      {false, address, 65535, "65535"},
  };
  for (const auto& c : cases) {
    // The object lives for one pass of the loop, so each row starts from the restored setting.
    ResolveInHex mode(c.inHex);
    EXPECT_EQ(c.format(c.value), c.text) << c.value << (c.inHex ? " hex" : " dec");
  }
}

TEST(DebuggerNumbers, HexIsTheDefault) { EXPECT_TRUE(utils::DebuggerResolveInHex()); }

TEST(PageDescriptorTexts, HexStringAndFormatted) {
  // The formatters choose a prefix by which of the two fields differs from `any`, so the
  // descriptors cover RAM only, ROM only, neither and both.
  const PageDescriptor ram5{0xC000, RAMPage::page_5, ROMType::any};
  const PageDescriptor rom48{0x0038, RAMPage::any, ROMType::zx_48k};
  const PageDescriptor romIf1{0x0008, RAMPage::any, ROMType::zx_if1};
  const PageDescriptor unmapped{23296, RAMPage::any, ROMType::any};
  const PageDescriptor both{0x1234, RAMPage::page_mf, ROMType::mf128};

  EXPECT_EQ(utils::PageDescriptorToHex(ram5), "$05:C000");
  EXPECT_EQ(utils::PageDescriptorToHex(rom48), "$00:0038");
  // With neither a RAM page nor a ROM type there is nothing to put before the colon, so both
  // prefix and colon are left out.
  EXPECT_EQ(utils::PageDescriptorToHex(unmapped), "$5B00");
  EXPECT_EQ(utils::PageDescriptorToHex(both), "$11:1234");  // the ROM wins here

  {
    ResolveInHex mode(true);
    EXPECT_EQ(PageDescriptorToString(ram5), "RAM05:$C000");
    // Names shorter than five characters are padded on the left, which keeps the colons of
    // different descriptors in one column.
    EXPECT_EQ(PageDescriptorToString(rom48), " SPEC:$0038");
    EXPECT_EQ(PageDescriptorToString(romIf1), "ZXIF1:$0008");
    EXPECT_EQ(PageDescriptorToString(unmapped), "UNMAP:$5B00");
    EXPECT_EQ(PageDescriptorToString(both), "RAMMF:$1234");  // the RAM page wins here
    // The old text shows that the call replaces the string and does not append to it.
    std::string out = "old text";
    FormatPageDescriptor(out, ram5, true);
    EXPECT_EQ(out, "RAM05:$C000");
    FormatPageDescriptor(out, ram5, false);
    EXPECT_EQ(out, "$C000");
  }
  {
    ResolveInHex mode(false);
    EXPECT_EQ(PageDescriptorToString(unmapped), "UNMAP:23296");
    EXPECT_EQ(PageDescriptorToString(rom48), " SPEC:56");
    std::string out;
    FormatPageDescriptor(out, rom48, true);
    // 0x38 is 56. This form pads the decimal address to five columns, unlike
    // PageDescriptorToString just above.
    EXPECT_EQ(out, " SPEC:   56");
    FormatPageDescriptor(out, rom48, false);
    EXPECT_EQ(out, "   56");
  }
}

TEST(FormatDuration, FieldsAndPadding) {
  // Leading units that are zero are left out, but after the first unit shown the smaller ones
  // always appear: 3600 gives 01h00m00s. 3725 is 3600 + 2 * 60 + 5. Hours do not roll over into
  // days, so 360000 gives 100h and the field grows beyond two digits.
  struct Case {
    uint64_t seconds;
    const char* text;
  } cases[] = {
      {0, "00s"},        {5, "05s"},        {59, "59s"},
      {60, "01m00s"},    {65, "01m05s"},    {3600, "01h00m00s"},
      {3605, "01h00m05s"}, {3725, "01h02m05s"}, {360000, "100h00m00s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(GetAuxFilePath, KeepsTheExtension) {
  // The suffix is added after the existing extension, so two files that differ only in extension
  // get different auxiliary paths.
  EXPECT_EQ(GetAuxFilePath("/games/game.z80"), std::filesystem::path("/games/game.z80.aux.xml"));
  EXPECT_EQ(GetAuxFilePath("noext"), std::filesystem::path("noext.aux.xml"));
}

TEST(ReleaseVersion, ConstantsAndParsing) {
  EXPECT_EQ(ProductNameText, "Velvane");
  EXPECT_EQ(ReleaseVersionText, "2.0.7");
  // The commit the build was made from, in square brackets.
  EXPECT_TRUE(std::regex_match(velv::BuildTag(), std::regex("\\[([0-9a-f]{10}\\+?|unknown)\\]")))
      << velv::BuildTag();
  // Starting from -1 makes sure that a call which writes nothing cannot pass, above all for the
  // minor number, where 0 is expected.
  int32_t major = -1, minor = -1;
  GetReleaseVersion(major, minor);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 0);
}

TEST(ParseCreatorVersion, RecognisesOwnCreatorTexts) {
  int32_t major = -1, minor = -1, patch = -1;
  EXPECT_TRUE(ParseCreatorVersion("Velvane 2.0.3", major, minor, patch));
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(patch, 3);
  // Text after the third number is ignored, and the numbers may have several digits.
  EXPECT_TRUE(ParseCreatorVersion("Velvane 12.34.567 extra", major, minor, patch));
  EXPECT_EQ(major, 12);
  EXPECT_EQ(minor, 34);
  EXPECT_EQ(patch, 567);

  EXPECT_FALSE(ParseCreatorVersion("Velvane 2.0", major, minor, patch));    // one dot only
  EXPECT_FALSE(ParseCreatorVersion("Velvane 2..", major, minor, patch));    // too short
  EXPECT_FALSE(ParseCreatorVersion("velvane 2.0.3", major, minor, patch));  // letter case counts
  EXPECT_FALSE(ParseCreatorVersion("Fuse 2.0.3 and more", major, minor, patch));
  EXPECT_FALSE(ParseCreatorVersion("", major, minor, patch));

  // Two dots but no numbers: still recognised, the numbers read as 0.
  EXPECT_TRUE(ParseCreatorVersion("Velvane x.y.z", major, minor, patch));
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(patch, 0);

  // A number too large for 32 bits reads as 0 rather than wrapping.
  EXPECT_TRUE(ParseCreatorVersion("Velvane 99999999999.1.2", major, minor, patch));
  EXPECT_EQ(major, 0);
}

TEST(DidYouMean, Suggestions) {
  const std::vector<std::string> directives = {"ORG", "DEFB", "DEFW"};
  std::string message;
  // Letter case is ignored: "defx" is one edit away from both DEFB and DEFW. Several matches
  // change the wording and are listed in the order of the candidates.
  EXPECT_TRUE(utils::DidYouMean(directives, "defx", message));
  EXPECT_EQ(message, "Did you mean one of the following? DEFB, DEFW");

  message.clear();
  EXPECT_TRUE(utils::DidYouMean(directives, "or", message));
  EXPECT_EQ(message, "Did you mean ORG?");

  // A message that already has text is kept, and the suggestion follows it after a full stop and a
  // blank.
  message = "Unknown directive 'or'";
  EXPECT_TRUE(utils::DidYouMean(directives, "or", message));
  EXPECT_EQ(message, "Unknown directive 'or'. Did you mean ORG?");

  message = "unchanged";
  // Without a suggestion the result is false and the message stays as it was, both for a
  // 33-character word and for one that resembles no candidate.
  EXPECT_FALSE(utils::DidYouMean(directives, std::string(33, 'o'), message));
  EXPECT_FALSE(utils::DidYouMean(directives, "xyzzy", message));
  EXPECT_EQ(message, "unchanged");

  // A word of three or more letters matches any candidate it begins, however
  // far apart the two are by edit distance.
  message.clear();
  EXPECT_TRUE(utils::DidYouMean(GetAllModelNames(), "jupit", message));
  EXPECT_EQ(message, "Did you mean JUPITERACE?");
  message.clear();
  EXPECT_TRUE(utils::DidYouMean(GetAllModelNames(), "ZX8", message));
  EXPECT_EQ(message, "Did you mean one of the following? ZX80, ZX81, ZX80, ZX81");
}

TEST(SplitOutsideQuotes, QuotesAndTrimming) {
  // Quotes stay in the piece, and inside one kind of quote the other kind is ordinary text, as in
  // 'y"z'. Blanks and tabs around a piece are trimmed. Empty input still gives one empty piece,
  // and a delimiter at the end gives an empty last one.
  struct Case {
    std::string text;
    char delimiter;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,\"b,c\" ,  d", ',', {"a", "\"b,c\"", "d"}},
      {"x 'y\"z' w", ' ', {"x", "'y\"z'", "w"}},
      {"one", ',', {"one"}},
      {"", ',', {""}},
      {"a,", ',', {"a", ""}},
      {"\t a \t;b", ';', {"a", "b"}},
      {"'a,b", ',', {"'a,b"}},  // an unclosed quote runs to the end
  };
  for (const auto& c : cases) {
    // Views own no characters, so the text behind them must live until the comparison; c.text
    // belongs to the table and outlasts the loop.
    std::vector<std::string_view> views;
    views.emplace_back("kept");  // pieces are appended
    utils::SplitOutsideQuotes(c.text, views, c.delimiter);
    std::vector<std::string> pieces(views.begin() + 1, views.end());
    EXPECT_EQ(views.front(), "kept");
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
}

// Switches the process's time zone for one test.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The value is copied into a string before setenv runs, because the pointer from getenv may
    // not survive a change to the variable.
    if (const char* old = std::getenv("TZ")) {
      had_ = true;
      old_ = old;
    }
    setenv("TZ", tz, 1);
    // The C library takes over a changed TZ when tzset runs, so both the switch and the restoring
    // end with it.
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Tells a variable that was not set from one that was set but empty; the first has to be removed
  // again, not set to an empty text.
  bool had_ = false;
  std::string old_;
};

TEST(UTCToLocalTimestamp, ConvertsOrLeavesUnchanged) {
  // In a POSIX TZ text the number is what must be added to local time to reach UTC, so -1 puts
  // local time ahead.
  TimeZone zone("XYZ-1");  // one hour ahead of UTC, no daylight saving
  // The separator, blank or T, is carried over. A fraction is brought to six digits by padding or
  // cutting, not rounding: .25 becomes .250000 and .1234567 becomes .123456, while a fraction of
  // zero disappears. Input that is malformed, not a real date or before 1970 comes back as it was.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2024-01-15 00:00:00", "2024-01-15 01:00:00"},
      {"2024-01-15T00:00:00", "2024-01-15T01:00:00"},
      {"2024-12-31 23:30:00", "2025-01-01 00:30:00"},
      {"2024-02-29 12:00:00.25", "2024-02-29 13:00:00.250000"},
      {"2024-02-29 12:00:00.1234567", "2024-02-29 13:00:00.123456"},
      {"2024-02-29 12:00:00.000", "2024-02-29 13:00:00"},
      // Unchanged.
      {"2024-01-15 00:00:0", "2024-01-15 00:00:0"},  // 18 characters
      {"X024-01-15 00:00:00", "X024-01-15 00:00:00"},
      {"2024-01-15/00:00:00", "2024-01-15/00:00:00"},
      {"2024-13-15 00:00:00", "2024-13-15 00:00:00"},
      {"2023-02-29 00:00:00", "2023-02-29 00:00:00"},
      {"2024-01-15 24:00:00", "2024-01-15 24:00:00"},
      {"2024-01-15 00:00:00Z", "2024-01-15 00:00:00Z"},
      {"2024-01-15 00:00:00.", "2024-01-15 00:00:00."},
      {"1969-12-31 12:00:00", "1969-12-31 12:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(utils::UTCToLocalTimestamp(c.in), c.out) << c.in;
}

}  // namespace
