// The host's debugger services: what its evaluator reads of the host
// (machine, symbols, border, tape deck, printer), snippet-text expansion,
// registers by number, branch conditions, run to, step over and its timing,
// the code profiler, the display options and watches.

#include <string_view>
#include <vector>

#include "core/basic/character_table.h"
#include "core/basic/zx_float.h"
#include "core/database/config.h"
#include "core/devtools/debugger_eval_expr.h"
#include "core/devtools/disassembler_wrapper.h"
#include "core/devtools/korridan.h"
#include "core/devtools/symbol_collection.h"
#include "core/devtools/symbol_reader.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/data_source.h"
#include "core/foundations/formatting.h"
#include "core/foundations/settings_view.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_log.h"
#include "core/host/host_debugger.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/tape/tape_deck.h"

namespace {

// Gives the expression evaluator its view of the host. The machine and the tape deck are asked for
// at each call instead of being kept, so a machine replaced between two evaluations is picked up.
// Only the two references are stored, which matters because the debugger passed in is still under
// construction at that point.
class HostEvalOwner final : public DebuggerEvalOwner {
 public:
  HostEvalOwner(MachineHost& host, HostDebugger& debugger) : m_host(host), m_debugger(debugger) {}

  Machine* GetEvalMachine() override { return m_host.GetMachine(); }
  SymbolCollection* GetEvalSymbols() override { return &m_debugger.GetSymbols(); }

  int32_t GetBorderColour() override {
    const Machine* machine = m_host.GetMachine();
    // -1 stands for no machine.
    return machine ? machine->GetBorderColour() : -1;
  }

  bool GetTapeState(int64_t& blockPlusOne, int32_t& status) override {
    const TapeDeck* deck = m_host.GetTapeDeck();
    // Without a deck the two outputs stay untouched and false tells the evaluator so.
    if (!deck) return false;
    blockPlusOne = static_cast<int64_t>(deck->GetDisplayBlockNumber());
    status = static_cast<int32_t>(deck->GetStatus());
    return true;
  }

  // No ZX Printer is emulated by this build's peripherals.
  bool GetPrinterState(int32_t&, int32_t&, int32_t&) override { return false; }

 private:
  MachineHost& m_host;
  HostDebugger& m_debugger;
};

}  // namespace

// The evaluator is built from the dereferenced owner, so m_evalOwner has to be declared before
// m_evaluator in the class: members are initialised in declaration order, whatever the order
// written here.
HostDebugger::HostDebugger(MachineHost& host)
    : m_host(host),
      m_resolveInHex(host.GetSettings().DebuggerResolveInHex),
      m_evalOwner(std::make_unique<HostEvalOwner>(host, *this)),
      m_evaluator(std::make_unique<DebuggerEvalExpr>(*m_evalOwner)),
      m_symbols(std::make_unique<SymbolCollection>(host, host.GetSettings())) {}

HostDebugger::~HostDebugger() = default;

// Releases the users before what they use: the evaluator refers to the owner, and the owner hands
// out the symbols. Afterwards ClearProgramSymbols, LoadCompanionSymbols, GetEvaluatorStatusText
// and FormatWatch find null pointers and test for them.
void HostDebugger::Close() {
  m_evaluator.reset();
  m_evalOwner.reset();
  m_symbols.reset();
}

// ---- Symbols ------------------------------------------------------------------

void HostDebugger::ClearProgramSymbols() {
  if (m_symbols) m_symbols->ClearSlot(SymbolCollection::kProgramSlot);
}

