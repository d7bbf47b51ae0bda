// One-line texts of breakpoints for the debugger's list, its tooltips and
// the state dump.

#include "core/foundations/formatting.h"
#include "core/machine/machine.h"
#include "core/machine/machine_breakpoints.h"
#include "core/machine/machine_context.h"

namespace {

// Matches the whole value, not single bits: of the combined types, just 3 (1 + 2) and 12 (4 + 8)
// have a name. Another mix, such as 17, gives an empty string, never null, so the caller can
// append the result directly.
const char* BreakpointTypeName(uint32_t type) {
  switch (type) {
    case 1: return "Memory Read";
    case 2: return "Memory Write";
    case 3: return "Memory Read/Write";
    case 4: return "Port Read";
    case 8: return "Port Write";
    case 12: return "Port Read/Write";
    case 16: return "Op-Code Read";
    case 32: return "R-Countdown";
    case 64: return "Int. Taken";
    case 128: return "DI/HALT";
    case 256: return "Condition";
    case 512: return "Re-triggered Int";
    case 1024: return "NMI Taken";
    default: return "";
  }
}

// Types that watch an address: memory, port and op-code accesses.
constexpr uint32_t kAddressTypes = 0x1F;

}  // namespace

std::string MachineBreakpoints::FormatBreakpoint(const Breakpoint& b, bool includeAddress) const {
  std::string out = "[" + std::to_string(b.id) + "] " + BreakpointTypeName(b.type);
  const bool hasAddress = (b.type & kAddressTypes) != 0;

  if (includeAddress && hasAddress) {
    // Memory and op-code types print their page along with the address. The rest, ports and mixes
    // such as 17, print the plain 16-bit address.
    if (b.type == bp_opcode_read || (b.type >= 1 && b.type <= 3)) {
      const PageDescriptor where = b.GetPageDescriptor();
      out += " " + PageDescriptorToString(where, m_machine.GetSettings().DebuggerResolveInHex);
      std::string symbol;
      if (m_debugger.FindSymbol(where, symbol)) out += " (" + symbol + ")";
    } else {
      out += " " + FormatWord(b.address, m_machine.GetSettings().DebuggerResolveInHex);
    }
  }
  // Independent of includeAddress. 0xFFFF compares all address bits, so it goes unmentioned; 0 is
  // printed, and CheckBreakpoints skips the address comparison for it.
  if (hasAddress && b.mask != 0xFFFF) {
    out += ". Mask: " + FormatWord(b.mask, m_machine.GetSettings().DebuggerResolveInHex);
  }
  if (!b.condition.empty()) out += ". When " + b.condition;
  if (b.snippet != 0) out += ". Snip #" + std::to_string(b.snippet);
  if (!b.text.empty()) out += ". " + b.text;
  return out;
}
