// Korridan: decoding, the line step, the header and the reference file.

#include "core/devtools/korridan.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/foundations/file_utils.h"

namespace {

// Turns a range of Z80, Z180 or Game Boy machine code into assembler lines and, on request, writes
// a second file that lists which instructions use which ports and addresses. Korridan_Disassemble
// walks the range once, or twice with labels: the first pass then gathers jump and call targets
// and the last one writes. At each address it picks instruction or data; the decoders pull bytes
// through ReadByte, which advances the address, and leave their text in the context, where
// LineStep prints and clears it. Since that state is shared, operand bytes must be read in memory
// order. Single-instruction mode skips the passes and allocations, and the reference file uses it
// to decode its entries again.
constexpr const char* kVersion = "2.01";
constexpr int kCommentColumn = 40;

// ---- Reference lists -----------------------------------------------------------

struct RefTarget {
  // Rises together with the length of `from`; the reference file prints it in the heading of the
  // value.
  uint16_t count = 0;
  // Start addresses of the instructions that named the value, in decoding order.
  // WriteReferenceFile decodes each one again from here, so no text has to be stored.
  std::vector<uint16_t> from;
};

// The map is keyed by port number or address, so walking it gives the report in rising order
// without a sort.
struct RefKind {
  std::map<uint16_t, RefTarget> targets;
  // Sum of the counts of all targets; zero makes the reference file leave out the whole section.
  int total = 0;
};

// Held by the context as an untyped pointer, so users cast back to this type and Release must
// delete it through the same cast.
struct References {
  RefKind kinds[4];
};

// These values index `kinds`, kRefNames and kRefFlags alike, so the order of all of them has to
// stay the same.
enum RefKindId { kRefInput = 0, kRefOutput = 1, kRefDirect = 2, kRefIndirect = 3 };
const char* const kRefNames[4] = {"Input Port", "Output Port", "Direct address",
                                  "Indirect address"};
constexpr uint32_t kRefFlags[4] = {KORRIDAN_REF_INPUT, KORRIDAN_REF_OUTPUT, KORRIDAN_REF_DIRECT,
                                   KORRIDAN_REF_INDIRECT};

// ---- Small text helpers ----------------------------------------------------------

void Append(char* buffer, std::size_t size, const char* text) {
  const std::size_t used = std::strlen(buffer);
  // The buffer must already be a terminated string. With no room left the text is dropped,
  // otherwise snprintf cuts it to fit: at size 8 with 7 characters used, 7 + 1 >= 8 returns here.
  if (used + 1 >= size) return;
  std::snprintf(buffer + used, size - used, "%s", text);
}

void Appendf(char* buffer, std::size_t size, const char* format, ...) {
  const std::size_t used = std::strlen(buffer);
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer + used, size - used, format, args);
  va_end(args);
}

// Does nothing without a callback or with KORRIDAN_QUIET. The text is cut at 599 characters and
// lives on this stack frame, so a callback that wants to keep it must copy it.
void Message(KorridanContext* c, const char* format, ...) {
  if (!c->message || (c->flags & KORRIDAN_QUIET)) return;
  char text[600];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  c->message(text);
}

// KORRIDAN_QUIET is not looked at here: a quiet run still reports its errors.
void Error(KorridanContext* c, const char* format, ...) {
  if (!c->errorMessage) return;
  char text[600];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  c->errorMessage(text);
}

// A number in the context's base with its prefix and suffix.
std::string Number(const KorridanContext* c, unsigned value, bool word) {
  // Only hexadecimal pads: 5 becomes "05", or "0005" with `word` set, while decimal and octal give
  // "5" either way. A radix that is neither decimal nor octal counts as hexadecimal.
  char digits[16];
  switch (c->radix) {
    case KORRIDAN_DECIMAL: std::snprintf(digits, sizeof digits, "%u", value); break;
    case KORRIDAN_OCTAL: std::snprintf(digits, sizeof digits, "%o", value); break;
    default: std::snprintf(digits, sizeof digits, word ? "%04x" : "%02x", value); break;
  }
  std::string prefix = c->numberPrefix;
  // A prefix of just "{" is a rule, not text: put a 0 in front only if the number starts with a
  // letter, so that an assembler can't take it for a name. With suffix "h", ff becomes "0ffh" and
  // 1f stays "1fh".
  if (prefix == "{") prefix = std::isdigit(static_cast<unsigned char>(digits[0])) ? "" : "0";
  return prefix + digits + c->numberSuffix;
}

// ---- Reading ------------------------------------------------------------------------

uint8_t Peek(KorridanContext* c, uint16_t address) {
  // A reader callback wins over the memory block, which may then be null. Without one, the block
  // is indexed with the full 16-bit address. Nothing in the context moves, so this serves for
  // looking ahead and for reading bytes a second time.
  return c->readByte ? c->readByte(c, address) : c->memory[address];
}

// The one place that moves the address forward, so the length of an instruction is simply the
// number of calls made while decoding it.
uint8_t ReadByte(KorridanContext* c) {
  const uint8_t value = Peek(c, c->currentAddress);
  // After 0xFFFF the address becomes 0 again, which the loop's comparison with the end can't tell
  // from a fresh start, so the wrap is noted separately.
  if (c->currentAddress == 0xFFFF) c->wrapped = 1;
  c->currentAddress = static_cast<uint16_t>(c->currentAddress + 1);
  ++c->bytesRead;
  // The hex column is gathered only when lines are written, and not with labels, as that layout
  // has no opcode column.
  if (c->outputPass && !(c->flags & KORRIDAN_LABELS)) {
    Appendf(c->hexText, sizeof c->hexText, (c->flags & KORRIDAN_SPACED_OPCODES) ? "%02x " : "%02x",
            value);
  }
  return value;
}

