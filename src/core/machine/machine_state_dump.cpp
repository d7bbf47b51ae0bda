// The machine state dump (MachineStateDump): a plain-text report of
// everything the machine base knows, for diagnostics. It only reads: memory is read through the current
// read-page table, so the dump costs no T-states and raises no breakpoint.

#include "core/database/config.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_breakpoints.h"
#include "core/machine/machine_memory.h"
#include "core/machine/machine_spooler.h"
#include "core/machine/machine_state_dump.h"
#include "core/machine/peripheral.h"

namespace {

// Appends a title between two dashed rules of the same length as the title, so "Z80" gets "---"
// above and below. Every section of the report starts through here except the ones other classes
// write themselves.
void Box(std::vector<std::string>& lines, const std::string& title) {
  const std::string rule(title.size(), '-');
  lines.push_back(rule);
  lines.push_back(title);
  lines.push_back(rule);
}


// Switches on the raw byte, so a line state that is neither 0 nor 1 shows up in the report as bad
// instead of passing for low or high.
const char* LineText(LineState state) {
  switch (static_cast<uint8_t>(state)) {
    case 0: return "low";
    case 1: return "high";
    default: return "<bad LineState>";
  }
}

// Page ids are kept as plain bytes in ReferencedPages and in the RAM id list; these two helpers
// cast them back to the enums the name functions take.
std::string ShortROMName(uint8_t rom) { return ROMTypeToShortString(static_cast<ROMType>(rom)); }
std::string ShortRAMName(uint8_t ram) { return RAMPageToShortString(static_cast<RAMPage>(ram)); }

// Writes one log entry per line, so each line of a report carries the prefix and can be filtered
// on it.
void LogLines(const std::vector<std::string>& lines) {
  VelvyLog& log = VelvyLog::Get();
  for (const std::string& line : lines) log.Log(0, "[MACH] " + line);
}

}  // namespace

// Appends to lines without clearing them, so a caller may put text of its own in front. The
// memory, address mapping and peripheral sections also collect the pages they mention in pages,
// which is why the legend of short names comes after all three: moved earlier, it would miss
// pages.
void MachineStateDump::DumpState(std::vector<std::string>& lines) const {
  Box(lines, "Base Machine - " + m_machine.GetModelName());
  m_machine.GetStateText(lines);

  ReferencedPages pages;
  DumpMemorySummary(lines, pages);
  DumpAddressMapping(lines, pages);
  DumpZ80State(lines);
  if (m_machine.GetFloppyController() != nullptr) m_machine.DumpFloppyDrives(lines);
  DumpPeripherals(lines, pages);

  // Legend that spells out the short page names used above; left out when no section named a page.
  if (!pages.roms.empty() || !pages.rams.empty()) {
    Box(lines, "Referenced ROM and RAM Pages");
    for (uint8_t rom : pages.roms) {
      lines.push_back("  " + ShortROMName(rom) + "=" + ROMTypeToString(static_cast<ROMType>(rom)));
    }
    for (uint8_t ram : pages.rams) {
      lines.push_back("  " + ShortRAMName(ram) + "=" + RAMPageToString(static_cast<RAMPage>(ram)));
    }
  }

  DumpPortStatistics(lines);
  DumpKeyboardAssist(lines);
  DumpBreakpoints(lines);
  // The scheduler's part is added only when event logging is switched on in the settings.
  if (m_machine.GetSettings().EventLogLevel != 0) m_machine.m_scheduler.DumpState(lines);
}

