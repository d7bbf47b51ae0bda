// The host's debugger services: registers by number, branch conditions, run
// to and step over with their timing, the code profiler, the display options
// and watches.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/basic/character_table.h"
#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/z80_registers.h"
#include "core/machine/breakpoint.h"
#include "host_fixture.h"
#include "settings_value.h"

namespace {

using hosttest::Ev;
using hosttest::HostTest;
using Events = std::vector<std::pair<int, int>>;

// Code() plants a program and parks the processor on it, then a test steps or runs it and
// RunUntilPaused() drives the host until a breakpoint stops it. Code() keeps an existing machine,
// so memory and registers it does not set, such as AF and BC, carry over from earlier calls; a
// test must set the ones it relies on.
class DebuggerTest : public HostTest {
 protected:
  // A paused 48K with code at `at`, PC there and interrupts off.
  velvz80::Z80& Code(const std::vector<uint8_t>& code, uint16_t at = 0x8000) {
    if (!host->GetMachine()) Make48K();
    host->SetPaused(true);
    Machine& m = *host->GetMachine();
    for (std::size_t i = 0; i < code.size(); ++i) {
      // The cast wraps the address at 64K, so code planted at $FFFF would go on at $0000.
      m.WriteByte(static_cast<uint16_t>(at + i), code[i]);
    }
    velvz80::Z80& z = m.GetZ80();
    z.PC = at;
    // The stack grows down from $F000, so a call pushes its return address at $EFFE, far from the
    // code at $8000.
    z.SP = 0xF000;
    // With interrupts off, no frame interrupt can divert the code or add T-states to a measured
    // step.
    z.IFF1 = z.IFF2 = 0;
    z.Halted = false;
    // Cleared last, because creating or pausing the machine may itself raise events that the tests
    // do not want to count.
    observer.events.clear();
    return z;
  }

  // Runs unthrottled ticks until the host pauses; false when it did not
  // within `ticks`.
  bool RunUntilPaused(int ticks = 20) {
    // The state is looked at before each tick, so a host that is already paused runs no further.
    // The check after the loop catches a pause in the last tick.
    for (int i = 0; i < ticks; ++i) {
      if (host->GetExecutionState() == ExecutionState::Paused) return true;
      host->UpdateNow();
    }
    return host->GetExecutionState() == ExecutionState::Paused;
  }

  // Describes the address as mapped at this moment. Slots are 1K wide, so $8000 >> 10 asks for
  // slot 32; after a paging change the same address may give another descriptor.
  PageDescriptor At(uint16_t address) const {
    const Machine& m = *host->GetMachine();
    return PageDescriptor{address, m.Memory().GetSlotRAMPage(address >> 10), m.Memory().GetSlotROMPage(address >> 10)};
  }

  void Poke(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      host->GetMachine()->WriteByte(static_cast<uint16_t>(address + i), bytes[i]);
    }
  }
};

// ---- Registers ---------------------------------------------------------------

