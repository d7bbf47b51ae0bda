// The debugger's command line: lines, sub-commands, dot commands and the
// inline assembler, over a ConsoleTarget.

#include "debugger/console_logic.h"

#include <algorithm>
#include <limits>
#include <regex>

#include "core/database/config.h"
#include "core/devtools/asm_instruction.h"
#include "core/devtools/z80_registers.h"
#include "core/foundations/formatting.h"
#include "core/machine/machine.h"
#include "debugger/poke_text.h"

namespace debugger_console {

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";
constexpr const char* kNoMemoryWindow = "The memory window is not available";
constexpr const char* kNoWatchWindow = "The watch window is not available";
// Bytes the "l" command shows before "...".
constexpr std::size_t kListedBytes = 8;

// A text of nothing but white space returns early; with `first` at npos the substr call would
// throw.
std::string Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return std::string(text.substr(first, last - first + 1));
}

// Every piece between commas, empty ones included, untrimmed.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  // "a,,b" gives "a", "" and "b", and an empty text still gives one empty piece, so RunConsoleLine
  // can take front() without a check.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) break;
    pieces.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// The decimal number at the start of a text: white space skipped, an
// optional sign, digits up to the first other character. Without digits,
// or beyond a 32-bit signed integer, nothing.
std::optional<int32_t> LeadingNumber(std::string_view text, bool skipSpace, bool allowPlus) {
  std::size_t at = 0;
  if (skipSpace) {
    while (at < text.size() && std::string_view(kWhiteSpace).find(text[at]) != std::string_view::npos) ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || (allowPlus && text[at] == '+'))) {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t digitsStart = at;
  int64_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    // The limit is tested after each digit, so a long run of digits cannot overflow the 64-bit
    // sum. One more than the 32-bit maximum passes here because "-2147483648" needs it; without
    // the minus sign the check after the loop refuses it.
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    ++at;
  }
  if (at == digitsStart) return std::nullopt;
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool IsReadOnly(const RegisterName& reg) { return reg.id == static_cast<uint8_t>(Z80RegisterId::intvec); }

}  // namespace

// Hexadecimal works on the unsigned bit pattern, so -1 gives "$" and sixteen "f" digits, while
// base 10 gives "-1". A base other than 2 and 16 is written as decimal.
std::string FormatValue(int64_t value, int base, uint32_t binaryDigits) {
  if (base == 2) return utils::ToBinaryString(static_cast<uint64_t>(value), binaryDigits) + "b";
  if (base == 16) {
    static constexpr char kDigits[] = "0123456789abcdef";
    uint64_t bits = static_cast<uint64_t>(value);
    std::string digits;
    // The body runs once even for zero, which gives "$0". Digits come out lowest first, hence the
    // reverse afterwards.
    do {
      digits.push_back(kDigits[bits & 15]);
      bits >>= 4;
    } while (bits != 0);
    std::reverse(digits.begin(), digits.end());
    return "$" + digits;
  }
  return std::to_string(value);
}

