// The script test harness: the summary it writes and the severity of each
// line, nested sets, value escaping, the level, misuse warnings, and itest
// bound to a real host (the host's count of reported failures, the harness
// dropped when a script file is loaded).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/database/config.h"
#include "core/foundations/data_source.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/scripting/lua_interface.h"
#include "core/scripting/test_harness.h"
#include "lua_test_util.h"
#include "platform/folders.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

using Line = std::pair<int32_t, std::string>;

// The "[TEST] " lines with their severity, tag removed.
class TestLog : public VelvyLogEmitter {
 public:
  // Keeps a borrowed pointer, so the vector has to outlive the emitter's registration with the
  // log.
  explicit TestLog(std::vector<Line>* out)
      : VelvyLogEmitter(VelvyLogEmitterType::Capture), m_out(out) {}
  void Emit(int32_t severity, const std::string&, const std::string& text) override {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; 7 is the length of the tag.
    if (text.rfind("[TEST] ", 0) == 0) m_out->emplace_back(severity, text.substr(7));
  }

 private:
  std::vector<Line>* m_out;
};

class Harness : public ::testing::Test {
 protected:
  // Starts from default settings with verbose output off, since that setting adds lines to the
  // summary and the tests compare whole line lists.
  void SetUp() override {
    Config::Get().SetDefaults();
    Config::Get().VerboseInformation = false;
    m_handle = VelvyLog::Get().AddEmitter(std::make_unique<TestLog>(&lines));
  }
  void TearDown() override {
    // The log outlives the fixture and its emitter writes into lines, so it must be removed before
    // that vector is destroyed.
    VelvyLog::Get().RemoveEmitter(m_handle);
    Config::Get().SetDefaults();
  }
  // The lines so far, without the duration line's variable text.
  std::vector<Line> Take() {
    // Moving takes the contents but leaves the vector object where the emitter's pointer expects
    // it. A moved-from vector has no guaranteed contents, so it is cleared explicitly, and each
    // call returns just the lines since the last one.
    std::vector<Line> out = std::move(lines);
    lines.clear();
    for (Line& line : out) {
      if (line.second.rfind("Tests Duration: ", 0) == 0) line.second = "Tests Duration: ";
    }
    return out;
  }

  std::vector<Line> lines;

 private:
  uint64_t m_handle = 0;
};

// A set without failures is reported at severity 3, and without verbose output its tests are
// counted but not listed.
TEST_F(Harness, PassingSetSummary) {
  TestHarness h;
  h.BeginTestSet("basics");
  h.AddTest("one", "1", "1", TestHarness::kEqual);
  h.AddTest("two", "a", "b", TestHarness::kNotEqual);
  // The result is the number of failures, not of tests.
  EXPECT_EQ(h.EndTestSet(), 0);
  EXPECT_THAT(Take(), ElementsAre(Pair(0, "Start of Test Summaries"),
                                  Pair(0, "======================="),
                                  Pair(3, "Results for test set basics (2 passed out of 2) :"),
                                  Pair(3, " Tests Summary: Total passes: 2, Total failures: 0"),
                                  Pair(0, "Tests Duration: ")));
  // Ending the outermost set also discards the sets, so nothing carries over into a later round.
  EXPECT_TRUE(h.GetSets().empty());
  EXPECT_EQ(h.GetLevel(), 0);
}

TEST_F(Harness, FailuresAreListedWithBothValues) {
  TestHarness h;
  h.BeginTestSet("maths");
  h.AddTest("sum", "1", "2", TestHarness::kEqual);
  h.AddTest("same", "a", "a", TestHarness::kNotEqual);
  h.AddTest("fine", "x", "x", TestHarness::kEqual);
  // "sum" fails because 1 and 2 differ, "same" because equal values were required to differ;
  // "fine" passes and is left out of the listing.
  EXPECT_EQ(h.EndTestSet(), 2);
  EXPECT_THAT(Take(),
              ElementsAre(Pair(0, "Start of Test Summaries"), Pair(0, "======================="),
                          Pair(0, "FAILED: At least one test failed in the test set maths"),
                          Pair(2, "Results for test set maths (1 passed out of 3) :"),
                          Pair(2, "  FAIL in maths: sum. Expected <1> but got <2>"),
                          Pair(2, "  FAIL in maths: same. Expected <a> different to <a>"),
                          Pair(0, " "),
                          Pair(2, " Tests Summary: Total passes: 1, Total failures: 2"),
                          Pair(0, "Tests Duration: ")));
}

