/*
 * Turns one line of Z80 assembly into machine code bytes. Assemble takes the mnemonic, finds its
 * encoder in a table built on first use, and lets ParseOperands turn the rest of the line into a
 * list of operands. The encoder then consumes that list through Take, ExpectComma and NextValue
 * and appends to bytes. Failures inside travel as asm_exception and end in Assemble as status,
 * message and errorPosition. Two things carry over from one call to the next: address, which
 * advances by the bytes produced, and rememberedPush, which links a PUSH to a later POPAUTO.
 */
#include "core/devtools/asm_instruction.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "core/devtools/asm_text.h"

namespace velvz80 {

namespace {

using RC = Z80Instruction::RegisterCode;
using Kind = Z80Instruction::OperandKind;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
using asm_text::IsAlnum;
// Changes ASCII letters alone, so the lookups do not depend on the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The r field of an 8-bit operand, -1 when the register has none.
int R8(int32_t code) {
  switch (code) {
    case RC::rB: return 0;
    case RC::rC: return 1;
    case RC::rD: return 2;
    case RC::rE: return 3;
    // The index halves share the numbers of H and L, so a caller must emit the DD or FD prefix to
    // tell them apart.
    case RC::rH: case RC::rIXH: case RC::rIYH: return 4;
    case RC::rL: case RC::rIXL: case RC::rIYL: return 5;
    // All three memory forms are number 6; the index forms also need a displacement byte, which
    // the caller emits.
    case RC::rHLind: case RC::rIXind: case RC::rIYind: return 6;
    case RC::rA: return 7;
    default: return -1;
  }
}

// 1 for the IX family, 2 for the IY family, 0 otherwise.
int Family(int32_t code) {
  switch (code) {
    case RC::rIXind: case RC::rIXL: case RC::rIXH: case RC::rIX: return 1;
    case RC::rIYind: case RC::rIYL: case RC::rIYH: case RC::rIY: return 2;
    default: return 0;
  }
}

bool IsIndexHalf(int32_t c) { return c == RC::rIXL || c == RC::rIXH || c == RC::rIYL || c == RC::rIYH; }
bool IsMemory(int32_t c) { return c == RC::rHLind || c == RC::rIXind || c == RC::rIYind; }
bool IsIndexMemory(int32_t c) { return c == RC::rIXind || c == RC::rIYind; }
bool IsHLFamily(int32_t c) { return c == RC::rHL || c == RC::rIX || c == RC::rIY; }

// The rr field: BC 0, DE 1, HL/IX/IY 2, SP 3; -1 otherwise.
int RR(int32_t code) {
  switch (code) {
    case RC::rBC: return 0;
    case RC::rDE: return 1;
    case RC::rHL: case RC::rIX: case RC::rIY: return 2;
    // PUSH and POP use number 3 for AF instead, so EncodePushPop does not take SP from here.
    case RC::rSP: return 3;
    default: return -1;
  }
}

bool IsReg(const Z80Instruction::Operand& op) { return op.kind == Kind::reg; }
bool IsReg(const Z80Instruction::Operand& op, int32_t code) { return op.kind == Kind::reg && op.code == code; }

// The condition of an operand (register C reads as condition C), -1 when none.
int Condition(const Z80Instruction::Operand& op) {
  if (op.kind == Kind::condition) return op.code;
  // ParseOperands looks names up as registers first, so the C in "JP C,nn" arrives as a register
  // and has to be reinterpreted here.
  if (op.kind == Kind::reg && op.code == RC::rC) return Z80Instruction::cC;
  return -1;
}

// Indexed directly by status code, so the order must match the enumerators below. Entry 2 has a
// text but no enumerator.
constexpr std::array<const char*, 26> kStatusTexts{{
    "OK",
    "Unknown instruction",
    "Expected register 'A'",
    "Expected a comma",
    "Expected 8-BitRegister or indirect address",
    "Expected closing bracket",
    "Syntax error",
    "Invalid index",
    "Index out of range",
    "Undefined symbol",
    "Constant out of range",
    "Expected register A, HL, IX or IY",
    "Expected 8-bit value",
    "Expected constant",
    "No IX IY version",
    "Invalid mix of HL, IX, or IY",
    "Bit index out of range",
    "Unexpected parameter",
    "Displacement out of range",
    "Insufficient operands",
    "Expected register",
    "Invalid register",
    "Invalid condition",
    "No push",
    "Missing quote",
    "Missing instruction",
}};

enum : int32_t {
  kUnknownInstruction = 1, kExpectedComma = 3, kExpectedRegOrIndirect = 4, kExpectedBracket = 5,
  kSyntax = 6, kInvalidIndex = 7, kIndexRange = 8, kUndefined = 9, kConstantRange = 10,
  kExpectedAHLIXIY = 11, kExpected8Bit = 12, kExpectedConstant = 13, kNoIndexVersion = 14,
  kIndexMix = 15, kBitRange = 16, kUnexpected = 17, kDisplacementRange = 18, kInsufficient = 19,
  kExpectedRegister = 20, kInvalidRegister = 21, kInvalidCondition = 22, kNoPush = 23,
  kMissingQuote = 24, kMissingInstruction = 25,
};

// Selectors of the shared encoders.
enum : uint8_t { kAdd = 0, kAdc = 1, kSbc = 2, kInc = 0, kDec = 1 };

}  // namespace

Z80Instruction::Z80Instruction(utils::Evaluator* evaluator, OperandCallback callback)
    : m_evaluator(evaluator), m_callback(std::move(callback)) {}

std::string Z80Instruction::StatusText(int32_t code) {
  if (code < 0 || code >= static_cast<int32_t>(kStatusTexts.size())) return "Unknown status";
  return kStatusTexts[static_cast<size_t>(code)];
}

// What base means is up to the encoder: an opcode, a number to which register fields are added, a
// selector such as kAdc, or a flag. With isInstruction false, a leading bracket belongs to an
// expression instead of marking an indirect operand.
void Z80Instruction::AddMnemonic(const char* name, Encoder encoder, uint8_t base, bool isInstruction) {
  m_mnemonics[name] = Mnemonic{encoder, base, isInstruction};
}

// Names are stored in upper case because Assemble converts the typed mnemonic before the lookup.
void Z80Instruction::RegisterMnemonics() {
  using Z = Z80Instruction;
  const std::pair<const char*, uint8_t> implied[] = {
      {"CCF", 0x3F}, {"CPL", 0x2F}, {"DAA", 0x27}, {"DI", 0xF3},   {"EI", 0xFB},
      {"EXX", 0xD9}, {"HALT", 0x76}, {"NOP", 0x00}, {"RLA", 0x17}, {"RLCA", 0x07},
      {"RRA", 0x1F}, {"RRCA", 0x0F}, {"SCF", 0x37}};
  for (const auto& [n, b] : implied) AddMnemonic(n, &Z::EncodeImplied, b, true);
  const std::pair<const char*, uint8_t> impliedED[] = {
      {"CPD", 0xA9},  {"CPDR", 0xB9}, {"CPI", 0xA1},  {"CPIR", 0xB1}, {"IND", 0xAA},  {"INDR", 0xBA},
      {"INI", 0xA2},  {"INIR", 0xB2}, {"LDD", 0xA8},  {"LDDR", 0xB8}, {"LDI", 0xA0},  {"LDIR", 0xB0},
      {"NEG", 0x44},  {"OTDR", 0xBB}, {"OTIR", 0xB3}, {"OUTD", 0xAB}, {"OUTI", 0xA3}, {"RETI", 0x4D},
      {"RETN", 0x45}, {"RLD", 0x6F},  {"RRD", 0x67}};
  for (const auto& [n, b] : impliedED) AddMnemonic(n, &Z::EncodeImpliedED, b, true);
  AddMnemonic("ADD", &Z::EncodeAddLike, kAdd, true);
  AddMnemonic("ADC", &Z::EncodeAddLike, kAdc, true);
  AddMnemonic("SBC", &Z::EncodeAddLike, kSbc, true);
  AddMnemonic("SUB", &Z::EncodeAlu, 0x90, true);
  AddMnemonic("AND", &Z::EncodeAlu, 0xA0, true);
  AddMnemonic("XOR", &Z::EncodeAlu, 0xA8, true);
  AddMnemonic("OR", &Z::EncodeAlu, 0xB0, true);
  AddMnemonic("CP", &Z::EncodeAlu, 0xB8, true);
  AddMnemonic("INC", &Z::EncodeIncDec, kInc, true);
  AddMnemonic("DEC", &Z::EncodeIncDec, kDec, true);
  // Each base is the opcode that follows CB for register B; the register number 0 to 7 is added to
  // it, hence the steps of 8.
  const std::pair<const char*, uint8_t> rotates[] = {{"RLC", 0x00}, {"RRC", 0x08}, {"RL", 0x10},
                                                     {"RR", 0x18},  {"SLA", 0x20}, {"SRA", 0x28},
                                                     {"SLL", 0x30}, {"SRL", 0x38}};
  for (const auto& [n, b] : rotates) AddMnemonic(n, &Z::EncodeRotate, b, true);
  AddMnemonic("BIT", &Z::EncodeBit, 0x40, true);
  AddMnemonic("RES", &Z::EncodeBit, 0x80, true);
  AddMnemonic("SET", &Z::EncodeBit, 0xC0, true);
  AddMnemonic("JP", &Z::EncodeJP, 0, true);
  AddMnemonic("CALL", &Z::EncodeCall, 0, true);
  AddMnemonic("JR", &Z::EncodeJR, 0, true);
  AddMnemonic("DJNZ", &Z::EncodeDJNZ, 0, true);
  AddMnemonic("RET", &Z::EncodeRet, 0, true);
  AddMnemonic("RST", &Z::EncodeRst, 0, true);
  AddMnemonic("IM", &Z::EncodeIm, 0, true);
  AddMnemonic("EX", &Z::EncodeEx, 0, true);
  AddMnemonic("IN", &Z::EncodeIn, 0, true);
  AddMnemonic("OUT", &Z::EncodeOut, 0, true);
  AddMnemonic("LD", &Z::EncodeLd, 0, true);
  AddMnemonic("PUSH", &Z::EncodePushPop, 0xC5, true);
  AddMnemonic("POP", &Z::EncodePushPop, 0xC1, true);
  AddMnemonic("POPAUTO", &Z::EncodePopAuto, 0, false);
  for (const char* n : {"BYTE", "DB", "DEFB", "DEFM"}) AddMnemonic(n, &Z::EncodeDefb, 0, false);
  // DC shares the DEFB encoder; the 1 makes it set bit 7 on the last character of each text.
  AddMnemonic("DC", &Z::EncodeDefb, 1, false);
  for (const char* n : {"WORD", "DW", "DEFW"}) AddMnemonic(n, &Z::EncodeDefw, 0, false);
  AddMnemonic("DS", &Z::EncodeDefs, 0, false);
}

void Z80Instruction::RegisterOperandNames() {
  // Holds the plain names. Bracketed forms such as (HL) get their own codes in ParseOperand.
  const std::pair<const char*, int32_t> regs[] = {
      {"F", rF},     {"B", rB},     {"C", rC},     {"D", rD},     {"E", rE},   {"H", rH},
      {"L", rL},     {"A", rA},     {"IXL", rIXL}, {"IXH", rIXH}, {"IYL", rIYL}, {"IYH", rIYH},
      {"AF", rAF},   {"AF'", rAFx}, {"BC", rBC},   {"DE", rDE},   {"HL", rHL}, {"IX", rIX},
      {"IY", rIY},   {"SP", rSP},   {"I", rI},     {"R", rR}};
  for (const auto& [n, c] : regs) m_registers[n] = c;
  const std::pair<const char*, int32_t> conds[] = {{"NZ", cNZ}, {"Z", cZ},   {"NC", cNC}, {"C", cC},
                                                   {"PO", cPO}, {"PE", cPE}, {"P", cP},   {"M", cM}};
  for (const auto& [n, c] : conds) m_conditions[n] = c;
}

void Z80Instruction::BuildTables() {
  RegisterMnemonics();
  RegisterOperandNames();
  m_tablesBuilt = true;
}

// Clears the results of one statement. It leaves address, rememberedPush and errorPosition alone,
// so the error path in Assemble can call it without losing the position.
void Z80Instruction::Reset() {
  status = 0;
  message.clear();
  m_mnemonicToken = {};
  m_operands.clear();
  m_next = 0;
  bytes.clear();
  undocumentedUsed = false;
  unresolvedUsed = false;
  m_isInstruction = true;
}

// Carries no position, so errorPosition stays where the last scan or evaluation put it. For an
// encoder that is the end of the statement, since ParseOperands has read everything by then.
void Z80Instruction::Raise(int32_t code) { throw asm_exception(code, std::string(), 0, false); }

void Z80Instruction::RaiseAt(int32_t code, const Operand& at) {
  errorPosition = at.position;
  throw asm_exception(code, std::string(), at.position, true);
}

// Returns 0 on success or an error status, and lets no asm_exception out. Tokens are views into
// the statement, so its characters must stay valid during the call.
int32_t Z80Instruction::Assemble(std::string_view statement) {
  m_statement = statement;
  m_scan = 0;
  errorPosition = 0;
  if (!m_tablesBuilt) BuildTables();
  Reset();
  m_mnemonicToken = NextToken();
  if (m_mnemonicToken.empty()) {
    status = kMissingInstruction;
    return status;
  }
  m_upper.assign(m_mnemonicToken);
  for (char& c : m_upper) c = Upper(c);
  const auto it = m_mnemonics.find(m_upper);
  if (it == m_mnemonics.end()) {
    status = kUnknownInstruction;
    message = "Unknown instruction: " + std::string(m_mnemonicToken);
    // The token is a view into m_statement, so the pointer difference is its column.
    errorPosition = static_cast<size_t>(m_mnemonicToken.data() - m_statement.data());
    return status;
  }
  try {
    // Must be set before ParseOperands, which reads it to decide how to treat an opening bracket.
    m_isInstruction = it->second.isInstruction;
    ParseOperands();
    (this->*(it->second.encoder))(it->second.base);
    // An encoder takes just the operands it needs. Anything left over, as in "NOP 5", is an error
    // even though bytes have already been produced.
    if (HasNext()) Raise(kUnexpected);
  } catch (const asm_exception& e) {
    // Reset comes first because it zeroes status and message. It also drops the bytes of a
    // half-encoded instruction, and address is not advanced.
    Reset();
    status = e.status;
    message = e.message;
    if (e.hasPosition) errorPosition = e.position;
    return status;
  }
  // Moved after encoding, since EmitRelative needs the address where the instruction starts. It
  // wraps at 16 bits: 0xFFFF plus 2 bytes gives 0x0001.
  address = static_cast<uint16_t>(address + bytes.size());
  return status;
}

// Returns the next token, or an empty view at the end of the statement. A token ends at a comma,
// at a blank outside brackets, or just after the bracket that closes its outermost one, so "(IX +
// 5)" stays whole. Each call leaves errorPosition at the start of its token.
std::string_view Z80Instruction::NextToken() {
  const std::string_view s = m_statement;
  size_t i = m_scan;
  while (i < s.size() && IsBlank(s[i])) ++i;
  const size_t start = i;
  errorPosition = start;
  char quote = 0;
  // Each quoted text doubles the depth (plus one); a token of many quoted
  // texts would take it past any integer, so it stops at a depth that no
  // line holds enough closing brackets to undo.
  constexpr int64_t kDepthCeiling = int64_t{1} << 40;
  // A quoted text raises this from 0 to 1, so later blanks no longer end the token: 'A' + 1 comes
  // back as one piece, and ParseOperands can evaluate it.
  int64_t depth = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
        depth = std::min(depth * 2 + 1, kDepthCeiling);
      }
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      // An apostrophe right after a letter or digit does not open a text; this keeps AF' together
      // as a register name.
      if (!(c == '\'' && i > start && IsAlnum(s[i - 1]))) quote = c;
      ++i;
      continue;
    }
    // A comma is a token of its own when it comes first. Otherwise it ends the current token and
    // is left for the next call.
    if (c == ',') {
      if (i == start) {
        m_scan = i + 1;
        return s.substr(start, 1);
      }
      break;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      ++i;
      // The closing bracket has already been included. An unmatched one takes the depth to -1 and
      // scanning goes on.
      if (--depth == 0) break;
      continue;
    } else if (IsBlank(c) && depth == 0) {
      break;
    }
    ++i;
  }
  m_scan = i;
  // Blanks between a quoted text and the next comma were scanned as part of the token and are
  // removed here.
  return TrimRight(s.substr(start, i - start));
}

