// The breakpoint editor's decisions without its window: the fields a type
// uses, the evaluation of the address fields with the caret log lines, and
// the reading of the field values into the working breakpoint.

#include <gtest/gtest.h>

#include <memory>

#include "core/foundations/velvy_log.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/breakpoint_edit_logic.h"

namespace {

using namespace breakpoint_edit;

// The "[EDBK] " lines logged while it lives, without time.
class EditorLog {
 public:
  // Ownership of the emitter moves into the log, so only the handle is kept; it is needed both to
  // read the captured text and to remove the emitter.
  EditorLog() {
    auto capture = std::make_unique<VelvyLogEmitterNull>(std::vector<std::string>{"EDBK"});
    capture->SetCapture(true);
    m_handle = VelvyLog::Get().AddEmitter(std::move(capture));
  }
  // Removal at the end of the scope keeps the lines of one table row out of the next row's
  // capture.
  ~EditorLog() { VelvyLog::Get().RemoveEmitter(m_handle); }
  std::vector<std::string> Lines() { return VelvyLog::Get().GetCapturedText(m_handle, false, true, true); }

 private:
  uint64_t m_handle = 0;
};

TEST(BreakpointEditFields, EachTypeEnablesItsFields) {
  struct Row {
    uint32_t bits;
    bool address, page, goTo;
  };
  // The bits combine: 3 is memory read plus write (1 | 2), and 12 is port read plus write (4 | 8).
  // Ports have an address but no page or go-to field, and the types from 64 up use none of the
  // fields.
  const Row rows[] = {
      {16, true, true, true},      // op-code read
      {1, true, true, true},       // memory read
      {2, true, true, true},       // memory write
      {3, true, true, true},       // memory read/write
      {4, true, false, false},     // port read
      {8, true, false, false},     // port write
      {12, true, false, false},    // port read/write
      {64, false, false, false},   // maskable interrupt
      {128, false, false, false},  // DI/HALT
      {256, false, false, false},  // condition
      {512, false, false, false},  // re-triggered interrupt
      {1024, false, false, false}, // NMI
      {32, false, false, false},   // R countdown (not in the list)
      {0, false, false, false},    // nothing chosen
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bits);
    // The symbol field needs both an address type and available symbols, so each row runs with and
    // without them.
    for (bool symbols : {false, true}) {
      const FieldStates states = FieldsForType(row.bits, symbols);
      EXPECT_EQ(states.address, row.address);
      EXPECT_EQ(states.symbol, row.address && symbols);
      EXPECT_EQ(states.page, row.page);
      EXPECT_EQ(states.goTo, row.goTo);
    }
  }
  // The list holds the twelve types in order; the R countdown has none.
  EXPECT_EQ(TypeEntries().size(), 12u);
  EXPECT_EQ(FindTypeEntry(16), 0);
  EXPECT_EQ(FindTypeEntry(1024), 11);
  EXPECT_FALSE(FindTypeEntry(32).has_value());
  // The lookup compares the whole value, not single bits: 16 | 256 is 272, which matches no entry
  // although both parts are in the list.
  EXPECT_FALSE(FindTypeEntry(16 | 256).has_value());

  // Rules 1 to 3 use the hit count; 0 and 4 do not.
  for (int32_t rule = 0; rule <= 4; ++rule) {
    EXPECT_EQ(CountUsedByRule(rule), rule != 0 && rule != 4) << rule;
  }
}

TEST(BreakpointEditFields, AddressesShowInEitherNotation) {
  // Hexadecimal is padded to four digits, decimal is not padded.
  EXPECT_EQ(FormatAddressField(0, true), "$0000");
  EXPECT_EQ(FormatAddressField(0xFFFF, true), "$FFFF");
  EXPECT_EQ(FormatAddressField(0xFFFF, false), "65535");
  EXPECT_EQ(FormatAddressField(0, false), "0");
}

