#pragma once

// HostDebugger: what a host gives the debugger.
//
// It owns the debugger's expression evaluator (registers, flags, '@'
// variables, symbols) and what the evaluator reads of the host, the symbol
// collection (ROM slots, the program slot, system variables), the hidden
// run-to breakpoint, the timing of single steps and runs, and the
// instruction decoder StepOver uses. It offers registers by number, branch
// conditions, run to and step over, the code profiler, watches and the two
// address display options.
//
// Threads: it is part of its host and follows the host's rule: only the
// host's owning thread calls it (machine_host.h). Other threads reach it
// through a posted job.
//
// What it needs from the host: the current machine (everything acts on it
// and answers 0, an empty text or nothing without one), the run state (run
// to and the profiler set Running; a step ends in Paused), its ticks (the
// profiler runs them), the settings value and the observers. The host hands
// its machine context to the symbols and the decoder, tells it when the run
// state becomes Paused (RecordStepTime) and when a step begins
// (StartStepTiming), drops the run-to breakpoint when it makes a machine and
// uses its evaluator and symbols for the machine context's GetEvaluator,
// ExpandText, ParseAddress and FindSymbol.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/foundations/page_descriptor.h"

class DataSource;
class DebuggerEvalExpr;
class DebuggerEvalOwner;
class DisassemblerWrapper;
class MachineHost;
class SymbolCollection;
struct Z80Registers;

class HostDebugger {
 public:
  // Builds the symbols and the evaluator.
  explicit HostDebugger(MachineHost& host);
  ~HostDebugger();
  HostDebugger(const HostDebugger&) = delete;
  HostDebugger& operator=(const HostDebugger&) = delete;

  // ---- Evaluator and symbols --------------------------------------------------

  // The debugger's expression evaluator (registers, flags, '@' variables,
  // symbols).
  DebuggerEvalExpr& GetDebuggerEvaluator() { return *m_evaluator; }
  // The text of the evaluator's last result.
  std::string GetEvaluatorStatusText() const;
  // The debugger's symbols: ROM slots, the program slot, system variables.
  SymbolCollection& GetSymbols() { return *m_symbols; }
  // Empties the symbols of the loaded program.
  void ClearProgramSymbols();
  // Loads the ROM slot's symbol and listing files again as the settings
  // name them; observers hear RomSymbolsChanged when what the current ROM
  // has, or whether there are any symbols, changed.
  void ReloadRomSymbols(uint8_t romKind);
  // Symbol and listing files beside a loaded program: the program slot is
  // emptied, then filled from them when they exist.
  void LoadCompanionSymbols(const std::shared_ptr<DataSource>& source);
  // Whether LoadCompanionSymbols looks for the files (off by default; the
  // windowed program turns it on).
  void SetLoadCompanionSymbols(bool on) { m_loadCompanionSymbols = on; }
  bool GetLoadCompanionSymbols() const { return m_loadCompanionSymbols; }

  // ---- Registers and branches -------------------------------------------------

  // A register by number (Z80RegisterId); 0 for an id above 22.
  uint16_t GetRegister(uint32_t id) const;
  // Writes a register by number; intvec and ids above 22 are ignored, and so
  // are the values a register does not take (im 3, iff1 2 ...).
  void SetRegister(uint32_t id, uint16_t value);
  // All 23 at once, as GetRegister reads them.
  void GetRegisters(Z80Registers& out) const;
  // The debugger condition under which the conditional instruction at the
  // location branches (taken) or falls through; empty for any other
  // instruction. Only the byte at the location counts: prefixes are not
  // followed.
  std::string GetBranchCondition(const PageDescriptor& where, bool taken) const;

  // ---- Run to, step over and step timing --------------------------------------

  // Lets the machine run until the instruction at the target is about to
  // execute: a hidden one-shot breakpoint there, and Running when Paused. An
  // earlier run-to breakpoint that was not hit goes first.
  void RunTo(const PageDescriptor& target);
  // One instruction; a call, a restart, DJNZ, HALT or a repeating block
  // instruction runs until execution comes back to the instruction after it.
  void StepOver();
  // Removes the hidden run-to breakpoint when it is still set.
  void RemoveRunToBreakpoint();
  // The id of the hidden run-to breakpoint; 0 when none.
  int32_t GetRunToBreakpointId() const { return m_runToBreakpointId; }

  void ClearStepTimes();
  // Arms the timing of a step or a run: the T-states from now until the
  // next pause are recorded under the PC's location. Only the last count
  // is reset without a machine.
  void StartStepTiming();
  // Disarms the timing (a manual break records no time).
  void CancelStepTiming() { m_stepTimingArmed = false; }
  // Records the T-states of a timed step when one is armed (the host calls
  // it whenever it pauses).
  void RecordStepTime();
  // The T-states of the last timed step.
  uint32_t GetLastStepDuration() const { return m_lastStepDuration; }
  // The measured step times by location key (ROM << 24 | RAM page << 16 |
  // address).
  const std::map<uint32_t, uint32_t>& GetStepTimes() const { return m_stepTimes; }
  static uint32_t StepTimeKey(const PageDescriptor& where);

  // ---- Display options, profiler, watches ---------------------------------------

  // The two address display options; observers hear
  // DebuggerDisplayOptionChanged when one changes.
  void SetResolveInHex(bool on);
  void SetShowFullAddress(bool on);
  // Runs the code from startPc, unthrottled and with interrupts off, until
  // the program counter leaves first..last: the T-states it took, 0 when it
  // did not leave within kProfileTickLimit ticks. IFF1 and IFF2 come back as
  // they were.
  static constexpr int32_t kProfileTickLimit = 50;
  uint64_t ProfileCode(uint16_t first, uint16_t last, uint16_t startPc);
  // Renders a watch ("expression[,formatter...]"): true with the text, or
  // false with an error text. value is the expression's result whenever it
  // could be evaluated.
  bool FormatWatch(const std::string& watch, int64_t& value, std::string& text);

  // ---- What only the owning host calls -----------------------------------

  // The evaluator and the symbols; null once Close has run.
  DebuggerEvalExpr* Evaluator() const { return m_evaluator.get(); }
  SymbolCollection* Symbols() const { return m_symbols.get(); }
  // Drops the evaluator and the symbols (the host is going).
  void Close();

 private:
  MachineHost& m_host;
  int32_t m_runToBreakpointId = 0;
  bool m_resolveInHex = false;
  bool m_loadCompanionSymbols = false;
  // The evaluator and what it reads of the host.
  std::unique_ptr<DebuggerEvalOwner> m_evalOwner;
  std::unique_ptr<DebuggerEvalExpr> m_evaluator;
  std::unique_ptr<SymbolCollection> m_symbols;
  std::map<uint32_t, uint32_t> m_stepTimes;
  uint64_t m_stepStartTStates = 0;
  bool m_stepTimingArmed = false;
  PageDescriptor m_stepStartLocation;
  uint32_t m_lastStepDuration = 0;
  // Decodes instruction lengths for StepOver; made on first use.
  std::unique_ptr<DisassemblerWrapper> m_disassembler;
};