// On failure errorPosition points into the statement: the start of the text plus the offset the
// evaluator reports. With no evaluator, each text fails, and the callers treat that as an unknown
// symbol.
bool Z80Instruction::Evaluate(std::string_view text, size_t textPosition, int64_t& value) {
  if (m_evaluator && m_evaluator->Evaluate(text, value)) return true;
  errorPosition = textPosition + (m_evaluator ? m_evaluator->ErrorOffset() : 0);
  return false;
}

// Fills m_operands from left to right, commas included, since the encoders check for them. The
// tests run in a fixed order: comma, bracket, quote, register, condition, expression. A register
// name therefore wins over a condition or symbol of the same spelling.
void Z80Instruction::ParseOperands() {
  bool bracketSeen = false;
  for (;;) {
    const std::string_view token = NextToken();
    if (token.empty()) break;
    const size_t pos = static_cast<size_t>(token.data() - m_statement.data());
    Operand op;
    op.position = pos;
    if (token == ",") {
      op.kind = Kind::comma;
      bracketSeen = false;
      m_operands.push_back(op);
      continue;
    }
    // One bracketed operand is accepted per comma-separated field; a further opening bracket in
    // that field is read as an expression. Directives skip this branch, so "DB (1+2)*3" is
    // evaluated as a whole.
    if (token[0] == '(' && m_isInstruction && !bracketSeen) {
      m_operands.push_back(ParseOperand(token, pos));
      bracketSeen = true;
      continue;
    }
    if (token[0] == '\'' || token[0] == '"') {
      const size_t close = token.find(token[0], 1);
      // An empty text, two quotes with nothing between, is refused here along with an unclosed
      // one.
      if (token.size() <= 2 || close == std::string_view::npos) RaiseAt(kMissingQuote, op);
      // If the matching quote is the last character, the token is plain text. Otherwise it is an
      // expression that starts with a quoted part, such as 'A'+1.
      if (close == token.size() - 1) {
        op.kind = Kind::text;
        op.text = token.substr(1, token.size() - 2);
      } else {
        int64_t v = 0;
        if (!Evaluate(token, pos, v)) RaiseAt(kSyntax, op);
        // Signed and unsigned 16-bit values are both accepted and kept as a 16-bit pattern: -1 is
        // stored as 0xFFFF, while -32769 and 65536 are refused.
        if (v < -32768 || v > 65535) RaiseAt(kConstantRange, op);
        op.kind = Kind::value;
        op.code = static_cast<int32_t>(v & 0xFFFF);
      }
      m_operands.push_back(op);
      continue;
    }
    m_upper.assign(token);
    for (char& c : m_upper) c = Upper(c);
    if (auto r = m_registers.find(m_upper); r != m_registers.end()) {
      op.kind = Kind::reg;
      op.code = r->second;
      // Using a half of IX or IY is enough to mark the statement as undocumented, whichever
      // instruction it belongs to.
      if (IsIndexHalf(op.code)) undocumentedUsed = true;
      m_operands.push_back(op);
      continue;
    }
    if (auto c = m_conditions.find(m_upper); c != m_conditions.end()) {
      op.kind = Kind::condition;
      op.code = c->second;
      m_operands.push_back(op);
      continue;
    }
    // An expression: up to a comma, an unmatched ")" or the end.
    size_t end = pos;
    // The token is not used as the expression because it stops at a blank: "5 + 3" would yield
    // just "5". The statement is scanned again from the token's start.
    int depth = 0;
    while (end < m_statement.size()) {
      const char c = m_statement[end];
      if (c == ',') break;
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth == 0) break;
        --depth;
      }
      ++end;
    }
    const std::string_view text = m_statement.substr(pos, end - pos);
    // Moves the scanner past the whole expression, so that NextToken does not return its tail as
    // another operand.
    m_scan = end;
    // This happens when the text starts with an unmatched closing bracket. For "5)" the first
    // round takes 5 and the second ends here.
    if (text.empty()) RaiseAt(kSyntax, op);
    int64_t v = 0;
    if (Evaluate(text, pos, v)) {
      if (v < -32768 || v > 65535) RaiseAt(kConstantRange, op);
      op.kind = Kind::value;
      op.code = static_cast<int32_t>(v & 0xFFFF);
    } else {
      // Position and cause are kept from before the callback, so that an error still describes
      // this evaluation whatever the callback does.
      const size_t stop = errorPosition;
      const auto result = m_evaluator ? m_evaluator->LastResult() : utils::Evaluator::Result::unknown_symbol;
      ValuePack pack;
      // The callback is asked after any failed evaluation and may answer with a number or a text.
      // The failure counts only if it declines.
      if (m_callback && m_callback(text, pack)) {
        if (pack.isNumber) {
          if (pack.value < -32768 || pack.value > 65535) RaiseAt(kConstantRange, op);
          op.kind = Kind::value;
          op.code = static_cast<int32_t>(pack.value & 0xFFFF);
        } else {
          op.kind = Kind::text;
          op.text = pack.text;
        }
      } else {
        errorPosition = stop;
        // An unknown symbol can be tolerated; any other evaluation failure is an error even with
        // allowUndefined set.
        if (result != utils::Evaluator::Result::unknown_symbol) Raise(kExpectedConstant);
        if (!allowUndefined) Raise(kUndefined);
        op.kind = Kind::value;
        op.code = 0;
        // The operand is encoded as 0. EmitRelative and EncodeDefs read this flag because they
        // cannot work from such a value.
        unresolvedUsed = true;
      }
    }
    m_operands.push_back(op);
  }
}

