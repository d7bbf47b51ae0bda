// The machine's breakpoint list (MachineBreakpoints): adding, changing and
// removing breakpoints, and deciding hits for the bus events the processor
// hooks report.

#include <algorithm>

#include "core/database/config.h"
#include "core/database/config_serialiser.h"
#include "core/database/settings_records.h"
#include "core/foundations/evaluator.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/machine_breakpoints.h"
#include "core/machine/machine_context.h"
#include "core/machine/machine_memory.h"
#include "core/machine/observer.h"

namespace {

std::string TrimBlanksAndTabs(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Whether the hit count just reached counts as a hit in the given mode.
bool CountsAsHit(int32_t mode, uint32_t count, uint32_t parameter) {
  switch (mode) {
    case MachineBreakpoints::hit_equal:
      return count == parameter;
    case MachineBreakpoints::hit_equal_or_greater:
      return count >= parameter;
    case MachineBreakpoints::hit_multiple_of:
      return parameter == 0 || count % parameter == 0;
    default:
      return true;
  }
}

// Raises the owner's breakpoint-snippet counter for as long as it lives.
class SnippetScope {
 public:
  explicit SnippetScope(DebuggerContext& debugger) : m_debugger(debugger) {
    m_debugger.BeginSnippet();
  }
  ~SnippetScope() { m_debugger.EndSnippet(); }
  SnippetScope(const SnippetScope&) = delete;
  SnippetScope& operator=(const SnippetScope&) = delete;

 private:
  DebuggerContext& m_debugger;
};

}  // namespace

// ---- List operations ----------------------------------------------------------

uint32_t MachineBreakpoints::AddBreakpoint(const Breakpoint& breakpoint) {
  // Hidden breakpoints are the system's own (run to, profiling) and are
  // never refused for the user's count.
  if (!breakpoint.hidden && m_breakpoints.size() >= kMaxBreakpoints) return 0;
  if (breakpoint.type == 0) return breakpoint.id;

  Breakpoint copy = breakpoint;
  copy.text = TrimBlanksAndTabs(copy.text);
  if (copy.type == bp_condition && copy.condition.empty()) return 0;

  copy.id = m_nextBreakpointId++;
  copy.instructionCountAtHit = ~0ull;
  // Adding anew is what re-arms a snippet that failed before.
  copy.snippetArmed = true;
  m_breakpoints.push_back(std::move(copy));
  UpdateBreakpointMask();
  return m_breakpoints.back().id;
}

bool MachineBreakpoints::AmendBreakpoint(const Breakpoint& b) {
  auto it = std::find_if(m_breakpoints.begin(), m_breakpoints.end(),
                         [&](const Breakpoint& x) { return x.id == b.id; });
  if (it == m_breakpoints.end() || it->hidden) return false;

  Breakpoint& target = *it;
  target.type = b.type;
  target.address = b.address;
  target.ramPage = b.ramPage;
  target.rom = b.rom;
  target.mask = b.mask;
  target.enabled = b.enabled;
  target.oneShot = b.oneShot;
  target.showMessage = b.showMessage;
  target.condition = b.condition;
  target.text = b.text;
  target.snippet = b.snippet;
  target.hitMode = b.hitMode;
  target.hitCount = b.hitCount;
  target.hitParameter = b.hitParameter;
  target.notSaved = b.notSaved;
  target.conditionValues.clear();

  UpdateBreakpointMask();
  return true;
}

std::vector<uint32_t> MachineBreakpoints::GetBreakpointIds() const {
  std::vector<uint32_t> ids;
  for (const Breakpoint& b : m_breakpoints) {
    if (!b.hidden) ids.push_back(b.id);
  }
  return ids;
}

const Breakpoint* MachineBreakpoints::FindBreakpoint(uint32_t id) const {
  for (const Breakpoint& b : m_breakpoints) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

bool MachineBreakpoints::DeleteBreakpoint(uint32_t id) {
  auto it = std::find_if(m_breakpoints.begin(), m_breakpoints.end(),
                         [&](const Breakpoint& x) { return x.id == id; });
  if (it == m_breakpoints.end() || it->hidden) return false;
  m_breakpoints.erase(it);
  UpdateBreakpointMask();
  return true;
}

bool MachineBreakpoints::EnableBreakpoint(uint32_t id, bool enable) {
  auto it = std::find_if(m_breakpoints.begin(), m_breakpoints.end(),
                         [&](const Breakpoint& x) { return x.id == id; });
  if (it == m_breakpoints.end() || it->hidden) return false;
  it->enabled = enable;
  UpdateBreakpointMask();
  return true;
}

void MachineBreakpoints::DeleteAllBreakpoints() {
  if (m_breakpoints.empty()) return;
  std::erase_if(m_breakpoints, [](const Breakpoint& b) { return !b.hidden; });
  UpdateBreakpointMask();
}

bool MachineBreakpoints::RemoveBreakpoint(uint32_t id) {
  return std::erase_if(m_breakpoints, [id](const Breakpoint& b) { return b.id == id; }) != 0;
}

void MachineBreakpoints::EnableAllBreakpoints(bool enable) {
  if (m_breakpoints.empty()) return;
  for (Breakpoint& b : m_breakpoints) {
    if (!b.hidden) b.enabled = enable;
  }
  UpdateBreakpointMask();
}

void MachineBreakpoints::RemoveRCountdownBreakpoints() {
  velvz80::Z80& z80 = m_machine.GetZ80();
  z80.CountdownActive = false;
  z80.Countdown = 0;
  const auto removed =
      std::erase_if(m_breakpoints, [](const Breakpoint& b) { return b.type == bp_r_countdown; });
  if (removed != 0) UpdateBreakpointMask();
}

void MachineBreakpoints::ApplyBreakpointTypeMask(uint32_t mask) {
  m_breakpointTypeMask = mask;
  // The processor's run loop leaves the before-instruction check out while
  // none of these is enabled.
  m_machine.GetZ80().InstructionHookArmed = (mask & (bp_opcode_read | bp_condition)) != 0;
  m_machine.OnBreakpointMaskChanged();
}

void MachineBreakpoints::UpdateBreakpointMask() {
  uint32_t mask = 0;
  for (const Breakpoint& b : m_breakpoints) {
    if (b.enabled) mask |= b.type;
  }
  ApplyBreakpointTypeMask(mask);
  m_breakpointsModified = true;
  m_observers.NotifyObservers(static_cast<int32_t>(ObserverEvent::BreakpointsChanged), 0);
}

// ---- Hits -------------------------------------------------------------------------

void MachineBreakpoints::CheckBreakpoints(uint32_t types, uint16_t address, uint8_t value) {
  m_lastAccessAddress = address;
  m_lastAccessValue = value;

  const uint64_t instructionCount = m_machine.GetZ80().InstructionCount;
  const MachineMemory& memory = m_machine.Memory();
  // By index: a hit may run a snippet that changes the list, and checking
  // stops after any hit, so the index is never used past a change.
  for (std::size_t i = 0; i < m_breakpoints.size(); ++i) {
    Breakpoint& b = m_breakpoints[i];
    if (!b.enabled || (b.type & types) == 0) continue;
    if (b.mask != 0 && b.type != bp_condition && (address & b.mask) != b.address) continue;
    if (b.instructionCountAtHit == instructionCount) continue;
    if ((b.type & (bp_memory_read | bp_memory_write | bp_opcode_read)) != 0 &&
        !(b.rom == ROMType::any && b.ramPage == RAMPage::any)) {
      const uint32_t slot = address >> 10;
      if (memory.GetSlotROMPage(slot) != b.rom || memory.GetSlotRAMPage(slot) != b.ramPage) continue;
    }
    if (OnBreakpointHit(b)) return;
  }
}

bool MachineBreakpoints::OnBreakpointHit(Breakpoint& b) {
  if (!b.condition.empty()) {
    utils::Evaluator& evaluator = m_debugger.GetEvaluator();
    evaluator.SetRecordIdentifiers(true);
    evaluator.ClearRecordedIdentifiers();
    int64_t result = 0;
    const bool ok = evaluator.Evaluate(b.condition, result);
    evaluator.SetRecordIdentifiers(false);
    if (!ok || result == 0) return false;
  }

  ++b.hitCount;
  if (!CountsAsHit(b.hitMode, b.hitCount, b.hitParameter)) return false;

  ExpandBreakpointCommand(b);

  if (b.hitMode != hit_never && b.pauseOnHit) {
    velvz80::Z80& z80 = m_machine.GetZ80();
    z80.ExitRequested = true;
    z80.StopBreakpointId = b.id;
    b.instructionCountAtHit = z80.InstructionCount;
    b.pcAtHit = z80.InstructionStartPC;
    m_lastHitBreakpoint = b;
  }

  // From here on the snippet may add or remove breakpoints, which can move
  // or destroy the element `b` refers to: work on a copy and find the
  // breakpoint again by its id when it has to be changed.
  const Breakpoint hit = b;

  if (hit.snippet != 0 && hit.snippetArmed && hit.snippet <= kSnippetCount) {
    // A copy: the snippet itself may change the stored snippets.
    const std::string code = m_debugger.GetSnippetCode(static_cast<uint32_t>(hit.snippet));
    // A snippet may change what the port reads depend on (keys, recordings).
    m_machine.ClearQuickEarRead();
    std::string expanded = code;
    m_debugger.ExpandText(expanded);
    int32_t status = 0;
    {
      SnippetScope scope(m_debugger);
      status = m_debugger.RunScript(expanded);
    }
    if (status >= 2) {
      VelvyLog& log = VelvyLog::Get();
      log.Log(2, "[MACH] Error executing breakpoint #" + std::to_string(hit.id) + " snippet #" +
                     std::to_string(hit.snippet) + ":");
      log.Log(0, "[MACH] " + code);
      if (expanded != code) log.Log(0, "[MACH]   Expanded command: " + expanded);
      for (Breakpoint& live : m_breakpoints) {
        if (live.id == hit.id) {
          live.snippetArmed = false;
          break;
        }
      }
    }
  }

  const MachineSettings& config = m_machine.GetSettings();
  if (!(hit.hidden && config.DebuggerLogLevel < 3)) {
    std::string description;
    Breakpoint::Describe(hit, description);
    if (!hit.hidden && hit.showMessage && config.DebuggerShowBreakpointHitMsg) {
      m_observers.AddMessageForUser(description, MessageStyle::info, 0);
    }
    VelvyLog::Get().Log(0, "[MACH] " + description);
  }

  // A breakpoint that does not stop the run is announced instead (the
  // Jupiter Ace's error breakpoint): the listener reads the state now.
  if (!hit.pauseOnHit) m_observers.NotifyObservers(hit.hitEvent, static_cast<int32_t>(hit.id));

  if (hit.oneShot) {
    auto it = std::find_if(m_breakpoints.begin(), m_breakpoints.end(),
                           [&](const Breakpoint& x) { return x.id == hit.id; });
    if (it != m_breakpoints.end()) {
      m_breakpoints.erase(it);
      UpdateBreakpointMask();
    }
  }
  return true;
}

void MachineBreakpoints::ExpandBreakpointCommand(Breakpoint& b) {
  b.conditionValues.clear();
  if (b.condition.empty()) return;
  const auto& record = m_debugger.GetEvaluator().RecordedIdentifiers();
  for (const auto& [name, value] : record) {
    if (!b.conditionValues.empty()) b.conditionValues += ',';
    b.conditionValues += name + "=" + std::to_string(value);
  }
}

// ---- Stored breakpoints -----------------------------------------------------------

void MachineBreakpoints::ReadStoredBreakpoints(ConfigSerialiser& serialiser) {
  DeleteAllBreakpoints();
  std::vector<BreakpointRecord> records;
  serialiser.ReadBreakpoints(static_cast<Model>(m_machine.GetModel()), records);
  for (const BreakpointRecord& record : records) AddBreakpoint(Breakpoint::FromRecord(record));
  m_breakpointsModified = false;
}

bool MachineBreakpoints::WriteStoredBreakpoints(ConfigSerialiser& serialiser, Database* connection) {
  std::vector<BreakpointRecord> records;
  records.reserve(m_breakpoints.size());
  for (const Breakpoint& b : m_breakpoints) records.push_back(b.ToRecord());
  return serialiser.WriteBreakpoints(connection, static_cast<Model>(m_machine.GetModel()), records,
                                     m_breakpointsModified);
}