TEST(BreakpointEditFields, PageEntriesAndTheLastEqualOne) {
  Breakpoint onRom;
  onRom.rom = ROMType::zx_128k_1;
  // Without a machine: "Any", then the breakpoint's own ROM.
  const auto entries = BuildPageEntries(nullptr, onRom);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "Any");
  EXPECT_EQ(entries[0].page, PageDescriptor{});
  EXPECT_EQ(entries[1].page.rom, ROMType::zx_128k_1);
  EXPECT_EQ(entries[1].label.substr(0, 4), "ROM ");
  // Only the pages take part in the match: the address $1234 differs from the entry's, yet the ROM
  // entry at index 1 is found.
  EXPECT_EQ(FindPageEntry(entries, PageDescriptor{0x1234, RAMPage::any, ROMType::zx_128k_1}), 1);
  EXPECT_EQ(FindPageEntry(entries, PageDescriptor{}), 0);
  // A page that is not in the list gives no index instead of falling back to "Any", so the caller
  // can tell the two apart.
  EXPECT_FALSE(FindPageEntry(entries, PageDescriptor{0, RAMPage::page_5, ROMType::any}));
}

class BreakpointStore : public ::testing::Test {
 protected:
  // Defaults to an op-code read (16) with a mask that keeps all sixteen address bits.
  FieldValues Values(const std::string& address, const std::string& mask = "65535") {
    FieldValues values;
    values.typeBits = 16;
    values.address = address;
    values.mask = mask;
    return values;
  }
  MachineHost host;
  // The host has no machine in these tests; the expressions used need nothing but numbers and
  // symbol lookup.
  utils::Evaluator& evaluator() { return host.Debugger().GetDebuggerEvaluator(); }
};

TEST_F(BreakpointStore, AddressesKeepTheirLowSixteenBits) {
  Breakpoint working;
  // The location starts with an address and page that differ from the expected result, so a store
  // that skipped it would show.
  PageDescriptor location{1, RAMPage::any, ROMType::any};
  FieldValues values = Values("70000", "$F0F0");
  values.page = PageDescriptor{0, RAMPage::page_5, ROMType::any};
  values.comment = "  loop top\t";
  values.condition = "  1 + 1  ";
  values.hitRule = 3;
  values.hitParameter = 7;
  values.snippet = 4;
  values.oneShot = true;
  // Cleared first, so that the armed state checked at the end must come from storing the values.
  working.snippetArmed = false;
  const StoreResult result = ApplyFieldValues(values, evaluator(), working, &location);
  EXPECT_EQ(result.failure, StoreFailure::none);
  // 70000 does not fit sixteen bits: 70000 - 65536 = 4464. The location receives the same reduced
  // address.
  EXPECT_EQ(working.address, 4464);
  EXPECT_EQ(working.mask, 0xF0F0);
  EXPECT_EQ(working.ramPage, RAMPage::page_5);
  EXPECT_EQ(location, (PageDescriptor{4464, RAMPage::page_5, ROMType::any}));
  EXPECT_EQ(working.text, "loop top");
  EXPECT_EQ(working.condition, "1 + 1");
  EXPECT_EQ(working.hitMode, 3);
  EXPECT_EQ(working.hitParameter, 7u);
  EXPECT_EQ(working.snippet, 4u);
  EXPECT_TRUE(working.oneShot);
  EXPECT_TRUE(working.snippetArmed);
}

TEST_F(BreakpointStore, NoChosenTypeOrPageKeepsTheBreakpointsOwn) {
  Breakpoint working;
  // 32 | 16 is 48, which has no entry in the type list. With no type chosen it has to survive the
  // store unchanged, and so does page 7, because the values name no page.
  working.type = 32 | 16;
  working.ramPage = RAMPage::page_7;
  FieldValues values = Values("100");
  values.typeBits.reset();
  // The location is optional: a null pointer is accepted and the breakpoint is still filled in.
  EXPECT_EQ(ApplyFieldValues(values, evaluator(), working, nullptr).failure, StoreFailure::none);
  EXPECT_EQ(working.type, 48u);
  EXPECT_EQ(working.ramPage, RAMPage::page_7);
  EXPECT_EQ(working.address, 100);
}