// The tab makes the first value print as hex, 41 09 42, while the empty string prints as a bare
// <>.
TEST_F(Harness, VerboseListsPassesAndSetBoundaries) {
  Config::Get().VerboseInformation = true;
  TestHarness h;
  h.BeginTestSet("v");
  h.AddTest("eq", "A\tB", "A\tB", TestHarness::kEqual);
  h.AddTest("ne", "", "z", TestHarness::kNotEqual);
  h.EndTestSet();
  EXPECT_THAT(Take(),
              ElementsAre(Pair(0, "Starting test set: v"), Pair(0, "Ended test set: v"),
                          Pair(0, "Start of Test Summaries"), Pair(0, "======================="),
                          Pair(3, "Results for test set v (2 passed out of 2) :"),
                          Pair(3, "  Pass: eq. Expected and got: $<410942>"),
                          Pair(3, "  Pass: ne. <> is not equal to <z>"), Pair(0, " "),
                          Pair(3, " Tests Summary: Total passes: 2, Total failures: 0"),
                          Pair(0, "Tests Duration: ")));
}

// One byte outside the accepted range turns the whole value into hex, marked by a leading $.
// Carriage return, line feed and 0x7F are accepted; tab, NUL and bytes from 0x80 up are not. The
// explicit length 3 keeps the NUL inside its string.
TEST_F(Harness, EscapeValue) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"", "<>"},
      {"A\tB", "$<410942>"},
      {"line\r\nnext", "<line\r\nnext>"},
      {"\x7F~ ", "<\x7F~ >"},
      {"\x80", "$<80>"},
      {std::string("a\0b", 3), "$<610062>"},
      {"\xC3\xA9", "$<C3A9>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TestHarness::EscapeValue(c.in), c.out) << c.out;
}

TEST_F(Harness, NestedSetsReportOnceAtTheOuterEnd) {
  TestHarness h;
  h.BeginTestSet("A");
  h.AddTest("a1", "1", "1", TestHarness::kEqual);
  h.BeginTestSet("B");
  EXPECT_EQ(h.GetLevel(), 2);
  // Ending the inner set lowers the level but writes nothing and returns 0; the summary waits for
  // the level to reach 0.
  EXPECT_EQ(h.EndTestSet(), 0);
  EXPECT_TRUE(Take().empty());
  // After B has ended, tests still go to the set begun last.
  h.AddTest("late", "1", "0", TestHarness::kEqual);
  EXPECT_EQ(h.GetLevel(), 1);
  // The count covers the whole round: a1 passed in A and "late" failed in B, hence one failure
  // here and one pass in the totals.
  EXPECT_EQ(h.EndTestSet(), 1);
  const std::vector<Line> out = Take();
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[2].second, "FAILED: At least one test failed in the test set B");
  EXPECT_EQ(out[3], Line(3, "Results for test set A (1 passed out of 1) :"));
  EXPECT_EQ(out[4], Line(2, "Results for test set B (0 passed out of 1) :"));
  EXPECT_EQ(out[5].second, "  FAIL in B: late. Expected <1> but got <0>");
  // Index 6, skipped here, is the blank line that follows a listing.
  EXPECT_EQ(out[7], Line(2, " Tests Summary: Total passes: 1, Total failures: 1"));
  // The harness is empty again and a new round starts afresh.
  h.BeginTestSet("C");
  h.EndTestSet();
  // An empty set has no failure, so no FAILED line is written and its result comes straight after
  // the two heading lines.
  EXPECT_EQ(Take()[2].second, "Results for test set C (0 passed out of 0) :");
}