void HostDebugger::ReloadRomSymbols(uint8_t romKind) {
  // ROM kinds double as symbol slot numbers; the program's slot and anything above it is not a
  // ROM.
  if (romKind >= SymbolCollection::kProgramSlot) return;
  // Whether the ROM now in the machine has symbols, and whether any exist.
  auto state = [this]() {
    // With no machine, or no particular ROM in slot 0, the pair describes the program's slot,
    // which this reload leaves alone. Then just the second half, whether any symbols exist, can
    // differ.
    uint8_t slot = SymbolCollection::kProgramSlot;
    const Machine* machine = m_host.GetMachine();
    if (machine && machine->Memory().GetSlotROMPage(0) != ROMType::any) {
      slot = static_cast<uint8_t>(machine->Memory().GetSlotROMPage(0));
    }
    const SymbolCollection::SymbolSlot* current =
        slot < SymbolCollection::kSlotCount ? &m_symbols->GetSlot(slot) : nullptr;
    const bool romHas = current && current->reader && current->reader->GetSymbolCount() > 0;
    return std::make_pair(romHas, m_symbols->HasSymbols());
  };
  // Taken before the slot is cleared, to compare with the state after loading. Both halves are yes
  // or no, so a ROM going from 100 symbols to 120 gives the same pair twice and no notification.
  const auto before = state();
  m_symbols->ClearSlot(romKind);
  const MachineSettings& config = m_host.GetSettings();
  // The slot has been cleared by now, so with automatic loading off, or no settings entry for this
  // ROM, it stays empty.
  if (config.DebuggerAutoLoadROMSymbols && romKind < config.rom_slots.size()) {
    const RomSlotSettings& rom = config.rom_slots[romKind];
    const auto type = static_cast<AssemblerImportType>(rom.symbol_file_type);
    if (rom.use_symbol_file && !rom.symbol_file.empty()) {
      (void)m_symbols->LoadSymbols(romKind, type, rom.symbol_file);
    }
    if (rom.use_listing_file && !rom.listing_file.empty()) {
      (void)m_symbols->LoadListing(romKind, type, rom.listing_file);
    }
  }
  if (state() != before) m_host.NotifyObservers(ObserverEvent::RomSymbolsChanged, 0);
}

// The old program's symbols go first, before any test can return, so they cannot linger beside a
// new program that has no companions or is of another source kind.
void HostDebugger::LoadCompanionSymbols(const std::shared_ptr<DataSource>& source) {
  ClearProgramSymbols();
  if (!m_loadCompanionSymbols || !source || !m_symbols) return;
  const DataSourceKind kind = source->GetKind();
  if (kind != DataSourceKind::File && kind != DataSourceKind::ArchiveMember) return;

  // The companion of an archive member is the member of the same bare name
  // in the same archive; of a plain file, the file beside it.
  auto companion = [&](const char* extension) {
    // For example games/demo.tap gives games/demo.sym and games/demo.lst.
    if (kind == DataSourceKind::File) {
      std::filesystem::path path = source->GetPath();
      return path.replace_extension(extension);
    }
    // Folders inside the archive are dropped: member tapes/demo.tap looks for demo.sym directly
    // behind the archive's separator.
    std::filesystem::path name = std::filesystem::path(source->GetMember()).filename();
    name.replace_extension(extension);
    std::string archive = source->GetPath().string();
    // The source's path may already carry a member part. It is cut off so that the companion's
    // name takes its place; a split of 0 or less keeps the path whole.
    const std::ptrdiff_t split = ArchiveMemberSplit(archive);
    if (split > 0) archive.resize(static_cast<std::size_t>(split));
    AppendArchiveSeparator(archive);
    return std::filesystem::path(archive + name.string());
  };

  const MachineSettings& config = m_host.GetSettings();
  const auto type = static_cast<AssemblerImportType>(config.DebuggerAssemblerType);
  // A missing or unreadable file just leaves the slot empty.
  if (config.DebuggerAutoLoadSymbols) {
    (void)m_symbols->LoadSymbols(SymbolCollection::kProgramSlot, type, companion(".sym"));
  }
  if (config.DebuggerAutoLoadSource) {
    (void)m_symbols->LoadListing(SymbolCollection::kProgramSlot, type, companion(".lst"));
  }
}


// ---- Registers -------------------------------------------------------------

uint16_t HostDebugger::GetRegister(uint32_t id) const {
  // The range is tested on the full 32 bits, before the cast to 8 bits below could turn 256 into
  // register 0.
  if (id >= kZ80RegisterCount) return 0;
  return GetZ80Register(m_host.GetMachine(), static_cast<uint8_t>(id));
}

void HostDebugger::SetRegister(uint32_t id, uint16_t value) {
  // An unknown number is ignored, where GetRegister answers 0.
  if (id >= kZ80RegisterCount) return;
  SetZ80Register(m_host.GetMachine(), static_cast<uint8_t>(id), value);
}

void HostDebugger::GetRegisters(Z80Registers& out) const {
  for (uint32_t id = 0; id < kZ80RegisterCount; ++id) out.values[id] = GetRegister(id);
}

// ---- Branch conditions -------------------------------------------------------