// Takes back the last byte read (a prefix that turned out to stand alone).
void UnreadByte(KorridanContext* c) {
  c->currentAddress = static_cast<uint16_t>(c->currentAddress - 1);
  // Landing on 0xFFFF means the byte taken back was the one that set the wrap mark, so the mark
  // goes too. Otherwise the run would end before the instruction at 0xFFFF was decoded.
  if (c->currentAddress == 0xFFFF) c->wrapped = 0;
  --c->bytesRead;
  if (c->outputPass && !(c->flags & KORRIDAN_LABELS)) {
    // Must match what ReadByte appended: two digits, plus a space with KORRIDAN_SPACED_OPCODES.
    // "dd 00 " thus goes back to "dd ".
    const std::size_t pair = (c->flags & KORRIDAN_SPACED_OPCODES) ? 3 : 2;
    const std::size_t used = std::strlen(c->hexText);
    c->hexText[used >= pair ? used - pair : 0] = '\0';
  }
}

uint16_t ReadWord(KorridanContext* c) {
  // Low byte first, in a statement of its own: C++ doesn't fix the order in which the two sides of
  // | are evaluated, and both reads move the address. Bytes 34 12 give 0x1234.
  const uint8_t low = ReadByte(c);
  return static_cast<uint16_t>(low | (ReadByte(c) << 8));
}

// ---- Output of one instruction ----------------------------------------------------

void SetInstruction(KorridanContext* c, const char* mnemonic, const std::string& operands) {
  std::snprintf(c->instructionText, sizeof c->instructionText, "%s", mnemonic);
  if (!operands.empty()) {
    const std::size_t length = std::strlen(mnemonic);
    // Operands start at column 8, so "ld" gets six spaces. A mnemonic without operands gets no
    // trailing spaces.
    for (std::size_t i = length; i < 8; ++i) Append(c->instructionText, sizeof c->instructionText, " ");
    Append(c->instructionText, sizeof c->instructionText, operands.c_str());
  }
}

// Replaces any comment set before for the same instruction. SetInstruction leaves the comment
// alone, so the two may be called in either order.
void SetComment(KorridanContext* c, const char* text) {
  std::snprintf(c->commentText, sizeof c->commentText, "%s%s", c->commentPrefix, text);
}

bool IsLabel(const KorridanContext* c, uint16_t address) {
  return c->labelMap && c->labelMap[address] != 0;
}

// A jump or call target, or another address operand.
std::string Address(KorridanContext* c, uint16_t address) {
  if ((c->flags & KORRIDAN_LABEL_OPERANDS) && IsLabel(c, address)) {
    char name[8];
    // The spelling must match the label that LineStep prints in front of the target line, or the
    // operand would name a label that isn't defined.
    std::snprintf(name, sizeof name, "l%04x", address);
    return name;
  }
  return Number(c, address, true);
}

void AddLabel(KorridanContext* c, uint16_t target) {
  // Targets are marked only in the first of two passes. A backward jump marks a line already gone
  // by, so the map has to be complete before the first line is written.
  if (c->labelMap && c->pass == 1 && c->passes == 2) c->labelMap[target] = 1;
}

void AddReference(KorridanContext* c, int kind, uint16_t value) {
  // Recording waits for the output pass, so a run with labels doesn't count each reference twice.
  // In single mode `references` is null and this returns at once.
  if (!c->outputPass || !(c->flags & kRefFlags[kind]) || !c->references) return;
  // The range test concerns memory addresses only. Port numbers share the small values of low
  // addresses, and a range starting at 0 would otherwise swallow them.
  if ((kind == kRefDirect || kind == kRefIndirect) && (c->flags & KORRIDAN_REF_SKIP_INSIDE) &&
      value >= c->start && value <= c->end) {
    return;
  }
  RefKind& list = static_cast<References*>(c->references)->kinds[kind];
  RefTarget& target = list.targets[value];
  ++target.count;
  target.from.push_back(c->instructionStart);
  ++list.total;
}

// A data line of every byte read so far.
void DataLine(KorridanContext* c, const char* comment) {
  std::string operands;
  // The subtraction is made in 16 bits, so it holds across the wrap: a byte read at 0xFFFF leaves
  // the address at 0, and 0 - 0xFFFF gives 1.
  const uint16_t count = static_cast<uint16_t>(c->currentAddress - c->instructionStart);
  for (uint16_t i = 0; i < count; ++i) {
    if (i) operands += ", ";
    // Peek rather than ReadByte: the bytes were consumed before, and reading them again that way
    // would move the address and repeat them in the hex column.
    operands += Number(c, Peek(c, static_cast<uint16_t>(c->instructionStart + i)), false);
  }
  SetInstruction(c, c->dataDirective, operands);
  if (comment) SetComment(c, comment);
}

// ---- The Z80 tables -------------------------------------------------------------

