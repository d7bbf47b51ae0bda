#include <gtest/gtest.h>

#include <utility>

#include "basic_test_util.h"
#include "core/basic/basic_listing.h"
#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"
#include "core/basic/spectrum_texts.h"

namespace {

using basictest::Bytes;

TEST(SpectrumTexts, ReportsFileTypesAndNames) {
  const std::pair<int, const char*> reports[] = {
      {0, "OK"},
      {27, "Tape loading error"},
      {28, "<Bad Error # 28>"},
      {64, "Program finished"},
      {87, "Wrong file type"},
      {88, "<Bad Error # 88>"},
      {200, "<Bad Error # 200>"},
  };
  for (const auto& [code, text] : reports) EXPECT_EQ(ZXErrorReportText(static_cast<uint8_t>(code)), text);
  EXPECT_EQ(IF1ErrorReportText(24), "<Bad IF1 Error # 24>");
  EXPECT_FALSE(IF1ErrorReportText(11).empty());

  EXPECT_EQ(ZXFileTypeName(3), "Code");
  EXPECT_EQ(ZXFileTypeName(4), "<file type 4>");

  char name[11] = "XXXXXXXXXX";
  TextToZXFileName(name, "hello");
  EXPECT_EQ(std::string(name, 10), "hello     ");
  TextToZXFileName(name, "thirteenchars");
  EXPECT_EQ(std::string(name, 10), "thirteench");
  EXPECT_EQ(name[10], '\0');

  EXPECT_EQ(ZXKeyFromName("Q"), 37);
  EXPECT_EQ(ZXKeyFromName("Enter"), 33);
  EXPECT_EQ(ZXKeyFromName("enter"), 127);
  EXPECT_EQ(ZXKeyFromName("q"), 127);
  EXPECT_EQ(ZXKeyFromName("Symbol Shift"), 24);
  EXPECT_EQ(ZXKeyFromName("Space"), 32);
}

constexpr uint16_t G = zxkeys::kGraphicsMode;
constexpr uint16_t SymP = 0x1822;  // the double quote

TEST(ZXBytesToKeystrokes, Sequences) {
  struct Case {
    Bytes bytes;
    bool enter;
    std::vector<uint16_t> keys;
  } cases[] = {
      {{245, 'A'}, true, {0xFF22, 0x2726, 0xFF21}},
      {{165}, false, {0x2718, 0xFF05}},
      {{'"', '\\', 'a', '\\', 'b', '"'}, false, {SymP, G, 0xFF26, 0xFF00, G, SymP}},
      // A run of three graphics keeps graphics mode on throughout.
      {{'\\', 'A', '\\', 'B', '\\', 'C'}, false, {G, 0xFF26, 0xFF00, 0xFF0F, G}},
      // The listed forms type back as what they list.
      {Bytes{'{', 'U', 'K', 'P', '}'}, false, {0x1817}},
      {Bytes{'{', 'C', '}'}, false, {0x2718, 0x1822}},
      {Bytes{'{', 'X', '}'}, false, {0x2718, 0x180E, 0x2717, 0x2718, 0x1806}},
      {Bytes{'\\', '1', '2', '9', '\\', '1', '4', '3'}, false, {G, 0xFF24, 0x2713, G}},
      {Bytes{'\\', '0', '1', '3', '\\', '0', '1', '0', '\\', '0', '0', '1', '\\', '2', '0', '0'}, false,
       {0xFF21, 0x2703, 0x2713, 0xFF00}},
      {Bytes{'\\', '\\', 'x', '\\'}, false, {0x2718, 0x1816, 0xFF17, 0x2718, 0x1816}},
      {Bytes{13, ' ', '0', 'z'}, false, {0xFF21, 0xFF20, 0xFF23, 0xFF1F}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> keys{1, 2, 3};
    EXPECT_EQ(ZXBytesToKeystrokes(c.bytes, keys, c.enter), Status::ok);
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(ZXBytesToKeystrokes, UntypeableBytes) {
  for (uint8_t bad : {uint8_t{10}, uint8_t{0}, uint8_t{128}, uint8_t{144}, uint8_t{164}}) {
    std::vector<uint16_t> keys;
    EXPECT_EQ(ZXBytesToKeystrokes(Bytes{'a', bad, 'b'}, keys, true), Status::bad_param) << int(bad);
    EXPECT_EQ(keys, (std::vector<uint16_t>{0xFF26})) << "the codes before the byte remain";
  }
}

// A listed line, tokenised again and typed, must produce the same key presses
// as typing the original bytes: escapes in strings come back as the
// characters they list.
TEST(ZXBytesToKeystrokes, ListingRoundTrip) {
  const Bytes content = {245, '"', 96, 127, 144, 164, 'a', '"', ';', 96};
  Bytes line = {0, 10, static_cast<uint8_t>(content.size() + 1), 0};
  line.insert(line.end(), content.begin(), content.end());
  line.push_back(13);
  std::vector<BASICLine> listing;
  ListSpectrumBASICProgram(memview(line), listing, basictest::Listing(false, false));
  ASSERT_EQ(listing.size(), 1u);
  const std::string listed = listing[0].text.substr(5);
  EXPECT_EQ(listed, "PRINT \"{UKP}{C}\\A\\Ua\";{UKP}");

  Bytes retokenised;
  ASSERT_EQ(TokeniseBASIC(listed, retokenised, Model::spectrum_48k), Status::ok);
  std::vector<uint16_t> typed;
  ASSERT_EQ(ZXBytesToKeystrokes(retokenised, typed, false), Status::ok);

  const std::vector<uint16_t> expected = {
      0xFF22,                 // PRINT
      SymP,                   // "
      0x1817,                 // pound: Symbol Shift X
      0x2718, 0x1822,         // copyright: extended mode, Symbol Shift P
      G, 0xFF26, 0xFF0A, G,   // UDGs A and U in graphics mode
      0xFF26,                 // a
      SymP, 0x181A,           // " ;
      0x1817,                 // pound
  };
  EXPECT_EQ(typed, expected);
}

}  // namespace

// The listings' names of tape and cartridge file types differ from the
// tape blocks' own.
TEST(SpectrumTexts, TapeFileTypeNames) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0, "Program"}, {1, "Number Array"}, {2, "Character Array"}, {3, "Bytes"},
      {4, "<FileType #4>"}, {255, "<FileType #255>"}};
  for (const auto& [type, name] : cases) EXPECT_EQ(TapeFileTypeName(type), name) << int(type);
}