std::string HostDebugger::GetBranchCondition(const PageDescriptor& where, bool taken) const {
  Machine* machine = m_host.GetMachine();
  if (!machine) return {};
  PageDescriptor at = where;
  // PeekMemory works on a local copy, which keeps the caller's descriptor as it was.
  const uint8_t opcode = machine->Memory().PeekMemory(at);
  // The condition of each kind when taken, then when not taken.
  const char* yes = nullptr;
  const char* no = nullptr;
  // Each case groups the relative jump, return, jump and call that share one flag: 0x28 is JR Z,
  // 0xC8 RET Z, 0xCA JP Z and 0xCC CALL Z, so all four give "@z" when taken and "@nz" when not.
  // Parity and sign have no relative jump, hence three opcodes there. Anything else gives an empty
  // condition.
  switch (opcode) {
    // B = 0 counts as taken, since the decrement wraps it to 255.
    case 0x10: yes = "b != 1"; no = "b == 1"; break;  // B before DJNZ decrements it
    case 0x20: case 0xC0: case 0xC2: case 0xC4: yes = "@nz"; no = "@z"; break;
    case 0x28: case 0xC8: case 0xCA: case 0xCC: yes = "@z"; no = "@nz"; break;
    case 0x30: case 0xD0: case 0xD2: case 0xD4: yes = "@nc"; no = "@c"; break;
    case 0x38: case 0xD8: case 0xDA: case 0xDC: yes = "@c"; no = "@nc"; break;
    case 0xE0: case 0xE2: case 0xE4: yes = "@po"; no = "@pe"; break;
    case 0xE8: case 0xEA: case 0xEC: yes = "@pe"; no = "@po"; break;
    case 0xF0: case 0xF2: case 0xF4: yes = "@p"; no = "@m"; break;
    case 0xF8: case 0xFA: case 0xFC: yes = "@m"; no = "@p"; break;
    default: return {};
  }
  return taken ? yes : no;
}

// ---- Step timing -------------------------------------------------------------

void HostDebugger::ClearStepTimes() {
  // Forgets the recorded times and also disarms, so a pause that follows records nothing until a
  // new step is started.
  m_stepTimes.clear();
  m_stepStartTStates = 0;
  m_stepTimingArmed = false;
  m_stepStartLocation = PageDescriptor{};
  m_lastStepDuration = 0;
}

// Notes where and when a step begins; RecordStepTime takes the difference at the pause. The last
// duration is zeroed even without a machine, so no old figure stays on show.
void HostDebugger::StartStepTiming() {
  m_lastStepDuration = 0;
  Machine* machine = m_host.GetMachine();
  if (!machine) return;
  const uint16_t pc = machine->GetZ80().PC;
  // Memory is mapped in slots of 1024 bytes: address 0x8000 lies in slot 32.
  const uint32_t slot = static_cast<uint32_t>(pc) >> 10;
  // The place is kept now because PC will have moved on by the time the duration is known.
  m_stepStartLocation = PageDescriptor{pc, machine->Memory().GetSlotRAMPage(slot), machine->Memory().GetSlotROMPage(slot)};
  m_stepStartTStates = machine->GetTotalTStates();
  m_stepTimingArmed = true;
}

void HostDebugger::RecordStepTime() {
  // With the display switched off, the whole table is dropped at the next recording, not just left
  // unshown.
  if (!m_host.GetSettings().DebuggerShowSingleStepTimes) {
    ClearStepTimes();
    return;
  }
  Machine* machine = m_host.GetMachine();
  if (!m_stepTimingArmed || !m_host.IsPaused() || !machine) {
    // Resets the figure of the latest step but keeps the times recorded earlier for other places.
    m_lastStepDuration = 0;
    return;
  }
  // The timing stays armed: every later pause measures from the same start
  // until something disarms it.
  m_lastStepDuration =
      static_cast<uint32_t>(machine->GetTotalTStates() - m_stepStartTStates);
  // One entry per place: stepping the same instruction again overwrites its earlier time.
  m_stepTimes[StepTimeKey(m_stepStartLocation)] = m_lastStepDuration;
}

// ---- Run to and step over ------------------------------------------------------

