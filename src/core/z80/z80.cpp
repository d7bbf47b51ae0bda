/*
 * Binds a new processor to the generic engine and sets its registers and lines for power-on or
 * reset. The constructor stores the three entry points and then calls PowerOn; a final subclass
 * may replace them afterwards through InstallEngine.
 */
#include "core/z80/z80.h"

#include "core/z80/z80_engine.h"

namespace velvz80 {

Z80::Z80()
    : run_(&Z80Engine<Z80>::Run),
      step_(&Z80Engine<Z80>::StepEntry),
      accept_(&Z80Engine<Z80>::AcceptEntry) {
  PowerOn();
}

Z80::~Z80() = default;

void Z80::PowerOn() {
  AF.W = BC.W = DE.W = HL.W = 0xFFFF;
  IX.W = IY.W = 0xFFFF;
  AF_.W = BC_.W = DE_.W = HL_.W = 0xFFFF;
  SP = WZ = 0xFFFF;
  I = R = R7 = 0;
  PC = 0;
  IFF1 = IFF2 = 0;
  InterruptMode = 0;
  DataBus = 0xFF;
  M1Line = 1;
  WaitLine = NMILine = IntLine = LineState::high;
  Halted = PostEI = NMIPending = LastInstructionSetFlags = false;
  AfterLdAIR = FlagsAffected = CountdownActive = ExitRequested = false;
  IndexSelector = 0;
  TStates = TargetTStates = StartTStates = 0;
  InstructionCount = 0;
  Countdown = 0;
  InstructionStartPC = 0;
  StopBreakpointId = 0;
  StopState = Z80State::exhausted;
}

// Unlike PowerOn, this leaves the T-state counters, InstructionCount, Countdown and ExitRequested
// as they are.
void Z80::Reset(bool allPairs) {
  PC = 0;
  IFF1 = IFF2 = 0;
  I = R = R7 = 0;
  InstructionStartPC = 0;
  IndexSelector = 0;
  AfterLdAIR = false;
  M1Line = 1;
  WaitLine = NMILine = IntLine = LineState::high;
  InterruptMode = 0;
  Halted = PostEI = NMIPending = LastInstructionSetFlags = false;
  AF.W = 0xFFFF;
  SP = 0xFFFF;
  // Without allPairs these registers keep their values from before the reset.
  if (allPairs) {
    BC.W = DE.W = HL.W = 0xFFFF;
    IX.W = IY.W = 0xFFFF;
    AF_.W = BC_.W = DE_.W = HL_.W = 0xFFFF;
    WZ = 0xFFFF;
  }
}

}  // namespace velvz80
