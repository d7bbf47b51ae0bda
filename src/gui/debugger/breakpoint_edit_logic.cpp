/*
 * Holds the rules behind editing a breakpoint, apart from any window code. One group of functions
 * supplies what an editor shows: type and hit rule labels, which fields apply to a type, and the
 * list of memory pages. ApplyFieldValues goes the other way, checking entered values with the
 * evaluator and storing them in a Breakpoint. Rejected expressions are logged with a caret under
 * the error position.
 */
#include "debugger/breakpoint_edit_logic.h"

#include <locale>

#include "core/foundations/evaluator.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/machine.h"
#include "core/machine/rom_cache.h"

namespace breakpoint_edit {

namespace {

// Each entry stands for an exact set of bits, and its place in the table is the index
// FindTypeEntry returns. The size 12 is also part of TypeEntries' return type, so both change
// together when an entry is added.
constexpr std::array<TypeEntry, 12> kTypes{{
    {"Op-code Read", MachineBreakpoints::bp_opcode_read},
    {"Memory Read", MachineBreakpoints::bp_memory_read},
    {"Memory Write", MachineBreakpoints::bp_memory_write},
    {"Memory Read/Write", MachineBreakpoints::bp_memory_read | MachineBreakpoints::bp_memory_write},
    {"Port Read", MachineBreakpoints::bp_port_read},
    {"Port Write", MachineBreakpoints::bp_port_write},
    {"Port Read/Write", MachineBreakpoints::bp_port_read | MachineBreakpoints::bp_port_write},
    {"Maskable Interrupt", MachineBreakpoints::bp_interrupt_taken},
    {"DI/HALT", MachineBreakpoints::bp_di_halt},
    {"Condition", MachineBreakpoints::bp_condition},
    {"Re-triggered Interrupt", MachineBreakpoints::bp_retriggered_interrupt},
    {"Non-Maskable Interrupt", MachineBreakpoints::bp_nmi_taken},
}};

constexpr std::array<const char*, 5> kHitRules{{
    "Always break",
    "Break when equal to",
    "Break when equal or greater to",
    "Break when multiple of",
    "Never break",
}};

constexpr const char kTag[] = "[EDBK] ";

}  // namespace

const std::array<TypeEntry, 12>& TypeEntries() { return kTypes; }

std::optional<int> FindTypeEntry(uint32_t bits) {
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    // Compares the whole value, not single bits: memory read alone finds "Memory Read" and never
    // the combined "Memory Read/Write". A combination without an entry gives no index, and
    // OtherTypeLabel can name it instead.
    if (kTypes[i].bits == bits) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string OtherTypeLabel(uint32_t bits) {
  if (bits == MachineBreakpoints::bp_r_countdown) return "R Countdown";
  return "Type " + std::to_string(bits);
}

const std::array<const char*, 5>& HitRuleLabels() { return kHitRules; }

// Each field is switched by a mask over the type bits. Bits 0x04 enable the address but neither
// page nor go-to; bits 0x03 enable all three; bits 0x20 enable nothing. The symbol field follows
// the address field and also needs symbols to be present.
FieldStates FieldsForType(uint32_t bits, bool symbolsAvailable) {
  FieldStates states;
  states.address = (bits & 0x1F) != 0;
  states.symbol = states.address && symbolsAvailable;
  states.page = states.address && (bits & 0x0C) == 0;
  states.goTo = (bits & 0x13) != 0;
  return states;
}

bool CountUsedByRule(int32_t rule) {
  return rule != MachineBreakpoints::hit_always && rule != MachineBreakpoints::hit_never;
}

std::string FormatAddressField(uint16_t value, bool hex) {
  return hex ? utils::HexWord(value) : std::to_string(value);
}

std::vector<PageEntry> BuildPageEntries(Machine* machine, const Breakpoint& breakpoint,
                                        const std::string& anyLabel) {
  std::vector<PageEntry> entries;
  // The "any" entry comes first and exists even without a machine, so the list is never empty.
  entries.push_back(PageEntry{anyLabel, PageDescriptor{}});
  std::vector<uint8_t> roms;
  std::vector<uint8_t> rams;
  if (machine != nullptr) {
    // Has to run before the two getters, which hand out the lists it refreshes.
    machine->Memory().UpdateReferencedPages();
    roms = machine->Memory().GetReferencedROMPages();
    rams = machine->Memory().GetReferencedRAMPages();
  }
  const auto romByte = static_cast<uint8_t>(breakpoint.rom);
  // The breakpoint may name a ROM the current machine does not reference. It is added once, so the
  // breakpoint's own ROM can still be found in the list.
  if (breakpoint.rom != ROMType::any) {
    bool present = false;
    for (uint8_t rom : roms) present = present || rom == romByte;
    if (!present) roms.push_back(romByte);
  }
  for (uint8_t rom : roms) {
    const ROMTableRow* row = GetROMTableRow(static_cast<ROMType>(rom));
    // A ROM without a table row is named by its number: value 200 would read "ROM #200".
    std::string name = row != nullptr ? row->displayName : "#" + std::to_string(rom);
    // The address in these descriptors is just a filler; FindPageEntry and ApplyFieldValues use
    // only the ROM and RAM parts.
    entries.push_back(
        PageEntry{"ROM " + name, PageDescriptor{0, RAMPage::any, static_cast<ROMType>(rom)}});
  }
  for (uint8_t ram : rams) {
    entries.push_back(PageEntry{"RAM #" + std::to_string(ram),
                                PageDescriptor{0, static_cast<RAMPage>(ram), ROMType::any}});
  }
  return entries;
}

std::optional<int> FindPageEntry(const std::vector<PageEntry>& entries,
                                 const PageDescriptor& where) {
  std::optional<int> found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].page.ramPage == where.ramPage && entries[i].page.rom == where.rom) {
      // The loop goes on after a match, so the last of several equal entries wins.
      found = static_cast<int>(i);
    }
  }
  return found;
}