void HostDebugger::RunTo(const PageDescriptor& target) {
  // Sets a one-shot, hidden breakpoint at the target and lets the machine run. The breakpoint has
  // to be in place before the pause is lifted, or the target could be passed unnoticed. StepOver
  // ends in this call too.
  Machine* machine = m_host.GetMachine();
  if (!machine) return;
  // A run-to breakpoint that was never hit would otherwise stay behind,
  // hidden, and stop the machine later at a place nobody chose.
  RemoveRunToBreakpoint();

  Breakpoint breakpoint;
  breakpoint.address = target.address;
  breakpoint.ramPage = target.ramPage;
  breakpoint.rom = target.rom;
  breakpoint.oneShot = true;
  breakpoint.hidden = true;
  // The number is kept so that RemoveRunToBreakpoint can take back a breakpoint that was not
  // reached.
  m_runToBreakpointId = static_cast<int32_t>(machine->Breakpoints().AddBreakpoint(breakpoint));

  (void)m_host.SetPaused(false);
}

void HostDebugger::RemoveRunToBreakpoint() {
  // The machine deletes the breakpoint itself when it is hit; then only the
  // id is left to forget.
  Machine* machine = m_host.GetMachine();
  // Number 0 means none is set. When the machine has already deleted the breakpoint, removal
  // reports false and the mask needs no update from here.
  if (m_runToBreakpointId != 0 && machine &&
      machine->Breakpoints().RemoveBreakpoint(static_cast<uint32_t>(m_runToBreakpointId))) {
    machine->Breakpoints().UpdateBreakpointMask();
  }
  m_runToBreakpointId = 0;
}

namespace {

// The instructions that StepOver runs through as one step.
bool IsSteppedOver(uint8_t opcode, uint8_t next) {
  // These either loop in place, wait, or call something expected to return, so the instruction
  // behind them is a sensible place to stop. Plain jumps and returns are left out because control
  // may not come back there.
  switch (opcode) {
    case 0x10:  // DJNZ
    case 0x76:  // HALT
    case 0xCD:  // CALL nn
    case 0xC4: case 0xCC: case 0xD4: case 0xDC:
    case 0xE4: case 0xEC: case 0xF4: case 0xFC:  // CALL cc,nn
    case 0xC7: case 0xCF: case 0xD7: case 0xDF:
    case 0xE7: case 0xEF: case 0xF7: case 0xFF:  // RST
      return true;
    case 0xED:  // LDIR CPIR INIR OTIR, LDDR CPDR INDR OTDR
      // Just the repeating forms: ED B0 (LDIR) is run through, while ED A0 (LDI) copies one byte
      // and is single-stepped.
      return (next >= 0xB0 && next <= 0xB3) || (next >= 0xB8 && next <= 0xBB);
    default:
      return false;
  }
}

// The address with the RAM page and ROM mapped there now.
PageDescriptor MappedLocation(const Machine& machine, uint16_t address) {
  const uint32_t slot = static_cast<uint32_t>(address) >> 10;
  return PageDescriptor{address, machine.Memory().GetSlotRAMPage(slot), machine.Memory().GetSlotROMPage(slot)};
}

}  // namespace

// Ordinary instructions go to the host's single step. For the rest it finds the instruction's
// length, arms the timing and runs to the address behind it, so a whole subroutine or loop counts
// as one step.
void HostDebugger::StepOver() {
  if (!m_host.GetMachine()) return;
  Machine& machine = *m_host.GetMachine();
  const uint16_t pc = machine.GetZ80().PC;
  const uint8_t opcode = machine.ReadByte(pc);
  // The cast wraps the address: behind 0xFFFF comes 0x0000.
  const uint8_t next = machine.ReadByte(static_cast<uint16_t>(pc + 1));
  if (!IsSteppedOver(opcode, next)) {
    m_host.SingleStep();
    return;
  }

  // Created at the first step that needs it and kept for later ones.
  if (!m_disassembler) m_disassembler = std::make_unique<DisassemblerWrapper>(m_host);
  DisassemblerWrapper& disassembler = *m_disassembler;
  disassembler.SetPage(PageDescriptor{pc, RAMPage::any, ROMType::any});
  KorridanContext& context = disassembler.GetContext();
  // The context belongs to the kept disassembler, so the flags added for this one instruction are
  // taken out again afterwards.
  const uint32_t savedFlags = context.flags;
  context.flags |= KORRIDAN_SINGLE | KORRIDAN_NO_LINE_STEP;
  // Equal start and end, with the single-instruction flag, confine the run to the instruction at
  // PC.
  context.start = context.end = pc;
  // One byte is the fallback when the disassembler gives no length. It is the true length of HALT
  // and the RSTs.
  int length = 1;
  if (Korridan_Disassemble(&context) == KORRIDAN_OK && context.bytesRead > 0) {
    length = context.bytesRead;
  }
  context.flags = savedFlags;

  // CALL at 0x8000 is three bytes long and gives 0x8003. The pages are those mapped now, before
  // the instruction has run.
  const PageDescriptor back = MappedLocation(machine, static_cast<uint16_t>(pc + length));

  // Same arming as StartStepTiming. It has to precede RunTo, which sets the machine going, so that
  // the recorded time covers everything run through.
  m_lastStepDuration = 0;
  m_stepStartLocation = MappedLocation(machine, pc);
  m_stepStartTStates = machine.GetTotalTStates();
  m_stepTimingArmed = true;

  RunTo(back);
}