TEST_F(DebuggerTest, RegistersByNumberFollowTheTable) {
  EXPECT_EQ(host->Debugger().GetRegister(0), 0);  // no machine
  host->Debugger().SetRegister(0, 0x1234);        // nothing to write
  Z80Registers none;
  // A filler other than zero shows that GetRegisters writes every entry when there is no machine,
  // rather than leaving the array as it was.
  none.values.fill(0x5555);
  host->Debugger().GetRegisters(none);
  for (uint16_t v : none.values) EXPECT_EQ(v, 0);

  velvz80::Z80& z = Code({0x00});
  // These are positions in the register table, so they must follow its order.
  enum : uint32_t { kR = 13, kIm = 14, kIntvec = 16, kIff1 = 18, kWait = 22 };

  z.InterruptMode = 1;
  host->Debugger().SetRegister(kIm, 3);
  EXPECT_EQ(host->Debugger().GetRegister(kIm), 1);  // 3 is no mode
  host->Debugger().SetRegister(kIm, 0x0102);
  EXPECT_EQ(z.InterruptMode, 2);  // only the low byte counts

  // The Z80 counts only in the low seven bits of R and leaves bit 7 alone. Values with and without
  // that bit show that all eight bits survive a write and a read.
  for (uint16_t r : {0xFF, 0x7F, 0x80, 0x00}) {
    host->Debugger().SetRegister(kR, r);
    EXPECT_EQ(host->Debugger().GetRegister(kR), r) << r;
  }

  z.I = 0x3B;
  z.DataBus = 0xFF;
  z.InterruptMode = 1;
  EXPECT_EQ(host->Debugger().GetRegister(kIntvec), 0x38);
  z.InterruptMode = 2;
  EXPECT_EQ(host->Debugger().GetRegister(kIntvec), 0x3BFF);
  host->Debugger().SetRegister(kIntvec, 0x1234);  // read-only
  EXPECT_EQ(host->Debugger().GetRegister(kIntvec), 0x3BFF);

  host->Debugger().SetRegister(kIff1, 1);
  host->Debugger().SetRegister(kIff1, 2);  // not a flag value
  EXPECT_EQ(host->Debugger().GetRegister(kIff1), 1);

  // The number reads 1 while the line is held low, as WAIT is active low. Writing 7 reads back as
  // 1, so the value is reduced to a flag.
  host->Debugger().SetRegister(kWait, 7);
  EXPECT_EQ(host->Debugger().GetRegister(kWait), 1);
  EXPECT_EQ(z.WaitLine, LineState::low);
  host->Debugger().SetRegister(kWait, 0);
  EXPECT_EQ(host->Debugger().GetRegister(kWait), 0);

  host->Debugger().SetRegister(5, 0xBEEF);
  EXPECT_EQ(z.HL.W, 0xBEEF);
  // 23 names no register: reading it gives 0, and writing it must not disturb the others.
  EXPECT_EQ(host->Debugger().GetRegister(23), 0);
  host->Debugger().SetRegister(23, 1);  // ignored

  Z80Registers all;
  host->Debugger().GetRegisters(all);
  // Reading all at once and reading one by one must agree for every number in the table.
  for (uint32_t id = 0; id < kZ80RegisterCount; ++id) {
    EXPECT_EQ(all.values[id], host->Debugger().GetRegister(id)) << id;
  }
}

// ---- Branch conditions --------------------------------------------------------

// Every conditional op-code: the texts, and that the "taken" text holds
// exactly when the processor branches, for flag sets that cover each test.
TEST_F(DebuggerTest, BranchConditionsHoldExactlyWhenTheInstructionBranches) {
  struct Case {
    uint8_t opcode;
    const char* taken;
    const char* notTaken;
  };
  const Case cases[] = {
      {0x10, "b != 1", "b == 1"},
      {0x20, "@nz", "@z"}, {0xC0, "@nz", "@z"}, {0xC2, "@nz", "@z"}, {0xC4, "@nz", "@z"},
      {0x28, "@z", "@nz"}, {0xC8, "@z", "@nz"}, {0xCA, "@z", "@nz"}, {0xCC, "@z", "@nz"},
      {0x30, "@nc", "@c"}, {0xD0, "@nc", "@c"}, {0xD2, "@nc", "@c"}, {0xD4, "@nc", "@c"},
      {0x38, "@c", "@nc"}, {0xD8, "@c", "@nc"}, {0xDA, "@c", "@nc"}, {0xDC, "@c", "@nc"},
      {0xE0, "@po", "@pe"}, {0xE2, "@po", "@pe"}, {0xE4, "@po", "@pe"},
      {0xE8, "@pe", "@po"}, {0xEA, "@pe", "@po"}, {0xEC, "@pe", "@po"},
      {0xF0, "@p", "@m"}, {0xF2, "@p", "@m"}, {0xF4, "@p", "@m"},
      {0xF8, "@m", "@p"}, {0xFA, "@m", "@p"}, {0xFC, "@m", "@p"},
  };
  Make48K();
  DebuggerEvalExpr& eval = host->Debugger().GetDebuggerEvaluator();
  for (const Case& c : cases) {
    // The length follows from the op-code. Conditional ones below $40 are DJNZ and JR cc with two
    // bytes; the pattern 11ccc000 is RET cc with one, and JP cc and CALL cc take three. For
    // example $D8 & $C7 is $C0, a RET, while $DA & $C7 is $C2, a JP.
    const bool relative = c.opcode < 0x40;
    const bool ret = (c.opcode & 0xC7) == 0xC0;
    const uint16_t length = relative ? 2 : ret ? 1 : 3;
    // In F, $41 sets zero and carry, $84 sign and parity, $04 parity alone and $80 sign alone, so
    // each flag is seen both set and clear.
    for (uint8_t flags : {0x00, 0xFF, 0x41, 0x84, 0x04, 0x80}) {
      // DJNZ looks at B after counting it down: 1 becomes 0 and falls through, 5 becomes 4 and
      // branches.
      for (uint8_t b : {1, 5}) {
        SCOPED_TRACE(testing::Message() << "opcode " << int(c.opcode) << " F " << int(flags)
                                        << " B " << int(b));
        velvz80::Z80& z = Code({c.opcode, 0x10, 0xA0});  // JR +16, or to $A010
        Poke(0xF000, {0x00, 0xA0});                        // a return address
        z.AF.Lo() = flags;
        z.BC.Hi() = b;
        EXPECT_EQ(host->Debugger().GetBranchCondition(At(0x8000), true), c.taken);
        EXPECT_EQ(host->Debugger().GetBranchCondition(At(0x8000), false), c.notTaken);
        int64_t holds = 0;
        // Evaluated before the step, since DJNZ changes the B that the text asks about. With B at
        // 1 the step leaves 0, and "b != 1" would then hold although nothing branched.
        ASSERT_TRUE(eval.Evaluate(c.taken, holds));
        host->SingleStep();
        // The branch targets are $8012, $A010 and $A000, and none of them equals the address after
        // the instruction. So PC differs from $8000 + length exactly when the branch was taken.
        EXPECT_EQ(z.PC != 0x8000 + length, holds != 0);
      }
    }
  }
  // Anything else, a prefix included, has no condition.
  for (uint8_t other : {0xC3, 0x18, 0xC9, 0xCD, 0xDD, 0xED, 0x00}) {
    Code({other});
    EXPECT_EQ(host->Debugger().GetBranchCondition(At(0x8000), true), "") << int(other);
    EXPECT_EQ(host->Debugger().GetBranchCondition(At(0x8000), false), "") << int(other);
  }
  host->DestroyMachine();
  EXPECT_EQ(host->Debugger().GetBranchCondition(PageDescriptor{}, true), "");
}

