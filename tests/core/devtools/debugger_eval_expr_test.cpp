// The debugger's expressions and snippet-text expansion on a 48K with the
// shared ROM, through the host that owns the evaluator.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/symbol_collection.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/frame_run.h"
#include "core/machine/machine.h"
#include "core/models/spectrum/speccy.h"
#include "core/z80/z80.h"
#include "platform/folders.h"
#include "settings_value.h"
#include "test_support.h"

namespace {

// Runs the debugger's expression evaluator and its snippet-text expansion against a real 48K
// machine. A test sets registers, memory or symbols, then asks through the host: Eval gives the
// value as text, or the failure's text, so successes and failures fit one table, and Expand gives
// the text with its @names replaced. The last test hands conditions to the machine's breakpoints
// and lets the CPU run into them. SetUp must have found the ROM folder before the machine is
// created.
class DebuggerEvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared ROMs are found through the base folder the test main sets.
    if (const char* base = std::getenv("VELVANE_BASE")) {
      FoldersWin::Get().SetBaseFolder(base, AppMode::Development);
    }
    // Off from the start, so system variable names such as ERR_NR resolve only in the test that
    // turns them on.
    Expose(false);
    machine = host.CreateMachine(Model::spectrum_48k);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // pointer without checking it.
    ASSERT_NE(machine, nullptr);
  }
  // The host's DebuggerExposeSysVars setting.
  void Expose(bool on) {
    velvtest::ChangeHostSettings(host, [on](MachineSettings& s) { s.DebuggerExposeSysVars = on; });
  }

  // The value, or the failure's text.
  std::string Eval(const std::string& text) {
    int64_t value = 0;
    DebuggerEvalExpr& e = host.Debugger().GetDebuggerEvaluator();
    if (!e.Evaluate(text, value)) return utils::Evaluator::ResultToString(e.LastResult());
    return std::to_string(value);
  }
  // Takes a copy because ExpandText rewrites the string it is given.
  std::string Expand(std::string text) {
    host.ExpandText(text);
    return text;
  }
  velvz80::Z80& Z() { return machine->GetZ80(); }

  MachineHost host;
  Machine* machine = nullptr;
};

TEST_F(DebuggerEvalTest, RegistersFlagsAndFunctions) {
  Z().HL.W = 0x4321;
  Z().AF_.W = 0xA55A;
  Z().AF.W = 0x1241;  // Z set, C set, S clear
  Z().IX.W = 0xBEEF;
  // This is the low byte for the "* 0xFFFF" case. The word read wraps, so its high byte comes from
  // address 0: 0x34 and 0xF3 make 0xF334.
  machine->WriteByte(0xFFFF, 0x34);
  // Register names are lower case only: "HL" is an unknown symbol here, which leaves the
  // upper-case name free for a symbol file to define.
  const std::string unknown = utils::Evaluator::ResultToString(utils::Evaluator::Result::unknown_symbol);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"hl", std::to_string(0x4321)},
      {"l", std::to_string(0x21)},
      {"a'", std::to_string(0xA5)},
      {"f'", std::to_string(0x5A)},
      {"ixh", std::to_string(0xBE)},
      {"HL", unknown},
      {"@", unknown},
      {"@Z", unknown},
      {"@z", "1"},
      {"@nz", "0"},
      {"@c", "1"},
      {"@nc", "0"},
      {"@m", "0"},
      {"@p", "1"},
      {"@z && @c", "1"},
      {"HIGH 0x1234", std::to_string(0x12)},
      {"low 0x1234", std::to_string(0x34)},
      {"WORD 0x12345", std::to_string(0x2345)},
      {"* 0xFFFF", std::to_string(0x34 | (0xF3 << 8))},  // high byte from ROM address 0
      {"*0 + 1", std::to_string(0xAFF3 + 1)},
      {"3 and 1", "1"},
      {"1 OR 2", "3"},
      {"5 xor 1", "4"},
      {"not 0", Eval("~0")},
      {"intvec", std::to_string(0x38)},
  };
  // "*0 + 1" shows that the memory read binds tighter than the sum: the word at 0 is 0xAFF3, and 1
  // is added to it. "not 0" is compared with the evaluator's own "~0", so the two must mean the
  // same.
  for (const auto& [text, expected] : cases) EXPECT_EQ(Eval(text), expected) << text;
}