// The packed form includes the pages as well as the address, so code at one address in two RAM
// pages has separate times.
uint32_t HostDebugger::StepTimeKey(const PageDescriptor& where) { return where.Packed(); }

// ---- Evaluator status and display options ------------------------------------------

std::string HostDebugger::GetEvaluatorStatusText() const {
  // After Close there is no evaluator and the text is empty.
  if (!m_evaluator) return {};
  return utils::Evaluator::ResultToString(m_evaluator->LastResult());
}

// The two switches are the user's commands: the host's value takes the new
// state and the program's stored setting, which the windows draw from and
// the database keeps, is written back (that key alone).
void HostDebugger::SetResolveInHex(bool on) {
  Config::Get().DebuggerResolveInHex = on;
  if (on != m_host.GetSettings().DebuggerResolveInHex) {
    // ApplySettings takes a whole set of settings, so a copy with this one value changed is
    // passed.
    MachineSettings changed = m_host.GetSettings();
    changed.DebuggerResolveInHex = on;
    m_host.ApplySettings(changed);
  }
  // This copy of the switch is compared on its own. Settings applied elsewhere may already hold
  // the new value while m_resolveInHex still has the old one, and the observers must then be told
  // all the same.
  if (on == m_resolveInHex) return;
  m_resolveInHex = on;
  m_host.NotifyObservers(ObserverEvent::DebuggerDisplayOptionChanged, 0);
}

void HostDebugger::SetShowFullAddress(bool on) {
  Config::Get().DebuggerShowFullAddress = on;
  // There is no second copy of this switch, so the host's setting alone decides both the update
  // and the notification.
  if (on == m_host.GetSettings().DebuggerShowFullAddress) return;
  MachineSettings changed = m_host.GetSettings();
  changed.DebuggerShowFullAddress = on;
  m_host.ApplySettings(changed);
  m_host.NotifyObservers(ObserverEvent::DebuggerDisplayOptionChanged, 0);
}

// ---- Code profiler ---------------------------------------------------------------

