/*
 * Pins down how machine character codes become text. The tests fetch a table by model, turn single
 * codes into text through it, then run byte strings through the functions that join, display or
 * escape them. A flag carried from one code to the next tells whether the text so far ended with a
 * blank, which decides whether a keyword brings its leading blank. The last test covers report
 * texts and key names, looked up without a table.
 */
#include <gtest/gtest.h>

#include "core/basic/character_table.h"
#include "core/basic/zx_machine_texts.h"

namespace {

// The flag is taken by value, so what CharacterToText writes back is lost and calls do not
// influence one another.
std::string Text(const CharacterTable& t, uint8_t code, bool previousEndedWithSpace = false) {
  return CharacterToText(t, code, previousEndedWithSpace);
}

TEST(CharacterTable, ChoiceByModel) {
  // These compare pointers: models of one family must share one table object, not just equal
  // contents. A model without a table gives null, so a caller has to test before dereferencing.
  EXPECT_EQ(GetCharacterTable(Model::spectrum_16k), GetCharacterTable(Model::spectrum_48k));
  EXPECT_EQ(GetCharacterTable(Model::spectrum_plus2), GetCharacterTable(Model::spectrum_128k));
  EXPECT_EQ(GetCharacterTable(Model::spectrum_plus3), GetCharacterTable(Model::spectrum_128k));
  EXPECT_NE(GetCharacterTable(Model::spectrum_48k), GetCharacterTable(Model::spectrum_128k));
  EXPECT_EQ(GetCharacterTable(Model::zx81), GetZX81CharacterTable());
  EXPECT_EQ(GetCharacterTable(Model::none), nullptr);
  EXPECT_EQ(GetCharacterTable(static_cast<Model>(42)), nullptr);
}

TEST(CharacterTable, SpectrumCodesAndEscapes) {
  const CharacterTable& t48 = *GetSpectrumCharacterTable();
  const CharacterTable& t128 = *GetCharacterTable(Model::spectrum_128k);
  // Graphics letters count from 144, so 163 - 144 = 19 gives T on the 48K, where the 128K has
  // SPECTRUM. Escapes always have three digits, as 0 and 13 show.
  struct Case {
    uint8_t code;
    const char* text48;
    const char* text128;
  } cases[] = {
      {96, "{UKP}", "{UKP}"},  {127, "{C}", "{C}"},         {144, "\\A", "\\A"},
      {163, "\\T", " SPECTRUM "}, {164, "\\U", " PLAY "},   {13, "\\013", "\\013"},
      {128, "\\128", "\\128"}, {0, "\\000", "\\000"},       {16, "\\016", "\\016"},
      {65, "A", "A"},          {165, "RND", "RND"},         {197, " OR ", " OR "},
      {199, "<=", "<="},       {175, "CODE ", "CODE "},     {211, " OPEN #", " OPEN #"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(t48, c.code), c.text48) << int(c.code);
    EXPECT_EQ(Text(t128, c.code), c.text128) << int(c.code);
  }
  // The replaced pound sign moved behind 126; the 128K keywords come last.
  const auto& order = t128.Order();
  EXPECT_EQ(order[order.size() - 2], 163);
  EXPECT_EQ(order.back(), 164);
  EXPECT_TRUE(t128.IsStatementKeyword(164));
  EXPECT_FALSE(t48.IsStatementKeyword(164));
  EXPECT_TRUE(t48.IsStatementKeyword(245));
  EXPECT_FALSE(t48.IsStatementKeyword(217));  // INK also occurs inside PRINT
}

TEST(CharacterTable, KeywordBlanksFollowThePreviousText) {
  const CharacterTable& t = *GetSpectrumCharacterTable();
  bool flag = false;
  // The flag starts false, so PRINT brings its leading blank and, ending in a blank, sets the
  // flag; the second PRINT then drops its own. The escape ends in a digit and clears the flag
  // again.
  EXPECT_EQ(CharacterToText(t, 245, flag), " PRINT ");
  EXPECT_TRUE(flag);
  EXPECT_EQ(CharacterToText(t, 245, flag), "PRINT ");
  EXPECT_EQ(CharacterToText(t, 13, flag), "\\013");
  EXPECT_FALSE(flag);

  using B = std::vector<uint8_t>;
  // At the start of a text the leading blank is dropped as if a blank had gone before; after the 1
  // it stays.
  EXPECT_EQ(ZXBytesToText(t, memview(B{245, 65, 43, 66})), "PRINT A+B");
  EXPECT_EQ(ZXBytesToText(t, memview(B{49, 245})), "1 PRINT ");
  EXPECT_EQ(ZXBytesToText(t, memview(B{})), "");
  // The literal is in two pieces because a hex escape takes in every hex digit that follows, so
  // the 1 would become part of it.
  EXPECT_EQ(ZXBytesToText(t, std::string("\xF5" "1")), "PRINT 1");
}

TEST(CharacterTable, DisplayAndEscapedForms) {
  using B = std::vector<uint8_t>;
  EXPECT_EQ(ZXBytesToDisplayText(Model::spectrum_48k, memview(B{245, 96, 65, 128, 13})), "`PRINT``{UKP}`A?\r");
  EXPECT_EQ(ZXBytesToEscapedText(memview(B{65, 10, 200})), "A\\010\\200");
}

TEST(MachineCharacterSets, ZX80ZX81AndJupiterEntries) {
  const CharacterTable& zx80 = *GetCharacterTable(Model::zx80);
  const CharacterTable& zx81 = *GetCharacterTable(Model::zx81);
  const CharacterTable& ace = *GetCharacterTable(Model::ace);
  struct Case {
    const CharacterTable* table;
    uint8_t code;
    const char* text;
  } cases[] = {
      {&zx81, 5, "\\005"},  {&zx81, 139, "\""},   {&zx81, 166, "a"},     {&zx81, 12, "\xA3"},
      {&zx81, 64, "RND"},   {&zx81, 245, " PRINT "}, {&zx81, 213, "STR$"}, {&zx81, 195, "\\195"},
      {&zx81, 192, "\"\""}, {&zx81, 28, "0"},     {&zx81, 63, "Z"},      {&zx80, 16, "("},
      {&zx80, 166, "a"},    {&zx80, 241, "\\241"}, {&zx80, 255, "\\255"}, {&zx80, 239, " RANDOMISE "},
      {&zx80, 218, "("},    {&zx80, 226, "**"},   {&ace, 193, "A"},      {&ace, 31, "\\031"},
      {&ace, 96, "`"},      {&ace, 127, "\x7f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(*c.table, c.code), c.text) << int(c.code);
  // Codes 16 and 218 both list as a bracket on the ZX80. The skip mark keeps 16 listable while a
  // typed bracket becomes 218.
  EXPECT_TRUE(zx80.Find(16)->skipWhenTokenising);
  EXPECT_TRUE(zx81.Find(139)->skipWhenTokenising);
  // The ZX80 brackets keep their place although they are skipped.
  EXPECT_EQ(zx80.Order()[10], 16);
  EXPECT_EQ(zx80.statementKeywords.size(), 22u);
  EXPECT_TRUE(zx81.IsStatementKeyword(225));
  EXPECT_FALSE(zx81.IsStatementKeyword(224));
  EXPECT_TRUE(ace.statementKeywords.empty());
}

TEST(MachineTexts, ReportsAndKeys) {
  EXPECT_EQ(ZX80ErrorReportText(9), "STOP statement");
  EXPECT_EQ(ZX80ErrorReportText(12), "<Bad Error # 12>");
  EXPECT_EQ(ZX81ErrorReportText(15), "Empty program name");
  EXPECT_EQ(ZX81ErrorReportText(16), "<Bad Error # 16>");
  EXPECT_EQ(JupiterErrorReportText(0), "<Bad Error # 0>");
  EXPECT_EQ(JupiterErrorReportText(1), "Not enough memory");
  EXPECT_EQ(JupiterErrorReportText(14), "Word unlistable");
  EXPECT_EQ(JupiterErrorReportText(15), "<Bad Error # 15>");
  EXPECT_EQ(JupiterErrorReportText(200), "OK");

  // 127 is the answer for a name that matches no key, while 0 is a real key, so a result must be
  // compared with 127. Case counts: B is 39, but b is not found.
  EXPECT_EQ(ZX81KeyFromName("Symbol Shift"), 0);
  EXPECT_EQ(ZX81KeyFromName("Shift"), 127);
  EXPECT_EQ(ZX81KeyFromName("Caps Shift"), 127);
  EXPECT_EQ(ZX81KeyFromName("B"), 39);
  EXPECT_EQ(ZX81KeyFromName("."), 36);
  EXPECT_EQ(ZX81KeyFromName("Enter"), 30);
  EXPECT_EQ(ZX81KeyFromName("b"), 127);
  EXPECT_EQ(JupiterKeyFromName("Caps Shift"), 39);
  EXPECT_EQ(JupiterKeyFromName("v"), 127);
  EXPECT_EQ(JupiterKeyFromName("V"), 0);
  EXPECT_EQ(JupiterKeyFromName("Space"), 32);
  EXPECT_EQ(JupiterKeyFromName(""), 127);
}

}  // namespace
