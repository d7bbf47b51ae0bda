// The registers window's number forms and entry limits, the poke dialog's
// statements and preview, and the go-to dialog's history and reading of a
// typed address with its page, without windows.

#include <gtest/gtest.h>

#include "core/database/settings_lists.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/z80_registers.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/debugger_reg_win.h"
#include "debugger/goto_logic.h"
#include "debugger/poke_text.h"

namespace {

constexpr auto Id(Z80RegisterId id) { return static_cast<uint8_t>(id); }

// The result of an entry is fitted to its register in two steps, and the table below has a case
// for each step and for their order.
TEST(RegistersWindow, NumberFormsAndEntryLimits) {
  using debugger_regs::EntryValue;
  using debugger_regs::FormatRegister;
  // Hex is padded to the register's width, four digits for pc and sp and two for i, so zero in sp
  // still shows as $0000. Decimal gets no padding: 0x1A2B is 6699.
  EXPECT_EQ(FormatRegister(Id(Z80RegisterId::pc), 0x1A2B, true), "$1A2B");
  EXPECT_EQ(FormatRegister(Id(Z80RegisterId::pc), 0x1A2B, false), "6699");
  EXPECT_EQ(FormatRegister(Id(Z80RegisterId::i), 0x3F, true), "$3F");
  EXPECT_EQ(FormatRegister(Id(Z80RegisterId::r), 7, false), "7");
  EXPECT_EQ(FormatRegister(Id(Z80RegisterId::sp), 0, true), "$0000");

  struct Case {
    Z80RegisterId id;
    int64_t result;
    uint16_t written;
  };
  // A result is first cut to 16 bits, then i and r are capped at 255 instead of wrapping at a
  // byte. So 300 gives 255, but 65536 becomes 0 and 65537 becomes 1 before the cap can apply;
  // 70000 in af leaves 70000 - 65536 = 4464.
  const Case cases[] = {
      {Z80RegisterId::pc, 0x12345, 0x2345}, {Z80RegisterId::r, 300, 255},
      {Z80RegisterId::i, 256, 255},         {Z80RegisterId::i, 65536, 0},
      {Z80RegisterId::r, 65537, 1},         {Z80RegisterId::hl, -1, 0xFFFF},
      {Z80RegisterId::af, 70000, 4464},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryValue(Id(c.id), c.result), c.written) << int(c.id) << " " << c.result;
  }
}

TEST(PokeText, StatusTextsAndStatementSplit) {
  EXPECT_EQ(poke_text::StatusText(0), "OK");
  EXPECT_EQ(poke_text::StatusText(1), "Unknown Instruction");
  EXPECT_EQ(poke_text::StatusText(25), "Missing Instruction");
  // A code without a text, above the table or negative, is shown as its number in angle brackets.
  EXPECT_EQ(poke_text::StatusText(26), "<26>");
  EXPECT_EQ(poke_text::StatusText(-3), "<-3>");

  using V = std::vector<std::string>;
  // The extra parentheses around the vector are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(poke_text::SplitStatements("  ld a,1 :\tret  "), (V{"ld a,1", "ret"}));
  // A colon within single or double quotes belongs to the statement and does not end it.
  EXPECT_EQ(poke_text::SplitStatements("ld a,':':cp \"a:b\""), (V{"ld a,':'", "cp \"a:b\""}));
  // A trailing colon leaves an empty last statement, and empty text gives one empty statement, not
  // an empty list.
  EXPECT_EQ(poke_text::SplitStatements("nop:"), (V{"nop", ""}));
  EXPECT_EQ(poke_text::SplitStatements(""), (V{""}));
}

class PokeAssembly : public ::testing::Test {
 protected:
  // Must stay declared before encoder, whose initializer takes a pointer obtained from host;
  // members are built in declaration order.
  MachineHost host;
  velvz80::Z80Instruction encoder{&host.Debugger().GetDebuggerEvaluator(), {}};
};