uint64_t HostDebugger::ProfileCode(uint16_t first, uint16_t last, uint16_t startPc) {
  // Runs the machine from startPc until PC leaves the range first to last, and returns the
  // T-states that took. It returns only when the run is over, driving the host's updates itself. 0
  // means no machine or a timeout.
  if (!m_host.GetMachine()) return 0;
  const MachineSettings& config = m_host.GetSettings();

  // Stops at the first instruction outside the range.
  Breakpoint breakpoint;
  breakpoint.type = MachineBreakpoints::bp_condition;
  breakpoint.oneShot = true;
  breakpoint.hidden = true;
  breakpoint.showMessage = false;
  // Both ends belong to the range: 32768 and 32800 give "pc<32768||pc>32800", which an instruction
  // at 32800 does not yet meet.
  breakpoint.condition = "pc<" + std::to_string(first) + "||pc>" + std::to_string(last);
  if (config.AssemblerLogLevel != 0) {
    LogHost(MessageStyle::info,
            "Asm profiler: adding breakpoint with condition: " + breakpoint.condition);
  }
  const uint32_t id = m_host.GetMachine()->Breakpoints().AddBreakpoint(breakpoint);

  if (config.AssemblerLogLevel != 0) {
    LogHost(MessageStyle::info, "Asm profiler: setting PC to " + utils::HexWord(startPc));
  }
  velvz80::Z80* z80 = &m_host.GetMachine()->GetZ80();
  z80->PC = startPc;
  // Maskable interrupts are held off during the run. A handler would lie outside the range, so the
  // first interrupt would end the measurement early. The old states are put back below.
  const uint8_t iff1 = z80->IFF1;
  const uint8_t iff2 = z80->IFF2;
  z80->IFF1 = z80->IFF2 = 0;
  (void)m_host.SetPaused(false);

  const uint64_t started = m_host.GetMachine()->GetTotalTStates();
  bool timedOut = false;
  // The limit is tested before the update, so exactly kProfileTickLimit updates run before it
  // gives up.
  for (int32_t ticks = 0;; ++ticks) {
    // Any pause ends the run, whether or not the profiler's own breakpoint caused it.
    if (m_host.IsPaused() || !m_host.GetMachine()) break;
    if (ticks == kProfileTickLimit) {
      LogHost(MessageStyle::warning,
              "Asm profiler: timed out after failing to stop execution after running for " +
                  std::to_string(kProfileTickLimit) +
                  " frames. An elapsed ts count of 0 will be returned.");
      if (config.DebuggerLogLevel != 0) m_host.GetMachine()->StateDump().LogBreakpoints();
      timedOut = true;
      break;
    }
    m_host.UpdateNow();
  }
  // A tick may have replaced the machine (a script, a recording).
  if (!m_host.GetMachine()) return 0;

  // Fetched again because the pointer from before the loop would dangle if the machine was
  // replaced. Writing the saved states back also overrides an EI or DI executed by the profiled
  // code.
  z80 = &m_host.GetMachine()->GetZ80();
  z80->IFF1 = iff1;
  z80->IFF2 = iff2;
  if (!timedOut && config.AssemblerLogLevel != 0) {
    LogHost(MessageStyle::info, "Asm profiler: PC after executing: " + utils::HexWord(z80->PC));
  }
  // A hit has normally deleted the one-shot breakpoint already. It is still there after a timeout
  // or a pause for another reason.
  if (id != 0 && m_host.GetMachine()->Breakpoints().RemoveBreakpoint(id)) m_host.GetMachine()->Breakpoints().UpdateBreakpointMask();
  return timedOut ? 0 : m_host.GetMachine()->GetTotalTStates() - started;
}

// ---- Watches -------------------------------------------------------------------

