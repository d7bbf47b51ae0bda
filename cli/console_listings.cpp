/*
 * Prints what the emulated machine holds: BASIC programs and variables, system variables and
 * Microdrive cartridges. Each listing function takes the MachineHost, asks its machine or drive
 * for the data and writes it to standard output; reasons for a failure go to standard error or,
 * for the Microdrive commands, to the log. The BASIC listings use the frame count and the load
 * path to explain why memory may hold nothing yet. The cartridge commands share one chain of
 * lookups that yields null when a link is absent.
 */
#include "console_listings.h"

#include <fmt/format.h>
#include <iostream>
#include <string>
#include <vector>

#include "console_options.h"
#include "console_output.h"
#include "core/basic/basic_listing.h"
#include "core/basic/spectrum_texts.h"
#include "core/database/config.h"
#include "core/foundations/enums.h"
#include "core/foundations/formatting.h"
#include "core/foundations/status.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/basic_program_listing.h"
#include "core/machine/machine.h"
#include "core/machine/microdrive_chain.h"
#include "core/machine/system_variables.h"
#include "core/storage/microdrive.h"
#include "core/tape/tape_deck.h"

namespace {

constexpr const char kListingTag[] = "[CLI ] ";
constexpr const char kCartridgeTag[] = "[CLIM] ";

// Why memory holds no BASIC after a load that left the machine at its
// start (a disk the +3 boots from): the listings come before the run.
std::string NotRunSinceTheLoad() {
  return "the machine has not run since " + GetConsoleOptions().loadPath.string() +
         " was loaded, so its ROM has not set up BASIC yet: the listing comes before the run";
}

}  // namespace

void ListBasicProgramText(Status status, const BasicProgramListing& listing) {
  if (status != Status::ok) {
    // Standard output is flushed first, so that text already listed appears ahead of the error
    // when both streams go to the same terminal.
    std::cout.flush();
    std::cerr << "Unable to dump BASIC listing: " << StatusToString(status) << std::endl;
    return;
  }
  // Titles go through this stream and the listing lines through std::cout. Each side is flushed
  // before the other writes, by std::endl here and by the explicit flushes below, which keeps the
  // two in order.
  std::ostream& utf8 = console::Utf8Out();
  utf8 << listing.openingLine << std::endl;
  for (const BasicProgramBlock& entry : listing.entries) {
    // A title is printed only together with lines below it; a block with neither program nor
    // variable lines leaves no trace.
    if (!entry.programLines.empty()) {
      if (!entry.programTitle.empty()) utf8 << entry.programTitle << std::endl;
      for (const auto& [number, text] : entry.programLines) std::cout << text << "\n";
      std::cout.flush();
    }
    if (!entry.variableLines.empty()) {
      if (!entry.variablesTitle.empty()) utf8 << entry.variablesTitle << std::endl;
      for (const auto& [name, value] : entry.variableLines) std::cout << name << "=" << value << "\n";
      std::cout.flush();
    }
  }
  utf8 << listing.closingLine << std::endl;
}