// ---- Step over and run to ----------------------------------------------------------

TEST_F(DebuggerTest, StepOverRunsCallsRestartsLoopsBlocksAndHaltAsOneStep) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    // The address right behind the instruction, where the step has to end.
    uint16_t next;
  };
  const Case cases[] = {
      {"CALL nn", {0xCD, 0x00, 0x90}, 0x8003},
      {"CALL NZ,nn", {0xC4, 0x00, 0x90}, 0x8003},
      {"RST 18", {0xDF}, 0x8001},
      {"DJNZ $", {0x10, 0xFE}, 0x8002},
      {"LDIR", {0xED, 0xB0}, 0x8002},
      {"LDDR", {0xED, 0xB8}, 0x8002},
      {"HALT", {0x76}, 0x8001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velvz80::Z80& z = Code(c.code);
    Poke(0x9000, {0x00, 0x00, 0xC9});  // NOP NOP RET
    Poke(0x5C5D, {0x00, 0xA0});        // CH_ADD for RST 18 ...
    Poke(0xA000, {'A'});               // ... which reads a letter and returns
    z.BC.W = 0x0510;                    // DJNZ: 5 rounds; blocks: 0x0510 bytes
    // Upwards, $0510 bytes reach $AD0F in the source and $C50F in the target; downwards they reach
    // $A2F1 and $BAF1. Neither copy touches the code, the interrupt table or its handler.
    z.HL.W = 0xA800;
    z.DE.W = 0xC000;
    z.AF.Lo() = 0;  // NZ
    // HALT waits for an interrupt: IM 2 through a table of $B1 bytes, so
    // that any bus byte leads to EI, RETI at $B1B1.
    z.I = 0xB0;
    z.InterruptMode = 2;
    // 257 bytes are needed, not 256: with $FF on the bus the vector is read from $B0FF and $B100,
    // and both must hold $B1 to lead to $B1B1.
    Poke(0xB000, std::vector<uint8_t>(257, 0xB1));
    Poke(0xB1B1, {0xFB, 0xED, 0x4D});
    // Only HALT needs an interrupt to go on; the other rows keep them off as Code() left them.
    if (c.code[0] == 0x76) z.IFF1 = z.IFF2 = 1;

    // StepOver only sets the breakpoint and lets the host run. The instruction has not finished
    // when it returns, so the ticks that follow must carry it to the stop.
    host->Debugger().StepOver();
    EXPECT_NE(host->Debugger().GetRunToBreakpointId(), 0);
    EXPECT_EQ(host->GetExecutionState(), ExecutionState::Running);
    ASSERT_TRUE(RunUntilPaused());
    EXPECT_EQ(z.PC, c.next);
    EXPECT_FALSE(z.Halted);
    EXPECT_TRUE(host->GetMachine()->Breakpoints().GetBreakpoints().empty());  // the one-shot went
    // One resume and one pause, however many ticks or loop rounds lay between them.
    EXPECT_EQ(observer.Of({ObserverEvent::ExecutionStateChanged}),
              (Events{Ev(ObserverEvent::ExecutionStateChanged, 0),
                      Ev(ObserverEvent::ExecutionStateChanged, 1)}));
    // A register counted down to zero shows that the whole loop ran, rather than one round that
    // happened to stop at the right place.
    if (c.code[0] == 0x10) {
      EXPECT_EQ(z.BC.Hi(), 0);
    }
    if (c.code[0] == 0xED) {
      EXPECT_EQ(z.BC.W, 0);
    }
    host->Debugger().RemoveRunToBreakpoint();  // as the debugger does at a stop
  }
}

