/*
 * Turns typed text into a location in two steps: the evaluator gives the address, then a matching
 * symbol, the chosen page or the current memory mapping gives the page.
 */
#include "debugger/goto_logic.h"

#include <boost/algorithm/string/trim.hpp>

#include "core/database/settings_lists.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/evaluator.h"
#include "core/foundations/formatting.h"
#include "core/machine/machine.h"

namespace goto_address {

// Copies through reverse iterators, because the list keeps its newest entry last.
std::vector<std::string> HistoryNewestFirst(const HistoryList& history) {
  return std::vector<std::string>(history.Items().rbegin(), history.Items().rend());
}

bool ParseInput(Machine* machine, utils::Evaluator& evaluator, SymbolCollection* symbols,
                const PageDescriptor& page, const std::string& text, PageDescriptor& out) {
  out.ramPage = page.ramPage;
  out.rom = page.rom;
  int64_t value = 0;
  if (!evaluator.Evaluate(text, value)) return false;
  // Keeps the low 16 bits, so -1 becomes 0xFFFF and 0x10000 becomes 0.
  out.address = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF);

  PageDescriptor symbol;
  const std::string name = boost::algorithm::trim_copy(text);
  // The symbol's page counts only if its address equals the evaluated one, as the same text may
  // evaluate to something else. A symbol without a page falls through to the chosen entry.
  if (machine != nullptr && symbols != nullptr && !name.empty() &&
      symbols->FindAddress(name, symbol) && symbol.address == out.address &&
      (symbol.IsRAMPageSet() || symbol.IsROMSet())) {
    out.ramPage = symbol.ramPage;
    out.rom = symbol.rom;
  } else if (!page.IsRAMPageSet() && !page.IsROMSet()) {
    // "Current": the page that holds the address the text gives, not the
    // one at the address held before.
    if (machine != nullptr) {
      const uint32_t slot = out.address / kMemorySlotSize;
      out.ramPage = machine->Memory().GetSlotRAMPage(slot);
      out.rom = machine->Memory().GetSlotROMPage(slot);
    }
  }
  return true;
}

std::string PreviewText(uint16_t address, bool hex) {
  return "= " + (hex ? utils::HexWord(address) : std::to_string(address));
}

}  // namespace goto_address
