#pragma once

// What the "Go To Address" dialog decides without its window: the history
// of entered texts as its list shows them, and reading the typed text with
// the chosen page into a location.

#include <string>
#include <vector>

#include "core/foundations/page_descriptor.h"

class HistoryList;
class Machine;
class SymbolCollection;
namespace utils {
class Evaluator;
}

namespace goto_address {

// The history's entries, newest first.
std::vector<std::string> HistoryNewestFirst(const HistoryList& history);

// Evaluates the text into a location. `page` is the page list's entry:
// with a RAM page or a ROM it is kept; "Current" (both none) takes the
// pages mapped now at the evaluated address. A text that is the name of a
// symbol takes the symbol's page. On failure `out` keeps its address and
// gets the entry's pages.
bool ParseInput(Machine* machine, utils::Evaluator& evaluator, SymbolCollection* symbols,
                const PageDescriptor& page, const std::string& text, PageDescriptor& out);

// "= " and the address, "$" and four upper-case hex digits or decimal.
std::string PreviewText(uint16_t address, bool hex);

}  // namespace goto_address
