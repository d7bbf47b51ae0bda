// The debugger's command line and inline assembler without the window: the
// texts of expressions, sub-commands and assignments, the dot commands and
// their argument errors, the find text's settings entry, and assembling at
// a cursor into a host's machine.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/database/config.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/host/machine_host.h"
#include "core/machine/machine.h"
#include "debugger/console_logic.h"
#include "debugger/poke_text.h"

namespace {

using debugger_console::ConsoleTarget;

// What the window would do, over a host of the test's own; the windows the
// console reaches are recorded instead of opened.
class FakeTarget final : public ConsoleTarget {
 public:
  // The target keeps a reference, so the host must outlive it.
  explicit FakeTarget(MachineHost& host) : host(host) {}

  bool Evaluate(std::string_view expression, int64_t& value, std::string& error) override {
    DebuggerEvalExpr& evaluator = host.Debugger().GetDebuggerEvaluator();
    // The error text comes from the evaluator's last result, so it has to be read before anything
    // else is evaluated.
    if (evaluator.Evaluate(expression, value)) return true;
    error = utils::Evaluator::ResultToString(evaluator.LastResult());
    return false;
  }
  bool AssignRegister(std::string_view name, int64_t value) override {
    // Counted before the write is tried, so a test can tell a line that was refused early from one
    // that reached the register and failed there.
    ++assignments;
    return host.Debugger().GetDebuggerEvaluator().SetRegister(name, static_cast<uint64_t>(value));
  }
  bool HasMachine() override { return host.GetMachine() != nullptr; }
  bool ResolveInHex() override { return hex; }
  bool CanShowMemory() override { return memoryWindow; }
  bool ShowMemory(int tab, const std::string& address, bool follow, const std::string& name) override {
    // Recorded even when the window is missing. An empty record therefore proves that the console
    // asked CanShowMemory first and did not get this far.
    memory = Memory{tab, address, follow, name};
    return memoryWindow;
  }
  bool AssembleLine(const std::string& statement, std::string& message, bool write) override {
    // The echo shows which mode was asked for and the exact statement passed on, so the tests see
    // how the dot command trimmed it.
    message = (write ? "a:" : "l:") + statement;
    return true;
  }
  bool FindMemory(const std::string& text) override {
    found = text;
    return true;
  }
  bool GoToAddress(const std::string& text) override {
    // Starts with no particular page; the result is recorded only if the text parses.
    PageDescriptor where{0, RAMPage::any, ROMType::any};
    if (!host.ParseAddress(where, text)) return false;
    wentTo = where;
    return true;
  }
  // Refuses every watch, which leads ".w hl" to its "not available" answer.
  bool AddWatch(const std::string&) override { return false; }
  bool FormatWatch(const std::string& watch, std::string& text) override {
    int64_t value = 0;
    return host.Debugger().FormatWatch(watch, value, text);
  }

  struct Memory {
    int tab;
    std::string address;
    bool follow;
    std::string name;
  };
  MachineHost& host;
  bool hex = true;
  bool memoryWindow = true;
  int assignments = 0;
  std::optional<Memory> memory;
  std::optional<std::string> found;
  std::optional<PageDescriptor> wentTo;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine = host.CreateMachine(Model::spectrum_48k);
    ASSERT_NE(machine, nullptr);
  }

  // Runs a line: the success flag and the result text.
  std::pair<bool, std::string> Run(const std::string& line) {
    // The marker text would come back if a line left the result unwritten.
    std::string result = "untouched";
    const bool ok = debugger_console::RunConsoleLine(target, line, result);
    return {ok, result};
  }

  // The answer to an expression that does not evaluate: the evaluator's
  // own text for it.
  std::string BadExpression(std::string_view expression) {
    // Runs on the same evaluator as the console, so the expected text follows the evaluator's
    // wording instead of repeating it here. It also fails the test if the expression unexpectedly
    // evaluates.
    DebuggerEvalExpr& evaluator = host.Debugger().GetDebuggerEvaluator();
    int64_t value = 0;
    EXPECT_FALSE(evaluator.Evaluate(expression, value)) << expression;
    return std::string("Bad expression: ") + utils::Evaluator::ResultToString(evaluator.LastResult());
  }

  MachineHost host;
  Machine* machine = nullptr;
  // Declared after the host because it is initialised with a reference to it, and members are
  // built in order of declaration.
  FakeTarget target{host};
};

struct LineCase {
  const char* line;
  bool hex;
  bool ok;
  std::string text;
};

