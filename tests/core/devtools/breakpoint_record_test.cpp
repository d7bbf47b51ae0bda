// The breakpoint record: validation with its warnings, the one-line
// description, and the stored row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_log.h"
#include "core/database/settings_records.h"
#include "core/machine/breakpoint.h"

namespace {

// Checks what a breakpoint record does by itself, with no machine running: judging its own fields,
// describing itself in one line, and passing through its stored form. The tests start from a
// default Breakpoint, which is valid, and change just the fields of interest, so a wrong result
// points at that change. Validation is judged both by its return value and by the lines it logs
// under the BRKP tag.
TEST(BreakpointRecordTest, ValidateChecksEachField) {
  struct Case {
    const char* what;
    void (*change)(Breakpoint&);
    bool valid;
  } cases[] = {
      {"default", [](Breakpoint&) {}, true},
      {"type 0", [](Breakpoint& b) { b.type = 0; }, false},
      {"type 2048", [](Breakpoint& b) { b.type = 2048; }, false},
      {"type 2049", [](Breakpoint& b) { b.type = 2049; }, true},
      {"RAM page 9", [](Breakpoint& b) { b.ramPage = static_cast<RAMPage>(9); }, true},
      {"RAM page 10", [](Breakpoint& b) { b.ramPage = static_cast<RAMPage>(10); }, false},
      {"RAM page 255", [](Breakpoint& b) { b.ramPage = RAMPage::any; }, true},
      {"ROM 20", [](Breakpoint& b) { b.rom = static_cast<ROMType>(20); }, true},
      {"ROM 21", [](Breakpoint& b) { b.rom = static_cast<ROMType>(21); }, false},
      {"snippet 9", [](Breakpoint& b) { b.snippet = 9; }, true},
      {"snippet 10", [](Breakpoint& b) { b.snippet = 10; }, true},
      {"snippet 11", [](Breakpoint& b) { b.snippet = 11; }, false},
      {"hit mode 4", [](Breakpoint& b) { b.hitMode = 4; }, true},
      {"hit mode 5", [](Breakpoint& b) { b.hitMode = 5; }, false},
      {"hit mode -1", [](Breakpoint& b) { b.hitMode = -1; }, false},
  };
  for (const Case& c : cases) {
    Breakpoint b;
    c.change(b);
    // The capture is made anew for each case, before Validate runs, so the count belongs to that
    // case alone: no line for a valid record, exactly one for a single bad field.
    velvtest::LogCapture log({"BRKP"});
    EXPECT_EQ(b.Validate(), c.valid) << c.what;
    EXPECT_EQ(log.Lines().size(), c.valid ? 0u : 1u) << c.what;
  }
}

// Validate must not stop at the first bad field: three bad values give three lines, in the order
// type, snippet, ROM.
TEST(BreakpointRecordTest, EveryFailureIsLogged) {
  Breakpoint b;
  b.type = 0;
  b.snippet = 12;
  b.rom = static_cast<ROMType>(30);
  velvtest::LogCapture log({"BRKP"});
  EXPECT_FALSE(b.Validate());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "[BRKP] Breakpoint type is invalid: 0",
                             "[BRKP] Breakpoint snippet number is invalid: 12",
                             "[BRKP] Breakpoint ROM number is invalid: 30",
                         }));
}

// Empty or zero parts are left out of the line. The word "hit" comes with the text: id 3 reads
// "[x] hit (one-shot)" with the text x, but just "(one-shot)" with an empty one.
TEST(BreakpointRecordTest, Describe) {
  struct Case {
    uint32_t id;
    const char* text;
    bool oneShot;
    const char* condition;
    const char* values;
    uint64_t snippet;
    const char* expected;
  } cases[] = {
      {0, "", false, "", "", 0, "Breakpoint #0"},
      {3, "x", true, "a==5", "", 0, "Breakpoint #3 [x] hit (one-shot). a==5"},
      {3, "", true, "a==5", "", 0, "Breakpoint #3 (one-shot). a==5"},
      {4, "", false, "a==5", "a=5", 10, "Breakpoint #4. a==5 (a=5). Snippet #10"},
      {5, "y", false, "", "", 2, "Breakpoint #5 [y] hit. Snippet #2"},
  };
  for (const Case& c : cases) {
    Breakpoint b;
    b.id = c.id;
    b.text = c.text;
    b.oneShot = c.oneShot;
    b.condition = c.condition;
    b.conditionValues = c.values;
    b.snippet = c.snippet;
    EXPECT_EQ(b.Describe(), c.expected);
  }
}

TEST(BreakpointRecordTest, StoredRowKeepsEveryStoredField) {
  Breakpoint b;
  b.type = 12;
  b.id = 7;
  b.hitMode = 3;
  b.hitCount = 9;
  b.hitParameter = 4;
  b.address = 0xFE;
  b.ramPage = static_cast<RAMPage>(7);
  b.rom = ROMType::any;
  b.condition = "@rw==3";
  b.text = "port";
  b.snippet = 10;
  b.mask = 0x00FF;
  b.enabled = false;
  b.oneShot = true;
  const Breakpoint back = Breakpoint::FromRecord(b.ToRecord());
  EXPECT_EQ(back.type, b.type);
  EXPECT_EQ(back.id, b.id);
  EXPECT_EQ(back.hitMode, b.hitMode);
  EXPECT_EQ(back.hitParameter, b.hitParameter);
  EXPECT_EQ(back.GetPageDescriptor(), b.GetPageDescriptor());
  EXPECT_EQ(back.condition, b.condition);
  EXPECT_EQ(back.text, b.text);
  EXPECT_EQ(back.snippet, 10u);
  EXPECT_EQ(back.mask, b.mask);
  EXPECT_EQ(back.enabled, b.enabled);
  EXPECT_EQ(back.oneShot, b.oneShot);
  // The stored values are in range, such as hit mode 3 against the limit 4, so a refusal here
  // would mean the row changed a field.
  EXPECT_TRUE(back.Validate());
}

}  // namespace