// Used both for the base memory map and for each peripheral's own map. Prints one line per entry
// and adds the entry's page to the legend.
void MachineStateDump::DumpMemoryMapEntries(const MemoryMapEntries& entries, std::vector<std::string>& lines,
                                   ReferencedPages& pages) const {
  for (const MemoryMapEntry& e : entries) {
    // The access text follows from which pointers are set: both give R/W, only readData gives R/O,
    // only writeTarget gives W/O, neither gives NON.
    const char* access = e.readData ? (e.writeTarget ? "R/W" : "R/O") : (e.writeTarget ? "W/O" : "NON");
    std::string name;
    // The value any means no page of that kind. ROM is asked first, so an entry with both pages
    // set is named after its ROM, and only that ROM reaches the legend.
    if (e.romPage != ROMType::any) {
      name = ROMTypeToShortString(e.romPage);
      pages.roms.insert(static_cast<uint8_t>(e.romPage));
    } else if (e.ramPage != RAMPage::any) {
      name = RAMPageToShortString(e.ramPage);
      pages.rams.insert(static_cast<uint8_t>(e.ramPage));
    } else {
      name = "Unmapped";
    }
    // The digest covers dataSize bytes of what is read, or of the write target when nothing can be
    // read. With neither pointer it stays empty and the line shows nothing after the colon.
    std::string digest;
    if (e.readData) {
      digest = utils::SHA1Hex(memview(e.readData, e.dataSize));
    } else if (e.writeTarget) {
      digest = utils::SHA1Hex(memview(e.writeTarget, e.dataSize));
    }
    // The end address is inclusive: a start of 0xC000 with a length of 0x4000 gives 0xFFFF.
    lines.push_back("  " + utils::HexWord(e.start) + "-" +
                    utils::HexWord(static_cast<uint16_t>(e.start + e.length - 1)) + " " + name + " " +
                    access + ": " + digest + " (" + std::to_string(e.length) + " bytes)");
  }
}

void MachineStateDump::DumpMemorySummary(std::vector<std::string>& lines, ReferencedPages& pages) const {
  Box(lines, "Base System Memory");
  lines.push_back("Memory Map");
  DumpMemoryMapEntries(m_machine.Memory().GetMemoryMapEntries(), lines, pages);

  lines.push_back(std::string("System RAM (Pageable: ") + (m_machine.SupportsMemoryPaging() ? "yes" : "no") +
                  ")");
  std::vector<uint8_t> ids;
  m_machine.AppendRAMPageIds(ids);
  for (uint8_t id : ids) {
    const memview view = m_machine.GetRAMPage(id);
    // An id without memory behind it is skipped, before hashing and before it could enter the
    // legend.
    if (view.data == nullptr || view.size == 0) continue;
    lines.push_back("  " + ShortRAMName(id) + ": " + utils::SHA1Hex(view) + " (" +
                    std::to_string(view.size) + " bytes)");
    pages.rams.insert(id);
  }

  lines.push_back("System ROMs");
  for (const MachineROMImage& rom : m_machine.GetROMImages()) {
    std::string line = "  " + ROMTypeToShortString(rom.page) + ": " +
                       utils::SHA1Hex(memview(rom.bytes.data(), rom.bytes.size())) + " (" +
                       std::to_string(rom.bytes.size()) + " bytes";
    if (rom.page == m_machine.Memory().GetLastROMPageMapped()) line += ", paged in";
    if (rom.custom) line += ", custom ROM";
    lines.push_back(line + ")");
    pages.roms.insert(static_cast<uint8_t>(rom.page));
  }
}