// An instruction that neither calls, repeats nor halts is done within StepOver itself: the host
// never leaves the paused state and no breakpoint is set. The $DD prefix must count as part of the
// instruction, so PC moves by three.
TEST_F(DebuggerTest, StepOverSingleStepsOtherInstructionsIndexedOnesToo) {
  velvz80::Z80& z = Code({0xDD, 0x7E, 0x05});  // LD A,(IX+5)
  z.IX.W = 0x9000;
  Poke(0x9005, {0x42});
  host->Debugger().StepOver();
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  EXPECT_EQ(z.PC, 0x8003);
  EXPECT_EQ(z.AF.Hi(), 0x42);
  EXPECT_EQ(host->Debugger().GetRunToBreakpointId(), 0);
  EXPECT_TRUE(host->GetMachine()->Breakpoints().GetBreakpoints().empty());
  host->DestroyMachine();
  host->Debugger().StepOver();  // nothing to step
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
}

// The op-code sits at $FFFF and its address bytes at $0000 and $0001. The return address $FFFF + 3
// wraps to $0002, so the breakpoint has to wrap in the same way.
TEST_F(DebuggerTest, StepOverACallAtTheTopOfMemoryComesBackAtTwo) {
  Make48K();
  // CALL nn at $FFFF takes its address from the ROM's first two bytes.
  const uint16_t target = host->GetMachine()->ReadWord(0x0000);
  // The target must lie in RAM, or the RET could not be planted there.
  ASSERT_GE(target, 0x8000);
  velvz80::Z80& z = Code({0xCD}, 0xFFFF);
  Poke(target, {0xC9});
  host->Debugger().StepOver();
  ASSERT_TRUE(RunUntilPaused());
  EXPECT_EQ(z.PC, 0x0002);
  // SP is back where it began, so the RET took exactly what the CALL had pushed.
  EXPECT_EQ(z.SP, 0xF000);
}

