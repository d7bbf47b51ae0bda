#pragma once

// What the breakpoint editor decides without its window: the entries of its
// type, rule and page lists, which fields a breakpoint type uses, the
// evaluation of the address fields with the two log lines of a failure, and
// the reading of the field values into the working breakpoint. The dialog
// (edit_breakpoint_dlg.h) shows the lists and message boxes around them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundations/page_descriptor.h"
#include "core/machine/breakpoint.h"

class Machine;
namespace utils {
class Evaluator;
}

namespace breakpoint_edit {

struct TypeEntry {
  const char* label;  // untranslated
  uint32_t bits;      // MachineBreakpoints::BreakpointType bits
};
// The twelve types the list offers, in list order (the R countdown is not
// among them).
const std::array<TypeEntry, 12>& TypeEntries();
// The list position of exactly these bits; empty when no entry has them.
std::optional<int> FindTypeEntry(uint32_t bits);
// The text of an extra entry for bits no entry has: "Type " and the bits
// in decimal (32: "R Countdown").
std::string OtherTypeLabel(uint32_t bits);

// The hit-count rules, indexed by MachineBreakpoints::BreakpointHitMode.
const std::array<const char*, 5>& HitRuleLabels();

// The controls a breakpoint type uses.
struct FieldStates {
  bool address = false;  // the Address and Mask fields
  bool symbol = false;   // the Symbol button
  bool page = false;     // the page list
  bool goTo = false;     // the Go To button
};
FieldStates FieldsForType(uint32_t bits, bool symbolsAvailable);
// The hit count field is used by every rule but "Always break" and "Never
// break".
bool CountUsedByRule(int32_t rule);

// An address as the Address and Mask fields show it: "$" and four
// upper-case hexadecimal digits, or plain decimal.
std::string FormatAddressField(uint16_t value, bool hex);

struct PageEntry {
  std::string label;  // "Any", "ROM 48K", "RAM #5" (untranslated prefixes)
  PageDescriptor page;  // address 0
};
// "Any", one entry per ROM the machine references (the breakpoint's own
// ROM appended when it is set and not among them), then one per RAM page
// the machine references. `anyLabel` is the first entry's text.
std::vector<PageEntry> BuildPageEntries(Machine* machine, const Breakpoint& breakpoint,
                                        const std::string& anyLabel = "Any");
// The last entry whose pages both equal those of `where`; empty when none.
std::optional<int> FindPageEntry(const std::vector<PageEntry>& entries, const PageDescriptor& where);

// The two "[EDBK] " lines that explain a failed evaluation: the label and
// the text in double quotes, and a caret under the character at which the
// evaluator stopped, followed by the result's text.
std::pair<std::string, std::string> EvaluationErrorLines(const std::string& label,
                                                         const std::string& text,
                                                         std::size_t position,
                                                         const std::string& resultText);
// Evaluates an address field: the low 16 bits of the value. A failure logs
// the two lines above (severity 0) and returns false.
bool EvaluateAddressField(utils::Evaluator& evaluator, const std::string& label,
                          const std::string& text, uint16_t& out);

// White space trimmed from both ends: the locale's classification, or (for
// the comment) only characters below 127.
std::string TrimLocale(const std::string& text);
std::string TrimAscii(const std::string& text);

// The field values the dialog reads on OK and Go To.
struct FieldValues {
  std::optional<uint32_t> typeBits;  // empty: no type chosen (keeps the working type)
  std::string address;
  std::string mask;
  std::optional<PageDescriptor> page;  // empty: the working breakpoint keeps its page
  std::string condition;               // 8-bit text
  std::string comment;                 // UTF-8
  int32_t hitRule = 0;
  int32_t hitParameter = 1;
  uint64_t snippet = 0;
  bool enabled = true;
  bool oneShot = false;
};

enum class StoreFailure { none, address, mask, emptyCondition, condition };
struct StoreResult {
  StoreFailure failure = StoreFailure::none;
  std::string message;  // the message box text of a failure
};
// Reads the values into the working breakpoint in the editor's order. The
// caller's location (when not null) gets the address and page once the
// address has evaluated; a failure leaves what was read so far. The
// condition is tried once with the evaluator; `statusText` gives the text
// of its result code for the message.
StoreResult ApplyFieldValues(const FieldValues& values, utils::Evaluator& evaluator,
                             Breakpoint& working, PageDescriptor* location);

}  // namespace breakpoint_edit
