#pragma once

// MachineBreakpoints: the debugger's breakpoints of one machine, reached as
// machine.Breakpoints().
//
// Owns: the list of breakpoints (the user's and the system's hidden ones,
// in insertion order), the next id, the set of enabled types, whether the
// list changed since it was stored, the last breakpoint that stopped the
// processor and the address and value of the last bus access checked. It
// adds, changes and removes breakpoints, decides hits for the bus events
// the processor hooks report (running a breakpoint's snippet, posting its
// message, stopping the processor), formats them as text and reads and
// writes the stored breakpoints of the machine's model.
//
// Hot paths: the models' memory and port paths test
// GetBreakpointTypeMask() (inline; the object is a member of the machine)
// and call CheckBreakpoints only when a bit matches. A change of the mask
// arms the processor's before-instruction check and tells the model
// (Machine::OnBreakpointMaskChanged) so that it can refold its hot paths.
//
// Callers: the processor hooks and models (checks), the host's debugger
// support, the scripts and the debugger windows through the host, all on
// the machine's thread. Needs the machine it belongs to (its processor, its
// slot pages, model and settings), the observers and the user's messages,
// and the debugger's evaluator, snippets and symbols: the two roles of the
// machine's context it is handed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine/breakpoint.h"

class ConfigSerialiser;
class Database;
class DebuggerContext;
class Machine;
class ObserverContext;

class MachineBreakpoints {
 public:
  // Bits of Breakpoint::type: the bus events a breakpoint watches.
  enum BreakpointType : uint32_t {
    bp_memory_read = 1,
    bp_memory_write = 2,
    bp_port_read = 4,
    bp_port_write = 8,
    bp_opcode_read = 16,
    bp_r_countdown = 32,
    bp_interrupt_taken = 64,
    bp_di_halt = 128,
    bp_condition = 256,
    bp_retriggered_interrupt = 512,
    bp_nmi_taken = 1024,
  };
  // When a matching breakpoint counts as a hit.
  enum BreakpointHitMode : int32_t {
    hit_always = 0,
    hit_equal = 1,
    hit_equal_or_greater = 2,
    hit_multiple_of = 3,
    hit_never = 4,  // everything of a hit except stopping the processor
  };
  static constexpr std::size_t kMaxBreakpoints = 500;  // visible ones only

  MachineBreakpoints(Machine& machine, ObserverContext& observers, DebuggerContext& debugger)
      : m_machine(machine), m_observers(observers), m_debugger(debugger) {}

  MachineBreakpoints(const MachineBreakpoints&) = delete;
  MachineBreakpoints& operator=(const MachineBreakpoints&) = delete;

  // ---- The list ---------------------------------------------------------------

  // Adds a copy with a new id and returns the id; 0 when refused (500
  // breakpoints already, or a condition breakpoint without condition). A
  // breakpoint of type 0 is not added and its own id is returned.
  uint32_t AddBreakpoint(const Breakpoint& breakpoint);
  // Replaces the user-settable fields of the visible breakpoint with the
  // same id; false when there is none.
  bool AmendBreakpoint(const Breakpoint& breakpoint);
  std::vector<uint32_t> GetBreakpointIds() const;
  // Remove or switch one visible breakpoint, keeping the others in order;
  // false when there is none with the id (or it is the system's own).
  bool DeleteBreakpoint(uint32_t id);
  bool EnableBreakpoint(uint32_t id, bool enable);
  void DeleteAllBreakpoints();
  // Erases the breakpoint with the id, visible or hidden; the later ones
  // keep their order. The type mask is left for UpdateBreakpointMask. False
  // when there is none.
  bool RemoveBreakpoint(uint32_t id);
  void EnableAllBreakpoints(bool enable);
  void RemoveRCountdownBreakpoints();
  // Recomputes the type mask from the enabled breakpoints, marks the list
  // modified and notifies BreakpointsChanged.
  void UpdateBreakpointMask();
  const std::vector<Breakpoint>& GetBreakpoints() const { return m_breakpoints; }
  const Breakpoint* FindBreakpoint(uint32_t id) const;
  const Breakpoint& GetLastHitBreakpoint() const { return m_lastHitBreakpoint; }
  uint32_t GetNextBreakpointId() const { return m_nextBreakpointId; }
  // The enabled types (bits of BreakpointType): inline, the models' bus
  // paths test it on every access.
  uint32_t GetBreakpointTypeMask() const { return m_breakpointTypeMask; }
  bool AreBreakpointsModified() const { return m_breakpointsModified; }
  void SetBreakpointsModified(bool modified) { m_breakpointsModified = modified; }

  // ---- Hits ---------------------------------------------------------------------

  // A bus event of the given type bits; the processor hooks call it only
  // when GetBreakpointTypeMask() shares a bit with the event's type.
  void CheckBreakpoints(uint32_t types, uint16_t address, uint8_t value);
  // An event without an address (interrupt taken, DI/HALT, re-triggered
  // interrupt, NMI taken), raised by the processor hooks under the same mask
  // test: every enabled breakpoint whose type is exactly `type` is offered
  // the hit, in list order, until one takes it.
  void CheckEventBreakpoints(uint32_t type);
  // The last access CheckBreakpoints saw (or a script set).
  uint16_t GetLastAccessAddress() const { return m_lastAccessAddress; }
  uint8_t GetLastAccessValue() const { return m_lastAccessValue; }
  void SetLastAccess(uint16_t address, uint8_t value) {
    m_lastAccessAddress = address;
    m_lastAccessValue = value;
  }

  // ---- Text and the stored breakpoints --------------------------------------

  // One line: "[id] type name", the address (with the flag) and the mask,
  // condition, snippet and comment parts that apply.
  std::string FormatBreakpoint(const Breakpoint& breakpoint, bool includeAddress) const;
  // The stored breakpoints of the machine's model: reading replaces the
  // visible breakpoints with the stored ones (each added as by
  // AddBreakpoint) and leaves the list unmodified; writing stores them when
  // the list changed since.
  void ReadStoredBreakpoints(ConfigSerialiser& serialiser);
  bool WriteStoredBreakpoints(ConfigSerialiser& serialiser, Database* connection);

 private:
  friend class Machine;  // ApplyBreakpointTypeMask for the models

  // Decides and carries out a hit of a breakpoint of the list (the
  // reference is not used once the breakpoint's snippet may have changed
  // the list). True when it counted as a hit.
  bool OnBreakpointHit(Breakpoint& breakpoint);
  // Fills the condition values from the evaluator's record.
  void ExpandBreakpointCommand(Breakpoint& breakpoint);
  // Takes the set of enabled breakpoint types: the processor's
  // before-instruction check and the model's hot paths follow it.
  void ApplyBreakpointTypeMask(uint32_t mask);

  Machine& m_machine;
  ObserverContext& m_observers;  // not owned
  DebuggerContext& m_debugger;   // not owned
  std::vector<Breakpoint> m_breakpoints;  // in insertion order
  Breakpoint m_lastHitBreakpoint;  // a copy of the last one that stopped execution
  uint32_t m_nextBreakpointId = 1;
  uint32_t m_breakpointTypeMask = 0;
  uint16_t m_lastAccessAddress = 0;
  uint8_t m_lastAccessValue = 0;
  bool m_breakpointsModified = false;
};