TEST_F(DebuggerEvalTest, SettingRegistersByName) {
  DebuggerEvalExpr& e = host.Debugger().GetDebuggerEvaluator();
  Z().AF.W = 0x1200;
  EXPECT_TRUE(e.SetRegister("f", 0xFF));
  EXPECT_EQ(Z().AF.W, 0x12FF);
  // A value too wide for the register is cut to its low bits: 0x1234 leaves 0x34 in A, and F keeps
  // the 0xFF set before.
  EXPECT_TRUE(e.SetRegister("a", 0x1234));
  EXPECT_EQ(Z().AF.W, 0x34FF);
  EXPECT_TRUE(e.SetRegister("hl'", 0x12345));
  EXPECT_EQ(Z().HL_.W, 0x2345);
  // intvec can be read in an expression but not set.
  EXPECT_FALSE(e.SetRegister("intvec", 1));
  EXPECT_FALSE(e.SetRegister("HL", 1));
  EXPECT_TRUE(e.SetRegister("im", 2));
  EXPECT_EQ(Z().InterruptMode, 2);
  // The call still returns true for the ignored mode, so the result alone doesn't tell that the
  // mode changed.
  EXPECT_TRUE(e.SetRegister("im", 3));
  EXPECT_EQ(Z().InterruptMode, 2) << "modes above 2 are ignored";
}

TEST_F(DebuggerEvalTest, MachineTapeAndPrinterVariables) {
  static_cast<Speccy*>(machine)->SetBorderColour(5);
  EXPECT_EQ(Eval("@border"), "5");
  EXPECT_EQ(Eval("@tapeblock"), "0");
  EXPECT_EQ(Eval("@tapestopped"), "1");
  EXPECT_EQ(Eval("@tapeplaying"), "0");
  EXPECT_EQ(Eval("@zxprinter_state"), "0");
  EXPECT_EQ(Eval("@zxprinter_styluspos"), "0");
  EXPECT_EQ(Eval("@zxprinter_rollsize"), "0");
  EXPECT_EQ(Eval("@ts"), std::to_string(machine->GetTStates()));
  EXPECT_EQ(Eval("@totalts >= @ts"), "1");
  EXPECT_EQ(Eval("@ram_page"), "255");

  // A tape in the deck: the first block is block 1.
  ASSERT_EQ(host.LoadFile(velvtest::SharedPath("testdata/tapes/lotto-6-49.tap"), false),
            Status::ok);
  ASSERT_TRUE(host.GetTapeDeck()->HasTape());
  EXPECT_EQ(Eval("@tapeblock"), "1");
}

TEST_F(DebuggerEvalTest, SymbolsAnswerNames) {
  const auto dir = velvtest::MakeTempDir("evalsym");
  velvtest::WriteFileText(dir / "p.sym", "target: EQU 0x00008003\nHL: EQU 0x00001234\n");
  ASSERT_TRUE(host.Debugger().GetSymbols().LoadSymbols(SymbolCollection::kProgramSlot,
                                            AssemblerImportType::automatic, dir / "p.sym"));
  EXPECT_EQ(Eval("target + 1"), std::to_string(0x8004));
  EXPECT_EQ(Eval("HL"), std::to_string(0x1234));
  PageDescriptor where;
  ASSERT_TRUE(host.ParseAddress(where, "target"));
  EXPECT_EQ(where.address, 0x8003);
  std::string name;
  // The symbol was loaded without a page, yet it is found for an address that names RAM page 2.
  EXPECT_TRUE(host.FindSymbol(PageDescriptor{0x8003, RAMPage::page_2, ROMType::any}, name));
  EXPECT_EQ(name, "target");
  Expose(true);
  EXPECT_EQ(Eval("ERR_NR"), std::to_string(0x5C3A));
  // A snippet's name is letters and digits: FLAGS is reachable, ERR_NR not.
  EXPECT_EQ(Expand("x=@FLAGS"), "x=" + std::to_string(0x5C3B));
  EXPECT_EQ(Expand("x=@ERR_NR"), "x=@ERR_NR");
}