// Parses one bracketed operand. The result is a register with an optional displacement, or an
// address when the first word is not a register; brackets around blanks alone give an operand of
// no kind.
Z80Instruction::Operand Z80Instruction::ParseOperand(std::string_view token, size_t tokenPosition) {
  Operand op;
  op.position = tokenPosition;
  if (token.size() < 3) RaiseAt(kSyntax, op);
  if (token.back() != ')') RaiseAt(kExpectedBracket, op);
  const std::string_view inner = token.substr(1, token.size() - 2);
  const size_t innerPos = tokenPosition + 1;
  size_t i = 0;
  while (i < inner.size() && IsBlank(inner[i])) ++i;
  if (i == inner.size()) return op;  // kind none
  size_t w = i;
  // A leading sign or comma forms a word by itself. It matches no register, so "(-5)" goes on to
  // be evaluated as an address.
  if (inner[w] == ',' || inner[w] == '+' || inner[w] == '-') {
    ++w;
  } else {
    while (w < inner.size() && !IsBlank(inner[w]) && inner[w] != '+' && inner[w] != ',' && inner[w] != '-') ++w;
  }
  m_upper.assign(inner.substr(i, w - i));
  for (char& c : m_upper) c = Upper(c);
  const auto r = m_registers.find(m_upper);
  if (r != m_registers.end()) {
    int32_t code = r->second;
    // Bracketed registers get separate codes so that encoders can tell HL from (HL). Registers
    // without such a form, as in (A), are refused.
    switch (code) {
      case rC: code = rCind; break;
      case rBC: code = rBCind; break;
      case rDE: code = rDEind; break;
      case rHL: code = rHLind; break;
      case rIX: code = rIXind; break;
      case rIY: code = rIYind; break;
      case rSP: code = rSPind; break;
      default: RaiseAt(kInvalidRegister, op);
    }
    op.kind = Kind::reg;
    op.code = code;
    size_t k = w;
    while (k < inner.size() && IsBlank(inner[k])) ++k;
    // A bare (IX) returns before hasDisplacement is set, and EncodeJP relies on that difference.
    if (k == inner.size()) return op;
    if (inner[k] != '+' && inner[k] != '-') RaiseAt(kSyntax, op);
    if (code != rIXind && code != rIYind) RaiseAt(kInvalidRegister, op);
    const bool negative = inner[k] == '-';
    // The sign stays in the text, so the evaluator applies it. The callback below gets the text
    // without the sign, which is why negative is kept and applied by hand there.
    const std::string_view dispText = inner.substr(k);
    int64_t v = 0;
    if (Evaluate(dispText, innerPos + k, v)) {
      if (v < -128 || v > 127) RaiseAt(kIndexRange, op);
      op.displacement = static_cast<int8_t>(v);
    } else {
      const size_t stop = errorPosition;
      const auto result = m_evaluator ? m_evaluator->LastResult() : utils::Evaluator::Result::unknown_symbol;
      size_t a = k + 1;
      while (a < inner.size() && IsBlank(inner[a])) ++a;
      ValuePack pack;
      if (m_callback && m_callback(inner.substr(a), pack)) {
        int32_t word = 0;
        if (pack.isNumber) {
          if (pack.value < -32768 || pack.value > 65535) RaiseAt(kConstantRange, op);
          word = static_cast<int32_t>(pack.value & 0xFFFF);
        } else if (pack.text.empty()) {
          RaiseAt(kExpectedConstant, op);
        } else if (pack.text.size() == 1) {
          word = static_cast<int8_t>(pack.text[0]) & 0xFFFF;
        } else if (pack.text.size() == 2) {
          word = (static_cast<int8_t>(pack.text[0]) * 256 + static_cast<int8_t>(pack.text[1])) & 0xFFFF;
        } else {
          RaiseAt(kConstantRange, op);
        }
        // Turns the 16-bit pattern back into a signed number: 0xFFFB becomes -5, and with a minus
        // sign in the source the displacement is then 5.
        int32_t d = word > 32768 ? word - 65536 : word;
        if (negative) d = -d;
        // Checked after the sign is applied, so a value of 128 is accepted behind a minus but not
        // behind a plus.
        if (d < -128 || d > 127) RaiseAt(kIndexRange, op);
        op.displacement = static_cast<int8_t>(d);
      } else {
        errorPosition = stop;
        if (result != utils::Evaluator::Result::unknown_symbol) Raise(kInvalidIndex);
        if (!allowUndefined) Raise(kUndefined);
        op.displacement = 0;
        unresolvedUsed = true;
      }
    }
    // Set for (IX+0) too, so a written displacement of zero still differs from none.
    op.hasDisplacement = true;
    return op;
  }
  int64_t v = 0;
  if (Evaluate(inner, innerPos, v)) {
    if (v < -32768 || v > 65535) RaiseAt(kConstantRange, op);
    op.code = static_cast<int32_t>(v & 0xFFFF);
  } else {
    if (m_evaluator && m_evaluator->LastResult() != utils::Evaluator::Result::unknown_symbol) Raise(kExpectedConstant);
    if (!allowUndefined) Raise(kUndefined);
    op.code = 0;
    unresolvedUsed = true;
  }
  op.kind = Kind::address;
  return op;
}

