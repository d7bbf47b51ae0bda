// The debugger's expression evaluator.

#include "core/devtools/debugger_eval_expr.h"

#include <array>
#include <cctype>

#include "core/devtools/symbol_collection.h"
#include "core/devtools/z80_registers.h"
#include "core/machine/machine.h"
#include "core/z80/z80.h"

namespace {

// Kinds of the '@' names that are not flag tests.
enum : uint32_t {
  // Numbering starts at 256, past the largest 8-bit mask of F, so one kind field can hold either a
  // flag mask or one of these values. GetAtVariable tells the two apart by comparing with 256.
  kRw = 256,
  kAddr,
  kTs,
  kTapeBlock,
  kTapePlaying,
  kTapePaused,
  kTapeStopped,
  kBeamX,
  kBeamY,
  kTotalTs,
  kPrinterState,
  kPrinterStylus,
  kPrinterRoll,
  kRamPage,
  kBorder,
};

// The size is written by hand and must match the list: surplus elements would have an empty name,
// which a bare '@' would then match. Each flag mask appears twice, plain and negated.
constexpr std::array<DebuggerEvalExpr::AtVariable, 31> kAtVariables{{
    {"rw", kRw, false},
    {"addr", kAddr, false},
    {"ts", kTs, false},
    {"tapeblock", kTapeBlock, false},
    {"tapeplaying", kTapePlaying, false},
    {"tapepaused", kTapePaused, false},
    {"tapestopped", kTapeStopped, false},
    {"beamx", kBeamX, false},
    {"beamy", kBeamY, false},
    {"totalts", kTotalTs, false},
    {"zxprinter_state", kPrinterState, false},
    {"zxprinter_styluspos", kPrinterStylus, false},
    {"zxprinter_rollsize", kPrinterRoll, false},
    {"ram_page", kRamPage, false},
    {"border", kBorder, false},
    {"m", 0x80, false},
    {"p", 0x80, true},
    {"z", 0x40, false},
    {"nz", 0x40, true},
    {"5", 0x20, false},
    {"n5", 0x20, true},
    {"h", 0x10, false},
    {"nh", 0x10, true},
    {"3", 0x08, false},
    {"n3", 0x08, true},
    {"pe", 0x04, false},
    {"po", 0x04, true},
    {"n", 0x02, false},
    {"nn", 0x02, true},
    {"c", 0x01, false},
    {"nc", 0x01, true},
}};

// The binding of the unary prefix operators.
constexpr uint8_t kUnaryPrecedence = 3;

// The cast matters because std::isalpha is undefined for negative values, which a plain char above
// 127 can be.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsLetterOrDigit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// The ids of the four prefix operators are handed out at run time, so they are kept in members for
// EvaluateFunction to compare against.
DebuggerEvalExpr::DebuggerEvalExpr(DebuggerEvalOwner& owner) : m_owner(owner) {
  for (const OperatorDefinition& word : kKeywordOperators) AddOperator(word, 0);
  auto add = [this](std::string_view name) {
    const uint32_t id = NextOperatorId();
    AddOperator(OperatorDefinition{name, id, 1, 0}, kUnaryPrecedence);
    return id;
  };
  m_opHigh = add("HIGH");
  m_opLow = add("LOW");
  m_opWord = add("WORD");
  m_opPeek = add("*");
}

DebuggerEvalExpr::~DebuggerEvalExpr() = default;

const DebuggerEvalExpr::AtVariable* DebuggerEvalExpr::FindAtVariable(std::string_view name) {
  for (const AtVariable& entry : kAtVariables) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Foreign ids are refused before the operand is popped, so the value stack is untouched when this
// returns false. For 0x1234, HIGH gives 0x12 and LOW gives 0x34.
bool DebuggerEvalExpr::EvaluateFunction(uint32_t id) {
  if (id != m_opHigh && id != m_opLow && id != m_opWord && id != m_opPeek) return false;
  const int64_t v = PopValue();
  if (id == m_opHigh) {
    PushValue((v >> 8) & 0xFF);
  } else if (id == m_opLow) {
    PushValue(v & 0xFF);
  } else if (id == m_opWord) {
    PushValue(v & 0xFFFF);
  } else {
    const Machine* machine = m_owner.GetEvalMachine();
    const auto at = static_cast<uint16_t>(v);
    const uint8_t low = machine ? machine->ReadByte(at) : 0xFF;
    // The cast wraps the address: a word read at 0xFFFF takes its high byte from 0x0000. Without a
    // machine both bytes are 0xFF and the word is 0xFFFF.
    const uint8_t high = machine ? machine->ReadByte(static_cast<uint16_t>(at + 1)) : 0xFF;
    PushValue(low | (high << 8));
  }
  return true;
}

// Tape, printer and border come from the owner and are answered before the machine is asked for,
// so they have a value even without one. The remaining names fail when there is no machine.
bool DebuggerEvalExpr::GetAtVariable(const AtVariable& entry, int64_t& value) {
  int64_t block = 0;
  int32_t status = 0;
  switch (entry.kind) {
    case kTapeBlock:
    case kTapePlaying:
    case kTapePaused:
    case kTapeStopped: {
      if (!m_owner.GetTapeState(block, status)) {
        // With both at zero, a missing tape reads as block 0 and as stopped.
        block = 0;
        status = 0;
      }
      if (entry.kind == kTapeBlock) {
        value = block;
      } else if (entry.kind == kTapePlaying) {
        // A paused tape also counts as playing, so status 2 makes both tests 1. Status 3 makes all
        // three tests 0.
        value = (status == 1 || status == 2) ? 1 : 0;
      } else if (entry.kind == kTapePaused) {
        value = status == 2 ? 1 : 0;
      } else {
        value = status == 0 ? 1 : 0;
      }
      return true;
    }
    case kPrinterState:
    case kPrinterStylus:
    case kPrinterRoll: {
      int32_t state = 0;
      int32_t stylus = 0;
      int32_t roll = 0;
      if (!m_owner.GetPrinterState(state, stylus, roll)) {
        value = 0;
      } else if (entry.kind == kPrinterState) {
        value = state;
      } else if (entry.kind == kPrinterStylus) {
        // The position counts only in state 2, where it is reduced by one; other states give
        // 0xFFFF. Without a printer the result is 0 instead.
        value = state == 2 ? static_cast<int64_t>(stylus) - 1 : 0xFFFF;
      } else {
        value = roll;
      }
      return true;
    }
    case kBorder: value = m_owner.GetBorderColour(); return true;
    default: break;
  }

  Machine* machine = m_owner.GetEvalMachine();
  if (!machine) return false;
  if (entry.kind < 256) {
    const bool set = (machine->GetZ80().F() & entry.kind) != 0;
    // Comparing with negate inverts the test: with the 0x40 bit set, @z gives 1 and @nz gives 0.
    value = (set != entry.negate) ? 1 : 0;
    return true;
  }
  switch (entry.kind) {
    case kRw: value = machine->Breakpoints().GetLastAccessValue(); return true;
    case kAddr: value = machine->Breakpoints().GetLastAccessAddress(); return true;
    case kTs: value = machine->GetTStates(); return true;
    case kTotalTs: value = static_cast<int64_t>(machine->GetTotalTStates()); return true;
    case kBeamX:
    case kBeamY: {
      int32_t column = 0;
      int32_t line = 0;
      machine->GetBeamPosition(column, line);
      value = entry.kind == kBeamX ? column : line;
      return true;
    }
    case kRamPage: {
      // 255 is what the name yields if the call leaves the page unwritten, since its result is
      // ignored.
      uint8_t page = 255;
      (void)machine->GetPagedRAMPage(page);
      value = page;
      return true;
    }
    default: return false;
  }
}

// Only the address of the symbol is used; its page is dropped. On failure value is left as it was.
bool DebuggerEvalExpr::ResolveSymbol(std::string_view name, int64_t& value) {
  SymbolCollection* symbols = m_owner.GetEvalSymbols();
  PageDescriptor where;
  if (!symbols || !symbols->FindAddress(name, where)) return false;
  value = where.address;
  return true;
}

bool DebuggerEvalExpr::ResolveIdentifier(std::string_view name, int64_t& value) {
  if (name.empty()) return false;
  if (name.front() == '@') {
    const AtVariable* entry = FindAtVariable(name.substr(1));
    // A name with '@' ends here: an unknown one fails without being tried as a register or symbol.
    return entry && GetAtVariable(*entry, value);
  }
  if (IsLetter(name.front())) {
    // Registers are tried before symbols, so a symbol spelled like a register cannot be reached by
    // its name.
    if (const RegisterName* reg = FindRegisterName(name)) {
      value = (GetZ80Register(m_owner.GetEvalMachine(), reg->id) & reg->mask) >> reg->shift;
      return true;
    }
  }
  if (!m_owner.GetEvalMachine()) return false;
  return ResolveSymbol(name, value);
}

bool DebuggerEvalExpr::SetRegister(std::string_view name, uint64_t value) {
  const RegisterName* reg = FindRegisterName(name);
  if (!reg || reg->id == static_cast<uint8_t>(Z80RegisterId::intvec)) return false;
  Machine* machine = m_owner.GetEvalMachine();
  const uint16_t current = GetZ80Register(machine, reg->id);
  // The mask keeps the other half and drops excess bits. With AF at 0x3456, setting a to 0x12
  // gives 0x1200 | 0x0056 = 0x1256.
  const auto updated = static_cast<uint16_t>(((value << reg->shift) & reg->mask) |
                                             (current & ~reg->mask));
  SetZ80Register(machine, reg->id, updated);
  return true;
}

bool DebuggerEvalExpr::ExpandIdentifier(std::string_view text, std::size_t position,
                                        int64_t& value, std::size_t& length) {
  if (position >= text.size()) return false;
  std::size_t end = position + 1;
  while (end < text.size() && IsLetterOrDigit(text[end])) ++end;
  const std::string_view name = text.substr(position, end - position);
  // Set before the lookup, so the length is valid even when the name does not resolve.
  length = name.size();
  // The '@' table comes before the registers, so "@c" is the carry test and not register C, while
  // "@a" falls through to the register.
  if (const AtVariable* entry = FindAtVariable(name)) return GetAtVariable(*entry, value);
  if (IsLetter(name.front())) {
    if (const RegisterName* reg = FindRegisterName(name)) {
      value = (GetZ80Register(m_owner.GetEvalMachine(), reg->id) & reg->mask) >> reg->shift;
      return true;
    }
  }
  return ResolveSymbol(name, value);
}

void DebuggerEvalExpr::ExpandText(std::string& text) {
  enum class State { outside, quoted, long_bracket };
  State state = State::outside;
  char quote = 0;
  std::size_t level = 0;
  std::size_t i = 0;
  // The equals signs of a long bracket from `at` (just after its first
  // bracket) when the second bracket follows them.
  auto bracketLevel = [&text](std::size_t at, char bracket, std::size_t& equals) {
    // For "[==[" the count is 2. A lone '[', as in an index, has no second bracket and stays
    // ordinary text.
    std::size_t j = at;
    while (j < text.size() && text[j] == '=') ++j;
    if (j >= text.size() || text[j] != bracket) return false;
    equals = j - at;
    return true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (state == State::quoted) {
      if (c == quote) state = State::outside;
      ++i;
      continue;
    }
    if (state == State::long_bracket) {
      std::size_t equals = 0;
      // Only a closing bracket of the same level ends the string: inside [=[ ... ]=] a "]]" is
      // skipped as content.
      if (c == ']' && bracketLevel(i + 1, ']', equals) && equals == level) {
        state = State::outside;
        i += equals + 2;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '\'' || c == '"') {
      state = State::quoted;
      quote = c;
      ++i;
      continue;
    }
    std::size_t equals = 0;
    if (c == '[' && bracketLevel(i + 1, '[', equals)) {
      state = State::long_bracket;
      level = equals;
      i += equals + 2;
      continue;
    }
    if (c == '@') {
      if (i + 1 >= text.size()) break;
      int64_t value = 0;
      std::size_t length = 0;
      if (ExpandIdentifier(text, i + 1, value, length)) {
        const std::string digits = std::to_string(value);
        // The extra one covers the '@'. With ts at 5, "@ts+1" becomes "5+1", and the scan goes on
        // after the inserted digits.
        text.replace(i, length + 1, digits);
        i += digits.size();
        continue;
      }
    }
    // Also reached when a name did not resolve: only the '@' is passed, and the characters after
    // it are scanned as ordinary text.
    ++i;
  }
}
