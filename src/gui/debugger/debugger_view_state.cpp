/*
 * Copies the state of the host and its machine into a DebuggerView record. ReadDebuggerView first
 * fills the run state, the PC and the breakpoint count, then adds the parts the request names by
 * calling the helpers above it. The status part builds on the state and count already stored, so
 * it has to come after them. Both the PC and the words on the stack become locations through
 * DebuggerMappedLocation, which adds the page mapped at that address now.
 */
#include "debugger/debugger_view_state.h"

#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/machine/rom_cache.h"
#include "core/snapshot/snapshot_reader.h"
#include "debugger/debugger_log.h"

namespace {

// Rows run from four words below SP to three above it. With SP at $FF00, row 0 is $FEF8, row 4 is
// SP itself and row 7 is $FF06.
DebuggerStackRow ReadStackRow(MachineHost& host, const Machine& machine, int row) {
  DebuggerStackRow out;
  const uint16_t sp = machine.GetZ80().SP;
  // The cast wraps the address at 64K: with SP at 4, row 0 is $FFFC.
  const auto slot = static_cast<uint16_t>(sp - 8 + 2 * row);
  out.atSp = slot == sp;
  // The low byte comes first, so bytes $34, $12 read as $1234. For a slot at $FFFF the high byte
  // is taken from address 0.
  const auto word = static_cast<uint16_t>(machine.ReadByte(slot) |
                                          (machine.ReadByte(static_cast<uint16_t>(slot + 1)) << 8));
  out.where = DebuggerMappedLocation(machine, word);
  out.text = FormatAddress(slot) + " -> " + FormatAddress(word);
  // A symbol of the slot the location names, matched exactly.
  const bool ram = out.where.ramPage != RAMPage::any;
  // RAM wins over ROM; a location with neither a RAM page nor a ROM numbered 0 to 20 is shown
  // without a symbol.
  const bool rom = !ram && static_cast<uint8_t>(out.where.rom) <= 20;
  std::string name;
  if ((ram || rom) && host.Debugger().GetSymbols().FindSymbolExact(out.where, name)) out.text += " (" + name + ")";
  return out;
}

// Needs view.state and view.breakpointCount filled beforehand. The details after the count are
// left out while the machine runs.
void ReadStatus(MachineHost& host, Machine& machine, DebuggerView& view) {
  const std::string stateText = ExecutionStateToString(view.state);
  DebuggerLogLine("DebuggerWin::UpdateStatusBar. Execution state: " + stateText);
  view.stateText = stateText + " (" + std::to_string(view.breakpointCount) + "bpts)";
  if (view.state != ExecutionState::Running) {
    if (host.Media().IsPlayingRecording()) {
      const SnapshotReader* reader = host.Media().GetSnapshotReader();
      view.stateText += " (R count " + std::to_string(machine.GetZ80().Countdown) + ", " +
                        std::to_string(reader->GetRemainingPortReads()) + " port reads)";
    } else {
      const std::string next = machine.GetScheduler().DescribeNextEvent();
      if (!next.empty()) view.stateText += ". " + next;
    }
  }
  // Stands for every state but Paused, where the T-state position within the frame replaces it.
  view.timeText = "(not available when running)";
  if (view.state == ExecutionState::Paused) {
    view.timeText = "T-States: " + std::to_string(machine.GetTStates()) + " / " +
                    std::to_string(machine.GetFrameLength());
    const uint32_t elapsed = host.Debugger().GetLastStepDuration();
    if (elapsed != 0) view.timeText += " (" + std::to_string(elapsed) + " elapsed)";
  }
}

// Gives, for example, "Address 32768 (RAM #2) = NAME" with decimal numbers chosen. The symbol
// lookup here is FindSymbol, not the exact match the stack rows use.
std::string DescribeLocation(MachineHost& host, const PageDescriptor& where) {
  std::string text = "Address ";
  text += Config::Get().DebuggerResolveInHex ? utils::HexWord(where.address) : std::to_string(where.address);
  if (where.rom != ROMType::any) {
    text += " (" + DebuggerRomLabel(static_cast<uint8_t>(where.rom)) + ")";
  } else if (where.ramPage != RAMPage::any) {
    text += " (RAM #" + std::to_string(static_cast<int>(where.ramPage)) + ")";
  } else {
    text += " (unmapped)";
  }
  std::string name;
  if (host.Debugger().GetSymbols().FindSymbol(where, name)) text += " = " + name;
  return text;
}

}  // namespace

// A number without a row in the ROM table is shown as the number itself.
std::string DebuggerRomLabel(uint8_t rom) {
  const ROMTableRow* row = GetROMTableRow(static_cast<ROMType>(rom));
  return row != nullptr ? row->displayName : std::to_string(rom);
}

PageDescriptor DebuggerMappedLocation(const Machine& machine, uint16_t address) {
  // The memory map is kept in slots of 1K, so $8000 falls in slot 32 and $FFFF in slot 63.
  const uint32_t slot = static_cast<uint32_t>(address) >> 10;
  return PageDescriptor{address, machine.Memory().GetSlotRAMPage(slot), machine.Memory().GetSlotROMPage(slot)};
}

DebuggerView ReadDebuggerView(MachineHost& host, const DebuggerViewRequest& request) {
  DebuggerView view;
  view.state = host.GetExecutionState();
  Machine* machine = host.GetMachine();
  // Without a machine the record carries just the run state; the other fields keep their defaults,
  // so callers test hasMachine before using pc.
  if (machine == nullptr) return view;
  view.hasMachine = true;
  view.paused = view.state == ExecutionState::Paused;
  view.pc = DebuggerMappedLocation(*machine, machine->GetZ80().PC);
  const MachineBreakpoints& breakpoints = machine->Breakpoints();
  view.breakpointCount = breakpoints.GetBreakpoints().size();
  if (request.stack && view.paused) {
    for (int row = 0; row < 8; ++row) view.stack.push_back(ReadStackRow(host, *machine, row));
  }
  if (request.breakpoints) {
    for (const Breakpoint& breakpoint : breakpoints.GetBreakpoints()) {
      if (breakpoint.hidden) continue;
      view.breakpoints.push_back(
          DebuggerBreakpointRow{breakpoint.id, breakpoints.FormatBreakpoint(breakpoint, true), breakpoint.enabled});
    }
  }
  if (request.status) ReadStatus(host, *machine, view);
  if (request.cursor) {
    view.cursorText = DescribeLocation(host, *request.cursor);
    view.pages.currentRom = static_cast<uint8_t>(machine->Memory().GetLastROMPageMapped());
    if (!machine->GetPagedRAMPage(view.pages.pagedRam)) view.pages.pagedRam = 0;
    // Kept by the machine until its configuration changes.
    machine->Memory().UpdateReferencedPages();
    // The lists are copied into the record, so the window can use them after the job has ended.
    view.pages.roms = machine->Memory().GetReferencedROMPages();
    view.pages.rams = machine->Memory().GetReferencedRAMPages();
  }
  return view;
}