void MachineStateDump::DumpAddressMapping(std::vector<std::string>& lines, ReferencedPages& pages) const {
  Box(lines, "Active Address Mapping");
  // These two shared pages serve as markers: a slot counts as readable or writable when its page
  // pointer differs from them, so the comparison is by address and never by content.
  const uint8_t* unmapped = memory_pages::Unmapped();
  const uint8_t* discard = memory_pages::Discard();
  // Four slots go on each output line, so row 1, column 2 is slot 6.
  for (uint32_t row = 0; row < kMemorySlotCount / 4; ++row) {
    std::string line = "  ";
    for (uint32_t column = 0; column < 4; ++column) {
      const uint32_t slot = row * 4 + column;
      const uint16_t start = static_cast<uint16_t>(slot * kMemorySlotSize);
      if (column != 0) line += ", ";
      line += utils::HexWord(start) + "-" +
              utils::HexWord(static_cast<uint16_t>(start + kMemorySlotSize - 1)) + " ";
      const ROMType rom = m_machine.Memory().GetSlotROMPage(slot);
      const RAMPage ram = m_machine.Memory().GetSlotRAMPage(slot);
      // A slot with neither page gets no access text; the continue moves on to the next column of
      // the same line.
      if (rom == ROMType::any && ram == RAMPage::any) {
        line += "UNMAPPED ";
        continue;
      }
      const bool readable = m_machine.GetReadPage(slot) != unmapped;
      const bool writable = m_machine.GetWritePage(slot) != discard;
      if (readable && writable) {
        line += "R/W";
      } else if (readable) {
        line += "R/O";
      } else if (writable) {
        line += "W/O";
      }
      line += " ";
      if (rom != ROMType::any) {
        line += ROMTypeToShortString(rom);
        pages.roms.insert(static_cast<uint8_t>(rom));
      }
      // Not an else: a slot may report a ROM and a RAM page together, and then both names are
      // printed and both go into the legend.
      if (ram != RAMPage::any) {
        line += RAMPageToShortString(ram);
        pages.rams.insert(static_cast<uint8_t>(ram));
      }
    }
    lines.push_back(line);
  }
}

void MachineStateDump::DumpZ80State(std::vector<std::string>& lines) const {
  using utils::HexByte;
  using utils::HexWord;
  const velvz80::Z80& z = m_machine.GetZ80();
  Box(lines, "Z80");
  lines.push_back("  T-States: " + std::to_string(z.TStates));
  lines.push_back("  PC : " + HexWord(z.PC) + ", SP : " + HexWord(z.SP) + ", WZ : " + HexWord(z.WZ));
  lines.push_back("  AF : " + HexWord(z.AF.W) + ", BC : " + HexWord(z.BC.W) + ", DE : " +
                  HexWord(z.DE.W) + ", HL : " + HexWord(z.HL.W));
  lines.push_back("  AF': " + HexWord(z.AF_.W) + ", BC': " + HexWord(z.BC_.W) + ", DE': " +
                  HexWord(z.DE_.W) + ", HL': " + HexWord(z.HL_.W));
  // R is put together from two fields: the low seven bits from R and bit 7 from R7, which already
  // holds it in place. With R at 0x9A and R7 at 0x80 the result is 0x1A | 0x80 = 0x9A; with R7 at
  // 0 it is 0x1A.
  lines.push_back("  IM: " + HexByte(z.InterruptMode) + ", I: " + HexByte(z.I) + ", R: " +
                  HexByte(static_cast<uint8_t>((z.R & 0x7F) | z.R7)) + ", IFF1: " +
                  HexByte(z.IFF1) + ", IFF2: " + HexByte(z.IFF2));
  lines.push_back(std::string("  Halted: ") + utils::BoolText(z.Halted) + ", Post-EI: " + utils::BoolText(z.PostEI) +
                  ", Last Instruction Set Flags: " + utils::BoolText(z.LastInstructionSetFlags));
  lines.push_back(std::string("  INT line: ") + LineText(z.IntLine) +
                  ", interrupt pending: " + utils::BoolText(z.IsInterruptPending()));
  lines.push_back(std::string("  NMI line: ") + LineText(z.NMILine) +
                  ", NMI pending: " + utils::BoolText(z.IsNMIPending()));
  lines.push_back(std::string("  WAIT line: ") + LineText(z.WaitLine));

  lines.push_back("Stack Dump:");
  // Walks ten words upwards from SP, taking each as an address and showing the eight bytes found
  // there. This helps to spot return addresses, though a word may just as well be pushed data.
  uint16_t slot = z.SP;
  for (int row = 0; row < 10; ++row) {
    const uint16_t word = m_machine.ReadWord(slot);
    std::vector<uint8_t> bytes(8);
    // The cast wraps the address at 64K: for a word of 0xFFFC the last four bytes come from 0x0000
    // to 0x0003.
    for (uint16_t i = 0; i < 8; ++i) bytes[i] = m_machine.ReadByte(static_cast<uint16_t>(word + i));
    lines.push_back("  (" + HexWord(slot) + ") = " + HexWord(word) + " -> " +
                    utils::BytesToHexString(memview(bytes.data(), bytes.size())));
    // Wraps as well, so after a slot at 0xFFFE the walk goes on at 0x0000.
    slot = static_cast<uint16_t>(slot + 2);
  }
}