// The called code reaches $9001 before it returns to $8003, so the user's breakpoint stops the run
// first. The step's own breakpoint has not been hit by then and must outlive that pause.
TEST_F(DebuggerTest, ABreakpointInsideTheCalledCodeStopsTheStepFirst) {
  velvz80::Z80& z = Code({0xCD, 0x00, 0x90, 0x00});
  Poke(0x9000, {0x00, 0x00, 0xC9});
  Breakpoint inside;
  inside.address = 0x9001;
  Machine& m = *host->GetMachine();
  const uint32_t insideId = m.Breakpoints().AddBreakpoint(inside);
  ASSERT_NE(insideId, 0u);

  host->Debugger().StepOver();
  ASSERT_TRUE(RunUntilPaused());
  EXPECT_EQ(z.PC, 0x9001);
  // The listeners hear which breakpoint stopped the run.
  EXPECT_EQ(observer.Of({ObserverEvent::SingleStepped}),
            (Events{Ev(ObserverEvent::SingleStepped, static_cast<int>(insideId))}));
  // The hidden run-to breakpoint waits for the return ...
  ASSERT_EQ(m.Breakpoints().GetBreakpoints().size(), 2u);
  const Breakpoint* runTo = m.Breakpoints().FindBreakpoint(static_cast<uint32_t>(host->Debugger().GetRunToBreakpointId()));
  ASSERT_NE(runTo, nullptr);
  EXPECT_TRUE(runTo->hidden);
  EXPECT_TRUE(runTo->oneShot);
  // $8000 plus the three bytes of the CALL.
  EXPECT_EQ(runTo->address, 0x8003);
  EXPECT_TRUE(m.Breakpoints().GetBreakpointIds() == std::vector<uint32_t>{insideId});  // not listed

  // ... and stops there when the run goes on.
  host->SetPaused(false);
  ASSERT_TRUE(RunUntilPaused());
  EXPECT_EQ(z.PC, 0x8003);
  // The one-shot removed itself when hit, while the user's breakpoint stays for later runs.
  ASSERT_EQ(m.Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_EQ(m.Breakpoints().GetBreakpoints()[0].id, insideId);
}

// There is at most one run-to breakpoint: a second RunTo replaces the one that was never hit.
// Otherwise the forgotten target could stop some later run.
TEST_F(DebuggerTest, RunToTwiceWithoutAHitLeavesNoStaleBreakpoint) {
  velvz80::Z80& z = Code({0x18, 0xFE});  // JR $: never reaches either target
  Machine& m = *host->GetMachine();
  host->Debugger().RunTo(At(0x9000));
  // Kept so that the old breakpoint can be looked up by its id after the second RunTo.
  const int32_t first = host->Debugger().GetRunToBreakpointId();
  host->SetPaused(true);
  host->Debugger().RunTo(At(0x9100));
  ASSERT_EQ(m.Breakpoints().GetBreakpoints().size(), 1u);
  EXPECT_EQ(m.Breakpoints().GetBreakpoints()[0].address, 0x9100);
  EXPECT_EQ(m.Breakpoints().FindBreakpoint(static_cast<uint32_t>(first)), nullptr);

  // Removing it leaves nothing behind, and the code runs on unstopped.
  host->Debugger().RemoveRunToBreakpoint();
  EXPECT_EQ(host->Debugger().GetRunToBreakpointId(), 0);
  EXPECT_TRUE(m.Breakpoints().GetBreakpoints().empty());
  // With the last breakpoint gone, its type must leave the mask as well.
  EXPECT_EQ(m.Breakpoints().GetBreakpointTypeMask(), 0u);
  // Sends the code through the last target. The loop there runs over $9100 again and again, so a
  // breakpoint left behind would pause the host within this tick.
  z.PC = 0x9100;
  Poke(0x9100, {0x18, 0xFE});
  host->UpdateNow();
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Running);

  // Running or single-stepping: the state is left alone, and nothing is
  // announced.
  observer.events.clear();
  // The host is already running here, so RunTo has only the breakpoint to set and no state change
  // to report.
  host->Debugger().RunTo(At(0x9000));
  EXPECT_TRUE(observer.Of({ObserverEvent::ExecutionStateChanged}).empty());
  host->Debugger().RemoveRunToBreakpoint();
  host->Debugger().RemoveRunToBreakpoint();  // twice is harmless
  EXPECT_TRUE(m.Breakpoints().GetBreakpoints().empty());
}

// ---- Step timing ---------------------------------------------------------------------

TEST_F(DebuggerTest, StepTimesAreKeptUnderTheStartLocation) {
  velvz80::Z80& z = Code({0x00, 0xCD, 0x00, 0x90});  // NOP, CALL $9000
  Poke(0x9000, {0xC9});
  // The key packs the address into the low 16 bits, the RAM page from bit 16 and the ROM from bit
  // 24. The same address under another paging therefore keeps a time of its own.
  const uint32_t nopKey = HostDebugger::StepTimeKey(At(0x8000));
  EXPECT_EQ(nopKey, 0x8000u | (uint32_t(At(0x8000).ramPage) << 16) |
                        (uint32_t(At(0x8000).rom) << 24));
  host->SingleStep();
  // A NOP takes 4 T-states.
  EXPECT_EQ(host->Debugger().GetStepTimes().at(nopKey), 4u);
  EXPECT_EQ(host->Debugger().GetLastStepDuration(), 4u);

  host->Debugger().StepOver();  // CALL 17 + RET 10
  ASSERT_TRUE(RunUntilPaused());
  EXPECT_EQ(z.PC, 0x8004);
  // The time is filed under $8001, where the step began, not under $8004, where it ended.
  EXPECT_EQ(host->Debugger().GetStepTimes().at(HostDebugger::StepTimeKey(At(0x8001))), 27u);
  EXPECT_EQ(host->Debugger().GetStepTimes().size(), 2u);

  // A new machine ends the timing but keeps the times.
  host->CreateMachine(Model::spectrum_48k);
  EXPECT_EQ(host->Debugger().GetStepTimes().size(), 2u);

  // Switched off, the next pause forgets them all.
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.DebuggerShowSingleStepTimes = false; });
  Code({0x00});
  host->SingleStep();
  EXPECT_TRUE(host->Debugger().GetStepTimes().empty());
  EXPECT_EQ(host->Debugger().GetLastStepDuration(), 0u);
}

