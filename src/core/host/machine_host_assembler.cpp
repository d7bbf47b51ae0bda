// The host's assembler integration: assembling a source and putting the
// result to work in a machine (memory, registers, SAVESNAP snapshots,
// SAVETAP tape, BREAK breakpoints and their side files), timing assembled
// code, loading assembler sources and POK trainer files, the symbol files
// beside a loaded program, and the user's editor after a failed assembly.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "core/basic/basic_generator.h"
#include "core/basic/basic_tokeniser.h"
#include "core/basic/character_table.h"
#include "core/database/config.h"
#include "core/devtools/asm_assembler.h"
#include "core/devtools/symbol_collection.h"
#include "core/devtools/symbol_reader.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/data_source.h"
#include "core/foundations/file_utils.h"
#include "core/foundations/formatting.h"
#include "core/foundations/text_utils.h"
#include "core/foundations/velvy_log.h"
#include "core/host/host_log.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/snapshot/poke_manager.h"
#include "core/snapshot/snapshot_auxiliary.h"
#include "core/tape/tape_deck.h"
#include "platform/process_launch.h"

namespace {

// LogHost takes these as plain integers, and LogBreakDirectiveError passes a cast MessageStyle
// through the same parameter, so the two numberings have to stay in step.
constexpr int32_t kNotice = 0;
constexpr int32_t kWarning = 1;
constexpr int32_t kFailure = 2;
// Assembler log levels: Normal dumps the state, Verbose adds the forward
// references and verbose logging.
constexpr int32_t kLogNormal = 2;
// LoadAssemblerSource also turns on the request's verbose flag from this level up, which makes the
// memory transfer log its machine and register changes.
constexpr int32_t kAssemblerLogVerbose = 3;
// Ticks the profiler runs before it gives up.
constexpr uint32_t kProfilerTicks = 50;

void LogHost(int32_t severity, const std::string& text) {
  VelvyLog::Get().Log(severity, kHostTag + text);
}

// The BASIC services the assembler asks for when it meets TARGET and DEFNM.
class HostAssemblerServices final : public velvz80::AssemblerTargetServices {
 public:
  bool HasCharacterTable(Model model) override { return GetCharacterTable(model) != nullptr; }
  Status TokeniseText(Model model, const std::string& text, std::vector<uint8_t>& out) override {
    return TokeniseBASIC(text, out, model);
  }
  // The address comes from building a throwaway loader around an empty code view: the generator's
  // result is the answer and the program itself is dropped. Models other than the ZX80 and ZX81
  // have no such loader here and give nullopt.
  std::optional<uint16_t> LoaderCodeAddress(Model model) override {
    if (model != Model::zx80 && model != Model::zx81) return std::nullopt;
    BASICGenerator generator(GetCharacterTable(model), model);
    const memview none;
    // The ZX80 loader calls the code with PRINT USR, the ZX81 one with RAND
    // USR.
    return model == Model::zx80 ? generator.BuildZX80Program(none, 0)
                                : generator.BuildZX81Program(none, 1);
  }
};

// Seconds as "%f" writes them.
std::string SecondsText(float seconds) {
  // The largest float prints as 39 digits, a point and 6 decimals, so 64 bytes hold any finite
  // value with its sign and terminator.
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(seconds));
  return text;
}

// The assembler is handed a pointer to this object. Function-static storage keeps it valid for as
// long as any host's assembler may call it.
HostAssemblerServices& AssemblerServices() {
  static HostAssemblerServices services;  // stateless
  return services;
}

// The breakpoint type bits of each BREAK type, indexed by velvz80::BreakType.
constexpr uint32_t kBreakTypes[] = {
    0,                                                    // none
    MachineBreakpoints::bp_opcode_read,                              // HERE
    MachineBreakpoints::bp_opcode_read,                              // BRANCH
    MachineBreakpoints::bp_opcode_read,                              // NO_BRANCH
    MachineBreakpoints::bp_memory_read,                              // READ
    MachineBreakpoints::bp_memory_write,                             // WRITE
    MachineBreakpoints::bp_memory_read | MachineBreakpoints::bp_memory_write,   // READ_WRITE
    MachineBreakpoints::bp_port_read,                                // PORT_READ
    MachineBreakpoints::bp_port_write,                               // PORT_WRITE
    MachineBreakpoints::bp_port_read | MachineBreakpoints::bp_port_write,       // PORT_READ_WRITE
    MachineBreakpoints::bp_condition,                                // CONDITION
    MachineBreakpoints::bp_di_halt,                                  // DI_HALT
    MachineBreakpoints::bp_interrupt_taken,                          // INT_TAKEN
    MachineBreakpoints::bp_nmi_taken,                                // NMI_TAKEN
    MachineBreakpoints::bp_retriggered_interrupt,                    // INT_RETRIGGERED
};
// A type added to the end of BreakType without a row here stops the build. A type inserted in the
// middle passes this check if a row is added anywhere, so the row order has to be matched by hand.
static_assert(std::size(kBreakTypes) == static_cast<size_t>(velvz80::BreakType::intRetriggered) + 1);