TEST_F(ConsoleTest, ExpressionsInEachBaseAndTheirErrors) {
  // $12AB is 4779 in decimal, so each result shows which base was used.
  machine->GetZ80().HL.W = 0x12AB;
  const std::string empty = BadExpression("");
  const std::string unknown = BadExpression("nosuch");
  // The last base wins: "hl,D,X" gives hexadecimal. "b" pads to the width after it (b12 gives
  // twelve digits), with no leading zeros if there is none, and the width stops at 64. "B" pads to
  // sixteen, which a later "b" does not undo, and takes no width. Spaces inside a sub-command
  // count, so " x" is unknown.
  const LineCase cases[] = {
      {"hl", true, true, "hl=$12ab"},
      {"hl,d", true, true, "hl=4779"},
      {"  hl\t", false, true, "hl=4779"},
      {"hl,D,X", false, true, "hl=$12ab"},
      {"hl,,x", false, true, "hl=$12ab"},
      {"0-1,x", false, true, "0-1=$ffffffffffffffff"},
      {"0-1", false, true, "0-1=-1"},
      {"0", true, true, "0=$0"},
      {"255,b", true, true, "255=11111111b"},
      {"255,b12", true, true, "255=000011111111b"},
      {"1,B", true, true, "1=0000000000000001b"},
      {"1,B,b", true, true, "1=0000000000000001b"},
      {"1,b0", true, true, "1=1b"},
      {"1,b", true, true, "1=1b"},
      {"1,b8", true, true, "1=00000001b"},
      {"1,b100", true, true, "1=" + std::string(63, '0') + "1b"},
      {"1,bnosuch", true, true, "1=1b"},
      {"1,B8", true, false, "Unrecognised sub-command: B8"},
      {"hl, x", true, false, "Unrecognised sub-command:  x"},
      {"hl==$12ab", false, true, "hl==$12ab=1"},
      {"", true, false, empty},
      {"   ", true, false, empty},
      {" .a nop", true, false, BadExpression(".a nop")},
      {"nosuch", true, false, unknown},
      {"nosuch,x", true, false, unknown},
  };
  for (const LineCase& c : cases) {
    // The flag sets the base used when the line names none, so "hl" gives $12ab with it and 4779
    // without.
    target.hex = c.hex;
    const auto [ok, text] = Run(c.line);
    EXPECT_EQ(ok, c.ok) << c.line;
    EXPECT_EQ(text, c.text) << c.line;
  }
  EXPECT_FALSE(target.memory.has_value());
}

TEST_F(ConsoleTest, AssignmentsWriteThroughTheRegisterMasks) {
  velvz80::Z80& z = machine->GetZ80();
  // A is the high byte, $34, and F the low byte, $56, so a write to A that touched F would show in
  // the word.
  z.AF.W = 0x3456;
  z.AF_.W = 0;
  target.hex = false;
  EXPECT_EQ(Run("a=$12"), std::make_pair(true, std::string("a=18")));
  EXPECT_EQ(z.AF.W, 0x1256) << "F is kept";
  EXPECT_EQ(Run("a = 300"), std::make_pair(true, std::string("a=300"))) << "the value as evaluated";
  // 300 is $012C; the register keeps $2C while the answer still prints 300.
  EXPECT_EQ(z.AF.W, 0x2C56) << "A takes the low byte";
  EXPECT_EQ(Run("af'=1234,x"), std::make_pair(true, std::string("af'=$4d2")));
  EXPECT_EQ(z.AF_.W, 1234);

  // Refused before anything is evaluated or written.
  const int before = target.assignments;
  // Register names are lower case, so "A" is an unknown symbol. In "a=5,q" target and value are
  // fine, and the bad sub-command alone stops the line.
  const LineCase refused[] = {
      {"intvec=0", true, false, "Can't assign result to \"intvec\". destination is read-only"},
      {"A=5", true, false, "Can't assign result to \"A\". Unknown symbol"},
      {"nosuch=5", true, false, "Can't assign result to \"nosuch\". Unknown symbol"},
      {"a=nosuch", true, false, BadExpression("nosuch")},
      {"a=5,q", true, false, "Unrecognised sub-command: q"},
  };
  for (const LineCase& c : refused) {
    EXPECT_EQ(Run(c.line), std::make_pair(c.ok, c.text)) << c.line;
  }
  // An unchanged count shows that none of these lines reached AssignRegister, which is stronger
  // than finding the register unchanged.
  EXPECT_EQ(target.assignments, before);
  EXPECT_EQ(z.AF.W, 0x2C56);

  // A target that evaluates on its own was probably meant as a comparison.
  EXPECT_EQ(Run("5=5").second, "Can't assign result to \"5\". Did you mean == ?");
}