const char* const kReg8[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
const char* const kReg16SP[4] = {"bc", "de", "hl", "sp"};
// Differs from kReg16SP only in the last entry: push and pop use code 3 for af, the other
// instructions for sp.
const char* const kReg16AF[4] = {"bc", "de", "hl", "af"};
const char* const kConditions[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
const char* const kAlu[8] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};
const char* const kRotations[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sll", "srl"};
// Rows are y - 4 and columns z. ED B0 has y = 6 and z = 0, so it is row 2, column 0: "ldir".
const char* const kBlock[4][4] = {{"ldi", "cpi", "ini", "outi"},
                                  {"ldd", "cpd", "ind", "outd"},
                                  {"ldir", "cpir", "inir", "otir"},
                                  {"lddr", "cpdr", "indr", "otdr"}};
constexpr int kImModes[8] = {0, 0, 1, 2, 0, 0, 1, 2};

const char* IndexName(const KorridanContext* c) { return c->indexRegister == 2 ? "iy" : "ix"; }

// The displacement of an indexed operand, read on first use.
std::string Indexed(KorridanContext* c) {
  // The byte may be taken from the stream only once per instruction. The flag keeps a second
  // request from eating the next byte; ClearInstruction resets it.
  if (!c->displacementRead) {
    c->displacement = static_cast<int8_t>(ReadByte(c));
    c->displacementRead = 1;
  }
  // Sign and size are written apart, and the negation happens in int so that -128 has a positive
  // counterpart. Byte fb is -5 and gives "(ix-05)" in hexadecimal.
  const int d = c->displacement;
  return std::string("(") + IndexName(c) + (d < 0 ? "-" : "+") +
         Number(c, static_cast<unsigned>(d < 0 ? -d : d), false) + ")";
}

// An 8-bit register under the current prefix; `plainHL` keeps h and l (an
// instruction that also names (ix+d)).
std::string Reg8(KorridanContext* c, int r, bool plainHL = false) {
  if (c->indexRegister) {
    if (r == 6) return Indexed(c);
    // With a prefix, h and l become the halves of the index register unless the other operand is
    // memory. DD 65 is "ld ixh,ixl", but DD 66 05 is "ld h,(ix+05)".
    if (!plainHL && (r == 4 || r == 5)) return std::string(IndexName(c)) + (r == 4 ? "h" : "l");
  }
  return kReg8[r];
}

std::string Reg16(KorridanContext* c, int p, bool withAF) {
  // The prefix replaces hl only; bc, de, sp and af keep their names under it.
  if (p == 2 && c->indexRegister) return IndexName(c);
  return withAF ? kReg16AF[p] : kReg16SP[p];
}

// Marks the instruction as one that ends a block of code, which LineStep may follow with a blank
// line. Jumps and returns set it, conditional ones too; calls and rst don't.
void Flow(KorridanContext* c) { c->attributes |= 1; }

std::string Relative(KorridanContext* c) {
  const int8_t e = static_cast<int8_t>(ReadByte(c));
  // The distance counts from the byte after the instruction, so it is added only after its own
  // byte has been read. At 0x8000, 18 FE reads up to 0x8002, and 0x8002 - 2 gives 0x8000, a jump
  // to itself.
  const uint16_t target = static_cast<uint16_t>(c->currentAddress + e);
  AddLabel(c, target);
  if (c->flags & KORRIDAN_COMMENT_RELATIVE) {
    const std::string text = std::string("(") + (e < 0 ? "-" : "+") +
                             Number(c, static_cast<unsigned>(e < 0 ? -e : e), false) + ")";
    SetComment(c, text.c_str());
  }
  return Address(c, target);
}

// Whether an unprefixed opcode uses HL, H, L or (HL), so that a DD or FD
// prefix changes it.
bool UsesHL(uint8_t op) {
  // An opcode splits into x (bits 7-6), y (5-3) and z (2-0), with y split again into p and q. 0x7E
  // gives x = 1, y = 7, z = 6: "ld a,(hl)". The other decoders use the same split.
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  switch (x) {
    case 0:
      if (z == 1) return q == 1 || p == 2;  // add hl,rr always; ld hl,nn
      if (z == 2) return p == 2;            // ld (nn),hl / ld hl,(nn)
      if (z == 3) return p == 2;            // inc/dec hl
      if (z >= 4 && z <= 6) return y >= 4 && y <= 6;
      return false;
    // 0x76 sits where "ld (hl),(hl)" would be but is halt, which a prefix doesn't change.
    case 1: return op != 0x76 && ((y >= 4 && y <= 6) || (z >= 4 && z <= 6));
    case 2: return z >= 4 && z <= 6;
    // CB counts because an index prefix turns its operand into (ix+d) or (iy+d). "ex de,hl" (0xEB)
    // is left out: it keeps hl even after a prefix.
    default: return op == 0xE1 || op == 0xE5 || op == 0xE3 || op == 0xE9 || op == 0xF9 || op == 0xCB;
  }
}

void DecodeCB(KorridanContext* c) {
  const bool indexed = c->indexRegister != 0;
  std::string target;
  // Reading it now keeps the bytes in order. DD CB 05 46 takes 05 as the displacement and 46 as
  // the operation, giving "bit 00,(ix+05)" in hexadecimal.
  if (indexed) target = Indexed(c);  // DD CB d op: the displacement comes first
  const uint8_t op = ReadByte(c);
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
  if (!indexed) target = kReg8[z];
  const char* rotation = (c->cpuType == KORRIDAN_CPU_Z80GB && y == 6) ? "swap" : kRotations[y];
  const std::string bit = Number(c, static_cast<unsigned>(y), false);
  if (x == 0) {
    // Behind an index prefix the operation works on memory, and a z other than 6 also copies the
    // result to that register, so both are written: DD CB 05 00 gives "ld b,rlc (ix+05)". The res
    // and set forms below do the same.
    if (indexed && z != 6) {
      SetInstruction(c, "ld", std::string(kReg8[z]) + "," + rotation + " " + target);
    } else {
      SetInstruction(c, rotation, target);
    }
  } else if (x == 1) {
    SetInstruction(c, "bit", bit + "," + target);
    if (indexed && z != 6) SetComment(c, "Undocumented");
  } else {
    const char* name = x == 2 ? "res" : "set";
    if (indexed && z != 6) {
      SetInstruction(c, "ld", std::string(kReg8[z]) + "," + name + " " + bit + "," + target);
    } else {
      SetInstruction(c, name, bit + "," + target);
    }
  }
}

void DecodeED(KorridanContext* c) {
  const uint8_t op = ReadByte(c);
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  // Has to come before operands are named. The prefix bytes stay in the hex column, but the text
  // says hl, not ix or iy.
  c->indexRegister = 0;  // a DD or FD before ED changes nothing
  if (x == 1) {
    switch (z) {
      case 0:
        if (y == 6) {
          SetInstruction(c, "in", "f,(c)");
        } else {
          SetInstruction(c, "in", std::string(kReg8[y]) + ",(c)");
        }
        return;
      case 1:
        if (y == 6) {
          SetInstruction(c, "out", "(c),0");
        } else {
          SetInstruction(c, "out", std::string("(c),") + kReg8[y]);
        }
        return;
      case 2:
        SetInstruction(c, q ? "adc" : "sbc", std::string("hl,") + kReg16SP[p]);
        return;
      case 3: {
        const uint16_t nn = ReadWord(c);
        AddReference(c, kRefDirect, nn);
        if (q) {
          SetInstruction(c, "ld", std::string(kReg16SP[p]) + ",(" + Address(c, nn) + ")");
        } else {
          SetInstruction(c, "ld", "(" + Address(c, nn) + ")," + kReg16SP[p]);
        }
        return;
      }
      case 4:
        SetInstruction(c, "neg", "");
        // Only y = 0 is the documented code; the other seven values of y decode to the same neg
        // and are marked to tell them apart.
        if (y != 0) SetComment(c, "Undocumented");
        return;
      case 5:
        SetInstruction(c, y == 1 ? "reti" : "retn", "");
        if (y > 1) SetComment(c, "Undocumented");
        Flow(c);
        return;
      case 6:
        SetInstruction(c, "im", Number(c, static_cast<unsigned>(kImModes[y]), false));
        if (y == 1 || y >= 4) SetComment(c, "Undocumented");
        return;
      default: {
        static const char* const kSpecial[6] = {"i,a", "r,a", "a,i", "a,r", "", ""};
        if (y < 4) {
          SetInstruction(c, "ld", kSpecial[y]);
          return;
        }
        if (y == 4 || y == 5) {
          SetInstruction(c, y == 4 ? "rrd" : "rld", "");
          return;
        }
        // y = 6 and 7 have no instruction. They leave the switch and end at the data line below,
        // which the empty entries of kSpecial never reach.
        break;
      }
    }
  } else if (x == 2 && z <= 3 && y >= 4) {
    SetInstruction(c, kBlock[y - 4][z], "");
    return;
  }
  // Reached by the ED codes that matched nothing above. Every byte read so far, prefixes included,
  // goes into the data line, so reassembling it keeps the same bytes.
  DataLine(c, "Undocumented 8 T-State NOP");
}

void DecodeMain(KorridanContext* c, uint8_t op) {
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  // Used where the opcode itself implies hl, while Reg8 and Reg16 handle the registers named by
  // its bit fields.
  std::string hl = c->indexRegister ? IndexName(c) : "hl";
  switch (x) {
    case 0:
      switch (z) {
        case 0:
          if (y == 0) {
            SetInstruction(c, "nop", "");
          } else if (y == 1) {
            SetInstruction(c, "ex", "af,af'");
          } else if (y == 2) {
            // Relative may set a comment and mark a label besides returning the operand text.
            // SetInstruction keeps that comment.
            SetInstruction(c, "djnz", Relative(c));
            Flow(c);
          } else if (y == 3) {
            SetInstruction(c, "jr", Relative(c));
            Flow(c);
          } else {
            // Only the first four conditions exist for jr, so y = 4 to 7 maps to nz, z, nc and c.
            // 0x38 has y = 7 and gives "jr c".
            const char* condition = kConditions[y - 4];
            SetInstruction(c, "jr", std::string(condition) + "," + Relative(c));
            Flow(c);
          }
          return;
        case 1:
          if (q == 0) {
            const uint16_t nn = ReadWord(c);
            AddReference(c, kRefDirect, nn);
            SetInstruction(c, "ld", Reg16(c, p, false) + "," + Address(c, nn));
          } else {
            SetInstruction(c, "add", hl + "," + Reg16(c, p, false));
          }
          return;
        case 2: {
          if (p < 2) {
            const char* pair = p == 0 ? "(bc)" : "(de)";
            SetInstruction(c, "ld", q ? std::string("a,") + pair : std::string(pair) + ",a");
            return;
          }
          const uint16_t nn = ReadWord(c);
          const bool indirect = c->indexRegister == 0;
          // Only the unprefixed forms are entered in the reference list; with ix or iy the line is
          // written without an entry.
          if (indirect) AddReference(c, kRefIndirect, nn);
          const std::string what = p == 2 ? hl : "a";
          if (q) {
            SetInstruction(c, "ld", what + ",(" + Address(c, nn) + ")");
          } else {
            SetInstruction(c, "ld", "(" + Address(c, nn) + ")," + what);
          }
          return;
        }
        case 3: SetInstruction(c, q ? "dec" : "inc", Reg16(c, p, false)); return;
        case 4: SetInstruction(c, "inc", Reg8(c, y)); return;
        case 5: SetInstruction(c, "dec", Reg8(c, y)); return;
        case 6: {
          // Kept apart from the next statement on purpose: both read a byte, and C++ doesn't fix
          // the order of the operands of +. DD 36 05 2A must give "ld (ix+05),2a", not the two
          // values swapped.
          const std::string target = Reg8(c, y);  // (ix+d): the displacement first
          SetInstruction(c, "ld", target + "," + Number(c, ReadByte(c), false));
          return;
        }
        default: {
          static const char* const kAccumulator[8] = {"rlca", "rrca", "rla", "rra",
                                                      "daa",  "cpl",  "scf", "ccf"};
          SetInstruction(c, kAccumulator[y], "");
          return;
        }
      }
    case 1:
      if (op == 0x76) {
        SetInstruction(c, "halt", "");
        return;
      }
      {
        // Tells Reg8 to keep plain h and l. Since 0x76 was handled above, y and z can't both be 6,
        // so at most one side reads a displacement.
        const bool memory = y == 6 || z == 6;
        const std::string to = Reg8(c, y, memory);
        const std::string from = Reg8(c, z, memory);
        SetInstruction(c, "ld", to + "," + from);
      }
      return;
    case 2: {
      const std::string operand = Reg8(c, z);
      // add, adc and sbc also exist for hl, so they name a; sub, and, xor, or and cp leave it out.
      // The immediate forms further down follow the same rule.
      const bool withA = y == 0 || y == 1 || y == 3;
      SetInstruction(c, kAlu[y], withA ? "a," + operand : operand);
      return;
    }
    default:
      break;
  }
  // x == 3
  switch (z) {
    case 0:
      SetInstruction(c, "ret", kConditions[y]);
      Flow(c);
      return;
    case 1:
      if (q == 0) {
        SetInstruction(c, "pop", Reg16(c, p, true));
      } else if (p == 0) {
        SetInstruction(c, "ret", "");
        Flow(c);
      } else if (p == 1) {
        SetInstruction(c, "exx", "");
      } else if (p == 2) {
        // The target is in a register and not known here, so this jump marks no label.
        SetInstruction(c, "jp", "(" + hl + ")");
        Flow(c);
      } else {
        SetInstruction(c, "ld", "sp," + hl);
      }
      return;
    case 2: {
      const uint16_t nn = ReadWord(c);
      AddLabel(c, nn);
      SetInstruction(c, "jp", std::string(kConditions[y]) + "," + Address(c, nn));
      Flow(c);
      return;
    }
    case 3:
      switch (y) {
        case 0: {
          const uint16_t nn = ReadWord(c);
          AddLabel(c, nn);
          SetInstruction(c, "jp", Address(c, nn));
          Flow(c);
          return;
        }
        case 2: {
          const uint8_t n = ReadByte(c);
          AddReference(c, kRefOutput, n);
          SetInstruction(c, "out", "(" + Number(c, n, false) + "),a");
          return;
        }
        case 3: {
          const uint8_t n = ReadByte(c);
          AddReference(c, kRefInput, n);
          SetInstruction(c, "in", "a,(" + Number(c, n, false) + ")");
          return;
        }
        case 4: SetInstruction(c, "ex", "(sp)," + hl); return;
        case 5: SetInstruction(c, "ex", "de,hl"); return;
        case 6: SetInstruction(c, "di", ""); return;
        case 7: SetInstruction(c, "ei", ""); return;
        default: return;  // CB is decoded by the caller
      }
    case 4: {
      const uint16_t nn = ReadWord(c);
      AddLabel(c, nn);
      SetInstruction(c, "call", std::string(kConditions[y]) + "," + Address(c, nn));
      return;
    }
    case 5:
      if (q == 0) {
        SetInstruction(c, "push", Reg16(c, p, true));
      } else {
        const uint16_t nn = ReadWord(c);
        AddLabel(c, nn);
        SetInstruction(c, "call", Address(c, nn));
      }
      return;
    case 6: {
      const uint8_t n = ReadByte(c);
      const bool withA = y == 0 || y == 1 || y == 3;
      const std::string operand = Number(c, n, false);
      SetInstruction(c, kAlu[y], withA ? "a," + operand : operand);
      return;
    }
    default:
      // The opcode holds the target divided by 8: 0xFF has y = 7 and calls 0x38. No label is
      // marked for it.
      SetInstruction(c, "rst", Number(c, static_cast<unsigned>(y * 8), false));
      return;
  }
}

// The Game Boy's processor: the codes it changes, the rest as on the Z80.
bool DecodeGameBoy(KorridanContext* c, uint8_t op) {
  // Has to run before the shared decoders. DD, FD and ED end here as nop, so no index prefix is
  // ever active on this processor, and the codes for the conditions po, pe, p and m are all taken
  // as well. Returning false means nothing was read and the opcode is still to be decoded.
  switch (op) {
    case 0xDD: case 0xED: case 0xFD: case 0xD3: case 0xDB: case 0xE3:
    case 0xE4: case 0xEB: case 0xEC: case 0xF2: case 0xF4: case 0xFC:
      SetInstruction(c, "nop", "");
      SetComment(c, "Undocumented");
      return true;
    case 0x08: {
      const uint16_t nn = ReadWord(c);
      AddReference(c, kRefIndirect, nn);
      SetInstruction(c, "ld", "(" + Address(c, nn) + "),sp");
      return true;
    }
    case 0x10: SetInstruction(c, "stop", ""); return true;
    case 0x22: SetInstruction(c, "ld", "(hli),a"); return true;
    case 0x2A: SetInstruction(c, "ld", "a,(hli)"); return true;
    case 0x32: SetInstruction(c, "ld", "(hld),a"); return true;
    case 0x3A: SetInstruction(c, "ld", "a,(hld)"); return true;
    case 0xD9: SetInstruction(c, "reti", ""); Flow(c); return true;
    case 0xE0:
      SetInstruction(c, "ld", "(" + Number(c, 0xFF00, true) + "+" + Number(c, ReadByte(c), false) + "),a");
      return true;
    case 0xF0:
      SetInstruction(c, "ld", "a,(" + Number(c, 0xFF00, true) + "+" + Number(c, ReadByte(c), false) + ")");
      return true;
    case 0xE2: SetInstruction(c, "ld", "(" + Number(c, 0xFF00, true) + "+c),a"); return true;
    case 0xE8:
    case 0xF8: {
      const int8_t e = static_cast<int8_t>(ReadByte(c));
      // Widening to int before the negation lets byte 80 come out as "-80" in hexadecimal instead
      // of overflowing.
      const std::string offset = (e < 0 ? "-" : "") + Number(c, static_cast<unsigned>(e < 0 ? -e : e), false);
      if (op == 0xE8) {
        SetInstruction(c, "add", "sp," + offset);
      } else {
        SetInstruction(c, "ldhl", "sp," + offset);
      }
      return true;
    }
    case 0xEA:
    case 0xFA: {
      const uint16_t nn = ReadWord(c);
      AddReference(c, kRefIndirect, nn);
      SetInstruction(c, "ld", op == 0xEA ? "(" + Address(c, nn) + "),a" : "a,(" + Address(c, nn) + ")");
      return true;
    }
    default: return false;
  }
}

// The Z180's additions behind ED (some take the place of the Z80's
// mirrors).
bool IsZ180Code(uint8_t op) {
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
  // For x = 0, y = 6 is left out of the in0 and out0 codes, as it would name (hl), while tst takes
  // all eight operands. Codes refused here go on to DecodeED.
  if (x == 0) return ((z == 0 || z == 1) && y != 6) || z == 4;
  if (x == 1) return (z == 4 && (y & 1)) || op == 0x64 || op == 0x74 || op == 0x76;
  return op == 0x83 || op == 0x8B || op == 0x93 || op == 0x9B;
}

void DecodeZ180(KorridanContext* c, uint8_t op) {
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
  std::string operands;
  // The starting value covers 0x76, the one accepted code that no branch below tests.
  const char* mnemonic = "slp";
  if (x == 0 && z == 0) {
    mnemonic = "in0";
    operands = std::string(kReg8[y]) + ",(" + Number(c, ReadByte(c), false) + ")";
  } else if (x == 0 && z == 1) {
    mnemonic = "out0";
    operands = "(" + Number(c, ReadByte(c), false) + ")," + kReg8[y];
  } else if (x == 0) {
    mnemonic = "tst";
    operands = kReg8[y];
  } else if (op == 0x64) {
    mnemonic = "tst";
    operands = Number(c, ReadByte(c), false);
  } else if (op == 0x74) {
    mnemonic = "tstio";
    operands = "(" + Number(c, ReadByte(c), false) + ")";
  } else if (x == 1 && z == 4) {
    mnemonic = "mlt";
    operands = kReg16SP[y >> 1];
  } else if (op == 0x83) {
    mnemonic = "otim";
  } else if (op == 0x8B) {
    mnemonic = "otdm";
  } else if (op == 0x93) {
    mnemonic = "otimr";
  } else if (op == 0x9B) {
    mnemonic = "otdmr";
  }
  SetInstruction(c, mnemonic, operands);
  SetComment(c, "Z180 instruction");
}

// One instruction at the current address.
void DecodeInstruction(KorridanContext* c) {
  uint8_t op = ReadByte(c);
  if (c->cpuType == KORRIDAN_CPU_Z80GB) {
    if (DecodeGameBoy(c, op)) return;
    if (op == 0xCB) {
      DecodeCB(c);
      return;
    }
    DecodeMain(c, op);
    return;
  }
  while (op == 0xDD || op == 0xFD) {
    // At most two prefixes are accepted and the later one decides the register: DD FD 21 loads iy.
    // A third has been read by now, so the data line holds all three and decoding starts afresh
    // behind them.
    if (c->prefixCount == 2) {  // a third prefix: not an instruction
      DataLine(c, "Unknown opcode");
      return;
    }
    c->indexRegister = op == 0xDD ? 1 : 2;
    ++c->prefixCount;
    op = ReadByte(c);
  }
  if (op == 0xED) {
    // Looks at the second byte without consuming it, because DecodeED reads that byte itself when
    // the code isn't one of the Z180's.
    if (c->cpuType == KORRIDAN_CPU_Z180 && IsZ180Code(Peek(c, c->currentAddress))) {
      DecodeZ180(c, ReadByte(c));
      return;
    }
    DecodeED(c);
    return;
  }
  // ED was dealt with above, so a prefix before it doesn't end here.
  if (c->prefixCount > 0 && !UsesHL(op)) {
    // The prefixes stand alone: written as data, the instruction follows on
    // the next line.
    UnreadByte(c);
    DataLine(c, "Undocumented prefix");
    return;
  }
  if (op == 0xCB) {
    DecodeCB(c);
    return;
  }
  DecodeMain(c, op);
}

void ClearInstruction(KorridanContext* c) {
  // Run before the first instruction of a pass and again by LineStep after each line. Without it a
  // prefix or displacement would carry over into the next instruction, and its start address would
  // be stale.
  c->hexText[0] = c->instructionText[0] = c->commentText[0] = '\0';
  c->indexRegister = 0;
  c->prefixCount = 0;
  c->displacementRead = 0;
  c->displacement = 0;
  c->attributes = 0;
  c->instructionStart = c->currentAddress;
}

// ---- Line step ---------------------------------------------------------------------

bool WriteText(KorridanContext* c, const std::string& text) {
  FILE* file = static_cast<FILE*>(c->output);
  // No stream means standard output, which gets plain line ends. That is why Release and the end
  // of a run may simply null the pointer.
  if (!file) {
    std::fputs(text.c_str(), stdout);
    return true;
  }
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text) {
    // File lines end in CR LF whatever the platform, so a carriage return is put before each line
    // feed.
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

bool LineStep(KorridanContext* c) {
  // On the pass that only gathers labels no line is built, but counting and clearing below still
  // have to happen.
  if (c->outputPass) {
    if (c->flags & KORRIDAN_UPPERCASE) {
      // Comments are not touched. The cast to unsigned char is needed because toupper is undefined
      // for negative values.
      for (char* s = c->hexText; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
      for (char* s = c->instructionText; *s; ++s) {
        *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
      }
    }
    std::string line;
    char field[64];
    if (c->flags & KORRIDAN_ADDRESSES) {
      const char* format = c->radix == KORRIDAN_DECIMAL ? "%5u " : c->radix == KORRIDAN_OCTAL ? "%6o " : "%04x ";
      std::snprintf(field, sizeof field, format, c->instructionStart);
      line += field;
    }
    if (c->flags & KORRIDAN_OPCODES) {
      std::snprintf(field, sizeof field, "%-8s  ", c->hexText);
      line += field;
    }
    if (c->flags & KORRIDAN_LABELS) {
      if (IsLabel(c, c->instructionStart)) {
        std::snprintf(field, sizeof field, "l%04x:  ", c->instructionStart);
        line += field;
      } else {
        // Eight spaces, the width of "l8000:  ", so instructions line up with and without a label.
        line += "        ";
      }
    } else if (!(c->flags & (KORRIDAN_OPCODES | KORRIDAN_ADDRESSES))) {
      line += "        ";
    }
    line += c->instructionText;
    if (c->commentText[0]) {
      // Shorter lines are filled up to column 40 so that the comments line up; a longer line is
      // not cut.
      if (line.size() < static_cast<std::size_t>(kCommentColumn)) line.resize(kCommentColumn, ' ');
      line += c->commentText;
    }
    line += '\n';
    if ((c->flags & KORRIDAN_BLANK_AFTER_FLOW) && (c->attributes & 1)) line += '\n';
    if (!(c->flags & KORRIDAN_SINGLE) && !WriteText(c, line)) return false;
  }
  ++c->instructionCount;
  // In single mode the text is the result the caller reads from the context, so it must survive.
  if (!(c->flags & KORRIDAN_SINGLE)) ClearInstruction(c);
  return true;
}

// ---- Header and reference file ----------------------------------------------------

bool WriteHeader(KorridanContext* c) {
  static const char* const kCpuNames[3] = {"Z80GB", "Z80", "Z180"};
  const char* p = c->commentPrefix;
  // The names stand in the order of the CPU type values. A type outside the table is shown as Z80,
  // which is also how DecodeInstruction treats it.
  const char* cpu = kCpuNames[c->cpuType < 3 ? c->cpuType : 1];
  char text[2048];
  std::string header;
  // Each piece ends with the comment prefix for the line after it, so the next piece can go on
  // without one. This is why the script note below starts with spaces and follows the prefix left
  // by the "Created with" line.
  std::snprintf(text, sizeof text, "%sDisassembly of the file \"%s\"\n%s\n", p, c->sourceFileName, p);
  header += text;
  std::snprintf(text, sizeof text, "%sCPU Type: %s\n%s\n", p, cpu, p);
  header += text;
  if (c->opcodeMapFileName[0]) {
    std::snprintf(text, sizeof text, "%sUsing the opcode map file \"%s\"\n%s", p, c->opcodeMapFileName, p);
    header += text;
  }
  std::snprintf(text, sizeof text, "%sCreated with Korridan %s\n%s", p, kVersion, p);
  header += text;
  if (c->scriptFileName[0]) {
    std::snprintf(text, sizeof text, "   using script \"%s\"\n%s", c->scriptFileName, p);
    header += text;
  }
  header += "\n";
  header += p;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[128];
  std::strftime(date, sizeof date, "on %A, %d of %B %Y at %I:%M %p", &local);
  header += date;
  header += "\n";
  header += p;
  header += "\n";
  return WriteText(c, header);
}

// The instruction at an address decoded on its own, as the run decodes it.
std::string DecodeAlone(const KorridanContext* c, uint16_t address) {
  // A context of its own keeps the run's address, counters and output stream untouched. Zeroed
  // fields mean no callbacks and no labels, so operands appear as numbers here even if the listing
  // names them.
  KorridanContext single{};
  single.memory = c->memory;
  single.readByte = c->readByte;  // the same reader as the run
  single.userData = c->userData;
  single.cpuType = c->cpuType;
  single.radix = c->radix;
  std::memcpy(single.numberPrefix, c->numberPrefix, sizeof single.numberPrefix);
  std::memcpy(single.numberSuffix, c->numberSuffix, sizeof single.numberSuffix);
  std::memcpy(single.commentPrefix, c->commentPrefix, sizeof single.commentPrefix);
  std::memcpy(single.dataDirective, c->dataDirective, sizeof single.dataDirective);
  single.start = single.end = address;
  // Single mode sends the nested call down the path without allocations or files, so it can't
  // start another run or write another reference file.
  single.flags = KORRIDAN_SINGLE | KORRIDAN_QUIET;
  if (Korridan_Disassemble(&single) != KORRIDAN_OK) return {};
  std::string text = single.instructionText;
  if (single.commentText[0]) {
    if (text.size() < 32) text.resize(32, ' ');
    text += single.commentText;
  }
  return text;
}

bool WriteReferenceFile(KorridanContext* c) {
  if (!c->referenceFileName[0]) {
    Error(c, "Missing reference filename.");
    return false;
  }
  Message(c, "Writing reference file: %s", c->referenceFileName);
  // Written aside: a failure leaves an earlier file of that name as it was.
  utils::ReplacementFile reference;
  FILE* file = reference.Open(c->referenceFileName) == Status::ok ? reference.Stream() : nullptr;
  if (!file) {
    Error(c, "Couldn't create the reference file \"%s\".", c->referenceFileName);
    return false;
  }
  // WriteText writes to the context's stream, so the reference file takes its place for a while.
  // It has to be put back before returning, or later writes would go to the wrong file.
  void* saved = c->output;
  c->output = file;
  char text[1024];
  bool ok = true;
  // After the first failed write the rest is skipped and `ok` stays false, so the commit below
  // isn't tried.
  auto put = [&](const std::string& s) { ok = ok && WriteText(c, s); };
  std::snprintf(text, sizeof text, "Korridan %s Reference file from the disassembly of \"%s\".\n\n",
                kVersion, c->sourceFileName);
  put(text);
  const References* refs = static_cast<const References*>(c->references);
  for (int kind = 0; kind < 4 && refs; ++kind) {
    const RefKind& list = refs->kinds[kind];
    if (list.total == 0) continue;
    std::snprintf(text, sizeof text, "%s Reference (%d entries)\n", kRefNames[kind], list.total);
    std::string title = text;
    // The title ends in a line feed that needs no dash, hence size - 1.
    put(title + std::string(title.size() - 1, '-') + "\n\n");
    for (const auto& [value, target] : list.targets) {
      std::snprintf(text, sizeof text, "%s %s. %u references:\n", kRefNames[kind],
                    Number(c, value, true).c_str(), static_cast<unsigned>(target.count));
      std::string head = text;
      put(head + std::string(head.size() - 1, '-') + "\n\n");
      for (uint16_t from : target.from) {
        std::snprintf(text, sizeof text, "%8s: %s\n", Number(c, from, true).c_str(),
                      DecodeAlone(c, from).c_str());
        put(text);
      }
      put("\n");
    }
    put("\n");
  }
  std::snprintf(text, sizeof text, "End of reference file for \"%s\"\n\n", c->sourceFileName);
  put(text);
  c->output = saved;
  // The file takes its final name only if every write succeeded; otherwise the commit is skipped.
  ok = ok && reference.Commit() == Status::ok;
  if (ok) c->referenceFileWritten = 1;
  return ok;
}

// Safe to call at any stage of a run, because the pointers start as null and both free and delete
// accept null. Nulling them afterwards leaves the context without dangling pointers.
void Release(KorridanContext* c) {
  std::free(c->labelMap);
  c->labelMap = nullptr;
  std::free(c->opcodeMap);
  c->opcodeMap = nullptr;
  delete static_cast<References*>(c->references);
  c->references = nullptr;
  c->output = nullptr;  // the run's ReplacementFile owns the stream
}

int SingleDecode(KorridanContext* c) {
  c->flags |= KORRIDAN_QUIET;
  // The flags are changed in the caller's context and stay so. Without references and labels this
  // path needs neither the lists nor the map, which are null here.
  c->flags &= ~(KORRIDAN_REF_INPUT | KORRIDAN_REF_OUTPUT | KORRIDAN_REF_DIRECT | KORRIDAN_REF_INDIRECT |
                KORRIDAN_LABELS);
  c->pass = c->passes = 1;
  c->outputPass = 1;
  c->bytesRead = 0;
  c->wrapped = 0;
  c->currentAddress = c->start;
  ClearInstruction(c);
  DecodeInstruction(c);
  // Without the line step the text keeps its case and the instruction isn't counted.
  if (!(c->flags & KORRIDAN_NO_LINE_STEP)) LineStep(c);
  return KORRIDAN_OK;
}

}  // namespace

int Korridan_Disassemble(KorridanContext* c) {
  if (!c || (!c->memory && !c->readByte)) return KORRIDAN_BAD_CONTEXT;
  // Overwritten without freeing: a full run releases its own memory before returning, so these
  // must not hold memory of the caller's.
  c->output = nullptr;
  c->references = nullptr;
  c->labelMap = nullptr;
  c->opcodeMap = nullptr;
  if (c->flags & KORRIDAN_SINGLE) return SingleDecode(c);

  c->instructionCount = 0;
  c->referenceFileWritten = 0;
  const bool toFile = c->outputFileName[0] != '\0';
  c->passes = (c->flags & KORRIDAN_LABELS) ? 2 : 1;
  // Label output has its own left column, so the opcode and address columns are switched off in
  // the caller's flags.
  if (c->flags & KORRIDAN_LABELS) c->flags &= ~(KORRIDAN_OPCODES | KORRIDAN_ADDRESSES);
  // A reversed range is accepted by swapping its ends, which the caller then sees in the context.
  if (c->end < c->start) {
    const uint16_t low = c->end;
    c->end = c->start;
    c->start = low;
  }
  // Counts bytes, not lines, over all passes; bytesRead isn't reset between them, so the two can
  // be compared. 0 to 0xFFFF in two passes gives 131072. The last instruction may read past the
  // end and go slightly beyond the total.
  c->progressTotal = (c->end - c->start + 1) * c->passes;
  c->bytesRead = 0;

  Message(c, "       Input file: %s", c->sourceFileName);
  Message(c, "      Output file: %s", toFile ? c->outputFileName : "(none)");
  if (c->scriptFileName[0]) Message(c, "      Script file: %s", c->scriptFileName);
  if (c->opcodeMapFileName[0]) Message(c, "  Opcode Map file: %s", c->opcodeMapFileName);
  Message(c, "Disassembly range: %s - %s", Number(c, c->start, true).c_str(),
          Number(c, c->end, true).c_str());
  Message(c, "%s", "");

  c->opcodeMap = static_cast<uint8_t*>(std::malloc(8192));
  if (!c->opcodeMap) {
    Error(c, "Couldn't allocate memory for the opcode map.");
    // Nothing has been allocated yet, so unlike the later exits this one needs no Release.
    return KORRIDAN_NO_MEMORY;
  }
  // One bit for each of the 65536 addresses: set means instruction, clear means a data byte. All
  // set makes everything code when no map file is given, and keeps the part that a short file
  // doesn't reach as code.
  std::memset(c->opcodeMap, 0xFF, 8192);
  if (c->opcodeMapFileName[0]) {
    FILE* map = std::fopen(c->opcodeMapFileName, "rb");
    if (!map) {
      Error(c, "Couldn't open the opcode map file \"%s\"", c->opcodeMapFileName);
      Release(c);
      return KORRIDAN_NO_OPCODE_MAP;
    }
    if (std::fread(c->opcodeMap, 1, 8192, map) < 8192) {
      Message(c, "Warning: Couldn't read the entire opcode map file");
    }
    std::fclose(map);
  }
  if (c->flags & KORRIDAN_LABELS) {
    c->labelMap = static_cast<uint8_t*>(std::calloc(65536, 1));
    if (!c->labelMap) {
      Error(c, "Couldn't allocate memory for the function map.");
      Release(c);
      return KORRIDAN_NO_MEMORY;
    }
  }
  c->references = new (std::nothrow) References();
  if (!c->references) {
    Release(c);
    return KORRIDAN_NO_MEMORY;
  }

  // Written aside: the file takes its name only when complete, so a failed
  // run leaves an earlier file of that name as it was.
  utils::ReplacementFile outputFile;
  if (toFile) {
    if (outputFile.Open(c->outputFileName) == Status::ok) c->output = outputFile.Stream();
    if (!c->output) {
      Error(c, "Couldn't create the output file %s\n", c->outputFileName);
      Release(c);
      return KORRIDAN_CANNOT_CREATE;
    }
    if (!WriteHeader(c)) {
      Release(c);
      return KORRIDAN_CANNOT_WRITE;
    }
  }

  const bool quiet = (c->flags & KORRIDAN_QUIET) != 0;
  if (!quiet && c->progress) c->progress(c);
  for (c->pass = 1; c->pass <= c->passes; ++c->pass) {
    Message(c, "Pass %d of %d", c->pass, c->passes);
    // Only the last pass writes lines and records references. With one pass that is the first as
    // well, and AddLabel then does nothing.
    c->outputPass = c->pass == c->passes;
    c->currentAddress = c->start;
    c->wrapped = 0;
    ClearInstruction(c);
    uint32_t lines = 0;
    // A range reaching 0xFFFF ends when the address wraps.
    while (!c->wrapped && c->currentAddress <= c->end) {
      const uint16_t at = c->currentAddress;
      // Address 0x1234 is bit 4 of byte 0x246. Only the bit of the first byte counts: an
      // instruction is read whole even if the map marks its later bytes as data.
      if (c->opcodeMap[at >> 3] & (1u << (at & 7))) {
        DecodeInstruction(c);
      } else {
        ReadByte(c);
        DataLine(c, nullptr);
      }
      if (!LineStep(c)) {
        Error(c, "Couldn't write to the output file.");
        Release(c);
        return KORRIDAN_CANNOT_WRITE;
      }
      // Reports every hundredth line of the pass, besides the calls at the start and after each
      // pass.
      if (!quiet && c->progress && ++lines % 100 == 0) c->progress(c);
    }
    if (!quiet && c->progress) c->progress(c);
  }
  Message(c, "\nDisassembled %u instructions.", c->instructionCount);

  if (c->flags & (KORRIDAN_REF_INPUT | KORRIDAN_REF_OUTPUT | KORRIDAN_REF_DIRECT | KORRIDAN_REF_INDIRECT)) {
    (void)WriteReferenceFile(c);
  }
  // The stream belongs to outputFile, so the context lets go of it before the commit.
  c->output = nullptr;
  if (toFile && outputFile.Commit() != Status::ok) {
    Error(c, "Couldn't write to the output file.");
    Release(c);
    return KORRIDAN_CANNOT_WRITE;
  }
  Release(c);
  return KORRIDAN_OK;
}