// The address has to match in every case. After that, either both the RAM page and the ROM are the
// same, or the breakpoint was set for any page and any ROM and so covers whatever is paged in
// there.
bool IsOpcodeBreakpointAt(const Breakpoint& b, const PageDescriptor& where) {
  if ((b.type & 16u) == 0 || b.address != where.address) return false;
  const bool samePage = b.ramPage == where.ramPage && b.rom == where.rom;
  const bool anyPage = b.ramPage == RAMPage::any && b.rom == ROMType::any;
  return samePage || anyPage;
}

}  // namespace

// Deleting needs the complete Z80Assembler type, so the operator is defined where the assembler's
// header is included.
void HostPartDeleter::operator()(velvz80::Z80Assembler* assembler) const { delete assembler; }

// ---- Assembling --------------------------------------------------------------------------

void MachineHost::CreateAssembler() {
  // One assembler is created on first use and kept. Its results from the last run stay readable
  // afterwards, which the snapshot, breakpoint, profiler and editor methods below depend on.
  if (m_assembler) return;
  m_assembler.reset(new velvz80::Z80Assembler([](MessageStyle style, const std::string& text) {
    VelvyLog::Get().Log(static_cast<int32_t>(style), "[ASM ] " + text);
  }));
  m_assembler->SetTargetServices(&AssemblerServices());
}

// The order is assemble, copy to the machine, save snapshots, make the tape, then apply
// breakpoints. Each later step reads what the earlier ones left in m_assembler and m_machine, so
// they cannot be swapped freely.
Status MachineHost::Assemble(const velvz80::AssemblyRequest& given) {
  CreateAssembler();
  // Cleared before anything can fail, so the file lists and tape status never mix with those of
  // the previous assembly. The later steps only append to the lists.
  m_assemblyOutcome = AssemblyOutcome{};
  velvz80::AssemblyRequest request = given;
  // The host can only tighten the request: a caller's read-only flag is kept, and a preview or
  // read-only host adds its own. Read-only holds back snapshots, the tape and the breakpoint side
  // files, but the memory transfer into the machine still happens.
  if (!request.readOnly) request.readOnly = m_isPreview || m_readOnly ? 1 : 0;
  const bool readOnly = request.readOnly != 0;

  m_assembler->SetInterruptFlag(m_interrupt);
  Status result = m_assembler->Assemble(request);
  const MachineSettings& config = m_settings;
  // The dump comes before the status check so that a failed assembly can be inspected too.
  if (config.AssemblerLogLevel >= kLogNormal || request.trace) {
    m_assembler->DumpState(config.AssemblerLogLevel >= kAssemblerLogVerbose || request.trace);
  }
  // A source that does not assemble leaves here before the machine is touched, and no summary
  // message is shown for it.
  if (result != Status::ok) return result;

  velvz80::Z80Assembler& assembler = *m_assembler;
  const std::string display = request.source ? request.source->GetDisplayPath() : std::string();
  const std::string seconds = SecondsText(assembler.seconds);
  std::string message = "Assembled " + display + " successfully.\n" +
                        std::to_string(assembler.linesProcessed) + " lines processed in " +
                        seconds + " seconds.";
  // A very short run can measure as 0 seconds, and converting the resulting infinity to an integer
  // would be undefined. Otherwise 300 lines in 0.5 seconds give 600 lines/sec, with fractions cut
  // off.
  if (assembler.seconds != 0.0f) {
    const auto rate = static_cast<uint64_t>(static_cast<double>(assembler.linesProcessed) /
                                            static_cast<double>(assembler.seconds));
    message += " (" + std::to_string(rate) + " lines/sec)";
  }
  MessageStyle style = MessageStyle::info;

  // The three outcomes differ. An unsupported transfer only adds a note and leaves the result ok.
  // Any other failure is remembered in result while the tape is still attempted. Only a completed
  // transfer leads to snapshots, because they are taken from the machine's memory.
  const Status transferred = TransferAssemblerOutput(assembler.Request().target);
  if (transferred == Status::unsupported) {
    message += "\nThe current machine does not support assembler memory transfers";
  } else if (transferred != Status::ok) {
    message += "\nUnable to transfer assembled output to machine! (" +
               StatusToString(transferred) + ")";
    style = MessageStyle::warning;
    result = Status::post_assembler_error;
  } else if (!readOnly) {
    SaveSnapFromAssembler();
  }

  const AssembledProgram program = assembler.MakeProgram();
  // Having no machine is logged but does not change the result, unlike a tape that could not be
  // written, which ends the whole operation.
  if (!program.outputTape.empty() && !readOnly) {
    if (!m_machine) {
      LogHost(kFailure, "Unable to make tape image: have no machine!");
    } else {
      if (!program.endAddress && !program.saveTapAddress) {
        LogHost(kWarning, "No program start address has been specified for the tape image");
      }
      // The write failure text outlives the call that set it, so it is cleared first. Otherwise an
      // old cause could be reported for this tape.
      utils::ClearLastWriteFailure();
      const Status tape = m_machine->CreateTapeFromAssembledPages(program);
      m_assemblyOutcome.tapeStatus = tape;
      if (tape != Status::ok) {
        // A file that could not be written says why.
        const std::string& cause = utils::LastWriteFailure();
        LogHost(kFailure, "Unable to make tape image: " + utils::PathToUTF8(program.outputTape) +
                              " (" + (cause.empty() ? StatusToString(tape) : cause) + ")");
        AddMessageForUser(message, style, 0);
        // Returning here skips the BREAK directives, so the machine's breakpoints and the side
        // files stay as they were.
        return Status::post_assembler_error;
      }
      m_assemblyOutcome.filesGenerated.push_back(program.outputTape);
    }
  }

  // The transfer failure recorded earlier is returned only now, after the tape has had its chance.
  // Breakpoints are not applied to a machine that did not receive the code.
  if (result != Status::ok) {
    AddMessageForUser(message, style, 0);
    return result;
  }
  const Status breaks = ApplyBreakDirectives();
  if (breaks != Status::ok) {
    AddMessageForUser(message, style, 0);
    return breaks;
  }
  // Failures always show the message, while this setting can silence it on success. The note about
  // an unsupported transfer travels in the same message and is silenced with it.
  if (m_settings.AsmShowSuccessfulMessage) AddMessageForUser(message, style, 0);
  return Status::ok;
}