// Tries tape, cartridge and memory in turn, and a failure in one does not stop the next. "listed"
// records that a source was present and reported on, "ok" that nothing failed. With a tape listed
// and no BASIC in memory, the result is true and the memory failure stays unmentioned; with
// neither tape nor cartridge, that same failure is printed and gives false.
bool ListBasicProgram(MachineHost& host) {
  Machine* machine = host.GetMachine();
  if (!machine) return false;
  bool ok = true;
  bool listed = false;
  TapeDeck* deck = host.GetTapeDeck();
  if (deck && deck->HasTape()) {
    BasicProgramListing listing;
    const Status status = machine->ListTapeBASIC(*deck, listing, std::nullopt);
    ListBasicProgramText(status, listing);
    ok = ok && status == Status::ok;
    // Set even when the tape listing failed: its error has been printed already, so a second one
    // about memory would add nothing.
    listed = true;
  }
  if (const MicrodriveChain* interface1 = machine->GetMicrodrives()) {
    // Units count from 1, and the unit is asked for only when the chain has one.
    const Microdrive* unit = interface1->GetMicrodriveCount() > 0 ? interface1->GetUnit(1) : nullptr;
    if (unit && unit->m_cartridgePresent) {
      ListBasicProgramText(Status::ok, unit->ListBASICPrograms());
      listed = true;
    }
  }
  BasicProgramListing memory;
  const Status inMemory = machine->ListBASICInMemory(memory, false);
  if (inMemory == Status::ok) {
    ListBasicProgramText(Status::ok, memory);
  } else if (!listed) {
    // Nothing at all to list: said, rather than an empty success.
    std::cout.flush();
    std::cerr << "Unable to list BASIC: " << StatusToString(inMemory);
    // The order of the cases matters. A machine without BASIC comes first, because advice to run
    // it would mislead; the other two apply only while no frame has run. After that the bare
    // status text has to do.
    if (inMemory == Status::unsupported) {
      // No run would help: the machine keeps no BASIC program.
      std::cerr << " (the " << ModelToString(host.GetModel()) << " has no BASIC)";
    } else if (GetConsoleOptions().loadPath.empty() && host.GetFrameCount() == 0) {
      std::cerr << " (nothing is loaded and the machine has not run, so its ROM has not set up BASIC "
                   "yet: give --timeout to run it before the listing)";
    } else if (host.GetFrameCount() == 0) {
      std::cerr << " (" << NotRunSinceTheLoad() << ")";
    }
    std::cerr << std::endl;
    ok = false;
  }
  return ok;
}

// Works out an explanation before looking at the outcome, because it serves both: in brackets
// behind the error when reading failed, or as a note ahead of the variables when it succeeded.
// With a tape about to play, for instance, the variables are listed, but the note says they date
// from before the tape.
bool ListBasicVariables(MachineHost& host) {
  std::vector<BASICVariable> variables;
  Machine* machine = host.GetMachine();
  const Status status = machine ? machine->ReadBASICVariables(variables) : Status::no_machine;
  // The listings run before the playback: what a tape would load is not in
  // memory yet. With nothing loaded and no time to run, the machine has
  // only been built.
  const ConsoleOptions& options = GetConsoleOptions();
  const char* order = nullptr;
  // Declared outside the branches because "order" may point into its text; it must not be changed
  // or destroyed before the message is printed.
  std::string none;
  if (status == Status::unsupported) {
    // No run would help: the machine keeps no BASIC variables.
    none = "the " + ModelToString(host.GetModel()) + " has no BASIC";
    order = none.c_str();
  } else if (options.playTape) {
    order = "the listing comes before --playtape runs the tape, so it shows the memory as it was "
            "before the tape played";
  } else if (options.loadPath.empty() && host.GetFrameCount() == 0) {
    order = "nothing is loaded and the machine has not run, so its ROM has not set up BASIC yet: "
            "give --timeout to run it before the listing";
  } else if (status != Status::ok && host.GetFrameCount() == 0) {
    none = NotRunSinceTheLoad();
    order = none.c_str();
  }
  if (status != Status::ok) {
    std::cout.flush();
    std::cerr << "Unable to list BASIC variables: " << StatusToString(status)
              << (order ? std::string(" (") + order + ")" : std::string()) << std::endl;
    return false;
  }
  // The note goes to standard error, so redirected output holds nothing but name=value lines.
  if (order) {
    std::cout.flush();
    std::cerr << "Note: " << order << std::endl;
  }
  for (const BASICVariable& variable : variables) {
    std::cout << variable.name << "=" << variable.value << "\n";
  }
  std::cout.flush();
  return true;
}