// StartStepTiming marks the current PC and time, and the next pause closes the measurement. This
// lets a run of several instructions be timed like one step.
TEST_F(DebuggerTest, ARunIsTimedFromItsStartUnlessCancelled) {
  velvz80::Z80& z = Code({0x00, 0x00, 0x00, 0x18, 0xFE});  // NOP x3, JR $
  // From the PC to the run-to breakpoint three NOPs later.
  host->Debugger().StartStepTiming();
  host->Debugger().RunTo(At(0x8003));
  ASSERT_TRUE(RunUntilPaused());
  EXPECT_EQ(z.PC, 0x8003);
  // Three NOPs at 4 T-states each. The JR at the breakpoint is not counted, as the host stops
  // before running it.
  EXPECT_EQ(host->Debugger().GetLastStepDuration(), 12u);
  EXPECT_EQ(host->Debugger().GetStepTimes().at(HostDebugger::StepTimeKey(At(0x8000))), 12u);

  // A cancelled start records nothing at the next pause.
  host->Debugger().ClearStepTimes();
  host->Debugger().StartStepTiming();
  host->Debugger().CancelStepTiming();
  host->SetPaused(false);
  host->UpdateNow();
  host->SetPaused(true);
  // The run before left 12 here, so a 0 shows that clearing also resets the last duration and that
  // the cancelled run put nothing in its place.
  EXPECT_EQ(host->Debugger().GetLastStepDuration(), 0u);
  EXPECT_TRUE(host->Debugger().GetStepTimes().empty());
}

// ---- Profiler -------------------------------------------------------------------------

TEST_F(DebuggerTest, ProfilerCountsTheTStatesUntilTheCodeLeavesItsRange) {
  velvz80::Z80& z = Code({0x06, 0x0A, 0x10, 0xFE, 0x00});  // LD B,10; DJNZ $; NOP
  z.PC = 0x1234;  // the profiler sets its own start
  z.IFF1 = z.IFF2 = 1;
  // The arguments are the first and last address of the range and the start. $8003 is the second
  // byte of the DJNZ and still inside, so counting ends when PC reaches $8004 and the NOP adds
  // nothing.
  EXPECT_EQ(host->Debugger().ProfileCode(0x8000, 0x8003, 0x8000), 132u);  // 7 + 9 * 13 + 8
  EXPECT_EQ(z.PC, 0x8004);
  EXPECT_EQ(host->GetExecutionState(), ExecutionState::Paused);
  // Both flip-flops were set before the call and must be so afterwards. An interrupt taken during
  // the measurement would have added its own T-states to the 132.
  EXPECT_EQ(z.IFF1, 1);
  EXPECT_EQ(z.IFF2, 1);
  EXPECT_TRUE(host->GetMachine()->Breakpoints().GetBreakpoints().empty());
}

// A loop without an exit must not hang the caller. After kProfileTickLimit frames the profiler
// gives up, logs it and returns 0, and it still puts the interrupt state back and removes its
// breakpoint.
TEST_F(DebuggerTest, ProfilerGivesUpOnCodeThatNeverLeaves) {
  hosttest::HostLogCapture log;
  velvz80::Z80& z = Code({0x18, 0xFE});  // JR $
  // The two flip-flops differ on purpose, so restoring both from one saved value would show.
  z.IFF1 = 1;
  z.IFF2 = 0;
  const uint64_t frames = host->GetFrameCount();
  EXPECT_EQ(host->Debugger().ProfileCode(0x8000, 0x8001, 0x8000), 0u);
  // Each tick of the profiler is one frame, so the frame count grows by exactly the limit.
  EXPECT_EQ(host->GetFrameCount() - frames, uint64_t(HostDebugger::kProfileTickLimit));
  EXPECT_EQ(z.IFF1, 1);
  EXPECT_EQ(z.IFF2, 0);
  EXPECT_TRUE(log.Contains("Asm profiler: timed out after failing to stop execution after "
                           "running for 50 frames. An elapsed ts count of 0 will be returned."));
  EXPECT_TRUE(host->GetMachine()->Breakpoints().GetBreakpoints().empty());
  host->DestroyMachine();
  EXPECT_EQ(host->Debugger().ProfileCode(0, 1, 0), 0u);
}

// ---- Display options ---------------------------------------------------------------

TEST_F(DebuggerTest, DisplayOptionsAnnounceOnlyChanges) {
  // Starts from a known false, so that the first call below is a change and the second is not.
  velvtest::ChangeHostSettings(*host, [](MachineSettings& s) { s.DebuggerShowFullAddress = false; });
  host->Debugger().SetShowFullAddress(true);
  host->Debugger().SetShowFullAddress(true);
  EXPECT_TRUE(Config::Get().DebuggerShowFullAddress);
  // The current value is read first, as either setting will do; its opposite is certain to be a
  // change.
  const bool hex = Config::Get().DebuggerResolveInHex;
  host->Debugger().SetResolveInHex(!hex);
  host->Debugger().SetResolveInHex(!hex);
  EXPECT_EQ(Config::Get().DebuggerResolveInHex, !hex);
  // Four calls, but only two changes: one event for each option.
  EXPECT_EQ(observer.Of({ObserverEvent::DebuggerDisplayOptionChanged}),
            (Events{Ev(ObserverEvent::DebuggerDisplayOptionChanged, 0),
                    Ev(ObserverEvent::DebuggerDisplayOptionChanged, 0)}));
}