TEST_F(PokeAssembly, StatementsFollowEachOtherAndAFailureLeavesNothing) {
  poke_text::Assembled ok = poke_text::AssembleStatements(encoder, 0x8000, "ld a,1:ret");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.bytes, (std::vector<uint8_t>{0x3E, 0x01, 0xC9}));
  EXPECT_EQ(poke_text::PreviewText(ok), "3E01C9");

  // The relative jump is placed after the two bytes before it.
  poke_text::Assembled jr = poke_text::AssembleStatements(encoder, 0x8000, "ld a,1:jr $8000");
  // The jr sits at $8002 and its offset counts from the next instruction, $8004: $8000 - $8004 =
  // -4, or 0xFC.
  EXPECT_EQ(jr.bytes, (std::vector<uint8_t>{0x3E, 0x01, 0x18, 0xFC}));

  poke_text::Assembled bad = poke_text::AssembleStatements(encoder, 0x8000, "ld a,1:foo");
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.bytes.empty()) << "nothing is poked from a text that does not assemble";
  EXPECT_EQ(poke_text::PreviewText(bad), "Unknown Instruction");

  // Both loads make six bytes, 21 01 00 11 02 00; the preview prints four and counts the rest.
  poke_text::Assembled six = poke_text::AssembleStatements(encoder, 0, "ld hl,1:ld de,2");
  EXPECT_EQ(poke_text::PreviewText(six), "21010011 (+2)");
}

TEST(GotoHistory, NewestFirstTrimmedCaseSensitiveAndAtMostAHundred) {
  HistoryList history(100);
  history.Add(" $8000 ");
  history.Add("Start");
  history.Add("start");
  // Equal to the first entry once that is trimmed, so it moves to the front instead of appearing
  // twice.
  history.Add("$8000");
  EXPECT_EQ(goto_address::HistoryNewestFirst(history),
            (std::vector<std::string>{"$8000", "start", "Start"}));
  // With 120 new entries and a limit of 100, the three older ones and 0 to 19 drop out, leaving
  // 119 down to 20.
  for (int i = 0; i < 120; ++i) history.Add(std::to_string(i));
  const auto items = goto_address::HistoryNewestFirst(history);
  ASSERT_EQ(items.size(), 100u);
  EXPECT_EQ(items.front(), "119");
  EXPECT_EQ(items.back(), "20");
}

TEST(GotoParse, CurrentResolvesAtTheTypedAddress) {
  MachineHost host;
  ASSERT_NE(host.CreateMachine(Model::spectrum_128k), nullptr);
  Machine* machine = host.GetMachine();
  // With both pages set to any, the page comes from what is mapped at the typed address, not at
  // this descriptor's address 0.
  const PageDescriptor current{0, RAMPage::any, ROMType::any};
  struct Case {
    const char* text;
    PageDescriptor page;
    PageDescriptor expected;
  };
  // A specific page is kept: $C000 with page_7 stays there, although the second row shows page_0
  // mapped. 70000 wraps to 4464, which lies in slot 4 (4464 / 1024, rounded down).
  const Case cases[] = {
      {"$8000", current, {0x8000, RAMPage::page_2, ROMType::any}},
      {"$C000 + 4", current, {0xC004, RAMPage::page_0, ROMType::any}},
      {"10", current, {10, RAMPage::any, machine->Memory().GetSlotROMPage(0)}},
      {"$C000", {0, RAMPage::page_7, ROMType::any}, {0xC000, RAMPage::page_7, ROMType::any}},
      {"70000", current, {4464, RAMPage::any, machine->Memory().GetSlotROMPage(4)}},
  };
  for (const Case& c : cases) {
    PageDescriptor out{0, RAMPage::any, ROMType::any};
    ASSERT_TRUE(goto_address::ParseInput(machine, host.Debugger().GetDebuggerEvaluator(), &host.Debugger().GetSymbols(),
                                         c.page, c.text, out))
        << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
  // The preset address shows that a failed parse leaves the caller's value alone.
  PageDescriptor out{0x1234, RAMPage::any, ROMType::any};
  EXPECT_FALSE(goto_address::ParseInput(machine, host.Debugger().GetDebuggerEvaluator(), &host.Debugger().GetSymbols(),
                                        current, "nosuchname", out));
  EXPECT_EQ(out.address, 0x1234);
  EXPECT_EQ(goto_address::PreviewText(0x8000, true), "= $8000");
  EXPECT_EQ(goto_address::PreviewText(0x8000, false), "= 32768");
}

}  // namespace
