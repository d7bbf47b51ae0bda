// The reader of the per-instruction test files: small hand-written inputs for
// the format and its errors, and the shared files read in whole.

#include "fuse_data.h"

#include <gtest/gtest.h>


#include "test_support.h"

namespace {

using namespace velvtest::fuse;

// Feeds the parser small texts with known answers, then checks the parsed cases, the error
// reports, the lookup of a single test and the shared files. ParseInput has to run before
// ParseExpected: the first fills the vector of cases, the second adds events and end state to
// cases already there. kInput and kExpected describe the same two tests in the same order and
// serve both the parsing and the lookup tests, so a change to a name or a line count here has to
// be carried into both.
const char kInput[] =
    "01\n"
    "0000 0001 0002 0003 0004 0005 0006 0007 0008 0009 000a 000b 000c\n"
    "0d 8e 1 0 2 0     10\n"
    "0000 01 12 34 -1\n"
    "fffe ab -1\n"
    "-1\n"
    "\n"
    "ed_b0\n"
    "ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff\n"
    "ff ff 1 1 1 1 4\n"
    "-1\n";

// The first test has event lines and a changed-memory line closed by a blank line. The second has
// neither, so its register line directly follows its name.
const char kExpected[] =
    "01\n"
    "    0 MC 0000\n"
    "    4 MR 0000 01\n"
    "   10 PW 2ae3 5f\n"
    "   10 PC 2ae3\n"
    "0000 3412 0000 0000 0000 0000 0000 0000 0000 0000 0000 0003 0000\n"
    "00 01 0 0 0 0 10\n"
    "0001 56 -1\n"
    "\n"
    "ed_b0\n"
    "ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff ffff\n"
    "ff ff 1 1 1 1 4\n";

TEST(FuseDataTest, ReadsInputAndExpected) {
  std::vector<FuseCase> tests;
  std::string error;
  ASSERT_TRUE(ParseInput(kInput, tests, &error)) << error;
  ASSERT_TRUE(ParseExpected(kExpected, tests, &error)) << error;
  ASSERT_EQ(tests.size(), 2u);

  const FuseCase& a = tests[0];
  EXPECT_EQ(a.name, "01");
  EXPECT_EQ(a.start.af, 0x0000);
  EXPECT_EQ(a.start.bc, 0x0001);
  // Each word of the register line equals its own index, so a swapped column shows up: 0007 in the
  // eighth place must land in hl_, after af, bc, de, hl, af_, bc_ and de_.
  EXPECT_EQ(a.start.hl_, 0x0007);
  EXPECT_EQ(a.start.sp, 0x000a);
  EXPECT_EQ(a.start.pc, 0x000b);
  EXPECT_EQ(a.start.memptr, 0x000c);
  EXPECT_EQ(a.start.i, 0x0d);
  EXPECT_EQ(a.start.r, 0x8e);
  EXPECT_EQ(a.start.iff1, 1);
  EXPECT_EQ(a.start.iff2, 0);
  EXPECT_EQ(a.start.im, 2);
  EXPECT_FALSE(a.start.halted);
  EXPECT_EQ(a.start.tstates, 10u);
  // The -1 closing a memory line ends that block; the -1 alone on a line ends the list and adds no
  // block.
  ASSERT_EQ(a.memory.size(), 2u);
  EXPECT_EQ(a.memory[0].address, 0x0000);
  EXPECT_EQ(a.memory[0].bytes, (std::vector<uint8_t>{0x01, 0x12, 0x34}));
  EXPECT_EQ(a.memory[1].address, 0xfffe);
  EXPECT_EQ(a.memory[1].bytes, (std::vector<uint8_t>{0xab}));

  ASSERT_TRUE(a.has_expected);
  ASSERT_EQ(a.events.size(), 4u);
  // Contention events carry no data byte, which the -1 in the last field stands for; a real byte
  // lies between 0 and 0xff.
  EXPECT_EQ(a.events[0], (Event{0, EventKind::MemoryContend, 0x0000, -1}));
  EXPECT_EQ(a.events[1], (Event{4, EventKind::MemoryRead, 0x0000, 0x01}));
  EXPECT_EQ(a.events[2], (Event{10, EventKind::PortWrite, 0x2ae3, 0x5f}));
  // Shares T-state 10 with the port write before it, so events must keep the order of the file.
  EXPECT_EQ(a.events[3], (Event{10, EventKind::PortContend, 0x2ae3, -1}));
  EXPECT_EQ(FormatEvent(a.events[1]), "    4 MR 0000 01");
  // Register words are plain hexadecimal numbers, not bytes in memory order: "3412" gives 0x3412.
  EXPECT_EQ(a.end.bc, 0x3412);
  EXPECT_EQ(a.end.pc, 0x0003);
  EXPECT_EQ(a.end.r, 0x01);
  EXPECT_EQ(a.end.tstates, 10u);
  ASSERT_EQ(a.changed.size(), 1u);
  EXPECT_EQ(a.changed[0].address, 0x0001);
  EXPECT_EQ(a.changed[0].bytes, (std::vector<uint8_t>{0x56}));

  const FuseCase& b = tests[1];
  EXPECT_EQ(b.name, "ed_b0");
  EXPECT_TRUE(b.start.halted);
  EXPECT_TRUE(b.memory.empty());
  ASSERT_TRUE(b.has_expected);  // last test ends at the end of the file
  EXPECT_TRUE(b.events.empty());
  EXPECT_TRUE(b.end.halted);
  EXPECT_EQ(b.end.iy, 0xffff);
  EXPECT_TRUE(b.changed.empty());
}

TEST(FuseDataTest, RejectsMalformedText) {
  struct Case {
    const char* what;
    std::string input;
    std::string expected;
  };
  // Has to stay valid: the loop below accepts a failure from either parser, so only a good input
  // ties the later cases to ParseExpected.
  const char* good_in = "00\n" "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"
                        "00 00 0 0 0 0 1\n" "0000 00 -1\n" "-1\n";
  // A complete register line, so that the case using it fails for want of the state line after it.
  const std::string regs = "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0001 0000\n";
  const Case cases[] = {
      {"twelve registers", "00\n0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n", ""},
      {"bad hex", "00\n0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 00g0\n", ""},
      {"IM 3", "00\n0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"
               "00 00 0 0 3 0 1\n-1\n", ""},
      {"memory without -1", "00\n0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"
                            "00 00 0 0 0 0 1\n0000 00\n-1\n", ""},
      {"byte over 0xff", "00\n0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"
                         "00 00 0 0 0 0 1\n0000 100 -1\n-1\n", ""},
      {"unterminated memory", "00\n0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"
                              "00 00 0 0 0 0 1\n0000 00 -1\n", ""},
      {"unknown expected test", good_in, "01\n"},
      {"unknown event kind", good_in, "00\n    0 XX 0000\n"},
      {"read without byte", good_in, "00\n    4 MR 0000\n"},
      {"contention with byte", good_in, "00\n    0 MC 0000 00\n"},
      {"truncated expected", good_in, "00\n    0 MC 0000\n"},
      {"missing state line", good_in, "00\n" + regs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FuseCase> tests;
    std::string error;
    // The && stops at the first failure, so the cases with a bad input never reach their empty
    // expected text.
    bool ok = ParseInput(c.input, tests, &error) && ParseExpected(c.expected, tests, &error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("at line"), std::string::npos) << error;
  }
}

TEST(FuseDataTest, FindsOneTestByName) {
  EXPECT_EQ(ReadNames(kInput), (std::vector<std::string>{"01", "ed_b0"}));
  EXPECT_EQ(ReadNames(kExpected), (std::vector<std::string>{"01", "ed_b0"}));
  FuseCase t;
  std::string error;
  ASSERT_TRUE(LoadOne(kInput, kExpected, "ed_b0", t, &error)) << error;
  EXPECT_EQ(t.name, "ed_b0");
  EXPECT_TRUE(t.start.halted);
  // Reuses t and asks for the earlier test after the later one, so the lookup cannot depend on
  // file order.
  ASSERT_TRUE(LoadOne(kInput, kExpected, "01", t, &error)) << error;
  EXPECT_EQ(t.events.size(), 4u);
  EXPECT_EQ(t.changed.size(), 1u);
  // "0" is a prefix of names and "0000" a memory line, neither a test.
  EXPECT_FALSE(LoadOne(kInput, kExpected, "0", t, &error));
  EXPECT_FALSE(LoadOne(kInput, kExpected, "0000", t, &error));
  EXPECT_FALSE(LoadOne(kInput, kExpected, "ed", t, &error));
}

TEST(FuseDataTest, SanitisesNames) {
  EXPECT_EQ(SanitiseName("edb2_1"), "edb2_1");
  // GoogleTest takes only letters, digits and underscores in the name of a parameterised test, and
  // no empty name, hence the replacements and the fallback.
  EXPECT_EQ(SanitiseName("ed b0-x"), "ed_b0_x");
  EXPECT_EQ(SanitiseName(""), "unnamed");
}

TEST(FuseDataTest, SharedFilesReadInWhole) {
  std::vector<FuseCase> tests;
  std::string error;
  ASSERT_TRUE(LoadSet(velvtest::SharedPath("testdata/z80/fuse-tests.in"),
                      velvtest::SharedPath("testdata/z80/fuse-tests.expected"), tests, &error))
      << error;
  EXPECT_GT(tests.size(), 1300u);
  for (const FuseCase& t : tests) EXPECT_TRUE(t.has_expected) << t.name;
  // Reading a single test finds the same data as reading the whole set.
  std::string in_text, ex_text;
  ASSERT_TRUE(ReadText(velvtest::SharedPath("testdata/z80/fuse-tests.in"), in_text));
  ASSERT_TRUE(ReadText(velvtest::SharedPath("testdata/z80/fuse-tests.expected"), ex_text));
  std::vector<std::string> names = ReadNames(in_text);
  // Must stop the test on a mismatch, because the loop below indexes names by positions in tests.
  ASSERT_EQ(names.size(), tests.size());
  EXPECT_EQ(ReadNames(ex_text), names);
  // Samples every 97th test; with more than 1300 tests that makes at least 14 lookups, at 0, 97,
  // 194 and so on.
  for (size_t k = 0; k < tests.size(); k += 97) {
    FuseCase one;
    ASSERT_TRUE(LoadOne(in_text, ex_text, names[k], one, &error)) << error;
    EXPECT_EQ(one.name, tests[k].name);
    EXPECT_EQ(one.events, tests[k].events);
    EXPECT_EQ(one.end.pc, tests[k].end.pc);
    EXPECT_EQ(one.memory.size(), tests[k].memory.size());
  }
}

}  // namespace