namespace {

// What the formatters of a watch ask for.
struct WatchFormat {
  // Radix and element type are independent and combine: "hl,w4,x" shows four words in hex from the
  // address in HL. Within each group the last letter given wins.
  enum class Radix { none, hex, decimal, signedDecimal, binary };
  Radix radix = Radix::none;
  char type = 0;  // the last element or text letter; 0 the value itself
  bool textMode = false;
  int64_t valueLimit = -1;  // -1 none
  uint32_t count = 10;
  bool native = false;  // the model's own character set
};

constexpr uint32_t kMaxWatchElements = 100;

// The count of a formatter longer than one letter: the decimal digits after
// the letter, 1 to 100; none, zero or a number beyond 64 bits give 10.
uint32_t WatchCount(std::string_view formatter) {
  // Reads digits from the second character and stops at the first non-digit: "b12x" gives 12, "b0"
  // gives 10 and "b250" gives 100.
  uint64_t number = 0;
  bool any = false;
  for (std::size_t i = 1; i < formatter.size(); ++i) {
    const char c = formatter[i];
    if (c < '0' || c > '9') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication, so the number itself cannot wrap round to a small count.
    if (number > (UINT64_MAX - digit) / 10) return 10;
    number = number * 10 + digit;
    any = true;
  }
  if (!any || number == 0) return 10;
  return number > kMaxWatchElements ? kMaxWatchElements : static_cast<uint32_t>(number);
}

// False for a letter in none of the groups.
bool ReadWatchFormatter(std::string_view formatter, WatchFormat& format) {
  // The formatter must not be empty; FormatWatch refuses empty pieces before it calls this.
  char letter = formatter[0];
  if (letter >= 'A' && letter <= 'Z') {
    letter = static_cast<char>(letter - 'A' + 'a');
    // A capital in any formatter sets this for the whole watch, but just the text output looks at
    // it.
    format.native = true;
  }
  switch (letter) {
    case 'x': format.radix = WatchFormat::Radix::hex; break;
    case 'd': format.radix = WatchFormat::Radix::decimal; break;
    case 'n': format.radix = WatchFormat::Radix::signedDecimal; break;
    case 'i': format.radix = WatchFormat::Radix::binary; break;
    case 'b': case 'w': case 't': case 'q': case 'f': format.type = letter; break;
    case 'a':
      // Has no value limit; FormatWatch simply takes the low 16 bits as the address.
      format.type = letter;
      format.textMode = true;
      break;
    case 'c':
      format.type = letter;
      format.textMode = true;
      // This letter shows the value itself as a character, so it must fit a byte.
      format.valueLimit = 255;
      break;
    case 's': case 'z': case 'e': case 'h': case 'v':
      format.type = letter;
      format.textMode = true;
      // For these letters the value is an address, so it must fit 16 bits.
      format.valueLimit = 65535;
      break;
    default:
      return false;
  }
  if (formatter.size() > 1) format.count = WatchCount(formatter);
  return true;
}

std::string SignedText(int64_t value) { return std::to_string(value); }

// One element of `size` bytes (low byte first) as the radix asks; without a
// radix in the program's number base, as the bytes and words are.
std::string FormatWatchElement(char type, WatchFormat::Radix radix, uint64_t value,
                               const std::vector<uint8_t>& bytes) {
  using Radix = WatchFormat::Radix;
  // A float takes its five bytes directly, since the assembled value carries just the first four.
  if (type == 'f') return ZXFloatToDouble(memview(bytes));
  const uint32_t bits = type == 'b' ? 8 : type == 'w' ? 16 : type == 't' ? 24 : 32;
  switch (radix) {
    case Radix::hex:
      switch (type) {
        case 'b': return utils::HexByte(static_cast<uint8_t>(value));
        case 'w': return utils::HexWord(static_cast<uint16_t>(value));
        case 't': return utils::HexAddress24(static_cast<uint32_t>(value));
        default: return utils::HexDword(static_cast<uint32_t>(value));
      }
    case Radix::decimal:
      return std::to_string(value);
    case Radix::signedDecimal:
      // The cast to the signed type of the element's own width brings out the sign: word 0xFFFE
      // gives -2, byte 0xFF gives -1.
      switch (type) {
        case 'b': return SignedText(static_cast<int8_t>(value));
        case 'w': return SignedText(static_cast<int16_t>(value));
        case 't': return std::to_string(value);  // not sign-extended
        default: return SignedText(static_cast<int32_t>(value));
      }
    case Radix::binary:
      return utils::ToBinaryStringPrefixed(value, bits);
    case Radix::none:
      break;
  }
  switch (type) {
    case 'b': return FormatByte(static_cast<uint8_t>(value));
    case 'w': return FormatWord(static_cast<uint16_t>(value));
    case 't':
      // Three-byte values ask for the program's number base here, as the other sizes leave that to
      // their own formatter.
      return utils::DebuggerResolveInHex() ? utils::HexAddress24(static_cast<uint32_t>(value))
                                                : std::to_string(value);
    default: return FormatDword(static_cast<uint32_t>(value));
  }
}

}  // namespace