// The returned reference points into m_operands. Encoders may hold two at once because the list
// does not change while they read it.
const Z80Instruction::Operand& Z80Instruction::Take() {
  if (!HasNext()) Raise(kInsufficient);
  return m_operands[m_next++];
}

void Z80Instruction::ExpectComma() {
  if (!HasNext() || m_operands[m_next].kind != Kind::comma) Raise(kExpectedComma);
  ++m_next;
}

// Quoted text is not converted here, so a count, bit number or jump target must have been parsed
// as a value.
uint16_t Z80Instruction::NextValue() {
  const Operand& op = Take();
  if (op.kind != Kind::value) Raise(kExpectedConstant);
  return static_cast<uint16_t>(op.code);
}

void Z80Instruction::EmitByte(const Operand& op) {
  uint16_t v = 0;
  if (op.kind == Kind::value) {
    v = static_cast<uint16_t>(op.code);
  } else if (op.kind == Kind::text) {
    if (op.text.empty()) Raise(kExpectedConstant);
    if (op.text.size() == 1) {
      v = static_cast<uint16_t>(static_cast<int8_t>(op.text[0]));
    } else if (op.text.size() == 2) {
      v = static_cast<uint16_t>(static_cast<int8_t>(op.text[0]) * 256 + static_cast<int8_t>(op.text[1]));
    } else {
      Raise(kConstantRange);
    }
  } else {
    Raise(kExpectedConstant);
  }
  // Accepts 0 to 0xFF and 0xFF80 to 0xFFFF, the patterns of -128 to -1. So -2, held as 0xFFFE, is
  // written as 0xFE, while 0x0100 and 0xFF7F are refused.
  if (v > 0xFF && v < 0xFF80) Raise(kExpected8Bit);
  bytes.push_back(static_cast<uint8_t>(v));
}