// ---- Watches ------------------------------------------------------------------------

TEST_F(DebuggerTest, WatchesFormatValuesMemoryAndText) {
  // No code is needed, only a paused 48K to read from.
  velvz80::Z80& z = Code({});
  z.HL.W = 16384;
  // $9000 is 36864 in the watches below. The bytes $FF and $80 have their top bit set, so signed
  // and unsigned readings come out different.
  Poke(0x9000, {0x01, 0x02, 0x03, 0x04, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00});
  // $A000 is 40960 below. The text holds one piece for each way of ending: a zero, a $80, a $76,
  // and a last letter with bit 7 set. The $0D near the end is no printable character and appears
  // as \013, its code in decimal.
  Poke(0xA000, {'H', 'i', 0x00, 'x', 0x80, 'y', 0x76, 'q', 'O' | 0x80, 0x0D, 'a', 0x00});
  // A word read at $FFFF takes $12 as its low byte and wraps to $0000 for the high one.
  Poke(0xFFFF, {0x12});
  // Two five-byte numbers in the Spectrum's short integer form, where the third byte holds the low
  // part of the value: 5 and 10.
  Poke(0xB000, {0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00});
  Machine& m = *host->GetMachine();
  // Built from what the machine reads, so the expected text does not depend on the bytes of a
  // particular ROM.
  const std::string rom300 = [&] {
    char text[9];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", m.ReadByte(300), m.ReadByte(301),
                  m.ReadByte(302), m.ReadByte(303));
    return std::string(text);
  }();
  const std::string romWord = [&] {
    char text[8];
    std::snprintf(text, sizeof text, "$%02X12", m.ReadByte(0));
    return std::string(text);
  }();

  // `ok` is what FormatWatch returns. `text` is expected either way, because a failure puts its
  // message where the value would go.
  struct Case {
    const char* watch;
    bool ok;
    std::string text;
  };
  // Values are little-endian. $FF, $80 as a signed word is $80FF, or 33023 - 65536 = -32513.
  // Three-byte values stay unsigned even under n: $80FF04 gives 8453892. Four bytes from 36865
  // make $FF040302, which n shows as -16514302.
  const Case cases[] = {
      {"hl", true, "$4000"},
      {"hl,x", true, "$4000"},
      {"hl,d", true, "16384"},
      {"-1,x", true, "$FFFFFFFFFFFFFFFF"},
      {"-1,d", true, "-1"},
      {"5,i", true, "0b101"},
      {"-5,n", true, "-5"},
      {"36864,b4,x", true, "$01, $02, $03, $04"},
      {"36864,b,x", true, "$01, $02, $03, $04, $FF, $80, $00, $00, $00, $00"},
      {"36864,x,b3", true, "$01, $02, $03"},
      {"36864,b6,n", true, "1, 2, 3, 4, -1, -128"},
      {"36864,b2,i", true, "0b00000001, 0b00000010"},
      {"36864,b2", true, "$01, $02"},
      {"36864,w2,x", true, "$0201, $0403"},
      {"36864,w3,n", true, "513, 1027, -32513"},
      {"36864,w1,d", true, "513"},
      {"65535,w1,x", true, romWord},
      {"36864,t2,x", true, "$030201, $80FF04"},
      {"36864,t2,n", true, "197121, 8453892"},
      {"36864,q1,x", true, "$04030201"},
      {"36865,q1,n", true, "-16514302"},
      {"36864,q1,i", true, "0b00000100000000110000001000000001"},
      {"45056,f2", true, "5, 10"},
      {"300,c", false, "<watch expression result out of range>"},
      {"-1,s", false, "<watch expression result out of range>"},
      {"300,a4", true, rom300},
      {"36864,a3", true, "010203"},
      {"65,c", true, "A"},
      {"40960,z", true, "Hi"},
      {"40969,z", true, "\\013a"},
      {"40960,s2", true, "Hi"},
      {"40963,e", true, "x"},
      {"40965,h", true, "y"},
      {"40967,v", true, "qO"},
      {"40960,Z", true, "Hi"},
      {"',',d", true, "44"},
      {"'a',x", true, "$61"},
      {"", false, "<watch no expression>"},
      {"  ", false, "<watch no expression>"},
      {",x", false, "<missing watch parameter/formatter>"},
      {"hl,", false, "<missing watch parameter/formatter>"},
      {"hl,,x", false, "<missing watch parameter/formatter>"},
      {"hl,y", false, "<bad watch format>"},
      {"nosuchsymbol,y", false, "<bad watch format>"},
      {"nosuchsymbol", false, "Unknown symbol"},
      {"hl, x ", true, "$4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.watch);
    int64_t value = 0;
    std::string text;
    EXPECT_EQ(host->Debugger().FormatWatch(c.watch, value, text), c.ok);
    EXPECT_EQ(text, c.text);
  }

  // Counts: w200 gives 100 words, w0 and wq ten.
  for (const auto& [watch, count] :
       std::vector<std::pair<std::string, std::size_t>>{{"36864,w200,x", 100},
                                                         {"36864,w0,x", 10},
                                                         {"36864,wq,x", 10},
                                                         {"36864,w99999999999999999999999,x", 10}}) {
    SCOPED_TRACE(watch);
    int64_t value = 0;
    std::string text;
    ASSERT_TRUE(host->Debugger().FormatWatch(watch, value, text));
    // The values are joined by commas, so n of them hold n - 1; with 100 values 99 are found.
    std::size_t commas = 0;
    for (char ch : text) commas += ch == ',';
    EXPECT_EQ(commas + 1, count);
    // The list must begin at the requested address whichever count was used, and $01, $02 there
    // make $0201.
    EXPECT_EQ(text.substr(0, 7), "$0201, ");
  }

  // The value comes back whenever the expression could be evaluated.
  int64_t value = 0;
  std::string text;
  EXPECT_FALSE(host->Debugger().FormatWatch("300,c", value, text));
  // 300 is too large for a character, so the formatting fails, yet the caller still gets the
  // number itself.
  EXPECT_EQ(value, 300);

  // Without the hex setting the plain value is decimal.
  Config::Get().DebuggerResolveInHex = false;
  EXPECT_TRUE(host->Debugger().FormatWatch("hl", value, text));
  EXPECT_EQ(text, "16384");
  // The setting also decides for memory lists that name no number format of their own.
  EXPECT_TRUE(host->Debugger().FormatWatch("36864,b2", value, text));
  EXPECT_EQ(text, "1, 2");
  EXPECT_TRUE(host->Debugger().FormatWatch("36864,t1", value, text));
  EXPECT_EQ(text, "197121");
}

