// The BREAK directive: a breakpoint request recorded beside the code it
// concerns, its type and its parameters read and checked here. The host turns
// the requests into breakpoints of the machine that takes the code; a request
// whose numbers name labels defined later waits for the fix-up pass.

#include "core/devtools/asm_assembler.h"

#include "core/devtools/asm_text.h"
#include "core/foundations/formatting.h"

namespace velvz80 {

namespace {

// In the order of BreakType, from HERE.
const std::vector<std::string> kBreakTypes{"HERE",      "BRANCH",         "NO_BRANCH", "READ",      "WRITE",
                                           "READ_WRITE", "PORT_READ",     "PORT_WRITE", "PORT_READ_WRITE",
                                           "CONDITION", "DI_HALT",        "INT_TAKEN", "NMI_TAKEN", "INT_RETRIGGERED"};

// The parameters after the type, each allowed once; in the order of kBreakParameters.
enum BreakParameter : size_t {
  // Each enumerator doubles as an index into kBreakParameters and into the `used` flags, and the
  // switch casts a matched index back to it. A parameter added to one list must take the same
  // place in the other.
  kCondition, kComment, kOneShot, kSnippet, kLength, kValue, kAddress, kRam, kRom, kAddressMask,
};
const std::vector<std::string> kBreakParameters{"CONDITION", "COMMENT", "ONESHOT", "SNIPPET", "LENGTH",
                                                "VALUE",     "ADDRESS", "RAM",     "ROM",     "ADDRESS_MASK"};

// The result is a view into `t`: the whole text when it has no blank, empty when it starts with
// one. The callers cut the remainder off by the word's size, so nothing may be trimmed from its
// front here.
std::string_view FirstWord(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
  return t.substr(0, i);
}

bool IsPortType(BreakType type) {
  return type == BreakType::portRead || type == BreakType::portWrite || type == BreakType::portReadWrite;
}

using asm_text::TrimBlanks;
using asm_text::TrimTrailingBlanks;

}  // namespace

// Nothing is recorded in the listing pass, so it adds no second copy of a request. A bare BREAK
// takes the current location and a fixed comment; otherwise ParseBreakDirective fills in the rest.
void Z80Assembler::DirectiveBREAK() {
  if (m_pass == AssemblerPass::listing) return;
  BreakDirective request;
  // This is the default place: the current address and RAM page, with the ROM left open. ADDRESS,
  // RAM and ROM may overwrite it during parsing.
  request.location = PageDescriptor{m_location.address, m_location.ramPage, ROMType::any};
  if (m_statement.arguments.empty()) {
    request.type = BreakType::here;
    request.comment = "BREAK HERE";
  } else if (!ParseBreakDirective(request)) {
    // The statement is deferred, so the half-filled request is dropped and not queued.
    return;
  }
  request.sourcePath = GetCurrentSourcePath();
  request.sourceLine = CurrentLine();
  breakDirectives.push_back(std::move(request));
}

// False means just one thing, that a number could not be evaluated yet. Errors leave through Fail,
// and the code after each such call relies on it not returning.
bool Z80Assembler::ParseBreakDirective(BreakDirective& request) {
  const StatementArgument& first = m_statement.arguments[0];
  const std::string_view typeWord = FirstWord(first.text);
  const size_t type = MatchKeyword(typeWord, kBreakTypes);
  if (type == kBreakTypes.size())
    FailWithSuggestions(Status::unknown_break_type, "Unrecognised BREAK type '" + std::string(first.text) + "'",
                        kBreakTypes, first.text, first.column);
  // The list index becomes an offset from BreakType::here: BRANCH has index 1 and gives here + 1.
  // The enumerators must therefore stay consecutive.
  request.type = static_cast<BreakType>(type + static_cast<size_t>(BreakType::here));
  std::vector<bool> used(kBreakParameters.size(), false);
  // For `CONDITION a > 5` the type word is 9 characters long and the rest is `a > 5`.
  const std::string_view rest = TrimBlanks(first.text.substr(typeWord.size()));
  if (request.type == BreakType::condition) {
    if (rest.empty()) Fail(Status::insufficient_arguments, "Missing CONDITION value", first.column + typeWord.size());
    request.condition = std::string(rest);
    // Marking it used makes a later CONDITION parameter fail as a duplicate.
    used[kCondition] = true;
  } else if (!rest.empty()) {
    Fail(Status::extra_arguments, "Unexpected argument after the BREAK type: '" + std::string(first.text) + "'",
         first.column + typeWord.size());
  }
  for (size_t i = 1; i < m_statement.arguments.size(); ++i) {
    const StatementArgument& a = m_statement.arguments[i];
    const std::string_view word = FirstWord(a.text);
    const size_t k = MatchKeyword(word, kBreakParameters);
    if (k == kBreakParameters.size())
      FailWithSuggestions(Status::unrecognised_value, "Unrecognised BREAK option '" + std::string(word) + "'",
                          kBreakParameters, word, a.column);
    if (used[k]) Fail(Status::bad_value, "BREAK parameter already used: " + kBreakParameters[k], a.column);
    used[k] = true;
    std::string_view value = TrimBlanks(a.text.substr(word.size()));
    // One matching pair of quotes is dropped; the size test keeps a lone quote from counting as
    // both ends. The value remains a view into the argument, which the column arithmetic below
    // needs.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // The number of this parameter, at most `limit` (a word without one);
    // false when the statement waits for the fix-up pass.
    int64_t number = 0;
    const auto readNumber = [&](int64_t limit, const char* description) {
      // With `LENGTH  5` and two blanks, the value starts 8 characters in, so errors point at
      // a.column + 8.
      const size_t column = a.column + (value.data() - a.text.data());
      if (!EvaluateOrDefer(value, column, true, number)) return false;
      if (limit >= 0 && number > limit)
        Fail(Status::number_out_of_range,
             std::string(description) + ": \"" + std::string(TrimTrailingBlanks(value)) + "\" : " +
                 utils::Evaluator::ResultToString(m_evaluator->LastResult()),
             a.column + m_evaluator->ErrorOffset());
      return true;
    };
    // Recording and returning false together lets each numeric case end the whole parse with one
    // `return defer()`.
    const auto defer = [&]() {
      RecordForwardReference();
      return false;
    };
    switch (static_cast<BreakParameter>(k)) {
      case kCondition:
        if (value.empty()) Fail(Status::expected_value, "Missing CONDITION value", a.column);
        request.condition = std::string(value);
        break;
      case kComment: request.comment = std::string(value); break;
      case kOneShot:
        request.oneShot = true;
        if (!value.empty()) Message(MessageStyle::warning, "BREAK ONESHOT ignoring parameter: " + std::string(value));
        break;
      case kSnippet:
        if (!readNumber(10, "snippet number")) return defer();
        request.snippet = static_cast<uint64_t>(number);
        break;
      case kLength:
        if (!readNumber(-1, "")) return defer();
        request.length = static_cast<uint16_t>(number);
        break;
      case kValue:
        if (!readNumber(255, "VALUE parameter")) return defer();
        request.value = static_cast<uint8_t>(number);
        break;
      case kAddress:
        if (!readNumber(-1, "")) return defer();
        request.location.address = static_cast<uint16_t>(number);
        break;
      // RAM and ROM each reset the other to `any`. Both may appear in one statement, and then the
      // later one decides.
      case kRam:
        if (!readNumber(9, "RAM page")) return defer();
        request.location.ramPage = static_cast<RAMPage>(number);
        request.location.rom = ROMType::any;
        break;
      case kRom:
        if (!readNumber(20, "ROM number")) return defer();
        request.location.rom = static_cast<ROMType>(number);
        request.location.ramPage = RAMPage::any;
        break;
      case kAddressMask:
        if (!readNumber(-1, "")) return defer();
        request.addressMask = static_cast<uint16_t>(number);
        break;
    }
  }
  // This waits until after the loop because ADDRESS may stand anywhere among the parameters.
  // Without it a port breakpoint would take the current code address as its port.
  if (IsPortType(request.type) && !used[kAddress])
    Fail(Status::expected_value, "Port ADDRESS must be specified", first.column + first.text.size());
  // An absent or empty COMMENT is replaced by the statement itself: BREAK with the arguments READ
  // and LENGTH 2 gives `BREAK READ,LENGTH 2`.
  if (request.comment.empty()) {
    std::string text = std::string(m_statement.operation) + " ";
    for (size_t i = 0; i < m_statement.arguments.size(); ++i)
      text += (i ? "," : "") + std::string(m_statement.arguments[i].text);
    request.comment = text;
  }
  return true;
}

}  // namespace velvz80