// A text of two characters becomes one word with the first character in the high half: "AB" gives
// 0x4142. For other kinds code is used unchecked, so callers pass a value or a text.
void Z80Instruction::EmitWord(const Operand& op) {
  uint16_t v = static_cast<uint16_t>(op.code);
  if (op.kind == Kind::text) {
    if (op.text.empty()) Raise(kExpectedConstant);
    if (op.text.size() == 1) {
      v = static_cast<uint16_t>(static_cast<int8_t>(op.text[0]));
    } else if (op.text.size() == 2) {
      v = static_cast<uint16_t>(static_cast<int8_t>(op.text[0]) * 256 + static_cast<int8_t>(op.text[1]));
    } else {
      Raise(kConstantRange);
    }
  }
  EmitWordValue(v);
}

// Must run before the opcode byte is pushed. For codes outside the IX and IY families it emits
// nothing, so encoders can call it unconditionally.
void Z80Instruction::EmitPrefix(int32_t code) {
  const int f = Family(code);
  if (f == 1) bytes.push_back(0xDD);
  if (f == 2) bytes.push_back(0xFD);
}

void Z80Instruction::EmitRelative(uint16_t target) {
  // The target is not known, so a range check would mean nothing. One byte is still written to
  // keep the instruction at its proper length.
  if (unresolvedUsed) {
    bytes.push_back(0);
    return;
  }
  // The distance counts from the end of the two-byte instruction and wraps at 16 bits. A jump to
  // itself at 0x8000 gives -2, written as 0xFE; from 0xFFF0 to 0x0000 it is 14.
  const int32_t diff = static_cast<int16_t>(static_cast<uint16_t>(target - (address + 2)));
  if (diff < -128 || diff > 127) Raise(kDisplacementRange);
  bytes.push_back(static_cast<uint8_t>(diff));
}

// ---- encoders ----

void Z80Instruction::EncodeImplied(uint8_t base) { bytes.push_back(base); }

void Z80Instruction::EncodeImpliedED(uint8_t base) {
  bytes.push_back(0xED);
  bytes.push_back(base);
}

// Encodes the source of an 8-bit operation on A, for the EncodeAlu group and for ADD, ADC and SBC
// with A. Any operand that is not a register goes to EmitByte, which refuses addresses and commas.
void Z80Instruction::AluSource(uint8_t base) {
  const Operand& s = Take();
  if (s.kind == Kind::reg) {
    const int r = R8(s.code);
    if (r < 0) Raise(kExpectedConstant);
    EmitPrefix(s.code);
    bytes.push_back(static_cast<uint8_t>(base + r));
    if (IsIndexMemory(s.code)) bytes.push_back(static_cast<uint8_t>(s.displacement));
    return;
  }
  // The immediate form lies 0x46 above the form for register B: ADD goes from 0x80 to 0xC6, CP
  // from 0xB8 to 0xFE.
  bytes.push_back(static_cast<uint8_t>(base + 0x46));
  EmitByte(s);
}

void Z80Instruction::EncodeAddLike(uint8_t which) {
  // Indexed by kAdd, kAdc and kSbc, so the order must follow those values.
  static constexpr uint8_t kAluBase[] = {0x80, 0x88, 0x98};
  const Operand& d = Take();
  if (IsReg(d, rA)) {
    ExpectComma();
    AluSource(kAluBase[which]);
    return;
  }
  if (!IsReg(d) || !IsHLFamily(d.code)) Raise(kExpectedAHLIXIY);
  if (which != kAdd && d.code != rHL) Raise(kNoIndexVersion);
  ExpectComma();
  const Operand& s = Take();
  if (!IsReg(s)) Raise(kSyntax);
  // A prefix turns HL into IX or IY for the whole instruction, so ADD IX,IX can be expressed but
  // ADD IX,HL cannot.
  if (IsHLFamily(s.code) && s.code != d.code) RaiseAt(kIndexMix, s);
  const int rr = RR(s.code);
  if (rr < 0) Raise(kSyntax);
  // ADD IX,DE gives DD 19, from 0x09 + 16 * 1. SBC HL,DE gives ED 52, from 0x42 + 16 * 1.
  if (which == kAdd) {
    EmitPrefix(d.code);
    bytes.push_back(static_cast<uint8_t>(0x09 + 16 * rr));
  } else {
    bytes.push_back(0xED);
    bytes.push_back(static_cast<uint8_t>((which == kAdc ? 0x4A : 0x42) + 16 * rr));
  }
}

