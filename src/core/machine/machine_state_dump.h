#pragma once

// MachineStateDump: the plain-text report of one machine's state for
// diagnostics, reached as machine.StateDump().
//
// Owns nothing but the reference to its machine: every call reads the
// machine as it stands (the model's own lines, the memory map and pages,
// the active address mapping, the processor and its stack, the floppy
// drives, the peripherals, the port counts, the keyboard-assist queue, the
// breakpoints and, with EventLogLevel set, the event scheduler). Memory is
// read through the current read-page table, so a dump costs no T-states and
// raises no breakpoint. Each call appends its lines and never fails; the
// Log* calls write the same lines to the log ("[MACH] " + line).
//
// Callers: the scripts, the console, the windows and the snapshot readers
// (through the host), on the machine's thread. Needs the machine it belongs
// to and the model's hooks GetStateText and DumpFloppyDrives.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/machine/memory_map.h"

class Machine;

class MachineStateDump {
 public:
  explicit MachineStateDump(const Machine& machine) : m_machine(machine) {}

  MachineStateDump(const MachineStateDump&) = delete;
  MachineStateDump& operator=(const MachineStateDump&) = delete;

  // The ROM types and RAM pages met while one dump runs, ascending.
  struct ReferencedPages {
    std::set<uint8_t> roms;
    std::set<uint8_t> rams;
  };

  // The whole report: each of the sections below in turn, then the pages
  // the sections referred to.
  void DumpState(std::vector<std::string>& lines) const;
  void DumpZ80State(std::vector<std::string>& lines) const;
  void DumpBreakpoints(std::vector<std::string>& lines) const;
  void DumpMemorySummary(std::vector<std::string>& lines, ReferencedPages& pages) const;
  void DumpAddressMapping(std::vector<std::string>& lines, ReferencedPages& pages) const;
  void DumpPeripherals(std::vector<std::string>& lines, ReferencedPages& pages) const;
  void DumpPortStatistics(std::vector<std::string>& lines) const;
  void DumpKeyboardAssist(std::vector<std::string>& lines) const;
  void DumpMemoryMapEntries(const MemoryMapEntries& entries, std::vector<std::string>& lines,
                            ReferencedPages& pages) const;
  void LogState() const;
  void LogZ80State() const;
  void LogBreakpoints() const;

 private:
  const Machine& m_machine;
};