// Returns ok only once the bytes are in the machine. The target none falls back to the 48K
// Spectrum.
Status MachineHost::TransferAssemblerOutput(Model target) {
  velvz80::Z80Assembler& assembler = *m_assembler;
  const velvz80::AssemblyRequest& state = assembler.Request();
  const Model model = target == Model::none ? Model::spectrum_48k : target;
  const MemoryCopyMode mode = state.memCopyMode;
  const bool verbose = state.verbose || state.trace;

  // Outside fresh mode the existing machine is kept so that the output lands on top of its
  // contents. That holds only while the model matches: a different target replaces the machine,
  // and its old memory goes with it.
  if (mode == MemoryCopyMode::fresh || !m_machine || GetModel() != model) {
    if (verbose) {
      LogHost(kNotice, "  Creating a machine of " + ModelToString(model) +
                           " to take the assembler output. Current model: " +
                           ModelToString(GetModel()));
    }
    CreateMachine(model);
  }
  // CreateMachine's outcome is judged by whether a machine exists afterwards.
  if (!m_machine) return Status::error_creating_machine;
  // Read after any replacement, so the starting count belongs to the machine that will run the
  // code.
  m_assemblyOutcome.executionStartTStates = m_machine->GetTotalTStates();

  if (mode == MemoryCopyMode::fresh) {
    std::vector<uint8_t>& ram = m_machine->GetRAM();
    // Addresses the source does not assemble to must read as zero in fresh mode, whatever the new
    // machine put in its RAM.
    std::fill(ram.begin(), ram.end(), 0);
    for (const velvz80::RegisterRequest& entry : assembler.registerRequests) {
      if (verbose) {
        LogHost(kNotice, "  Setting register " + entry.name + " to " + utils::HexWord(entry.value));
      }
      const RegisterName* name = FindRegisterName(entry.name);
      // A name that is not in the register table is skipped without a message, and the remaining
      // requests are still applied.
      if (name == nullptr) continue;
      if (name->mask == 0xFFFF) {
        SetZ80Register(m_machine.get(), name->id, entry.value);
      } else {
        // A half keeps the other byte of its pair.
        const uint16_t old = GetZ80Register(m_machine.get(), name->id);
        // With mask 0xFF00 and shift 8, a value of 0x12 becomes 0x1200. An old pair value of
        // 0x3456 then keeps its low byte and ends as 0x1256. Bits of the value above the low byte
        // are dropped.
        const uint16_t placed = static_cast<uint16_t>((entry.value & 0xFF) << name->shift);
        SetZ80Register(m_machine.get(), name->id,
                       static_cast<uint16_t>((old & ~name->mask) | (placed & name->mask)));
      }
    }
  } else if (!assembler.registerRequests.empty()) {
    LogHost(kWarning, assembler.GetDirectiveName(velvz80::AsmDirective::setRegister) + " has been used but " +
                          assembler.GetDirectiveName(velvz80::AsmDirective::memCopyMode) +
                          " is in SPARSE or EXTENT mode, so will be unused.");
  }

  const AssembledProgram program = assembler.MakeProgram();
  const Status copied = m_machine->SetMemoryPages(program);
  if (copied != Status::ok) {
    // Unsupported stays quiet here because Assemble puts its own wording for it in the user's
    // message.
    if (copied != Status::unsupported) {
      LogHost(kNotice, "Cannot transfer assembled memory to a " + ModelToString(model) + ": " +
                           StatusToString(copied));
    }
    return copied;
  }
  NotifyObservers(ObserverEvent::MemoryEdited, 0);

  if (program.endAddress) {
    // END decides where execution begins. Without it PC is left alone, and only fresh mode warns,
    // since there the registers are otherwise just those of a new machine plus the requested
    // values.
    SetZ80Register(m_machine.get(), static_cast<uint8_t>(Z80RegisterId::pc), *program.endAddress);
  } else if (mode == MemoryCopyMode::fresh) {
    LogHost(kWarning, "No program start address specified (use the END directive to do this)");
  }
  m_debugger.LoadCompanionSymbols(state.source);
  return Status::ok;
}

