// The watch list's edits, the watch suffix and memory-tab naming of system
// variables, the cut of a watch's format, and the rows of the hex dump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/devtools/system_variable_catalogue.h"
#include "memory/hex_dump_dlg.h"
#include "memory/watch_list_edit.h"

namespace {

using namespace watch_list;

// `modified` starts out false here, and later checks rely on that to tell an edit that changed
// nothing from one that did.
WatchList ThreeWatches() {
  WatchList list;
  list.expressions = {"a", "b", "c"};
  return list;
}

// A name that is absent records a failure but does not stop the test, so the caller goes on with
// the blank row. That row is static because a reference is returned and must outlive the call.
const SystemVariable& Spectrum(std::string_view name) {
  for (const SystemVariable& row : sysvars::Table48K()) {
    if (row.name == name) return row;
  }
  static const SystemVariable none{};
  ADD_FAILURE() << "no 48K variable " << name;
  return none;
}

TEST(WatchListEdits, SetExpressionInsertsBeforeIndexOrAppendsAndTrimsTheEnd) {
  struct Case {
    std::size_t index;
    const char* text;
    std::vector<std::string> expected;
  };
  // Index 3 equals the size, so it appends just as 99 does: no index is refused. Only trailing
  // blanks go, and that covers \v and \f as well as the usual line ends.
  const Case cases[] = {
      {0, "new", {"new", "a", "b", "c"}},
      {2, "  new \t\r\n\v\f", {"a", "b", "  new", "c"}},  // leading blanks stay
      {3, "new", {"a", "b", "c", "new"}},
      {99, "new  ", {"a", "b", "c", "new"}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case keeps one insertion from shifting the index of the next.
    WatchList list = ThreeWatches();
    SetExpression(list, c.text, c.index);
    EXPECT_EQ(list.expressions, c.expected) << c.index;
    EXPECT_TRUE(list.modified) << c.index;
  }
}

TEST(WatchListEdits, SetLabelReplacesOnlyARealChangeInsideTheList) {
  WatchList list = ThreeWatches();
  SetLabel(list, "b   ", 1);  // equal once trimmed
  EXPECT_FALSE(list.modified);
  SetLabel(list, "x", 3);  // past the end
  EXPECT_FALSE(list.modified);
  EXPECT_EQ(list.expressions, (std::vector<std::string>{"a", "b", "c"}));

  // The flag is still false at this point, since both calls before it changed nothing, so the
  // check that follows can only see this edit.
  SetLabel(list, "bb ", 1);
  EXPECT_TRUE(list.modified);
  EXPECT_EQ(list.expressions[1], "bb");

  // An equal text leaves a set flag set.
  SetLabel(list, "bb", 1);
  EXPECT_TRUE(list.modified);

  // An edit to nothing stores an empty entry.
  list.modified = false;
  // The blank is trimmed to nothing, which differs from "a" and so counts as a change. The entry
  // stays in place as "", so the indexes after it do not move.
  SetLabel(list, " ", 0);
  EXPECT_TRUE(list.modified);
  EXPECT_EQ(list.expressions[0], "");
}

TEST(WatchListEdits, RemoveAndClearFlagOnlyWhatTheyChange) {
  WatchList list = ThreeWatches();
  // Index 3 is one past the last entry: nothing is removed and the flag stays clear.
  Remove(list, 3);
  EXPECT_FALSE(list.modified);
  Remove(list, 1);
  EXPECT_TRUE(list.modified);
  EXPECT_EQ(list.expressions, (std::vector<std::string>{"a", "c"}));

  WatchList empty;
  Clear(empty);
  EXPECT_FALSE(empty.modified);
  Clear(list);
  EXPECT_TRUE(list.expressions.empty());
}

TEST(WatchListEdits, DialogInputLosesBlanksAtBothEnds) {
  EXPECT_EQ(TrimBoth(" \t FRAMES,t1 \n"), "FRAMES,t1");
  EXPECT_EQ(TrimBoth("   "), "");
  EXPECT_EQ(TrimRight("  x  "), "  x");
}

// The kind picks the letter, and the count follows it for some kinds only: kinds 2, 6 and 7 give a
// bare letter, while kind 3 writes its count even when it is 1. Kind 8 gives a lone comma,
// whatever its count of 3.
TEST(SysVarWatches, SuffixFollowsTheKindAndCount) {
  struct Case {
    uint32_t kind;
    uint16_t count;
    const char* suffix;
  };
  const Case cases[] = {
      {0, 8, ",b8"}, {1, 19, ",w19"}, {2, 1, ",b"}, {3, 1, ",t1"}, {4, 2, ",q2"},
      {5, 6, ",f6"}, {6, 1, ",e"},    {7, 1, ",h"}, {8, 3, ","},
  };
  for (const Case& c : cases) {
    SystemVariable row;
    row.kind = c.kind;
    row.count = c.count;
    EXPECT_EQ(BuildSysVarWatchExpression(row), c.suffix) << c.kind;
  }
}

// Two calls make a watch: PrepareSysVarExpression rewrites the name in place, then
// BuildSysVarWatchExpression supplies the suffix to append. With `expose` false the name gives way
// to its address, but the tab keeps the name: CHANS becomes "*$5C4F,b" under the tab "*CHANS". The
// return value is true in just those rows whose expression starts with an asterisk.
TEST(SysVarWatches, PointersAreFollowedUnlessShiftIsHeld) {
  struct Case {
    const char* name;
    bool shift;
    bool expose;
    const char* expression;
    const char* tab;
    bool follow;
  };
  const Case cases[] = {
      {"KSTATE", false, true, "KSTATE,b8", "KSTATE", false},
      {"STRMS", false, true, "STRMS,w19", "STRMS", false},
      {"CHANS", false, true, "*CHANS,b", "*CHANS", true},
      {"CHANS", true, true, "CHANS,b", "CHANS", false},
      {"CHANS", false, false, "*$5C4F,b", "*CHANS", true},
      {"FRAMES", false, true, "FRAMES,t1", "FRAMES", false},
      {"MEMBOT", false, true, "MEMBOT,f6", "MEMBOT", false},
      {"E_LINE", false, true, "*E_LINE,e", "*E_LINE", true},
      {"E_LINE", true, false, "$5C59,e", "E_LINE", false},
  };
  for (const Case& c : cases) {
    const SystemVariable& row = Spectrum(c.name);
    // Both strings must hold the name beforehand, because the call edits them rather than filling
    // them from empty.
    std::string expression(row.name);
    std::string tab(row.name);
    EXPECT_EQ(PrepareSysVarExpression(row, c.shift, c.expose, expression, &tab), c.follow) << c.name;
    EXPECT_EQ(expression + BuildSysVarWatchExpression(row), c.expression) << c.name;
    EXPECT_EQ(tab, c.tab) << c.name;
  }
  // The ZX81's edit line is text ending with NEWLINE.
  for (const SystemVariable& row : sysvars::TableZX81()) {
    if (row.name != "E_LINE") continue;
    std::string expression(row.name);
    // The tab is optional: with a null pointer only the expression is rewritten.
    EXPECT_TRUE(PrepareSysVarExpression(row, false, true, expression, nullptr));
    // The name is the same as on the 48K, yet the suffix is "h" and not "e", because it comes from
    // the row's kind and not from its name.
    EXPECT_EQ(expression + BuildSysVarWatchExpression(row), "*E_LINE,h");
  }
}

TEST(WatchFormatCut, EndsAtTheFirstCommaOutsideQuotes) {
  // In "'a,b'+1,b2" the first comma lies within quotes and is passed over, so the cut falls before
  // "b2". Without a comma outside quotes the text comes back whole, and an empty one stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"FRAMES,t1", "FRAMES"},
      {"*E_LINE,e", "*E_LINE"},
      {"'a,b'+1,b2", "'a,b'+1"},
      {"\"it's\",b", "\"it's\""},  // a quote inside the other kind does not open one
      {"HL", "HL"},
      {"", ""},
  };
  for (const auto& [watch, expression] : cases) EXPECT_EQ(CutWatchFormat(watch), expression) << watch;
}

TEST(HexDumpRows, OffsetBytesAndCharactersInFixedColumns) {
  // Four offset digits, a space and sixteen cells of three characters make 53, the column where
  // the text part starts. Three bytes fill only 13 of them, so the rest is padding.
  const uint8_t abc[] = {0x41, 0x42, 0x00};
  EXPECT_EQ(hex_dump::FormatRow(0, abc, 3),
            "0000 41 42 00" + std::string(53 - 13, ' ') + "AB.");

  std::vector<uint8_t> full(16);
  // The bytes run from 0x1E to 0x78 in steps of 6. Only the first is below 0x20, which is why the
  // text part has a single dot, at its start.
  for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(0x1E + i * 6);
  const std::string row = hex_dump::FormatRow(0x1F0, full.data(), full.size());
  EXPECT_EQ(row.size(), 53u + 16u);
  EXPECT_EQ(row.substr(0, 8), "01F0 1E ");
  EXPECT_EQ(row.substr(53), ".$*06<BHNTZ`flrx");

  // These bytes stand on the edges of what is shown as text: 0x20 and 0x7E appear as themselves,
  // 0x7F and above as dots.
  const uint8_t high[] = {0x7F, 0x80, 0xFF, 0x20, 0x7E};
  EXPECT_EQ(hex_dump::FormatRow(16, high, 5).substr(53), "... ~");

  // Five-digit offsets push the hex part over the cut at 53.
  const std::string wide = hex_dump::FormatRow(0x10000, full.data(), full.size());
  // The hex part is now 5 + 1 + 48 = 54 characters and is cut to 53, so the text column stays
  // where it was. The last byte, 0x78, sits at 51 and 52 and survives.
  EXPECT_EQ(wide.substr(0, 6), "10000 ");
  EXPECT_EQ(wide.size(), 53u + 16u);
  EXPECT_EQ(wide.substr(50, 3), " 78") << "only the last space is cut";
}

}  // namespace