std::pair<std::string, std::string> EvaluationErrorLines(const std::string& label,
                                                         const std::string& text,
                                                         std::size_t position,
                                                         const std::string& resultText) {
  std::string first = kTag + label + ": \"" + text + "\"";
  // The 3 covers the colon, space and quote between label and text. For "Invalid address" and
  // position 2 that makes 15 + 3 + 2 = 20 spaces after the tag, which puts the caret under the
  // text's third character.
  std::string second = kTag + std::string(label.size() + 3 + position, ' ') + "^  " + resultText;
  return {std::move(first), std::move(second)};
}

bool EvaluateAddressField(utils::Evaluator& evaluator, const std::string& label,
                          const std::string& text, uint16_t& out) {
  int64_t value = 0;
  if (evaluator.Evaluate(text, value)) {
    // Keeps the low 16 bits instead of rejecting large or negative results: 65536 becomes 0 and -1
    // becomes 0xFFFF.
    out = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF);
    return true;
  }
  // Offset and result belong to the evaluator's latest evaluation, so they must be read before it
  // evaluates anything else. `out` is not written on this path.
  const auto lines = EvaluationErrorLines(label, text, evaluator.ErrorOffset(),
                                          utils::Evaluator::ResultToString(evaluator.LastResult()));
  VelvyLog::Get().Log(0, lines.first);
  VelvyLog::Get().Log(0, lines.second);
  return false;
}

std::string TrimLocale(const std::string& text) {
  const std::locale locale;
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && std::isspace(text[first], locale)) ++first;
  while (last > first && std::isspace(text[last - 1], locale)) --last;
  // A text of blanks only ends with first equal to last and gives an empty string. For "  a b "
  // the bounds are 2 and 5, giving "a b".
  return text.substr(first, last - first);
}

std::string TrimAscii(const std::string& text) {
  const auto blank = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Accepts space and the control characters from tab to carriage return, whatever the locale,
    // so bytes of multi-byte UTF-8 characters are never trimmed.
    return u < 127 && (u == ' ' || (u >= '\t' && u <= '\r'));
  };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Fields are written to `working` as they are accepted, so a failure leaves it partly updated: a
// bad mask, for instance, comes after the new address and page are in place. The caller must look
// at result.failure before using it as a finished breakpoint.
StoreResult ApplyFieldValues(const FieldValues& values, utils::Evaluator& evaluator,
                             Breakpoint& working, PageDescriptor* location) {
  StoreResult result;
  working.enabled = values.enabled;
  working.oneShot = values.oneShot;
  // An absent type, like an absent page further down, keeps what the breakpoint already had.
  if (values.typeBits) working.type = *values.typeBits;

  if (!EvaluateAddressField(evaluator, "Invalid address", values.address, working.address)) {
    result.failure = StoreFailure::address;
    result.message = "Invalid Address";
    return result;
  }
  if (values.page) {
    working.ramPage = values.page->ramPage;
    working.rom = values.page->rom;
  }
  // Filled in before the mask and condition are checked, so the caller gets the location even when
  // one of those is rejected.
  if (location != nullptr) *location = working.GetPageDescriptor();

  if (!EvaluateAddressField(evaluator, "Invalid address mask", values.mask, working.mask)) {
    result.failure = StoreFailure::mask;
    result.message = "Invalid Address Mask";
    return result;
  }

  working.hitMode = values.hitRule;
  working.hitParameter = static_cast<uint32_t>(values.hitParameter);
  working.condition = TrimLocale(values.condition);
  working.text = TrimAscii(values.comment);

  // Tested after trimming, so a condition of blanks counts as empty. Other breakpoint types may go
  // without a condition.
  if (working.type == MachineBreakpoints::bp_condition && working.condition.empty()) {
    result.failure = StoreFailure::emptyCondition;
    result.message = "Please enter an expression for the condition breakpoint";
    return result;
  }
  if (!working.condition.empty()) {
    int64_t value = 0;
    // A trial run: the value is thrown away, and a condition that is zero at the moment passes as
    // well. What matters is that the evaluator accepts the expression.
    if (!evaluator.Evaluate(working.condition, value)) {
      const std::string status = utils::Evaluator::ResultToString(evaluator.LastResult());
      const std::size_t position = evaluator.ErrorOffset();
      const auto lines = EvaluationErrorLines("Invalid condition", working.condition, position, status);
      VelvyLog::Get().Log(0, lines.first);
      VelvyLog::Get().Log(0, lines.second);
      result.failure = StoreFailure::condition;
      result.message = "Invalid condition:\n\r" + working.condition + "\n\r\n\r" + status +
                       " at character " + std::to_string(position);
      return result;
    }
  }

  // Reached only when every check has passed, so a rejected edit changes neither the snippet nor
  // its armed state.
  working.snippet = values.snippet;
  working.snippetArmed = true;
  return result;
}

}  // namespace breakpoint_edit
