#pragma once

// What the debugger window shows of the host, as values: the execution
// state, the PC, the stack rows, the breakpoint list, the status bar's
// texts and the pages the selectors offer. ReadDebuggerView reads the parts
// a refresh asks for in one go, on the host's thread (inside a job); the
// window then fills its controls from the record on the GUI thread, so no
// control is drawn from the machine itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundations/page_descriptor.h"
#include "core/host/machine_host.h"

class Machine;

// A location as the machine maps the address now.
PageDescriptor DebuggerMappedLocation(const Machine& machine, uint16_t address);

struct DebuggerStackRow {
  std::string text;       // "slot -> word", with the word's symbol
  PageDescriptor where;   // the word as a location
  bool atSp = false;      // the row of SP itself
};

struct DebuggerBreakpointRow {
  uint32_t id = 0;
  std::string text;
  bool enabled = false;
};

struct DebuggerPages {
  uint8_t currentRom = 255;  // the ROM mapped last; 255 without a machine
  uint8_t pagedRam = 255;    // the paged RAM page (0 when none is paged)
  // The pages the machine refers to, for the selectors.
  std::vector<uint8_t> roms;
  std::vector<uint8_t> rams;
};

// The parts a refresh wants.
struct DebuggerViewRequest {
  bool stack = false;
  bool breakpoints = false;
  bool status = false;
  // The status bar's location field for this location, and the pages.
  std::optional<PageDescriptor> cursor;
};

struct DebuggerView {
  bool hasMachine = false;
  ExecutionState state = ExecutionState::Paused;
  bool paused = false;  // a machine, paused
  PageDescriptor pc{};  // the PC's location (a machine only)
  std::vector<DebuggerStackRow> stack;  // 8 rows, paused only
  std::vector<DebuggerBreakpointRow> breakpoints;  // the visible ones
  std::size_t breakpointCount = 0;  // all of them, hidden ones too
  // Status bar fields 0 and 1; empty without a machine.
  std::string stateText;
  std::string timeText;
  std::string cursorText;  // field 2
  DebuggerPages pages;  // with a cursor only
};

// A ROM's name as the selectors and the status bar show it.
std::string DebuggerRomLabel(uint8_t rom);

// On the host's thread.
DebuggerView ReadDebuggerView(MachineHost& host, const DebuggerViewRequest& request);