// Works in stages: split, evaluate, read the sub-commands, check the target, and only then assign
// or open a window. An error in an early stage therefore changes nothing, and `result` holds its
// text.
bool RunConsoleLine(ConsoleTarget& target, const std::string& line, std::string& result) {
  if (!line.empty() && line.front() == '.') return RunDotCommand(target, line, result);

  // Only the ends of the whole line are trimmed. "5,x" asks for hexadecimal, but in "5, x" the
  // piece is " x", which ends as an unrecognised sub-command.
  const std::vector<std::string> pieces = SplitAtCommas(Trim(line));
  std::string expression = pieces.front();

  // "name = expression", but never a comparison with "==".
  static const std::regex kAssignment("(\\w+'*)[ \\t]*=([^=].*)");
  std::string targetName;
  std::smatch match;
  // "hl = 5" splits into "hl" and " 5", and trailing apostrophes belong to the name. "a==b" does
  // not match because the character after the first "=" may not be another one, so it is evaluated
  // whole.
  if (std::regex_match(pieces.front(), match, kAssignment)) {
    targetName = match[1].str();
    expression = match[2].str();
  }

  std::string error;
  int64_t value = 0;
  if (!targetName.empty()) {
    const RegisterName* reg = FindRegisterName(targetName);
    if (reg == nullptr || IsReadOnly(*reg)) {
      std::string reason = "destination is read-only";
      if (reg == nullptr) {
        // The name is evaluated only to choose the hint: if it has a value but is no register, a
        // comparison was probably meant.
        reason = target.Evaluate(targetName, value, error) ? "Did you mean == ?" : "Unknown symbol";
      }
      result = "Can't assign result to \"" + targetName + "\". " + reason;
      return false;
    }
  }

  if (!target.Evaluate(expression, value, error)) {
    result = "Bad expression: " + error;
    return false;
  }

  int base = 0;  // none chosen
  int64_t binaryDigits = 0;
  bool memory = false;
  int memoryTab = 0;
  bool follow = false;
  // Later sub-commands override earlier ones, so "5,x,d" ends in decimal. Empty pieces, as in
  // "5,,x", are passed over.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    if (piece.empty()) continue;
    if (piece == "x" || piece == "X") {
      base = 16;
    } else if (piece == "d" || piece == "D") {
      base = 10;
    } else if (piece == "B") {
      base = 2;
      binaryDigits = 16;
    } else if (piece == "b") {
      // The digit count stays as it is: 0 by default, which the clamp below raises to 1, or 16
      // when a "B" came before.
      base = 2;
    } else if (piece.front() == 'b') {
      base = 2;
      int64_t digits = 0;
      std::string ignored;
      // The digit count is itself an expression. If it cannot be evaluated the earlier count stays
      // and the line still succeeds.
      if (target.Evaluate(std::string_view(piece).substr(1), digits, ignored)) binaryDigits = digits;
    } else if (piece.front() == 'm' || piece.front() == 'M') {
      memory = true;
      // "m2f" selects tab 2 and follows, since the number ends at the "f". A plain "m" or "mf" has
      // no number and gives 0, which keeps the current tab.
      memoryTab = LeadingNumber(std::string_view(piece).substr(1), true, true).value_or(0);
      follow = piece.back() == 'f' || piece.back() == 'F';
    } else {
      result = "Unrecognised sub-command: " + piece;
      return false;
    }
  }
  // Everything accepted: check what the effects need before any of them.
  if (memory && !target.CanShowMemory()) {
    result = kNoMemoryWindow;
    return false;
  }
  if (!targetName.empty() && !target.HasMachine()) {
    result = kNoMachineMessage;
    return false;
  }

  if (base == 0) base = target.ResolveInHex() ? 16 : 10;
  const auto digits = static_cast<uint32_t>(std::clamp<int64_t>(binaryDigits, 1, 64));
  // The text shows the evaluated value, not what the register holds after the write: "a=300"
  // answers "a=300" in decimal even though the value is wider than eight bits.
  result = (targetName.empty() ? pieces.front() : targetName) + "=" + FormatValue(value, base, digits);

  if (!targetName.empty()) target.AssignRegister(targetName, value);
  // This comes after the assignment, so a window that refuses now leaves the register already
  // written.
  if (memory && !target.ShowMemory(memoryTab, expression, follow, "Debugger")) {
    result = kNoMemoryWindow;
    return false;
  }
  return true;
}

// The line must begin with "." because the first character is dropped unseen. ".a ld a,1" gives
// the word "a" and the arguments "ld a,1".
bool RunDotCommand(ConsoleTarget& target, const std::string& line, std::string& result) {
  const std::string_view rest = std::string_view(line).substr(1);
  const std::size_t gap = rest.find_first_of(" \t");
  const std::string word(rest.substr(0, gap));
  const std::string arguments = gap == std::string_view::npos ? std::string() : Trim(rest.substr(gap + 1));

  // Tested before the word is looked at, so an unknown command without arguments also reports the
  // missing parameter.
  if (arguments.empty()) {
    result = "Missing parameter for ." + word;
    return false;
  }
  // Handlers that produce a text of their own overwrite this one; for the others it is the answer
  // on success.
  std::string message = kOkMessage;
  bool ok = true;
  // Upper and lower case are different commands: "w" adds a watch and "W" renders one.
  if (word == "a" || word == "l") {
    ok = target.AssembleLine(arguments, message, word == "a");
  } else if (word == "f") {
    ok = target.FindMemory(arguments);
  } else if (word == "g") {
    ok = target.GoToAddress(arguments);
    if (!ok) message = "<invalid address>";
  } else if (word == "w") {
    ok = target.AddWatch(arguments);
    if (!ok) message = kNoWatchWindow;
  } else if (word == "W") {
    ok = target.FormatWatch(arguments, message);
  } else if (word == "m") {
    ok = ConsoleShowMemory(target, arguments, message);
  } else {
    message = "Unrecognised command ." + word;
    ok = false;
  }
  result = message;
  return ok;
}