// Writes each requested snapshot from the same memory, changing only PC between them. It expects
// the transfer to have succeeded, which Assemble ensures by calling it only then.
void MachineHost::SaveSnapFromAssembler() {
  const std::vector<SaveSnapRequest>& snapshots = m_assembler->Snapshots();
  if (snapshots.empty() || !m_machine) return;
  constexpr auto kPC = static_cast<uint8_t>(Z80RegisterId::pc);
  // Kept so that the live machine resumes at its own address once the snapshots are written.
  const uint16_t pc = GetZ80Register(m_machine.get(), kPC);
  const std::optional<uint16_t> end = m_assembler->MakeProgram().endAddress;
  for (const SaveSnapRequest& snapshot : snapshots) {
    // A snapshot's own address wins over END. With END at 0x8000, a snapshot asking for 0x9000 is
    // saved with PC at 0x9000, and a following one without an address is saved with PC at 0x8000.
    if (snapshot.startAddress) {
      SetZ80Register(m_machine.get(), kPC, *snapshot.startAddress);
    } else if (end) {
      SetZ80Register(m_machine.get(), kPC, *end);
    } else {
      LogHost(kWarning, "SAVESNAP: no start address specified with none specified with END either");
    }
    const Status saved = SaveFile(snapshot.path, false);
    if (saved == Status::ok) {
      m_assemblyOutcome.filesGenerated.push_back(snapshot.path);
    } else {
      // A snapshot that cannot be saved is only logged: the others are still tried and the
      // assembly's status is unaffected.
      LogHost(kFailure, "Unable to create SAVESNAP file: " + utils::PathToUTF8(snapshot.path) +
                            " (" + StatusToString(saved) + ")");
    }
    if (!m_machine) return;  // a writer never replaces the machine; be safe
  }
  SetZ80Register(m_machine.get(), kPC, pc);
}

Status MachineHost::ApplyBreakDirectives() {
  const velvz80::Z80Assembler& assembler = *m_assembler;
  const bool readOnly = assembler.Request().readOnly != 0;
  const bool useSideFiles = m_settings.UseAuxSnapshotFiles;
  // A set, so snapshots that share a side file path have it written or removed once. It stays
  // empty in read-only mode or when the setting is off, which turns both file loops below into
  // no-ops.
  std::set<std::filesystem::path> sideFiles;
  if (!readOnly && useSideFiles) {
    for (const SaveSnapRequest& snapshot : assembler.Snapshots()) {
      sideFiles.insert(GetAuxFilePath(snapshot.path));
    }
  }
  if (!m_machine) return Status::ok;

  Status result = Status::ok;
  const std::vector<velvz80::BreakDirective>& directives = assembler.breakDirectives;
  if (!directives.empty()) {
    if (!readOnly && !useSideFiles) {
      LogHost(kWarning,
              "The assembler BREAK directive has been used but 'Use auxiliary snapshot files' is "
              "turned off, so breakpoints won't persist.");
    }
    // Existing breakpoints are dropped only when the source has BREAK directives of its own.
    // Assembling a source without any leaves the user's breakpoints in place.
    m_machine->Breakpoints().DeleteAllBreakpoints();
    for (const velvz80::BreakDirective& directive : directives) {
      result = AddBreakDirectiveBreakpoint(directive);
      // The first bad directive ends the run. Those added before it stay in the machine, and
      // control falls through to the side file removal with the error still in result.
      if (result != Status::ok) break;
    }
    if (result == Status::ok) {
      bool anyEnabled = false;
      for (const Breakpoint& b : m_machine->Breakpoints().GetBreakpoints()) {
        // Hidden and disabled breakpoints do not count as a reason to write a side file.
        if (!b.hidden && b.enabled) anyEnabled = true;
      }
      if (anyEnabled) {
        for (const std::filesystem::path& path : sideFiles) {
          const Status saved = SnapshotAuxiliary::SaveToFile(path, *m_machine);
          if (saved == Status::ok) {
            m_assemblyOutcome.filesGenerated.push_back(path);
          } else {
            LogHost(kFailure, "Unable to save snapshot auxiliary file: " +
                                  utils::PathToUTF8(path) + ": " + StatusToString(saved));
          }
        }
      }
      // Leaves before the removal loop, which would otherwise delete the files just written.
      return Status::ok;
    }
  }

  for (const std::filesystem::path& path : sideFiles) {
    std::error_code error;
    // symlink_status looks at the link itself rather than its target, so a dangling link still
    // counts as present and is removed. The error_code overloads keep a filesystem problem from
    // throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) continue;
    if (std::filesystem::remove(path, error) && !error) {
      m_assemblyOutcome.filesRemoved.push_back(path);
    } else {
      LogHost(kFailure, "Unable to remove snapshot auxiliary file: " + utils::PathToUTF8(path));
    }
  }
  return result;
}

