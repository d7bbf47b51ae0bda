// The symbol selector's filter: plain text regardless of letter case, a
// regular expression, and the engine's refusals returned instead of thrown.

#include <gtest/gtest.h>

#include "debugger/select_symbol_dlg.h"

namespace {

using Match = SymbolNameFilter::Match;

TEST(SymbolNameFilter, PlainTextAndExpressionsIgnoreLetterCase) {
  struct Row {
    const char* filter;
    bool regex;
    const char* name;
    Match expected;
  };
  const Row rows[] = {
      {"", false, "anything", Match::yes},
      {"   ", true, "anything", Match::yes},   // blanks only: no filter
      {"print", false, "PRINT_OUT", Match::yes},
      {"  Out ", false, "print_out", Match::yes},  // trimmed
      {"print out", false, "print_out", Match::no},
      {"^main", false, "main_loop", Match::no},    // plain: taken literally
      {"^main", true, "MAIN_loop", Match::yes},
      {"^main", true, "do_main", Match::no},
      {"l[0-9]+$", true, "LOOP_L12", Match::yes},
      {"(", false, "call(x)", Match::yes},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.filter) + " / " + row.name);
    SymbolNameFilter filter;
    std::string error;
    ASSERT_TRUE(filter.Set(row.filter, row.regex, error));
    EXPECT_EQ(filter.Matches(row.name, error), row.expected);
    EXPECT_TRUE(error.empty());
  }
}

TEST(SymbolNameFilter, ABadExpressionIsReportedNotThrown) {
  for (const char* pattern : {"[abc", "(x", "a{2,1}", "*"}) {
    SCOPED_TRACE(pattern);
    SymbolNameFilter filter;
    std::string error;
    EXPECT_FALSE(filter.Set(pattern, true, error));
    EXPECT_FALSE(error.empty());
    // The same text as plain text is fine.
    std::string none;
    EXPECT_TRUE(filter.Set(pattern, false, none));
    EXPECT_TRUE(none.empty());
  }
}

}  // namespace