TEST_F(ConsoleTest, WithoutAMachineNothingIsAssigned) {
  // The fixture's own host already has a machine, so a second, empty one is needed.
  MachineHost empty;
  FakeTarget bare{empty};
  std::string result;
  EXPECT_FALSE(debugger_console::RunConsoleLine(bare, "a=5", result));
  EXPECT_EQ(result, debugger_console::kNoMachineMessage);
  EXPECT_EQ(bare.assignments, 0);
  // Reading is harmless: registers read as 0.
  EXPECT_TRUE(debugger_console::RunConsoleLine(bare, "a+1,d", result));
  // A reads as 0 here, so a+1 is 1.
  EXPECT_EQ(result, "a+1=1");
}

TEST_F(ConsoleTest, MemorySubCommandOpensTheWindowAfterEverythingElse) {
  // 4000 is read as decimal, hence $fa0, but the window gets the text as typed and resolves it
  // itself.
  EXPECT_EQ(Run("4000,m2f"), std::make_pair(true, std::string("4000=$fa0")));
  ASSERT_TRUE(target.memory.has_value());
  EXPECT_EQ(target.memory->tab, 2);
  EXPECT_EQ(target.memory->address, "4000");
  EXPECT_TRUE(target.memory->follow);
  EXPECT_EQ(target.memory->name, "Debugger");

  Run("4000,m9");
  EXPECT_EQ(target.memory->tab, 9) << "the window keeps its current tab for 9";
  EXPECT_FALSE(target.memory->follow);
  // Without a digit the tab is 0; the "f" still turns on following.
  Run("4000,mf");
  EXPECT_EQ(target.memory->tab, 0);
  EXPECT_TRUE(target.memory->follow);
  // An assignment shows its expression, not its target.
  Run("hl=$4000,M1");
  EXPECT_EQ(target.memory->address, "$4000");
  EXPECT_EQ(machine->GetZ80().HL.W, 0x4000);

  // Without a memory window the line fails before it assigns anything.
  target.memoryWindow = false;
  target.memory.reset();
  // The window is checked before the assignment, so HL keeps the $4000 from the line above and no
  // half-done command is left behind.
  EXPECT_EQ(Run("hl=5,m"), std::make_pair(false, std::string("The memory window is not available")));
  EXPECT_EQ(machine->GetZ80().HL.W, 0x4000);
  EXPECT_FALSE(target.memory.has_value());
}

TEST_F(ConsoleTest, DotCommands) {
  // Command letters are case-sensitive: ".a" assembles but ".A" is unknown. Blanks around the
  // argument are dropped, so spaces alone count as a missing parameter. Commands that succeed
  // without a text of their own answer "OK 0:1".
  const LineCase cases[] = {
      {".", true, false, "Missing parameter for ."},
      {".a", true, false, "Missing parameter for .a"},
      {".a   ", true, false, "Missing parameter for .a"},
      {".x 1", true, false, "Unrecognised command .x"},
      {".A nop", true, false, "Unrecognised command .A"},
      {".a\t ld a,1 ", true, true, "a:ld a,1"},
      {".l nop", true, true, "l:nop"},
      {".f 01 02 \"ab\"", true, true, "OK 0:1"},
      {".g $8000+2", true, true, "OK 0:1"},
      {".g nosuch", true, false, "<invalid address>"},
      {".w hl", true, false, "The watch window is not available"},
      {".m 4000", true, true, "OK 0:1"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Run(c.line), std::make_pair(c.ok, c.text)) << c.line;
  }
  // The quotes arrive unchanged; the console leaves the find syntax to the target.
  EXPECT_EQ(target.found, "01 02 \"ab\"");
  ASSERT_TRUE(target.wentTo.has_value());
  // The argument is an expression, not just a number: $8000+2 gives $8002.
  EXPECT_EQ(target.wentTo->address, 0x8002);

  // "W" answers with the watch as rendered, success or not.
  std::string rendered;
  int64_t value = 0;
  // Rendered beforehand through the same call the target uses, so the test depends neither on the
  // watch format nor on whether "pc" renders.
  const bool renders = host.Debugger().FormatWatch("pc", value, rendered);
  EXPECT_EQ(Run(".W pc"), std::make_pair(renders, rendered));
}