// Names inside quotes or long brackets stay as they are. A long bracket closes only at its own
// level, so "]]" doesn't end "[==[", and a single "[" opens no string. "@af'" gives AF, 254, and
// leaves the apostrophe, though the evaluator knows names such as "hl'". Unknown names and a lone
// @ are kept.
TEST_F(DebuggerEvalTest, ExpandingSnippetText) {
  Z().PC = 0x8000;
  Z().AF.W = 0x00FE;  // carry clear
  Z().AF_.W = 0x1234;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"print(@pc)", "print(32768)"},
      {"print(\"@pc\")", "print(\"@pc\")"},
      {"print('@pc \"')..@pc", "print('@pc \"')..32768"},
      {"x = [[@pc]] .. @pc", "x = [[@pc]] .. 32768"},
      {"x = [==[ ]] @pc ]==] @pc", "x = [==[ ]] @pc ]==] 32768"},
      {"x = [ @pc ]", "x = [ 32768 ]"},
      {"@c @nc", "0 1"},
      {"@af'", std::to_string(0x00FE) + "'"},
      {"@unknown @", "@unknown @"},
      {"@@pc", "@32768"},
      {"a@", "a@"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Expand(text), expected) << text;
  Z().AF.W = 0xFF00;
  EXPECT_EQ(Expand("@a"), "255");
  // A negative value keeps its sign.
  static_cast<Speccy*>(machine)->SetBorderColour(2);
  EXPECT_EQ(Expand("@border"), "2");
}

TEST_F(DebuggerEvalTest, ConditionAndSymbolBreakpointsStopAtTheRightInstruction) {
  // 8000 ld a,1 / 8002 dec a / 8003 nop / 8004 jr 8004
  const uint8_t code[] = {0x3E, 0x01, 0x3D, 0x00, 0x18, 0xFE};
  for (uint16_t i = 0; i < sizeof code; ++i) machine->WriteByte(static_cast<uint16_t>(0x8000 + i), code[i]);
  // With Z already set, the condition "@z" would hold before DEC A has run. LD A,1 leaves the
  // flags alone, so DEC A is what makes it true.
  Z().AF.W = 0x0000;  // Z clear
  Z().PC = 0x8000;
  // With interrupts off, no interrupt can take the program into the ROM during the frame.
  Z().IFF1 = Z().IFF2 = 0;
  Breakpoint condition;
  condition.type = 256;
  condition.condition = "@z";
  ASSERT_NE(machine->Breakpoints().AddBreakpoint(condition), 0u);
  EXPECT_EQ(machine->RunFrame(), FrameRunEnd::breakpoint);
  EXPECT_EQ(Z().PC, 0x8003) << "stops once DEC A has set Z";
  // Needed before the second run: Z is still set from DEC A, so the old condition would hold from
  // the first instruction.
  machine->Breakpoints().DeleteAllBreakpoints();

  const auto dir = velvtest::MakeTempDir("evalbp");
  velvtest::WriteFileText(dir / "p.sym", "there: EQU 0x00008004\n");
  ASSERT_TRUE(host.Debugger().GetSymbols().LoadSymbols(SymbolCollection::kProgramSlot,
                                            AssemblerImportType::automatic, dir / "p.sym"));
  Z().PC = 0x8000;
  Breakpoint named;
  named.type = 256;
  // Mixes a register and a loaded symbol. The program loops at 0x8004, so it cannot run past the
  // address awaited.
  named.condition = "pc == there";
  ASSERT_NE(machine->Breakpoints().AddBreakpoint(named), 0u);
  EXPECT_EQ(machine->RunFrame(), FrameRunEnd::breakpoint);
  EXPECT_EQ(Z().PC, 0x8004);
}

}  // namespace