TEST_F(BreakpointStore, FailuresNameTheFieldAndLogACaret) {
  struct Row {
    const char* name;
    const char* address;
    const char* mask;
    uint32_t type;
    const char* condition;
    StoreFailure failure;
    const char* message;
    std::vector<std::string> log;
  };
  // The rows follow the order of evaluation: address, mask, condition. A row that is to fail late
  // needs valid earlier fields, which is why the condition rows use "0" for both.
  const Row rows[] = {
      {"address", "1+foo", "0", 16, "", StoreFailure::address, "Invalid Address",
       {"[EDBK] Invalid address: \"1+foo\"", "foo"}},
      {"mask", "$4000", "nowhere", 16, "", StoreFailure::mask, "Invalid Address Mask",
       {"[EDBK] Invalid address mask: \"nowhere\"", "nowhere"}},
      {"blank condition", "0", "0", 256, "   ", StoreFailure::emptyCondition,
       "Please enter an expression for the condition breakpoint", {}},
      {"division", "0", "0", 256, "4/0", StoreFailure::condition,
       "Invalid condition:\n\r4/0\n\r\n\rDivision by zero at character ", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EditorLog log;
    Breakpoint working;
    // $1111 is a marker: it stays if the address fails and is replaced once the address evaluates,
    // even when a later field then fails.
    PageDescriptor location{0x1111, RAMPage::any, ROMType::any};
    FieldValues values = Values(row.address, row.mask);
    values.typeBits = row.type;
    values.condition = row.condition;
    const StoreResult result = ApplyFieldValues(values, evaluator(), working, &location);
    EXPECT_EQ(result.failure, row.failure);
    // Only the start is compared, since the division message goes on with a character position
    // that the table leaves out.
    EXPECT_EQ(result.message.substr(0, std::string(row.message).size()), row.message);
    const auto lines = log.Lines();
    if (row.failure == StoreFailure::address) {
      // The location is only written once the address evaluated.
      EXPECT_EQ(location.address, 0x1111);
    } else {
      // In the mask row $4000 has already been evaluated, so both the breakpoint and the location
      // hold it despite the failure.
      EXPECT_EQ(location.address, working.address);
    }
    if (!row.log.empty()) {
      ASSERT_EQ(lines.size(), 2u);
      // The first line quotes the expression, so finding the unknown name in it gives the column
      // the caret must have in the second line.
      EXPECT_EQ(lines[0], row.log[0]);
      // The caret stands under the unknown name, then the result's text.
      EXPECT_EQ(lines[1].find('^'), lines[0].find(row.log[1]));
      EXPECT_EQ(lines[1].substr(lines[1].find('^')), "^  Unknown symbol");
      EXPECT_EQ(lines[1].substr(0, 7), "[EDBK] ");
    } else if (row.failure == StoreFailure::condition) {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], "[EDBK] Invalid condition: \"4/0\"");
      // The caret stands under the character at which evaluation stopped.
      const std::size_t caret = lines[1].find('^');
      // The message ends in the position, so the number after its last space is read back and
      // added to the length of the text before the expression.
      const std::size_t position = std::stoul(result.message.substr(result.message.rfind(' ') + 1));
      EXPECT_EQ(caret, std::string("[EDBK] Invalid condition: \"").size() + position);
      EXPECT_NE(lines[1].find("Division by zero"), std::string::npos);
    } else {
      // A blank condition is refused before evaluation, so there is no position to point at and
      // nothing is logged.
      EXPECT_TRUE(lines.empty());
    }
  }
}

TEST(BreakpointEditLog, TheCaretStandsUnderTheStoppingCharacter) {
  // The text before the expression is 25 characters long, and position 2 is the "f" of "1+foo",
  // which puts the caret in column 27 counted from 0.
  const auto lines = EvaluationErrorLines("Invalid address", "1+foo", 2, "Unknown symbol");
  EXPECT_EQ(lines.first, "[EDBK] Invalid address: \"1+foo\"");
  EXPECT_EQ(lines.second, "[EDBK]                     ^  Unknown symbol");
  EXPECT_EQ(lines.first.find("foo"), lines.second.find('^'));
}

}  // namespace
