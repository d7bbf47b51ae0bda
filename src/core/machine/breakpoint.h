#pragma once

// One debugger breakpoint as a machine keeps it in its list, together with
// its conversion to and from the row the settings store per model.
//
// The machine decides hits (see MachineBreakpoints::CheckBreakpoints); this record only
// carries what the debugger set and what the last hit left behind.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/foundations/enums.h"
#include "core/foundations/page_descriptor.h"

struct BreakpointRecord;

struct Breakpoint {
  // Every known type bit (memory, port, op-code, R-countdown, interrupt,
  // DI/HALT, condition, re-triggered interrupt, NMI).
  static constexpr uint32_t kKnownTypes = 0x7FF;
  // Hit modes: always, equal to, equal or greater, multiple of, never.
  static constexpr int32_t kMaxHitMode = 4;
  // The user snippets are numbered 1 to 10.
  static constexpr uint64_t kMaxSnippet = 10;

  uint32_t type = 16;  // bits of MachineBreakpoints::BreakpointType; op-code read
  uint32_t id = 0;     // given by the machine when added; 0 not added
  int32_t hitMode = 0;          // MachineBreakpoints::BreakpointHitMode
  uint32_t hitCount = 0;        // times the breakpoint matched
  uint32_t hitParameter = 1;    // what the hit mode compares with
  uint16_t address = 0;
  RAMPage ramPage = RAMPage::any;  // both pages 255: any page
  ROMType rom = ROMType::any;
  uint64_t instructionCountAtHit = ~0ull;  // all bits set: never stopped
  std::string condition;        // debugger expression; empty: none
  std::string conditionValues;  // "A=3,HL=16384" as recorded at the last hit
  std::string text;             // the user's label
  uint64_t snippet = 0;         // user snippet 1 to kMaxSnippet; 0 none
  // Where an assembler BREAK statement defined it: the source file and its
  // line; empty and 0 for a breakpoint the user set.
  std::filesystem::path locusPath;
  uint64_t locusLine = 0;
  uint16_t mask = 0xFFFF;       // address mask; 0 any address
  uint16_t pcAtHit = 0xFFFF;    // InstructionStartPC at the last stop
  bool enabled = true;
  bool oneShot = false;
  bool hidden = false;        // made by the system (run to, profiling)
  bool snippetArmed = true;   // cleared when its snippet fails
  bool showMessage = true;    // a hit posts a message for the user
  bool notSaved = false;      // kept out of the stored breakpoints
  // A hit stops the processor (and the owner pauses); without, the run goes
  // on and the owner's observers hear hitEvent with the breakpoint's id.
  bool pauseOnHit = true;
  int32_t hitEvent = 16;      // ObserverEvent::SingleStepped unless set

  PageDescriptor GetPageDescriptor() const { return PageDescriptor{address, ramPage, rom}; }

  // The hit description for the user and the log: "Breakpoint #" and the
  // id, " [" text "] hit" with a text, " (one-shot)", ". " and the condition
  // with its values in brackets when there are any, ". Snippet #" and the
  // number.
  static void Describe(const Breakpoint& breakpoint, std::string& out);
  std::string Describe() const {
    std::string out;
    Describe(*this, out);
    return out;
  }

  // Whether the record may be added to a machine: a known type bit, a hit
  // mode up to 4, a snippet up to 10, RAM page 0-9 or any, ROM 0-20 or any.
  // Logs one warning per failed check.
  bool Validate() const;

  // The stored row of a breakpoint and back. A record's id is carried over
  // as it is; the machine gives a new one when the breakpoint is added.
  BreakpointRecord ToRecord() const;
  static Breakpoint FromRecord(const BreakpointRecord& record);
};