void Z80Instruction::EncodeAlu(uint8_t base) { AluSource(base); }

// Tries the 8-bit number first, then the 16-bit pair. INC (IX+5) becomes DD 34 05, from 0x04 + 8 *
// 6, and INC HL becomes 23.
void Z80Instruction::EncodeIncDec(uint8_t which) {
  const Operand& op = Take();
  if (IsReg(op)) {
    const int r = R8(op.code);
    if (r >= 0) {
      EmitPrefix(op.code);
      bytes.push_back(static_cast<uint8_t>((which == kInc ? 0x04 : 0x05) + 8 * r));
      if (IsIndexMemory(op.code)) bytes.push_back(static_cast<uint8_t>(op.displacement));
      return;
    }
    const int rr = RR(op.code);
    if (rr >= 0) {
      EmitPrefix(op.code);
      bytes.push_back(static_cast<uint8_t>((which == kInc ? 0x03 : 0x0B) + 16 * rr));
      return;
    }
  }
  Raise(kExpectedAHLIXIY);
}

// Writes the CB group for rotates, shifts and bit operations. Index forms may name a register that
// also receives the result; its number then replaces the 6 in the opcode: RLC (IX+5) is DD CB 05
// 06, and RLC (IX+5),B is DD CB 05 00. Where no copy is allowed, the comma stays unread and
// Assemble reports it as unexpected.
void Z80Instruction::EmitCBOperation(const Operand& op, uint8_t base, bool copyAllowed) {
  const Operand* more = Peek();
  if (copyAllowed && more && more->kind == Kind::comma) {
    if (!IsIndexMemory(op.code)) Raise(kSyntax);
    ExpectComma();
    const Operand& t = Take();
    if (IsReg(t, rF)) Raise(kInvalidRegister);
    if (!IsReg(t) || IsIndexHalf(t.code) || IsMemory(t.code) || R8(t.code) < 0) Raise(kSyntax);
    undocumentedUsed = true;
    EmitPrefix(op.code);
    bytes.push_back(0xCB);
    bytes.push_back(static_cast<uint8_t>(op.displacement));
    bytes.push_back(static_cast<uint8_t>(base + R8(t.code)));
    return;
  }
  EmitPrefix(op.code);
  bytes.push_back(0xCB);
  // Here the displacement goes before the final opcode byte, unlike in the instructions without
  // CB.
  if (IsIndexMemory(op.code)) bytes.push_back(static_cast<uint8_t>(op.displacement));
  bytes.push_back(static_cast<uint8_t>(base + R8(op.code)));
}

void Z80Instruction::EncodeRotate(uint8_t base) {
  if (base == 0x30) undocumentedUsed = true;  // SLL
  const Operand& op = Take();
  if (!IsReg(op)) Raise(kExpectedRegOrIndirect);
  const int r = R8(op.code);
  // An index prefix before CB selects the memory form, so the halves of IX and IY have no encoding
  // here.
  if (r < 0 || IsIndexHalf(op.code)) Raise(kInvalidRegister);
  EmitCBOperation(op, base, true);
}

void Z80Instruction::EncodeBit(uint8_t base) {
  const uint16_t n = NextValue();
  // The bit number fills a three-bit field; a larger one would spill into the bits that tell BIT,
  // RES and SET apart. BIT 3,A gives CB 5F, from 0x40 + 24 + 7.
  if (n > 7) Raise(kBitRange);
  ExpectComma();
  const Operand& op = Take();
  if (!IsReg(op) || R8(op.code) < 0 || IsIndexHalf(op.code)) Raise(kSyntax);
  // BIT only tests: it has no form that also copies to a register.
  EmitCBOperation(op, static_cast<uint8_t>(base + 8 * n), base != 0x40);
}

// Handles the conditional and plain forms shared by JP, CALL and JR. It returns false before
// emitting anything when the operand is neither a condition nor a value, so the caller can try
// another form or report an error.
bool Z80Instruction::EncodeBranch(const Operand& op, uint8_t conditional, uint8_t plain,
                                  bool relative, int lastCondition) {
  const int cc = Condition(op);
  uint16_t target = 0;
  if (cc >= 0) {
    // JR passes cC here to shut out the conditions numbered above it; JP and CALL pass cM.
    if (cc > lastCondition) Raise(kInvalidCondition);
    ExpectComma();
    target = NextValue();
    bytes.push_back(static_cast<uint8_t>(conditional + 8 * cc));
  } else if (op.kind == Kind::value) {
    target = static_cast<uint16_t>(op.code);
    bytes.push_back(plain);
  } else {
    return false;
  }
  if (relative) {
    EmitRelative(target);
  } else {
    EmitWordValue(target);
  }
  return true;
}

void Z80Instruction::EncodeJP(uint8_t) {
  const Operand& op = Take();
  if (EncodeBranch(op, 0xC2, 0xC3, false, cM)) return;
  if (IsReg(op)) {
    if (!IsMemory(op.code)) Raise(kInvalidRegister);
    // JP (IX) jumps to the address held in IX and reads no memory, so its opcode has no room for a
    // displacement.
    if (op.hasDisplacement) Raise(kUnexpected);
    EmitPrefix(op.code);
    bytes.push_back(0xE9);
    return;
  }
  Raise(kSyntax);
}

void Z80Instruction::EncodeCall(uint8_t) {
  if (!EncodeBranch(Take(), 0xC4, 0xCD, false, cM)) Raise(kSyntax);
}

void Z80Instruction::EncodeJR(uint8_t) {
  if (!EncodeBranch(Take(), 0x20, 0x18, true, cC)) Raise(kSyntax);
}

void Z80Instruction::EncodeDJNZ(uint8_t) {
  const uint16_t target = NextValue();
  bytes.push_back(0x10);
  EmitRelative(target);
}

void Z80Instruction::EncodeRet(uint8_t) {
  if (!HasNext()) {
    bytes.push_back(0xC9);
    return;
  }
  const int cc = Condition(Take());
  if (cc < 0) Raise(kSyntax);
  bytes.push_back(static_cast<uint8_t>(0xC0 + 8 * cc));
}