void MachineHost::LogBreakDirectiveError(const velvz80::BreakDirective& directive,
                                         const std::string& text, MessageStyle severity) {
  // Produces the usual compiler message shape, for example "game.asm(12) : Invalid BREAK LENGTH of
  // 0".
  LogHost(static_cast<int32_t>(severity), utils::PathToUTF8(directive.sourcePath) + "(" +
                                              std::to_string(directive.sourceLine) + ") : " + text);
}

// Turns one directive into one breakpoint. Common fields are copied first, then the kind decides
// the type and condition, and only the finished breakpoint is validated and added. HERE, BRANCH
// and NO_BRANCH keep the type that Breakpoint starts with.
Status MachineHost::AddBreakDirectiveBreakpoint(const velvz80::BreakDirective& directive) {
  if (!m_machine) return Status::ok;
  Breakpoint b;
  b.condition = directive.condition;
  b.text = directive.comment;
  b.address = directive.location.address;
  b.ramPage = directive.location.ramPage;
  b.rom = directive.location.rom;
  b.oneShot = directive.oneShot;
  if (directive.addressMask) b.mask = *directive.addressMask;
  b.locusPath = directive.sourcePath;
  b.locusLine = directive.sourceLine;
  b.snippet = directive.snippet;

  using velvz80::BreakType;
  const BreakType kind = directive.type;
  // Guards the table lookup on the next line, and also rejects the none entry, which has no
  // breakpoint to make.
  if (kind < BreakType::here || kind > BreakType::intRetriggered) return Status::unexpected;
  const uint32_t types = kBreakTypes[static_cast<size_t>(kind)];
  if (kind == BreakType::branch || kind == BreakType::noBranch) {
    // The condition field is about to be filled from the instruction's own branch test, so a
    // condition given in the source would have nowhere to go.
    if (!directive.condition.empty()) {
      LogBreakDirectiveError(directive,
                             "Unable to add the BREAK breakpoint: CONDITION must be unspecified",
                             MessageStyle::error);
      return Status::unexpected;
    }
    PageDescriptor where = directive.location;
    // The condition is derived from the instruction at the directive's location, so the assembled
    // bytes have to be in the machine by now. An empty string means the instruction there has no
    // conditional branch.
    const std::string condition = m_debugger.GetBranchCondition(where, kind == BreakType::branch);
    if (condition.empty()) {
      LogBreakDirectiveError(directive,
                             "Unable to add the BREAK breakpoint for the Instruction @" +
                                 PageDescriptorToString(directive.location) +
                                 " does not branch conditionally",
                             MessageStyle::error);
      return Status::unsupported;
    }
    for (const Breakpoint& existing : m_machine->Breakpoints().GetBreakpoints()) {
      // Hidden breakpoints belong to the host rather than the user, so they are never taken over.
      if (existing.hidden || !IsOpcodeBreakpointAt(existing, directive.location)) continue;
      // A visible breakpoint already at this place gets the branch condition in place of its own,
      // so HERE followed by BRANCH at one address leaves a single breakpoint. Returning at once
      // also ends the walk over the list being amended.
      Breakpoint amended = existing;
      amended.condition = condition;
      (void)m_machine->Breakpoints().AmendBreakpoint(amended);
      return Status::ok;
    }
    b.condition = condition;
  } else if (kind >= BreakType::read && kind <= BreakType::portReadWrite) {
    // Both range tests rely on the order of BreakType: the memory and port kinds must stay
    // together between read and portReadWrite, with the condition and event kinds after them.
    const Status made = MakeBreakCondition(directive, b, types);
    if (made != Status::ok) return made;
  } else if (kind >= BreakType::condition) {
    b.type = types;
  }

  if (!b.Validate()) {
    LogBreakDirectiveError(directive, "The BREAK breakpoint failed validation",
                           MessageStyle::error);
    return Status::bad_param;
  }
  // An id of 0 means the breakpoint was not added.
  if (m_machine->Breakpoints().AddBreakpoint(b) == 0) {
    LogBreakDirectiveError(directive, "Unable to add the BREAK breakpoint!", MessageStyle::error);
    return Status::unexpected;
  }
  // Only a warning, because the breakpoint is already in place and works without the value.
  if (directive.value && (b.type & 0xFu) == 0) {
    LogBreakDirectiveError(directive,
                           "The VALUE parameter is being ignored as it's only applicable to "
                           "memory or port READ and WRITE breakpoints.",
                           MessageStyle::warning);
  }
  return Status::ok;
}