TEST_F(ConsoleTest, ShowMemoryArguments) {
  struct Case {
    const char* arguments;
    bool ok;
    std::string message;
    int tab;
    bool follow;
    std::string name;
  };
  // The tab is read from the leading digits, so "2x" is 2, while text without digits or a number
  // too large for an int is invalid. A readable number can still be out of range, like 7. A
  // non-zero follow value counts as on. Outer quotes come off a name unless it holds further
  // quotes, and without a name the whole argument text after ".w " is used.
  const Case cases[] = {
      {"4000", true, "", 0, false, ".w 4000"},
      {"4000,2x", true, "", 2, false, ".w 4000,2x"},
      {"4000, 3 ,1,\"Screen\"", true, "", 3, true, "Screen"},
      {"4000,4,0,\"a\"b\"", true, "", 4, false, "\"a\"b\""},
      {"4000,1,7,plain", true, "", 1, true, "plain"},
      {"4000,abc,1", false, "Invalid tab number \"abc\"", 0, false, ""},
      {"4000,99999999999", false, "Invalid tab number \"99999999999\"", 0, false, ""},
      {"4000,7", false, "Tab number out of range: 7", 0, false, ""},
      {"4000,-1", false, "Tab number out of range: -1", 0, false, ""},
      {"4000,1,yes", false, "Invalid follow \"yes\". Use 0 or 1", 0, false, ""},
      {"4000,1,1,n,extra", false, "Unexpected parameter: extra", 0, false, ""},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a record left by the previous one cannot pass for this one's.
    target.memory.reset();
    std::string message;
    EXPECT_EQ(debugger_console::ConsoleShowMemory(target, c.arguments, message), c.ok) << c.arguments;
    EXPECT_EQ(message, c.message) << c.arguments;
    if (!c.ok) {
      // The arguments are checked before the window is touched, so a refused line leaves no
      // record.
      EXPECT_FALSE(target.memory.has_value()) << c.arguments;
      continue;
    }
    ASSERT_TRUE(target.memory.has_value()) << c.arguments;
    EXPECT_EQ(target.memory->address, "4000");
    EXPECT_EQ(target.memory->tab, c.tab) << c.arguments;
    EXPECT_EQ(target.memory->follow, c.follow) << c.arguments;
    EXPECT_EQ(target.memory->name, c.name) << c.arguments;
  }
  target.memoryWindow = false;
  std::string message;
  EXPECT_FALSE(debugger_console::ConsoleShowMemory(target, "4000", message));
  EXPECT_EQ(message, "The memory window is not available");
}

TEST(ConsoleFind, TextGoesToTheDisassemblyEntryWhichSearchesAtOnce) {
  MemoryTabList tabs;
  debugger_console::StoreFindText(tabs, "ld a,1");
  // The list starts empty, so at() would throw if storing the text had not created the entry.
  const MemoryTabSettings& made = tabs.tabs.at(debugger_console::kDisassemblySearchTab);
  EXPECT_EQ(made.find_data, "ld a,1");
  EXPECT_TRUE(made.search_at_once);
  EXPECT_EQ(made.modified, 1);

  // This reference is read again after the later calls, so they have to update the entry in place.
  // The flags are cleared to see which of them each call sets.
  MemoryTabSettings& entry = tabs.tabs.at(debugger_console::kDisassemblySearchTab);
  entry.modified = 0;
  entry.search_at_once = false;
  entry.replace_data = "kept";
  debugger_console::StoreFindText(tabs, "ld a,1");
  EXPECT_EQ(entry.modified, 0) << "the same text is nothing to write";
  // The search is requested again even though the text did not change, so repeating a find still
  // searches.
  EXPECT_TRUE(entry.search_at_once);
  debugger_console::StoreFindText(tabs, "ret");
  EXPECT_EQ(entry.modified, 1);
  // Storing a new find text leaves the entry's other settings alone.
  EXPECT_EQ(entry.replace_data, "kept");
}

class InlineAssembler : public ConsoleTest {
 protected:
  // At the address as mapped; withMachine false hands over no machine.
  bool Assemble(uint16_t address, const std::string& statement, bool write, bool paused = true,
                bool withMachine = true) {
    // Memory is mapped in slots of 1 KB, so the upper six bits of the address pick the slot: $8000
    // >> 10 is 32.
    const PageDescriptor cursor{address, machine->Memory().GetSlotRAMPage(address >> 10u),
                                machine->Memory().GetSlotROMPage(address >> 10u)};
    // Cleared so that an end address from an earlier call is not mistaken for this one's; the
    // message is not cleared.
    end = PageDescriptor{};
    return debugger_console::AssembleStatement(encoder, withMachine ? machine : nullptr, paused, cursor,
                                               statement, write, message, end);
  }

  // The encoder holds a pointer to the evaluator of the host, which is a member of the base class
  // and so is built before it and destroyed after it.
  velvz80::Z80Instruction encoder{&host.Debugger().GetDebuggerEvaluator(), {}};
  std::string message;
  PageDescriptor end{};
};