void Z80Instruction::EncodeRst(uint8_t) {
  const uint16_t p = NextValue();
  // Passes just the multiples of 8 from 0 to 0x38, which add straight into the opcode: RST 0x18
  // gives 0xDF, while RST 3 is refused.
  if (p & ~0x38) Raise(kConstantRange);
  bytes.push_back(static_cast<uint8_t>(0xC7 + p));
}

void Z80Instruction::EncodeIm(uint8_t) {
  const uint16_t m = NextValue();
  // Indexed by the mode number, because the opcodes do not follow an even step.
  static constexpr uint8_t kModes[] = {0x46, 0x56, 0x5E};
  if (m > 2) Raise(kConstantRange);
  bytes.push_back(0xED);
  bytes.push_back(kModes[m]);
}

void Z80Instruction::EncodeEx(uint8_t) {
  const Operand& a = Take();
  if (!IsReg(a)) Raise(kExpectedRegister);
  ExpectComma();
  const Operand& b = Take();
  if (!IsReg(b)) Raise(kExpectedRegister);
  // Operand order matters: EX DE,HL is accepted and EX HL,DE is not.
  if (a.code == rDE && b.code == rHL) {
    bytes.push_back(0xEB);
  } else if (a.code == rAF && (b.code == rAFx || b.code == rAF)) {
    bytes.push_back(0x08);
  } else if (a.code == rSPind && IsHLFamily(b.code)) {
    EmitPrefix(b.code);
    bytes.push_back(0xE3);
  } else {
    Raise(kExpectedRegister);
  }
}

void Z80Instruction::EncodeIn(uint8_t) {
  const Operand& a = Take();
  if (!IsReg(a)) Raise(kExpectedRegister);
  // IN (C) with no destination is the same instruction as IN F,(C) below; both give ED 70.
  if (a.code == rCind && !HasNext()) {
    undocumentedUsed = true;
    bytes.push_back(0xED);
    bytes.push_back(0x70);
    return;
  }
  const bool isF = a.code == rF;
  const int r = R8(a.code);
  if (!isF && (r < 0 || IsIndexHalf(a.code) || IsMemory(a.code))) Raise(kExpectedRegister);
  ExpectComma();
  const Operand& b = Take();
  if (a.code == rA && b.kind == Kind::address) {
    // The port must fit one unsigned byte. A negative number arrives as a pattern such as 0xFFFF
    // and is refused, unlike in EmitByte.
    if (static_cast<uint16_t>(b.code) > 255) Raise(kConstantRange);
    bytes.push_back(0xDB);
    bytes.push_back(static_cast<uint8_t>(b.code));
    return;
  }
  if (!IsReg(b, rCind)) Raise(kSyntax);
  bytes.push_back(0xED);
  if (isF) {
    undocumentedUsed = true;
    bytes.push_back(0x70);
  } else {
    bytes.push_back(static_cast<uint8_t>(0x40 + 8 * r));
  }
}

void Z80Instruction::EncodeOut(uint8_t) {
  const Operand& a = Take();
  if (a.kind == Kind::address) {
    ExpectComma();
    const Operand& b = Take();
    if (!IsReg(b, rA)) Raise(kSyntax);
    if (static_cast<uint16_t>(a.code) > 255) Raise(kConstantRange);
    bytes.push_back(0xD3);
    bytes.push_back(static_cast<uint8_t>(a.code));
    return;
  }
  if (!IsReg(a, rCind)) Raise(kSyntax);
  ExpectComma();
  const Operand& b = Take();
  if (IsReg(b)) {
    if (b.code == rF) Raise(kInvalidRegister);
    const int r = R8(b.code);
    if (r < 0 || IsIndexHalf(b.code) || IsMemory(b.code)) Raise(kSyntax);
    bytes.push_back(0xED);
    bytes.push_back(static_cast<uint8_t>(0x41 + 8 * r));
    return;
  }
  if (b.kind == Kind::value) {
    // Zero is the one constant this form can output; it has its own opcode, ED 71.
    if (b.code != 0) Raise(kConstantRange);
    undocumentedUsed = true;
    bytes.push_back(0xED);
    bytes.push_back(0x71);
    return;
  }
  Raise(kSyntax);
}

// Sorts the forms by kind of destination and source, special cases before general ones. Both
// operands are taken first, since the choice depends on the pair.
void Z80Instruction::EncodeLd(uint8_t) {
  const Operand& d = Take();
  ExpectComma();
  const Operand& s = Take();
  if (d.kind == Kind::address) {
    if (!IsReg(s)) Raise(kInvalidRegister);
    const uint16_t nn = static_cast<uint16_t>(d.code);
    if (s.code == rA) {
      bytes.push_back(0x32);
    } else if (IsHLFamily(s.code)) {
      EmitPrefix(s.code);
      bytes.push_back(0x22);
    } else if (s.code == rBC || s.code == rDE || s.code == rSP) {
      bytes.push_back(0xED);
      bytes.push_back(static_cast<uint8_t>(0x43 + 16 * RR(s.code)));
    } else {
      Raise(kInvalidRegister);
    }
    EmitWordValue(nn);
    return;
  }
  if (!IsReg(d)) Raise(kSyntax);
  if (d.code == rA && s.kind == Kind::address) {
    bytes.push_back(0x3A);
    EmitWordValue(static_cast<uint16_t>(s.code));
    return;
  }
  if (IsReg(s)) {
    const int32_t dc = d.code, sc = s.code;
    // I, R, (BC) and (DE) have no number in R8, so these pairs must be matched before the general
    // form below.
    if ((dc == rI || dc == rR) && sc == rA) {
      bytes.push_back(0xED);
      bytes.push_back(dc == rI ? 0x47 : 0x4F);
      return;
    }
    if (dc == rA && (sc == rI || sc == rR)) {
      bytes.push_back(0xED);
      bytes.push_back(sc == rI ? 0x57 : 0x5F);
      return;
    }
    if (dc == rA && (sc == rBCind || sc == rDEind)) {
      bytes.push_back(sc == rBCind ? 0x0A : 0x1A);
      return;
    }
    if ((dc == rBCind || dc == rDEind) && sc == rA) {
      bytes.push_back(dc == rBCind ? 0x02 : 0x12);
      return;
    }
    const int rd = R8(dc), rs = R8(sc);
    if (rd >= 0 && rs >= 0) {
      const bool dHalf = IsIndexHalf(dc), sHalf = IsIndexHalf(sc);
      // One prefix governs the whole instruction, so the halves of IX and IY cannot be mixed.
      if (dHalf && sHalf && Family(dc) != Family(sc)) RaiseAt(kIndexMix, d);
      if ((dHalf && IsMemory(sc)) || (sHalf && IsMemory(dc))) RaiseAt(kIndexMix, s);
      // Under a prefix the codes for H and L mean the index halves, so LD H,IXL cannot be written.
      // LD H,(IX+1) is not caught here and is encoded.
      if ((dHalf && (sc == rH || sc == rL)) || (sHalf && (dc == rH || dc == rL))) RaiseAt(kIndexMix, s);
      // The general formula would give 0x40 + 48 + 6 = 0x76 here, which is HALT.
      if (IsMemory(dc) && IsMemory(sc)) Raise(kSyntax);
      // Emits one prefix at most: LD IXH,IXL has an index half on both sides but needs a single
      // DD.
      if (Family(dc))
        EmitPrefix(dc);
      else
        EmitPrefix(sc);
      bytes.push_back(static_cast<uint8_t>(0x40 + 8 * rd + rs));
      // Memory on both sides was refused above, so at most one of these two lines adds a byte. LD
      // B,(IX+5) gives DD 46 05.
      if (IsIndexMemory(dc)) bytes.push_back(static_cast<uint8_t>(d.displacement));
      if (IsIndexMemory(sc)) bytes.push_back(static_cast<uint8_t>(s.displacement));
      return;
    }
    if (dc == rSP && IsHLFamily(sc)) {
      EmitPrefix(sc);
      bytes.push_back(0xF9);
      return;
    }
    Raise(kSyntax);
  }
  if (s.kind == Kind::value || s.kind == Kind::text) {
    const int rd = R8(d.code);
    if (rd >= 0) {
      EmitPrefix(d.code);
      bytes.push_back(static_cast<uint8_t>(0x06 + 8 * rd));
      // The displacement comes before the constant: LD (IX+2),7 gives DD 36 02 07.
      if (IsIndexMemory(d.code)) bytes.push_back(static_cast<uint8_t>(d.displacement));
      EmitByte(s);
      return;
    }
    const int rr = RR(d.code);
    if (rr >= 0) {
      EmitPrefix(d.code);
      bytes.push_back(static_cast<uint8_t>(0x01 + 16 * rr));
      EmitWord(s);
      return;
    }
    Raise(kSyntax);
  }
  if (s.kind == Kind::address) {
    if (IsHLFamily(d.code)) {
      EmitPrefix(d.code);
      bytes.push_back(0x2A);
    } else if (d.code == rBC || d.code == rDE || d.code == rSP) {
      // LD DE,(nn) starts with ED 5B, from 0x4B + 16 * 1. Loading A from an address was already
      // handled above.
      bytes.push_back(0xED);
      bytes.push_back(static_cast<uint8_t>(0x4B + 16 * RR(d.code)));
    } else {
      Raise(kSyntax);
    }
    EmitWordValue(static_cast<uint16_t>(s.code));
    return;
  }
  Raise(kSyntax);
}