Status MachineHost::MakeBreakCondition(const velvz80::BreakDirective& directive,
                                       Breakpoint& breakpoint, uint32_t types) {
  // An omitted LENGTH means a single address. Lengths above 1 are expressed through the condition,
  // which is why they exclude some other parameters below.
  const uint32_t length = directive.length ? *directive.length : 1;
  if (length == 0) {
    LogBreakDirectiveError(directive, "Invalid BREAK LENGTH of 0", MessageStyle::error);
    return Status::bad_param;
  }
  breakpoint.type = types;
  breakpoint.address = directive.location.address;
  if (length == 1) {
    if (directive.addressMask) breakpoint.mask = *directive.addressMask;
    if (!directive.value) return Status::ok;
    // VALUE is itself written as a condition, and there is only one condition field. When VALUE is
    // absent, the CONDITION copied by the caller stays in effect.
    if (!directive.condition.empty()) {
      LogBreakDirectiveError(directive, "Cannot use BREAK CONDITION in conjunction with BREAK VALUE",
                             MessageStyle::error);
      return Status::unsupported;
    }
    // VALUE 255 becomes "@rw==255".
    breakpoint.condition = "@rw==" + std::to_string(*directive.value);
    return Status::ok;
  }
  if (directive.addressMask) {
    LogBreakDirectiveError(directive,
                           "Cannot use BREAK ADDRESS-MASK in conjunction with a LENGTH greater "
                           "than 1 (" + std::to_string(length) + ")",
                           MessageStyle::error);
    return Status::unsupported;
  }
  if (!directive.condition.empty()) {
    LogBreakDirectiveError(directive,
                           "Cannot use BREAK CONDITION in conjunction with a LENGTH greater than "
                           "1 (" + std::to_string(length) + ")",
                           MessageStyle::error);
    return Status::unsupported;
  }
  // The condition built below takes over the address test for the whole range, so the
  // single-address mask is cleared. This is also why a user's ADDRESS-MASK was refused above.
  breakpoint.mask = 0;
  std::string condition;
  if (directive.value) condition = "@rw==" + std::to_string(*directive.value) + "&&";
  const uint32_t start = directive.location.address;
  // The end is inclusive: start 16384 with length 16 ends at 16399 and gives
  // "@addr>=16384&&@addr<=16399". The sum is kept in 32 bits so that running past 0xFFFF can be
  // seen.
  const uint32_t end = start + length - 1;
  // A wrapped range needs "or" instead of "and". Start 65530 with length 10 ends at 65539, which
  // masks to 3, giving "(@addr>=65530||@addr<=3)". The brackets keep a preceding VALUE test
  // applied to both halves.
  if (end <= 0xFFFF) {
    condition += "@addr>=" + std::to_string(start) + "&&@addr<=" + std::to_string(end);
  } else {
    // The range runs on from 0xFFFF to 0x0000.
    condition += "(@addr>=" + std::to_string(start) + "||@addr<=" +
                 std::to_string(end & 0xFFFF) + ")";
  }
  breakpoint.condition = condition;
  return Status::ok;
}

// ---- The inline profiler ---------------------------------------------------------------

