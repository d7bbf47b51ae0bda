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
constexpr uint16_t Space = 0xFF20;

TEST(SpectrumTextToKeys, Sequences) {
  struct Case {
    const char* text;
    bool enter;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"PRINT A", true, {0xFF22, 0x2726, 0xFF21}},
      {"RND", false, {0x2718, 0xFF05}},
      // A run of graphics keeps graphics mode on throughout.
      {"\"\\A\\B\"", false, {SymP, G, 0xFF26, 0xFF00, G, SymP}},
      // A listing's forms type back as what they list.
      {"{UKP}", false, {0x1817}},
      {"{C}", false, {0x2718, 0x1822}},
      {"\\129\\143", false, {G, 0xFF24, 0x2713, G}},
      {"\\\\x", false, {0x2718, 0x1816, 0xFF17}},
      // The keyboard-assist control ENTER.
      {"\r 0z", false, {0xFF21, Space, 0xFF23, 0xFF1F}},
  };
  for (const Case& c : cases) {
    SpectrumTypedText typed;
    EXPECT_EQ(SpectrumTextToKeys(c.text, Model::spectrum_48k, SpectrumEditor::keyword_keys, c.enter, typed),
              Status::ok)
        << c.text;
    EXPECT_EQ(typed.keys, c.keys) << c.text;
    EXPECT_FALSE(typed.lineNumber) << c.text;
  }
}

// A program line: its number and the codes it leaves, keywords typed as the
// editor takes them, and a refusal of what no key makes where it stands.
TEST(SpectrumTextToKeys, ProgramLines) {
  SpectrumTypedText typed;
  ASSERT_EQ(SpectrumTextToKeys("20 goto 10", Model::spectrum_48k, SpectrumEditor::keyword_keys, false, typed),
            Status::ok);
  EXPECT_EQ(typed.lineNumber, 20u);
  EXPECT_EQ(typed.lineCodes, (Bytes{236, '1', '0'}));
  EXPECT_EQ(typed.keys, (std::vector<uint16_t>{0xFF1C, 0xFF23, 0xFF06, 0xFF24, 0xFF23}));
  // Spelled out, GO TO goes without its blank.
  ASSERT_EQ(SpectrumTextToKeys("20 GOTO 10", Model::spectrum_128k, SpectrumEditor::spelled_keywords, false, typed),
            Status::ok);
  EXPECT_EQ(typed.lineCodes, (Bytes{236, '1', '0'}));
  EXPECT_EQ(typed.keys, (std::vector<uint16_t>{0xFF1C, 0xFF23, Space, 0x2706, 0x271A, 0x2705, 0x271A, Space,
                                               0xFF24, 0xFF23}));
  struct Refused {
    const char* text;
    Model model;
    SpectrumEditor editor;
    const char* problem;
  } refused[] = {
      {"10 a=1", Model::spectrum_48k, SpectrumEditor::keyword_keys, "code 97 (a) would be read as a keyword"},
      {"10 REM a:b", Model::spectrum_48k, SpectrumEditor::keyword_keys, "code 98 (b) would be read as a keyword"},
      {"10 PRINT \"\\230\"", Model::spectrum_48k, SpectrumEditor::keyword_keys, "code 230 (NEW) is typed in K mode"},
      {"10 PRINT \"\\013\"", Model::spectrum_48k, SpectrumEditor::keyword_keys, "code 13 is no character"},
      {"10 PRINT \"\\245\"", Model::spectrum_128k, SpectrumEditor::spelled_keywords, "code 245 (PRINT) is a keyword"},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(SpectrumTextToKeys(r.text, r.model, r.editor, true, typed), Status::bad_param) << r.text;
    EXPECT_EQ(typed.problem.rfind(r.problem, 0), 0u) << r.text << ": " << typed.problem;
  }
  // Outside a program line the mode is not known: the keys are typed.
  EXPECT_EQ(SpectrumTextToKeys("a", Model::spectrum_48k, SpectrumEditor::keyword_keys, true, typed), Status::ok);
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