// Both ways of reading text share the limit. The zero comes only after 150 letters and s200 asks
// for 200, yet each stops at 100.
TEST_F(DebuggerTest, WatchTextsStopAtAHundredBytes) {
  Code({});
  std::vector<uint8_t> letters(150, 'k');
  Poke(0x9000, letters);
  Poke(0x9000 + 150, {0x00});
  int64_t value = 0;
  std::string text;
  ASSERT_TRUE(host->Debugger().FormatWatch("36864,z", value, text));
  EXPECT_EQ(text, std::string(100, 'k'));
  ASSERT_TRUE(host->Debugger().FormatWatch("36864,s200", value, text));
  EXPECT_EQ(text, std::string(100, 'k'));
}

// Z reads text in the character set of the current machine, while z always takes the Spectrum's.
// The same bytes therefore give two different texts.
TEST_F(DebuggerTest, WatchesInTheMachinesOwnCharacterSet) {
  // Created directly, because Code() would make a 48K when there is no machine yet.
  ASSERT_NE(host->CreateMachine(Model::zx81), nullptr);
  host->SetPaused(true);
  // "HELLO" in the ZX81's codes, then a zero.
  const std::vector<uint8_t> hello{0x2D, 0x2A, 0x31, 0x31, 0x34, 0x00};
  Poke(0x4200, hello);
  int64_t value = 0;
  std::string text;
  ASSERT_TRUE(host->Debugger().FormatWatch("16896,Z", value, text));
  EXPECT_EQ(text, "HELLO");
  ASSERT_TRUE(host->Debugger().FormatWatch("16896,z", value, text));
  EXPECT_EQ(text, "-*114");  // read as Spectrum codes

  // Without a machine memory reads $FF and no character set is known.
  host->DestroyMachine();
  ASSERT_TRUE(host->Debugger().FormatWatch("0,b1", value, text));
  EXPECT_EQ(text, "$FF");
  ASSERT_TRUE(host->Debugger().FormatWatch("0,Z", value, text));
  EXPECT_EQ(text, "<not supported>");
}

}  // namespace