uint64_t MachineHost::AssembleInlineAndProfile() {
  // Works on the code of the last assembly already in the machine. A return of 0 means that
  // nothing was measured.
  if (!m_machine || !m_assembler) return 0;
  const MachineSettings& config = m_settings;
  const velvz80::Z80Assembler& assembler = *m_assembler;
  uint32_t start = 0;
  uint32_t end = 0;
  const auto& pages = assembler.Pages();
  if (!pages.empty()) {
    // The first page in the map sets the guarded range, with a negative extent counted as 0.
    // Without pages the assembler's own start and end addresses are used.
    const AssembledPage& first = pages.begin()->second;
    start = first.extentStart < 0 ? 0 : static_cast<uint32_t>(first.extentStart);
    end = first.extentEnd < 0 ? 0 : static_cast<uint32_t>(first.extentEnd);
  } else {
    start = assembler.startAddress.value_or(0);
    end = assembler.endAddress;
  }

  Breakpoint guard;
  guard.type = 256;
  guard.hidden = true;
  guard.oneShot = true;
  guard.showMessage = false;
  // Stops the run as soon as PC leaves the code: for 32768 to 32800 the condition is
  // "pc<32768||pc>32800". Being hidden, one-shot and without a message, the guard does not show up
  // as a user breakpoint.
  guard.condition = "pc<" + std::to_string(start) + "||pc>" + std::to_string(end);
  if (config.AssemblerLogLevel != 0) {
    LogHost(kNotice, "Asm profiler: adding breakpoint with condition: " + guard.condition);
  }
  const uint32_t guardId = m_machine->Breakpoints().AddBreakpoint(guard);

  const uint16_t pc = assembler.startAddress ? *assembler.startAddress : static_cast<uint16_t>(start);
  if (config.AssemblerLogLevel != 0) LogHost(kNotice, "Asm profiler: setting PC to " + utils::HexWord(pc));
  constexpr auto kPC = static_cast<uint8_t>(Z80RegisterId::pc);
  constexpr auto kIFF1 = static_cast<uint8_t>(Z80RegisterId::iff1);
  constexpr auto kIFF2 = static_cast<uint8_t>(Z80RegisterId::iff2);
  SetZ80Register(m_machine.get(), kPC, pc);
  const uint16_t iff1 = GetZ80Register(m_machine.get(), kIFF1);
  const uint16_t iff2 = GetZ80Register(m_machine.get(), kIFF2);
  // With both flip-flops cleared, a maskable interrupt cannot carry PC out of the range and trip
  // the guard early, or add its handler's time to the count. The old values are put back after the
  // run.
  SetZ80Register(m_machine.get(), kIFF1, 0);
  SetZ80Register(m_machine.get(), kIFF2, 0);
  if (m_executionState == ExecutionState::Paused) {
    // The loop below treats Paused as finished, so a paused machine has to be set running first or
    // the loop would end before the first tick.
    m_executionState = ExecutionState::Running;
    NotifyObservers(ObserverEvent::ExecutionStateChanged, 0);
  }

  // Kept only for comparison, to notice that the machine has been replaced. It is not
  // dereferenced.
  const Machine* machine = m_machine.get();
  const uint64_t before = m_machine->GetTotalTStates();
  bool timedOut = false;
  for (uint32_t ticks = 0;; ++ticks) {
    // Tested before the tick limit, so code that stops during the fiftieth tick still counts as
    // finished rather than timed out.
    if (m_executionState == ExecutionState::Paused) break;
    if (ticks == kProfilerTicks) {
      LogHost(kWarning, "Asm profiler: timed out after failing to stop execution after running for " +
                            std::to_string(kProfilerTicks) +
                            " frames. An elapsed ts count of 0 will be returned.");
      if (config.DebuggerLogLevel != 0) m_machine->StateDump().LogBreakpoints();
      timedOut = true;
      break;
    }
    // If the machine changes during this call, the method returns 0 without restoring registers or
    // removing the guard, since both belonged to the old one.
    UpdateNow();
    // A script or snippet may replace the machine under the run.
    if (m_machine.get() != machine || !m_machine) return 0;
  }

  // Restored after a timeout as well. An EI or DI executed by the profiled code therefore does not
  // outlast the measurement.
  SetZ80Register(m_machine.get(), kIFF1, iff1);
  SetZ80Register(m_machine.get(), kIFF2, iff2);
  if (!timedOut && config.AssemblerLogLevel != 0) {
    LogHost(kNotice, "Asm profiler: PC after executing: " +
                         utils::HexWord(GetZ80Register(m_machine.get(), kPC)));
  }
  // A one-shot guard may already be gone after it fires, so the result is ignored. After a timeout
  // it is still set and would stop a later run.
  if (guardId != 0) (void)m_machine->Breakpoints().RemoveBreakpoint(guardId);
  m_machine->Breakpoints().UpdateBreakpointMask();
  // The difference of two running totals: 1000 before and 1021 after give 21 T-states.
  return timedOut ? 0 : m_machine->GetTotalTStates() - before;
}

// ---- Assembler sources and the external editor --------------------------------------