void ListSystemVariables(MachineHost& host) {
  Machine* machine = host.GetMachine();
  if (!machine) return;
  const bool values = GetConsoleOptions().showSystemVariableValues;
  std::vector<const SystemVariable*> rows;
  machine->GetSystemVariables(rows);
  for (const SystemVariable* row : rows) {
    const bool hex = Config::Get().DebuggerResolveInHex;
    // Narrowed to 16 bits for HexWord; the decimal form prints the size as it is.
    const uint16_t size = static_cast<uint16_t>(row->GetSize());
    std::cout << row->name << "\t"
              << (hex ? utils::HexWord(row->address) : std::to_string(row->address)) << "\t"
              << (hex ? utils::HexWord(size) : std::to_string(row->GetSize())) << "\t";
    // The value is an extra column before the description, so the description is the fourth field
    // without values and the fifth with them.
    if (values) std::cout << machine->FormatSystemVariable(*row) << "\t";
    std::cout << row->description << "\n";
  }
  std::cout.flush();
}

// Without a machine it returns null silently; a missing interface and a unit out of range are each
// logged as a warning.
Microdrive* MicrodriveCartridgeAccess(MachineHost& host, uint32_t unit) {
  Machine* machine = host.GetMachine();
  if (!machine) return nullptr;
  MicrodriveChain* interface1 = machine->GetMicrodrives();
  if (!interface1) {
    VelvyLog::Get().Log(1, std::string(kListingTag) + "No Interface 1 present");
    return nullptr;
  }
  // The range is tested before GetUnit is called, so 0 and numbers above the drive count never
  // reach it.
  Microdrive* drive = unit >= 1 && unit <= interface1->GetMicrodriveCount()
                          ? interface1->GetUnit(unit)
                          : nullptr;
  if (!drive) {
    VelvyLog::Get().Log(1, std::string(kListingTag) + "No Microdrive unit: #" + std::to_string(unit));
  }
  return drive;
}

namespace {

// Adds the cartridge test to the lookup. A null drive has been reported by then, so only an empty
// one is logged here and the user sees a single reason.
Microdrive* LoadedCartridge(MachineHost& host, uint32_t unit) {
  Microdrive* drive = MicrodriveCartridgeAccess(host, unit);
  if (drive && !drive->m_cartridgePresent) {
    VelvyLog::Get().Log(1, std::string(kCartridgeTag) + "No cartridge present in Microdrive #" +
                               std::to_string(unit));
    return nullptr;
  }
  return drive;
}

}  // namespace

bool ListMicrodriveCartridge(MachineHost& host, uint32_t unit) {
  Microdrive* drive = LoadedCartridge(host, unit);
  if (!drive) return false;
  std::vector<MicrodriveFileEntry> catalogue;
  drive->Catalogue(catalogue);
  std::cout << fmt::format("Cartridge name: {}, contains {} files.\n", drive->GetVolumeName(),
                           catalogue.size());
  for (const MicrodriveFileEntry& entry : catalogue) {
    // The autorun line and the load address are optional. Testing for presence, not for zero, lets
    // an address of 0 print as "0" and an absent one as "n/a".
    const std::string autorun =
        entry.autorun_line ? std::to_string(*entry.autorun_line) : std::string("n/a");
    const std::string address =
        entry.load_address ? std::to_string(*entry.load_address) : std::string("n/a");
    // The widths are minimums: a longer name is not cut but pushes the rest of its row to the
    // right.
    std::cout << fmt::format(
        "Filename: {:12s} Type: {:12s} Size: {:6d}  Autorun LINE: {:5s}  Load Address: {}\n",
        entry.filename, TapeFileTypeName(entry.type), entry.length, autorun, address);
  }
  std::cout.flush();
  return true;
}

bool CheckMicrodriveCartridge(MachineHost& host, uint32_t unit) {
  Microdrive* drive = LoadedCartridge(host, unit);
  if (!drive) return false;
  drive->CheckCartridge();
  // True means that the check was run, not that the cartridge passed it.
  return true;
}