// Evaluates "expression,formatter,..." and writes the result as text. On false, text holds the
// reason in place of a value. The output value is written as soon as evaluation succeeds, so it is
// set even when the range test then refuses the watch.
bool HostDebugger::FormatWatch(const std::string& watch, int64_t& value, std::string& text) {
  text.clear();
  // The pieces are views into the watch string, so they are valid only as long as it is. A comma
  // inside quotes does not split.
  std::vector<std::string_view> parts;
  utils::SplitOutsideQuotes(watch, parts, ',');
  // An emptied watch has no piece at all to evaluate.
  if (watch.find_first_not_of(" \t") == std::string::npos) {
    text = "<watch no expression>";
    return false;
  }
  // Covers the expression as well as the formatters, so the code below can rely on each piece
  // having a first character.
  for (std::string_view part : parts) {
    if (part.empty()) {
      text = "<missing watch parameter/formatter>";
      return false;
    }
  }

  WatchFormat format;
  // Formatters are read in order into one format, and are checked before the expression is
  // evaluated.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (!ReadWatchFormatter(parts[i], format)) {
      text = "<bad watch format>";
      return false;
    }
  }

  int64_t result = 0;
  if (!m_evaluator || !m_evaluator->Evaluate(parts[0], result)) {
    // With the evaluator gone after Close, the watch reports an unknown symbol.
    text = m_evaluator ? utils::Evaluator::ResultToString(m_evaluator->LastResult())
                       : utils::Evaluator::ResultToString(utils::Evaluator::Result::unknown_symbol);
    return false;
  }
  value = result;

  // For example "300,c" is refused, and so is "-1,s". Without a limit, larger and negative results
  // pass.
  if (format.valueLimit >= 0 && (result < 0 || result > format.valueLimit)) {
    text = "<watch expression result out of range>";
    return false;
  }

  const Machine* machine = m_host.GetMachine();
  // Keeps the low 16 bits: a result of 65541 reads from address 5.
  const uint16_t address = static_cast<uint16_t>(result);
  auto byteAt = [machine](uint32_t at) -> uint8_t {
    // Addresses wrap from 0xFFFF to 0, and without a machine each byte reads as 0xFF.
    return machine ? machine->ReadByte(static_cast<uint16_t>(at)) : 0xFF;
  };

  // A plain dump, two digits a byte with nothing between: bytes 0x3E and 0x01 give "3E01".
  if (format.textMode && format.type == 'a') {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (uint32_t k = 0; k < format.count; ++k) {
      const uint8_t b = byteAt(address + k);
      text += kDigits[b >> 4];
      text += kDigits[b & 0x0F];
    }
    return true;
  }

  if (format.textMode && format.type != 0 &&
      std::string_view("cszehv").find(format.type) != std::string_view::npos) {
    std::vector<uint8_t> bytes;
    switch (format.type) {
      case 'c': bytes.push_back(static_cast<uint8_t>(result)); break;
      case 's':
        // Takes exactly the count asked for, whatever the bytes are.
        for (uint32_t k = 0; k < format.count; ++k) bytes.push_back(byteAt(address + k));
        break;
      case 'v':
        if (machine) {
          bytes = machine->Memory().ReadBit7TerminatedString(address);
        } else {
          bytes.push_back(0x7F);  // 0xFF without its bit 7 ends at once
        }
        break;
      default: {
        // Each of the three remaining letters has its own end byte, which is left out of the text.
        // The count plays no part here: without an end byte the scan gives up after
        // kMaxWatchElements bytes.
        const uint8_t end = format.type == 'z' ? 0x00 : format.type == 'e' ? 0x80 : 0x76;
        for (uint32_t k = 0; k < kMaxWatchElements; ++k) {
          const uint8_t b = byteAt(address + k);
          if (b == end) break;
          bytes.push_back(b);
        }
        break;
      }
    }
    if (format.native) {
      // The table depends on the machine's model. With no machine or no table for the model, the
      // text says so, yet the watch still counts as formatted.
      const CharacterTable* table = machine ? GetCharacterTable(static_cast<Model>(machine->GetModel())) : nullptr;
      text = table ? ZXBytesToText(*table, memview(bytes)) : "<not supported>";
    } else {
      text = ZXBytesToEscapedText(memview(bytes));
    }
    return true;
  }

  if (format.textMode) return true;  // a text letter followed by an element letter: no text

  if (format.type != 0) {
    const uint32_t size = format.type == 'b'   ? 1
                          : format.type == 'w' ? 2
                          : format.type == 't' ? 3
                          : format.type == 'q' ? 4
                                               : 5;
    std::vector<uint8_t> bytes(size);
    for (uint32_t k = 0; k < format.count; ++k) {
      uint64_t element = 0;
      for (uint32_t j = 0; j < size; ++j) {
        // Elements follow each other without gaps: with words, element 2 starts four bytes behind
        // the address.
        bytes[j] = byteAt(address + k * size + j);
        // Low byte first, so 0x34 then 0x12 gives 0x1234. The fifth byte of a float stays out of
        // the integer and is kept in bytes.
        if (j < 4) element |= static_cast<uint64_t>(bytes[j]) << (8 * j);
      }
      if (k != 0) text += ", ";
      text += FormatWatchElement(format.type, format.radix, element, bytes);
    }
    return true;
  }

  // Apart from the signed radix, the value is shown as unsigned 64 bits: -1 in decimal reads
  // 18446744073709551615, while the signed form gives -1.
  const uint64_t raw = static_cast<uint64_t>(result);
  switch (format.radix) {
    case WatchFormat::Radix::signedDecimal: text = std::to_string(result); break;
    case WatchFormat::Radix::hex: text = utils::ToBase(raw, 16); break;
    case WatchFormat::Radix::decimal: text = utils::ToBase(raw, 10); break;
    case WatchFormat::Radix::binary: text = utils::ToBase(raw, 2); break;
    case WatchFormat::Radix::none: text = FormatNumber(raw); break;
  }
  return true;
}