Status MachineHost::LoadAssemblerSource(const std::shared_ptr<DataSource>& source) {
  const MachineSettings& config = m_settings;
  velvz80::AssemblyRequest request;
  request.target = GetModel();
  request.source = source;
  request.verbose = config.AssemblerLogLevel >= kAssemblerLogVerbose ? 1 : 0;
  // A source that was merely loaded keeps its outputs inside its own folder.
  request.confineOutputs = 1;

  const Status status = Assemble(request);
  if (status != Status::ok) {
    // The editor is a side effect only: the caller gets the assembly's own status whether or not
    // the editor opens.
    LaunchExternalEditor();
    return status;
  }

  const velvz80::Z80Assembler& assembler = *m_assembler;
  const AssembledProgram program = assembler.MakeProgram();
  bool haveTape = false;
  std::shared_ptr<DataSource> tape;
  // A tape counts as available only if it was not reported as failed and its file exists with some
  // content. The error_code form of file_size makes a missing file an ordinary "no tape" instead
  // of an exception.
  if (m_assemblyOutcome.tapeStatus == Status::ok && !program.outputTape.empty()) {
    std::error_code error;
    const auto size = std::filesystem::file_size(program.outputTape, error);
    if (!error && size > 0) {
      tape = std::make_shared<DataSource>();
      tape->SetPath(program.outputTape);
      haveTape = true;
    }
  }
  // A tape that cannot be inserted becomes a warning in the load messages. The program is already
  // in memory, so the load still succeeds.
  auto insert = [&] {
    const Status inserted = m_media.LoadTape(tape);
    if (inserted != Status::ok) {
      AddLoadMessage("Unable to insert the assembled tape " + utils::PathToUTF8(program.outputTape) +
                         " (" + StatusToString(inserted) + ")",
                     MessageStyle::warning);
    }
  };
  // Automatic uses a tape if there is one and is silent otherwise, while EXECUTE TAPE asks for one
  // and so warns when it is missing. Every path that inserts nothing stops the deck, so a tape
  // already in it does not play on into the new program.
  switch (program.executeMode) {
    case AssemblerExecuteMode::automatic:
      if (haveTape) {
        insert();
      } else {
        m_media.GetTapeDeck()->Stop();
      }
      break;
    case AssemblerExecuteMode::tape:
      if (haveTape) {
        insert();
      } else {
        AddMessageForUser("Assembler EXECUTE TAPE has been used, but no tape is available",
                          MessageStyle::warning, 0);
        m_media.GetTapeDeck()->Stop();
      }
      break;
    default:
      m_media.GetTapeDeck()->Stop();
      break;
  }

  AddLoadMessage(std::to_string(assembler.linesProcessed) + " lines processed in " +
                 SecondsText(assembler.seconds) + " seconds");
  AddLoadMessage(std::to_string(assembler.instructions) + " instructions assembled, including " +
                 std::to_string(assembler.undocumented) + " undocumented");
  if (config.VerboseInformation) {
    const auto list = [&](const char* title, const std::vector<std::filesystem::path>& files) {
      if (files.empty()) return;
      AddLoadMessage(title);
      for (const std::filesystem::path& path : files) AddLoadMessage("  " + utils::PathToUTF8(path));
    };
    // The assembler lists the files it wrote itself, and the host lists the snapshots, tape and
    // side files it made afterwards. The report needs both.
    std::vector<std::filesystem::path> generated = assembler.filesWritten;
    generated.insert(generated.end(), m_assemblyOutcome.filesGenerated.begin(),
                     m_assemblyOutcome.filesGenerated.end());
    list("The following files were generated during assembly:", generated);
    list("The following files were removed during assembly:", m_assemblyOutcome.filesRemoved);
  }
  return Status::ok;
}

// Does nothing unless this is a windowed, non-preview host with the option on, a program
// configured and an error file recorded by the assembler.
void MachineHost::LaunchExternalEditor() {
  const MachineSettings& config = m_settings;
  if (m_isPreview || config.edition != edition::kWindowed) return;
  if (!config.AsmOnErrorRunProgram) return;
  if (!m_assembler || m_assembler->errorFile.empty()) return;
  if (config.AsmOnErrorProgramPath.empty()) return;

  const std::string path = utils::PathToUTF8(m_assembler->errorFile);
  const std::string line = std::to_string(m_assembler->errorLine);
  const std::string column = std::to_string(m_assembler->errorColumn);
  // The search resumes after the inserted text, so a replacement that contains the marker is not
  // expanded again and cannot loop forever.
  auto replaceAll = [](std::string& word, const std::string& from, const std::string& to) {
    for (std::size_t at = word.find(from); at != std::string::npos; at = word.find(from, at + to.size())) {
      word.replace(at, from.size(), to);
    }
  };
  std::vector<std::string> words;
  const std::string& text = config.AsmOnErrorProgramArgs;
  std::size_t begin = 0;
  // An empty line gives no argument at all rather than one empty word.
  for (std::size_t i = 0; !text.empty() && i <= text.size(); ++i) {
    // The position one past the end acts as a final separator and closes the last word. There is
    // no quoting: each space or tab splits, and two in a row give an empty argument.
    if (i == text.size() || text[i] == ' ' || text[i] == '\t') {
      words.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  for (std::string& word : words) {
    replaceAll(word, "$(PATH)", path);
    replaceAll(word, "$(LINE)", line);
    replaceAll(word, "$(COL)", column);
  }
  // A program that cannot be started is not reported: the load's own status
  // stands.
  (void)platform::StartDetachedProcess(config.AsmOnErrorProgramPath, words);
}
