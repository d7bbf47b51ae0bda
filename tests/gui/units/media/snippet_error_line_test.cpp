// The line the snippet editor puts the caret on after a compile error.

#include <gtest/gtest.h>

#include <string>

#include "media/snippet_editor_win.h"

namespace {

// Checks that SnippetErrorLine takes the decimal number between the first two colons of a message
// and answers 0 when there is none to use. The value must fit 32 bits: 4294967295 is returned,
// while 4294967296 gives 0 instead of wrapping.
TEST(SnippetErrorLine, ReadsTheNumberBetweenTheFirstTwoColons) {
  const struct {
    const char* message;
    uint32_t line;
  } cases[] = {
      {"[string \"(snippet)\"]:2: unexpected symbol near '='", 2},
      {"[string \"(snippet)\"]:4294967295: x", 4294967295u},
      {"[string \"(snippet)\"]:4294967296: too big", 0},
      {"[string \"(snippet)\"]:99999999999999999999: far too big", 0},
      {"[string \"(snippet)\"]::2: nothing between", 0},
      {"[string \"(snippet)\"]:2a: not digits", 0},
      {"[string \"(snippet)\"]: 2: a blank", 0},
      {"no colon at all", 0},
      {"one colon only: here", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SnippetErrorLine(c.message), c.line) << c.message;
}

}  // namespace