TEST_F(InlineAssembler, ListingShowsAtMostEightBytes) {
  // A known 0 at the cursor, since a stored listing would put the first byte, 1, there.
  machine->WriteByte(0x8000, 0);
  ASSERT_TRUE(Assemble(0x8000, "defb 1,2,3,4,5,6,7,8,9,10", false));
  EXPECT_EQ(message, "defb 1,2,3,4,5,6,7,8,9,10=0102030405060708...");
  ASSERT_TRUE(Assemble(0x8000, "defb 1,2,3,4,5,6,7,8", false));
  // Exactly eight bytes fit without the dots; they appear from the ninth byte on.
  EXPECT_EQ(message, "defb 1,2,3,4,5,6,7,8=0102030405060708");
  EXPECT_EQ(machine->ReadByte(0x8000), 0) << "listing stores nothing";
  EXPECT_FALSE(Assemble(0x8000, "ld q,1", false));
  EXPECT_NE(encoder.status, 0);
  EXPECT_EQ(message, poke_text::StatusText(encoder.status));
}

TEST_F(InlineAssembler, RelativeJumpIsEncodedAgainstTheCursor) {
  ASSERT_TRUE(Assemble(0x8000, "jr $8010", false));
  // The offset counts from the end of the two-byte jump: $8010 - $8002 = $0E.
  EXPECT_EQ(message, "jr $8010=180E");
  ASSERT_TRUE(Assemble(0x9000, "jr $8FF0", true));
  EXPECT_EQ(machine->ReadByte(0x9000), 0x18);
  // Backwards, $8FF0 - $9002 is -$12, stored as $EE.
  EXPECT_EQ(machine->ReadByte(0x9001), 0xEE);
  EXPECT_EQ(end.address, 0x9002);
  // The end carries its page as well as its address, so assembling can go on from there.
  EXPECT_EQ(end.ramPage, machine->Memory().GetSlotRAMPage(0x9000 >> 10u));
  EXPECT_EQ(message.rfind("Assembled 2 bytes to ", 0), 0u) << message;
  EXPECT_NE(message.back(), ' ');
  EXPECT_NE(message[std::string("Assembled 2 bytes to ").size()], ' ') << "trimmed: " << message;
}

TEST_F(InlineAssembler, WritingNeedsAPausedMachine) {
  machine->WriteByte(0x8000, 0);
  // An invalid statement reports its status whatever the state.
  EXPECT_FALSE(Assemble(0x8000, "ld q,1", true, false));
  const std::string invalid = message;
  EXPECT_NE(invalid, "Can only assemble when paused");
  EXPECT_FALSE(Assemble(0x8000, "ld a,5", true, false));
  EXPECT_EQ(message, "Can only assemble when paused");
  EXPECT_EQ(machine->ReadByte(0x8000), 0);
  // Listing is fine while running.
  EXPECT_TRUE(Assemble(0x8000, "ld a,5", false, false));

  // Without a machine nothing is stored and the answer says so.
  EXPECT_FALSE(Assemble(0x8000, "ld a,5", true, true, false));
  EXPECT_EQ(message, debugger_console::kNoMachineMessage);
  // Listing needs no memory, so it works without a machine.
  EXPECT_TRUE(Assemble(0x8000, "ld a,5", false, true, false));
}

TEST_F(InlineAssembler, WritesWrapAndRomDropsThem) {
  // The two bytes go to $FFFF and $0000, and the end wraps from $10001 to 1.
  ASSERT_TRUE(Assemble(0xFFFF, "ld a,5", true));
  EXPECT_EQ(machine->ReadByte(0xFFFF), 0x3E);
  EXPECT_EQ(end.address, 1);
  EXPECT_NE(machine->ReadByte(0x0000), 0x05) << "the second byte went to the ROM at 0";

  // The ROM's own bytes are read first, so the test makes no assumption about its contents.
  const uint8_t before[2] = {machine->ReadByte(0x0100), machine->ReadByte(0x0101)};
  ASSERT_TRUE(Assemble(0x0100, "ld a,$C3", true));
  EXPECT_EQ(message.rfind("Assembled 2 bytes to ", 0), 0u) << message;
  EXPECT_EQ(machine->ReadByte(0x0100), before[0]);
  EXPECT_EQ(machine->ReadByte(0x0101), before[1]);
  // The dropped writes count as done: the message reports two bytes and the end moves on past
  // them.
  EXPECT_EQ(end.address, 0x0102);
}

}  // namespace