// With `4000,2,1,"Screen"` the address is 4000, the tab 2, following is on and the name is Screen.
// Every piece is checked before the window is asked for.
bool ConsoleShowMemory(ConsoleTarget& target, const std::string& arguments, std::string& message) {
  std::vector<std::string_view> pieces;
  // A comma inside quotes stays part of the name. The pieces are views into `arguments`, so they
  // are copied where a string has to be kept.
  utils::SplitOutsideQuotes(arguments, pieces, ',');
  int tab = 0;
  bool follow = false;
  std::string name;
  if (pieces.size() > 1) {
    // Here neither leading white space nor a plus sign is accepted, and characters after the
    // digits are ignored: "2x" counts as 2.
    const std::optional<int32_t> number = LeadingNumber(pieces[1], false, false);
    if (!number) {
      message = "Invalid tab number \"" + std::string(pieces[1]) + "\"";
      return false;
    }
    if (*number < 0 || *number > 4) {
      message = "Tab number out of range: " + std::to_string(*number);
      return false;
    }
    tab = *number;
  }
  if (pieces.size() > 2) {
    const std::optional<int32_t> number = LeadingNumber(pieces[2], false, false);
    if (!number) {
      message = "Invalid follow \"" + std::string(pieces[2]) + "\". Use 0 or 1";
      return false;
    }
    follow = *number != 0;
  }
  if (pieces.size() > 3) {
    name = std::string(pieces[3]);
    // The quotes go only when they are exactly one pair around the whole name; otherwise they stay
    // in the text.
    if (name.size() >= 2 && std::count(name.begin(), name.end(), '"') == 2 && name.front() == '"' &&
        name.back() == '"') {
      name = name.substr(1, name.size() - 2);
    }
  }
  if (pieces.size() > 4) {
    message = "Unexpected parameter: " + std::string(pieces[4]);
    return false;
  }
  if (name.empty()) name = ".w " + arguments;
  if (!target.ShowMemory(tab, std::string(pieces.front()), follow, name)) {
    message = kNoMemoryWindow;
    return false;
  }
  return true;
}

void StoreFindText(MemoryTabList& tabs, const std::string& text) {
  MemoryTabSettings& entry = tabs.Entry(kDisassemblySearchTab);
  if (entry.find_data != text) {
    entry.find_data = text;
    entry.modified = 1;
  }
  // Set even when the text is unchanged, so repeating the same find searches again, while
  // `modified` marks only a real change.
  entry.search_at_once = true;
}

bool AssembleStatement(velvz80::Z80Instruction& encoder, Machine* machine, bool paused,
                       const PageDescriptor& cursor, const std::string& statement, bool write,
                       std::string& message, PageDescriptor& end) {
  // Must be set before Assemble, as the bytes of a relative jump depend on where the statement
  // stands.
  encoder.address = cursor.address;
  const int32_t status = encoder.Assemble(statement);
  if (status != 0) {
    message = poke_text::StatusText(status);
    return false;
  }
  const std::vector<uint8_t>& bytes = encoder.bytes;
  // Showing the bytes touches no memory, so it returns before the paused and machine checks. Nine
  // bytes would show as eight followed by "...".
  if (!write) {
    message = statement + "=";
    for (std::size_t i = 0; i < bytes.size() && i < kListedBytes; ++i) message += poke_text::ByteText(bytes[i]);
    if (bytes.size() > kListedBytes) message += "...";
    return true;
  }
  if (!paused) {
    message = "Can only assemble when paused";
    return false;
  }
  if (machine == nullptr) {
    message = kNoMachineMessage;
    return false;
  }
  // A copy advances so that `cursor` still names the start in the message. Its address wraps from
  // 65535 to 0, and `end` is written only on this path.
  PageDescriptor at = cursor;
  for (const uint8_t byte : bytes) {
    machine->Memory().PokeMemory(at, byte);
    at.address = static_cast<uint16_t>(at.address + 1);
  }
  end = at;
  message = "Assembled " + std::to_string(bytes.size()) + " bytes to " + Trim(PageDescriptorToString(cursor));
  return true;
}

}  // namespace debugger_console