// Ending with no set active must not take the level below 0, and the orphaned test must not create
// a set.
TEST_F(Harness, MisuseIsWarnedAndChangesNothing) {
  TestHarness h;
  h.AddTest("orphan", "1", "1", TestHarness::kEqual);
  EXPECT_EQ(h.EndTestSet(), 0);
  EXPECT_THAT(Take(),
              ElementsAre(Pair(1, "Attempted adding test to set with no test sets active"),
                          Pair(1, "Warning! Attempted to end a test set when not active")));
  EXPECT_TRUE(h.GetSets().empty());
  EXPECT_EQ(h.GetLevel(), 0);
}

class HostHarness : public Harness {
 protected:
  // The base fixture goes first so that lines are already captured, and the folder is set before
  // the host is constructed.
  void SetUp() override {
    Harness::SetUp();
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    host = std::make_unique<MachineHost>();
  }
  void TearDown() override {
    // The host goes before the emitter is removed and the settings are reset, the reverse of the
    // set-up order.
    host.reset();
    Harness::TearDown();
  }
  std::string Lua(const std::string& code) {
    return luatest::Eval(*host->Scripting().GetLuaInterface(), code);
  }
  std::unique_ptr<MachineHost> host;
};

TEST_F(HostHarness, ItestDrivesTheHostsHarness) {
  EXPECT_EQ(Lua("return itest.level()"), "0");
  EXPECT_EQ(host->Scripting().GetTestHarness(), nullptr);
  // Before the first set the host has no harness, and adding or ending does
  // nothing at all.
  EXPECT_EQ(Lua("itest.add('x', 1, 2) itest.ende() return itest.level()"), "0");
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Lua("itest.begin('outer') itest.begin('inner') return itest.level()"), "2");
  EXPECT_EQ(Lua("itest.add_equal('n', 12, '12') itest.add_notequal('m', 'a', 'a') "
                "itest.ende() return itest.level()"),
            "1");
  // Both tests went to the inner set: 12 equals '12' once taken as text, and the second fails.
  // That failure reaches the host's count only when the outer set ends.
  EXPECT_EQ(host->Scripting().GetReportedTestFailures(), 0);
  EXPECT_EQ(Lua("itest.ende() return itest.level()"), "0");
  EXPECT_EQ(host->Scripting().GetReportedTestFailures(), 1);
  // The harness stays, empty: a further end is misuse, and warned about.
  Take();
  // This level of 0 comes from a harness that exists, unlike the one at the start of the test,
  // which is why a warning follows.
  EXPECT_EQ(Lua("itest.ende() return itest.level()"), "0");
  EXPECT_THAT(Take(), ElementsAre(Pair(1, "Warning! Attempted to end a test set when not active")));
  // (add and add_equal are one function: Lua may name it by either.)
  EXPECT_THAT(Lua("local ok, e = pcall(itest.add, 'a', {}, 'b') return e"),
              ::testing::MatchesRegex("bad argument #2 to 'itest.add(_equal)?' \\(string "
                                      "expected, got table\\)"));
}

// The script stores the level it sees while running. Reading 0 there, after a set was left open at
// level 1, shows that the harness is dropped before the script's code runs, not afterwards.
TEST_F(HostHarness, LoadingAScriptFileDropsTheHarness) {
  Lua("itest.begin('open')");
  EXPECT_EQ(host->Scripting().GetTestHarness()->GetLevel(), 1);
  const std::filesystem::path dir = velvtest::MakeTempDir("harness");
  velvtest::WriteFileText(dir / "t.lua", "seen_level = itest.level()");
  EXPECT_EQ(host->LoadFile(dir / "t.lua", false), Status::ok);
  EXPECT_EQ(Lua("return seen_level"), "0");
  // Asking for the level from the script did not bring a new harness into being.
  EXPECT_EQ(host->Scripting().GetTestHarness(), nullptr);
}

}  // namespace