// Accepts several registers separated by blanks and emits one instruction for each, so "PUSH BC
// DE" gives C5 D5. A comma between them is refused, since it is not a register.
void Z80Instruction::EncodePushPop(uint8_t base) {
  std::vector<int32_t> pushed;
  while (HasNext()) {
    const Operand& op = Take();
    if (!IsReg(op)) Raise(kExpectedRegister);
    int rr = -1;
    // AF takes number 3, which other instructions use for SP; SP itself keeps -1 and is refused.
    if (op.code == rAF)
      rr = 3;
    else if (op.code != rSP)
      rr = RR(op.code);
    if (rr < 0) Raise(kInvalidRegister);
    EmitPrefix(op.code);
    bytes.push_back(static_cast<uint8_t>(base + 16 * rr));
    pushed.push_back(op.code);
  }
  // Stored after the whole list has been accepted, so a failed PUSH leaves the earlier list in
  // place. POP does not touch it.
  if (base == 0xC5) rememberedPush = std::move(pushed);
}

// Pops what the last PUSH statement stored, in reverse order: after "PUSH BC DE" it emits D1 C1.
// It replaces the parsed operands with that list and hands over to EncodePushPop.
void Z80Instruction::EncodePopAuto(uint8_t) {
  if (rememberedPush.empty()) Raise(kNoPush);
  m_operands.clear();
  for (auto it = rememberedPush.rbegin(); it != rememberedPush.rend(); ++it) {
    Operand op;
    op.kind = Kind::reg;
    op.code = *it;
    m_operands.push_back(op);
  }
  m_next = 0;
  // Makes the list usable once; a second POPAUTO without a new PUSH fails with kNoPush.
  rememberedPush.clear();
  EncodePushPop(0xC1);
}

// With no operands it emits a single zero byte. Commas are skipped, and text may have any length
// because its characters are copied directly instead of going through EmitByte.
void Z80Instruction::EncodeDefb(uint8_t setBit7) {
  if (m_operands.empty()) {
    bytes.push_back(0);
    return;
  }
  while (HasNext()) {
    const Operand& op = Take();
    if (op.kind == Kind::comma) continue;
    if (op.kind == Kind::value) {
      EmitByte(op);
    } else if (op.kind == Kind::text) {
      for (char c : op.text) bytes.push_back(static_cast<uint8_t>(c));
      // Marks the end of each text in the list, not just the last: DC "AB" gives 41 C2.
      if (setBit7 && !op.text.empty()) bytes.back() |= 0x80;
    } else {
      Raise(kExpectedConstant);
    }
  }
}

void Z80Instruction::EncodeDefw(uint8_t) {
  if (m_operands.empty()) {
    EmitWordValue(0);
    return;
  }
  while (HasNext()) {
    const Operand& op = Take();
    if (op.kind == Kind::comma) continue;
    if (op.kind == Kind::value) {
      EmitWord(op);
    } else if (op.kind == Kind::text) {
      // Each character becomes a word of its own, low byte first, so "AB" gives 41 00 42 00 and is
      // not packed as EmitWord would do. Characters from 0x80 up are sign-extended with 0xFF.
      for (char c : op.text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c) >= 0x80 ? 0xFF : 0x00);
      }
    } else {
      Raise(kExpectedConstant);
    }
  }
}

void Z80Instruction::EncodeDefs(uint8_t) {
  const uint16_t n = NextValue();
  // The length of the output depends on the count, so an unresolved symbol is refused even with
  // allowUndefined. The operands are all parsed by now, so an unresolved fill value ends here too.
  if (unresolvedUsed) Raise(kUndefined);
  uint16_t fill = 0;
  if (HasNext()) {
    ExpectComma();
    fill = NextValue();
    // Negative fill values arrive as patterns above 255 and are refused: 0xFF works, -1 does not.
    if (fill > 255) Raise(kExpected8Bit);
  }
  // A count of 0 is valid and adds nothing; DS 3,0xFF adds three FF bytes.
  bytes.insert(bytes.end(), n, static_cast<uint8_t>(fill));
}

}  // namespace velvz80