void MachineStateDump::DumpPeripherals(std::vector<std::string>& lines, ReferencedPages& pages) const {
  Box(lines, "Peripherals");
  for (uint32_t id = 0; id < Machine::kPeripheralSlots; ++id) {
    Peripheral* peripheral = m_machine.GetPeripheral(static_cast<int32_t>(id));
    // Slots with no peripheral are passed over. For the others the device's own text comes first,
    // then its memory map, whose pages join the legend.
    if (!peripheral) continue;
    peripheral->DumpInfo(lines);
    DumpMemoryMapEntries(peripheral->GetMemoryMap(), lines, pages);
  }
}

// The counts are held in ordered maps, so ports are listed by ascending number. A direction with
// no counted access gets no heading either.
void MachineStateDump::DumpPortStatistics(std::vector<std::string>& lines) const {
  const std::map<uint16_t, uint64_t>& reads = m_machine.GetPortReadCounts();
  const std::map<uint16_t, uint64_t>& writes = m_machine.GetPortWriteCounts();
  if (!reads.empty()) {
    Box(lines, "Ports Read (" + std::to_string(reads.size()) + ") :");
    for (const auto& [port, count] : reads) {
      lines.push_back("  Port " + utils::HexWord(port) + ", " + std::to_string(count) + " reads");
    }
  }
  if (!writes.empty()) {
    Box(lines, "Port Writes (" + std::to_string(writes.size()) + ") :");
    for (const auto& [port, count] : writes) {
      lines.push_back("  Port " + utils::HexWord(port) + ", " + std::to_string(count) + " writes");
    }
  }
}

// Reads the spooler's private members as its friend. The queue is walked by reference and nothing
// is removed, so a dump in the middle of typing does not disturb it.
void MachineStateDump::DumpKeyboardAssist(std::vector<std::string>& lines) const {
  Box(lines, "Keyboard Assist");
  lines.push_back(std::string("  Active: ") + utils::BoolText(m_machine.Spooler().m_assistState != 0));
  lines.push_back("   State: " + std::to_string(m_machine.Spooler().m_assistState));
  lines.push_back("  Requests Pending: " + std::to_string(m_machine.Spooler().m_assistRequests.size()));
  // Requests are numbered from 1 in queue order, the front of the queue first.
  std::size_t n = 0;
  for (const KeyboardAssistRequest& request : m_machine.Spooler().m_assistRequests) {
    lines.push_back("    Request #" + std::to_string(++n) + ": \"" + request.text +
                    "\". Send ENTER: " + utils::BoolText(request.sendEnter));
  }
}

void MachineStateDump::DumpBreakpoints(std::vector<std::string>& lines) const {
  const MachineBreakpoints& breakpoints = m_machine.Breakpoints();
  Box(lines, "Breakpoints");
  lines.push_back(std::string("  Breakpoints dirty: ") + utils::BoolText(breakpoints.AreBreakpointsModified()));
  lines.push_back(" Breakpoints bitmap: 0b" + utils::ToBinaryString(breakpoints.GetBreakpointTypeMask(), 1));
  for (const Breakpoint& b : breakpoints.GetBreakpoints()) {
    lines.push_back("         Breakpoint: " + breakpoints.FormatBreakpoint(b, true));
  }
}

// Builds the whole report first and then logs it, so the log shows the same text DumpState gives
// other callers.
void MachineStateDump::LogState() const {
  std::vector<std::string> lines;
  DumpState(lines);
  LogLines(lines);
}

// The Z80 section names no pages, so it can be logged alone without a legend.
void MachineStateDump::LogZ80State() const {
  std::vector<std::string> lines;
  DumpZ80State(lines);
  LogLines(lines);
}

void MachineStateDump::LogBreakpoints() const {
  std::vector<std::string> lines;
  DumpBreakpoints(lines);
  LogLines(lines);
}
