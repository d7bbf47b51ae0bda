// The Z80 statement encoder: hand-checked forms and refusals, a generated
// table of every mnemonic and operand form compared with pasmo, and the
// undocumented forms pasmo does not take read back with z80dasm.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/devtools/asm_instruction.h"
#include "core/foundations/evaluator.h"
#include "test_support.h"

namespace {

using velvz80::Z80Instruction;
using Bytes = std::vector<uint8_t>;

// Backs name lookup in these tests with a plain map. ResolveIdentifier returns false for a name
// that is not in the map and leaves value untouched; the tests below expect the encoder to turn
// that into status 9, unless undefined names are allowed.
class NameEvaluator : public utils::Evaluator {
 public:
  // The transparent comparator std::less<> lets find take the string_view directly, without
  // building a std::string for each lookup.
  std::map<std::string, int64_t, std::less<>> names;

 protected:
  bool ResolveIdentifier(std::string_view identifier, int64_t& value) override {
    auto it = names.find(identifier);
    if (it == names.end()) return false;
    value = it->second;
    return true;
  }
};

// The encoder keeps a pointer to eval, so eval must stay declared before enc: members are
// constructed in declaration order and destroyed in reverse. The null second argument means that
// no operand callback supplies names here.
struct Fixture {
  NameEvaluator eval;
  Z80Instruction enc{&eval, nullptr};
};

// One row of the table: a statement, the status it must give and the bytes it must leave. The
// undocumented flag is compared only for rows with status 0, so a refused row need not set it.
struct Case {
  const char* statement;
  int32_t status;
  Bytes bytes;
  bool undocumented = false;
};

// Runs every row through one encoder, so a result left over from an earlier row shows up as a
// mismatch in the next. A refused row must leave bytes empty and the address where it was.
TEST(AsmInstruction, HandCheckedFormsAndRefusals) {
  // Some rows fix a reading that is easy to break. After LD, an operand that opens with a bracket
  // is a memory reference, so (2)+1 is refused while 1+(2) is the number 3; DB has no memory
  // operands and takes (2)+1 as 3. LD BC,'ab' puts the first character in the high byte, 0x6162,
  // stored as 62 61. DC sets bit 7 of the last character, so 'b' goes from 0x62 to 0xE2. A byte
  // may run from -128 to 255, a displacement only from -128 to 127.
  const Case cases[] = {
      {"", 25, {}},
      {"   ", 25, {}},
      {"ld a,b", 0, {0x78}},
      {"LD(HL),A", 1, {}},
      {"LD A,(2)+1", 17, {}},
      {"LD A,1+(2)", 0, {0x3E, 0x03}},
      {"DB (2)+1", 0, {0x03}},
      {"LD A,C + 1", 17, {}},
      {"DB 'a,b'", 0, {0x61, 0x2C, 0x62}},
      {"DB ''", 24, {}},
      {"DB '", 24, {}},
      {"DB 'a", 24, {}},
      {"DB 'a'", 0, {0x61}},
      {"DB 'a'+1", 0, {0x62}},
      {"EX AF,AF'", 0, {0x08}},
      {"LD A,-1", 0, {0x3E, 0xFF}},
      {"DB 256", 12, {}},
      {"DB -129", 12, {}},
      {"DW 65536", 10, {}},
      {"LD BC,-32769", 10, {}},
      {"LD A,(IX+128)", 8, {}},
      {"LD A,(IX-128)", 0, {0xDD, 0x7E, 0x80}},
      {"LD A,(HL+1)", 21, {}},
      {"LD A,(IX 1)", 6, {}},
      {"LD A,(IX", 5, {}},
      {"LD (IX+5),7", 0, {0xDD, 0x36, 0x05, 0x07}},
      {"LD (IX),7", 0, {0xDD, 0x36, 0x00, 0x07}},
      {"LD IXH,IXL", 0, {0xDD, 0x65}, true},
      {"LD IXH,IYL", 15, {}},
      {"LD IXH,(HL)", 15, {}},
      {"LD H,IXL", 15, {}},
      {"LD IXL,L", 15, {}},
      {"LD (HL),(HL)", 6, {}},
      {"LD A,I", 0, {0xED, 0x57}},
      {"LD I,B", 6, {}},
      {"LD BC,DE", 6, {}},
      {"LD BC,'ab'", 0, {0x01, 0x62, 0x61}},
      {"LD A", 3, {}},
      {"ADD IX,HL", 15, {}},
      {"ADD HL,IY", 15, {}},
      {"ADC IX,BC", 14, {}},
      {"ADD A", 3, {}},
      {"ADD B,C", 11, {}},
      {"ADD HL,5", 6, {}},
      {"SUB A,B", 17, {}},
      {"JP (IX+0)", 17, {}},
      {"JP HL", 21, {}},
      {"RET PO", 0, {0xE0}},
      {"JR PO,0", 22, {}},
      {"RST 0x38", 0, {0xFF}},
      {"RST 1", 10, {}},
      {"IM 3", 10, {}},
      {"BIT 8,A", 16, {}},
      {"BIT 1,IXH", 6, {}},
      {"OUT (C),0", 0, {0xED, 0x71}, true},
      {"OUT (C),1", 10, {}},
      {"OUT (C),F", 21, {}},
      {"OUT (256),A", 10, {}},
      {"IN F,(C)", 0, {0xED, 0x70}, true},
      {"IN (C)", 0, {0xED, 0x70}, true},
      {"IN B,(HL)", 6, {}},
      {"IN B", 3, {}},
      {"IN IX,(C)", 20, {}},
      {"SET 1,(IX+2),A", 0, {0xDD, 0xCB, 0x02, 0xCF}, true},
      {"RES 0,(IY-1),B", 0, {0xFD, 0xCB, 0xFF, 0x80}, true},
      {"SET 1,(IX+2),F", 21, {}},
      {"SET 1,B,A", 6, {}},
      {"BIT 1,(IX+2),A", 17, {}},
      {"RLC IXH", 21, {}},
      {"RLC (IX+2),B", 0, {0xDD, 0xCB, 0x02, 0x00}, true},
      {"RLC B,C", 6, {}},
      {"RLC 5", 4, {}},
      {"SLL A", 0, {0xCB, 0x37}, true},
      {"PUSH AF,BC", 20, {}},
      {"PUSH SP", 21, {}},
      {"PUSH", 0, {}},
      {"EX HL,DE", 20, {}},
      {"EX DE", 3, {}},
      {"DC 'ab'", 0, {0x61, 0xE2}},
      {"DW 'a'", 0, {0x61, 0x00}},
      {"DW 1", 0, {0x01, 0x00}},
      {"DW", 0, {0x00, 0x00}},
      {"DB", 0, {0x00}},
      {"DS 3,255", 0, {0xFF, 0xFF, 0xFF}},
      {"DS 2,-1", 12, {}},
      {"DS 2 3", 13, {}},
      {"DS 2,3,4", 17, {}},
      {"DS 0", 0, {}},
      {"DB 1,,2", 0, {0x01, 0x02}},
      {"DB A", 13, {}},
      {"DJNZ", 19, {}},
      {"CALL HL", 6, {}},
      {"CALL C,10", 0, {0xDC, 0x0A, 0x00}},
      {"JP C,10", 0, {0xDA, 0x0A, 0x00}},
      {"RET C", 0, {0xD8}},
      {"JP (1234)", 6, {}},
      {"LD A,undefined", 9, {}},
      {"LD A,1/0", 13, {}},
      {"LD A,(IX+1/0)", 7, {}},
      {"FOO A", 1, {}},
  };
  Fixture f;
  for (const Case& c : cases) {
    // A successful statement moves the address on, so it is put back before each row; the checks
    // below count from 0x8000.
    f.enc.address = 0x8000;
    f.enc.Assemble(c.statement);
    EXPECT_EQ(f.enc.status, c.status) << c.statement;
    EXPECT_EQ(f.enc.bytes, c.bytes) << c.statement;
    if (c.status == 0) {
      EXPECT_EQ(f.enc.undocumentedUsed, c.undocumented) << c.statement;
      // The address advances by exactly the number of bytes made: LD A,-1 ends at 0x8002, while DS
      // 0 and a bare PUSH succeed and stay at 0x8000.
      EXPECT_EQ(f.enc.address, static_cast<uint16_t>(0x8000 + c.bytes.size())) << c.statement;
    } else {
      // A refusal must not move the address, or whatever is assembled next would land in the wrong
      // place.
      EXPECT_EQ(f.enc.address, 0x8000) << c.statement;
    }
  }
}

// Error positions are zero-based offsets into the statement as it was passed in, leading blanks
// included: in "  frob a,b" the mnemonic starts at 2. The message repeats the mnemonic in the case
// it was written in.
TEST(AsmInstruction, MessagesPositionsAndAddressWrap) {
  Fixture f;
  EXPECT_EQ(f.enc.Assemble("  frob a,b"), 1);
  EXPECT_EQ(f.enc.message, "Unknown instruction: frob");
  EXPECT_EQ(f.enc.errorPosition, 2u);
  EXPECT_EQ(Z80Instruction::StatusText(15), "Invalid mix of HL, IX, or IY");

  EXPECT_EQ(f.enc.Assemble("LD IXH,  IYL"), 15);
  EXPECT_EQ(f.enc.errorPosition, 3u);  // the destination
  EXPECT_EQ(f.enc.Assemble("LD IXH, (HL)"), 15);
  EXPECT_EQ(f.enc.errorPosition, 8u);  // the source
  EXPECT_EQ(f.enc.Assemble("LD A, 1+nowhere"), 9);
  EXPECT_EQ(f.enc.errorPosition, 8u);  // where the evaluator stopped
  EXPECT_EQ(f.enc.Assemble("DB 1, 'abc"), 24);
  EXPECT_EQ(f.enc.errorPosition, 6u);
  // For a displacement out of range the position is the opening bracket at 5, not the 128 inside
  // it.
  EXPECT_EQ(f.enc.Assemble("LD A,(IX+128)"), 8);
  EXPECT_EQ(f.enc.errorPosition, 5u);
  EXPECT_EQ(f.enc.Assemble("ADD A"), 3);
  EXPECT_EQ(f.enc.errorPosition, 5u);  // the end of the statement

  // JP 0 takes three bytes, so the 16-bit address goes from 0xFFFF past the top and wraps to 2. A
  // statement that straddles the end of memory is still accepted.
  f.enc.address = 0xFFFF;
  EXPECT_EQ(f.enc.Assemble("JP 0"), 0);
  EXPECT_EQ(f.enc.address, 2);
}

// Every quoted text of a token doubles its bracket depth: forty of them in
// a row once overflowed the count. The operand is refused as a syntax error
// at its start, as a few of them are.
TEST(AsmInstruction, ATokenOfManyQuotedTextsIsRefused) {
  // Two quotes make one empty text, so 4 gives two texts and 80 gives the forty that matter.
  // Status and position must not depend on the count.
  for (const size_t quotes : {4u, 80u}) {
    Fixture f;
    EXPECT_EQ(f.enc.Assemble("LD " + std::string(quotes, '\'') + "BC,7FFDh"), 6) << quotes;
    EXPECT_EQ(f.enc.errorPosition, 3u) << quotes;
  }
}

// A relative jump counts from the end of its two bytes, here 0x8002. Target 0x8000 is -2, stored
// as FE; 0x8081 is 127, the furthest forward; 0x7F82 is -128, the furthest back; 0x8082 would need
// 128 and is refused with 18.
TEST(AsmInstruction, RelativeJumpsAndForwardNames) {
  Fixture f;
  struct J {
    int target;
    int32_t status;
    Bytes bytes;
  };
  for (const J& j : {J{0x8000, 0, {0x18, 0xFE}}, J{0x8081, 0, {0x18, 0x7F}}, J{0x7F82, 0, {0x18, 0x80}},
                     J{0x8082, 18, {}}}) {
    f.enc.address = 0x8000;
    f.enc.Assemble("JR " + std::to_string(j.target));
    EXPECT_EQ(f.enc.status, j.status) << j.target;
    EXPECT_EQ(f.enc.bytes, j.bytes) << j.target;
  }
  // An undefined name is 0 while undefined names are allowed, and marks the
  // statement for a second encoding.
  f.enc.allowUndefined = true;
  f.enc.address = 0x8000;
  // Taken literally, target 0 is far out of reach from 0x8002. The unresolved name must suppress
  // the range check and leave a zero displacement, so that the statement already has its final
  // length of two bytes.
  EXPECT_EQ(f.enc.Assemble("JR later"), 0);
  EXPECT_TRUE(f.enc.unresolvedUsed);
  EXPECT_EQ(f.enc.bytes, (Bytes{0x18, 0x00}));
  EXPECT_EQ(f.enc.Assemble("LD A,(IX+later)"), 0);
  EXPECT_TRUE(f.enc.unresolvedUsed);
  // DS is refused even while undefined names are allowed: its operand decides how many bytes the
  // statement takes, so a provisional 0 would give every later statement a wrong address.
  EXPECT_EQ(f.enc.Assemble("DS later"), 9);
  f.eval.names["later"] = 0x9000;
  f.enc.allowUndefined = false;
  EXPECT_EQ(f.enc.Assemble("LD HL,later+1"), 0);
  // Earlier statements set this flag, so it has to be worked out afresh for each one. The value
  // 0x9000+1 is stored low byte first, as 01 90.
  EXPECT_FALSE(f.enc.unresolvedUsed);
  EXPECT_EQ(f.enc.bytes, (Bytes{0x21, 0x01, 0x90}));
}

// The evaluator holds no names here, so each value below can only come from the callback. The
// callback returns true when it has filled the pack and false for a name it does not know.
TEST(AsmInstruction, OperandCallbackSuppliesNumbersAndTexts) {
  NameEvaluator eval;
  Z80Instruction enc(&eval, [](const std::string_view& name, Z80Instruction::ValuePack& pack) {
    if (name == "count") {
      pack.value = 42;
      pack.isNumber = true;
      return true;
    }
    if (name == "greeting") {
      // A pack marked as not a number carries text, which DB writes out one byte per character:
      // greeting,0 becomes 'h', 'i', 0.
      pack.isNumber = false;
      pack.text = "hi";
      return true;
    }
    if (name == "minus") {
      // Only value is set for this name; isNumber stays as the encoder handed it over.
      pack.value = 65535;
      return true;
    }
    return false;
  });
  EXPECT_EQ(enc.Assemble("LD A,count"), 0);
  EXPECT_EQ(enc.bytes, (Bytes{0x3E, 42}));
  EXPECT_EQ(enc.Assemble("DB greeting,0"), 0);
  EXPECT_EQ(enc.bytes, (Bytes{'h', 'i', 0}));
  EXPECT_EQ(enc.Assemble("LD A,(IX+count)"), 0);
  EXPECT_EQ(enc.bytes, (Bytes{0xDD, 0x7E, 42}));
  EXPECT_EQ(enc.Assemble("LD A,(IX+minus)"), 0);  // 65535 reads as -1
  EXPECT_EQ(enc.bytes, (Bytes{0xDD, 0x7E, 0xFF}));
  // The minus sign applies to the value already read as -1, so the displacement is -(-1) = 1.
  EXPECT_EQ(enc.Assemble("LD A,(IX-minus)"), 0);
  EXPECT_EQ(enc.bytes, (Bytes{0xDD, 0x7E, 0x01}));
}

// PUSH takes a list of registers separated by blanks and remembers it. POPAUTO pops that list from
// the back, so AF BC IX comes off as IX (DD E1), BC (C1), AF (F1), which restores each register
// from its own stack slot.
TEST(AsmInstruction, PopAutoReplaysTheLastPushReversed) {
  Fixture f;
  EXPECT_EQ(f.enc.Assemble("PUSH AF BC IX"), 0);
  EXPECT_EQ(f.enc.bytes, (Bytes{0xF5, 0xC5, 0xDD, 0xE5}));
  EXPECT_EQ(f.enc.Assemble("PUSH AF,BC"), 20);  // keeps the remembered list
  // The operand does not limit the replay: with 5 given, all three registers are popped. The
  // refused PUSH just before must not have replaced the list.
  EXPECT_EQ(f.enc.Assemble("POPAUTO 5"), 0);
  EXPECT_EQ(f.enc.bytes, (Bytes{0xDD, 0xE1, 0xC1, 0xF1}));
  // The first POPAUTO used the list up, so a second one has nothing to replay and is refused.
  EXPECT_EQ(f.enc.Assemble("POPAUTO"), 23);
}

// ---- the generated table ----

std::vector<std::string> GeneratedStatements() {
  // Builds the table by crossing mnemonics with operand lists. Each entry must assemble with
  // status 0 here and be spelled in a way pasmo also takes. Data statements must stay at the end
  // of the list, because the read-back with z80dasm checks nothing from the first of them on.
  std::vector<std::string> out;
  const char* r8[] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
  // Covers index halves, both ends of the displacement range and a bare (IX), which stands for
  // displacement 0.
  const char* rx[] = {"IXH", "IXL", "IYH", "IYL", "(IX+0)", "(IX+127)", "(IX-128)", "(IY+5)", "(IY-1)", "(IX)"};
  // Holds both ends of the accepted byte range, -128 and 255. Two spellings may share a byte: 255
  // and -1 both give FF.
  const char* imm8[] = {"0", "255", "-128", "-1", "0x5A"};
  for (const char* m : {"CCF", "CPL", "DAA", "DI", "EI", "EXX", "HALT", "NOP", "RLA", "RLCA", "RRA", "RRCA", "SCF",
                        "CPD", "CPDR", "CPI", "CPIR", "IND", "INDR", "INI", "INIR", "LDD", "LDDR", "LDI", "LDIR",
                        "NEG", "OTDR", "OTIR", "OUTD", "OUTI", "RETI", "RETN", "RLD", "RRD"})
    out.push_back(m);
  // The strings carry the accumulator where the syntax wants it: ADD, ADC and SBC name A, while
  // the other five do not, and SUB A,B is refused. Each mnemonic gives 8 + 10 + 5 = 23 statements.
  for (const char* m : {"ADD A,", "ADC A,", "SBC A,", "SUB ", "AND ", "XOR ", "OR ", "CP "}) {
    for (const char* r : r8) out.push_back(std::string(m) + r);
    for (const char* r : rx) out.push_back(std::string(m) + r);
    for (const char* n : imm8) out.push_back(std::string(m) + n);
  }
  for (const char* d : {"HL", "IX", "IY"})
    for (const char* s : {"BC", "DE", "SP"}) out.push_back(std::string("ADD ") + d + "," + s);
  // The doubling forms are listed by hand because the second operand must match the first; ADD
  // IX,HL is refused.
  out.insert(out.end(), {"ADD HL,HL", "ADD IX,IX", "ADD IY,IY"});
  for (const char* m : {"ADC HL,", "SBC HL,"})
    for (const char* s : {"BC", "DE", "HL", "SP"}) out.push_back(std::string(m) + s);
  for (const char* m : {"INC ", "DEC "}) {
    for (const char* r : r8) out.push_back(std::string(m) + r);
    for (const char* r : rx) out.push_back(std::string(m) + r);
    for (const char* r : {"BC", "DE", "HL", "SP", "IX", "IY"}) out.push_back(std::string(m) + r);
  }
  for (const char* m : {"RLC ", "RRC ", "RL ", "RR ", "SLA ", "SRA ", "SLL ", "SRL "}) {
    for (const char* r : r8) out.push_back(std::string(m) + r);
    // Rotates use their own short list instead of rx, since they do not take index halves: RLC IXH
    // is refused with 21.
    for (const char* r : {"(IX+3)", "(IY-128)", "(IX)"}) out.push_back(std::string(m) + r);
  }
  for (const char* m : {"BIT ", "RES ", "SET "})
    for (int b = 0; b < 8; ++b) {
      for (const char* r : r8) out.push_back(std::string(m) + std::to_string(b) + "," + r);
      for (const char* r : {"(IX+7)", "(IY-2)"}) out.push_back(std::string(m) + std::to_string(b) + "," + r);
    }
  const char* cc[] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
  for (const char* t : {"0", "0x1234", "65535"}) {
    out.push_back(std::string("JP ") + t);
    out.push_back(std::string("CALL ") + t);
    for (const char* c : cc) {
      out.push_back(std::string("JP ") + c + "," + t);
      out.push_back(std::string("CALL ") + c + "," + t);
    }
  }
  out.insert(out.end(), {"JP (HL)", "JP (IX)", "JP (IY)", "RET"});
  for (const char* c : cc) out.push_back(std::string("RET ") + c);
  // RST takes the target address, not an index, hence the steps of 8 from 0 to 56.
  for (int p = 0; p < 0x40; p += 8) out.push_back("RST " + std::to_string(p));
  out.insert(out.end(), {"IM 0", "IM 1", "IM 2", "EX DE,HL", "EX AF,AF'", "EX (SP),HL", "EX (SP),IX",
                         "EX (SP),IY", "IN A,(0)", "IN A,(255)", "OUT (0),A", "OUT (0xFE),A"});
  // (HL) is left out because the Z80 has no such port form; its slot in the opcode belongs to IN
  // F,(C) and OUT (C),0, which are tested apart.
  for (const char* r : {"B", "C", "D", "E", "H", "L", "A"}) {
    out.push_back(std::string("IN ") + r + ",(C)");
    out.push_back(std::string("OUT (C),") + r);
  }
  // LD: every 8-bit pair, index halves within their family, immediates.
  for (const char* d : r8)
    for (const char* s : r8)
      if (!(std::string(d) == "(HL)" && std::string(s) == "(HL)")) out.push_back(std::string("LD ") + d + "," + s);
  for (const char* h : {"IXH", "IXL"})
    for (const char* s : {"B", "C", "D", "E", "A", "IXH", "IXL"}) {
      out.push_back(std::string("LD ") + h + "," + s);
      out.push_back(std::string("LD ") + s + "," + h);
    }
  for (const char* h : {"IYH", "IYL"})
    for (const char* s : {"B", "E", "A", "IYL"}) {
      out.push_back(std::string("LD ") + h + "," + s);
      out.push_back(std::string("LD ") + s + "," + h);
    }
  // With a memory operand the prefix changes only the (HL) side, so H and L are valid partners
  // here, unlike with the index halves above.
  for (const char* m : {"(IX+1)", "(IY-128)", "(IX+127)"})
    for (const char* r : {"B", "C", "D", "E", "H", "L", "A"}) {
      out.push_back(std::string("LD ") + m + "," + r);
      out.push_back(std::string("LD ") + r + "," + m);
    }
  for (const char* d : {"B", "C", "D", "E", "H", "L", "(HL)", "A", "IXH", "IYL", "(IX+4)", "(IY-4)"})
    for (const char* n : imm8) out.push_back(std::string("LD ") + d + "," + n);
  for (const char* d : {"BC", "DE", "HL", "SP", "IX", "IY"})
    for (const char* n : {"0", "65535", "-32768", "0x1234"}) out.push_back(std::string("LD ") + d + "," + n);
  // HL has both a three-byte opcode and a longer ED form for these, so comparing bytes with pasmo
  // also pins down which one the encoder picks.
  for (const char* d : {"BC", "DE", "HL", "SP", "IX", "IY"}) {
    out.push_back(std::string("LD ") + d + ",(0x4000)");
    out.push_back(std::string("LD (0xFFFF),") + d);
  }
  out.insert(out.end(), {"LD A,(0x5C00)", "LD (0x5C00),A", "LD A,(BC)", "LD A,(DE)", "LD (BC),A", "LD (DE),A",
                         "LD A,I", "LD A,R", "LD I,A", "LD R,A", "LD SP,HL", "LD SP,IX", "LD SP,IY",
                         "LD A,'z'", "LD (IX+2),'q'"});
  for (const char* m : {"PUSH ", "POP "})
    for (const char* r : {"AF", "BC", "DE", "HL", "IX", "IY"}) out.push_back(std::string(m) + r);
  out.insert(out.end(), {"DB 1,2,255,-1,'xyz'", "DEFB 0", "DEFM 'text'", "DW 0,65535,-1,0x1234",
                         "DS 4", "DS 3,0xAA"});
  // Relative jumps are appended with targets computed from their addresses.
  return out;
}

TEST(AsmInstruction, GeneratedTableMatchesPasmo) {
  VELV_REQUIRE_TOOL("pasmo");
  Fixture f;
  std::vector<std::string> statements = GeneratedStatements();
  std::string source = " ORG 0\n";
  Bytes ours;
  std::vector<size_t> starts;
  // Assembles one statement at the end of ours and adds the same text to pasmo's source. ASSERT_EQ
  // returns from the lambda alone, and does so before anything is appended, so ours, starts and
  // source stay in step.
  auto add = [&](const std::string& s) {
    // The source starts at ORG 0, so the size so far is the address pasmo will use. Relative jumps
    // depend on the two agreeing.
    f.enc.address = static_cast<uint16_t>(ours.size());
    ASSERT_EQ(f.enc.Assemble(s), 0) << s << ": " << Z80Instruction::StatusText(f.enc.status);
    starts.push_back(ours.size());
    ours.insert(ours.end(), f.enc.bytes.begin(), f.enc.bytes.end());
    source += " " + s + "\n";
  };
  for (const auto& s : statements) add(s);
  const char* cc[] = {"", "NZ,", "Z,", "NC,", "C,"};
  for (int d : {-128, -2, 0, 1, 127}) {
    for (const char* c : cc) {
      // The jump is two bytes long, so size + 2 + d makes d the displacement itself; d = -2 jumps
      // to its own start. The size must be read again for each statement, since add makes it grow.
      const int target = static_cast<int>(ours.size()) + 2 + d;
      add(std::string("JR ") + c + std::to_string(target));
    }
    add("DJNZ " + std::to_string(static_cast<int>(ours.size()) + 2 + d));
  }
  // A few of the pasmo-compatible undocumented forms.
  for (const char* s : {"SLL (IX+9)", "LD IXH,5", "INC IYL", "ADD A,IXL", "CP IYH"}) add(s);

  const auto dir = velvtest::MakeTempDir("asmenc");
  velvtest::WriteFileText(dir / "t.asm", source);
  std::string log;
  ASSERT_EQ(velvtest::RunCommand("pasmo " + (dir / "t.asm").string() + " " + (dir / "t.bin").string() + " 2>&1", &log),
            0)
      << log;
  const auto theirs = velvtest::ReadFileBytes(dir / "t.bin");
  // The lengths must match first, as the loop indexes theirs up to the size of ours.
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] != theirs[i]) {
      // Finds the last statement that starts at or before byte i: with starts 0, 1, 3 and i = 2, k
      // stops at 1. Statements appended after the table have no entry in it and print as "?".
      size_t k = 0;
      while (k + 1 < starts.size() && starts[k + 1] <= i) ++k;
      FAIL() << "byte " << i << " differs in statement " << k << ": " << (k < statements.size() ? statements[k] : "?");
    }
  }
  // Read back: z80dasm starts an instruction wherever one of our statements
  // starts (data statements aside, whose bytes it decodes as code).
  std::string text;
  ASSERT_EQ(velvtest::RunCommand("z80dasm -u -a -g 0 " + (dir / "t.bin").string() + " 2>/dev/null", &text), 0);
  std::set<size_t> decoded;
  // Address comments have four hex digits straight after the semicolon, so ";0010" yields 16.
  // Comments with a blank there, such as a header line, are passed over before stoul could throw
  // on them.
  for (size_t at = text.find(";"); at != std::string::npos; at = text.find(";", at + 1)) {
    if (at + 5 <= text.size() && text[at + 1] != ' ') decoded.insert(std::stoul(text.substr(at + 1, 4), nullptr, 16));
  }
  bool afterData = false;
  for (size_t k = 0; k < starts.size(); ++k) {
    const std::string& s = k < statements.size() ? statements[k] : std::string("JR");
    // rfind with position 0 is a prefix test: a name starting with D is data unless it is DEC, DI
    // or DAA. The appended statements pass as "JR", but they follow the data and are not checked.
    const bool data = s.rfind("D", 0) == 0 && s.rfind("DEC", 0) != 0 && s.rfind("DI", 0) != 0 && s.rfind("DAA", 0) != 0;
    // Never goes back to false: the disassembler may run the last data bytes together with the
    // code behind them, so later starts prove nothing.
    if (data) afterData = true;
    if (!data && !afterData) {
      EXPECT_TRUE(decoded.count(starts[k])) << "z80dasm splits differently at " << s;
    }
  }
  EXPECT_GT(decoded.size(), 1000u);
}

// Undocumented forms pasmo refuses: our bytes, disassembled by z80dasm with
// undocumented instructions shown, give the statement back.
TEST(AsmInstruction, UndocumentedFormsReadBackWithZ80dasm) {
  VELV_REQUIRE_TOOL("z80dasm");
  Fixture f;
  struct U {
    const char* statement;
    const char* expected;  // z80dasm's text, lower case
  };
  const U forms[] = {
      {"IN F,(C)", "in f,(c)"},
      {"IN (C)", "in f,(c)"},
      {"OUT (C),0", "out (c),0"},
      {"SLL B", "sli b"},
      {"RLC (IX+2),B", "rlc (ix+002h) & ld b,(ix+002h)"},
      {"SRL (IY-3),A", "srl (iy-003h) & ld a,(iy-003h)"},
      {"SET 1,(IX+2),A", "set 1,(ix+002h) & ld a,(ix+002h)"},
      {"RES 7,(IY+0),E", "res 7,(iy+000h) & ld e,(iy+000h)"},
      {"LD IYL,IYH", "ld iyl,iyh"},
  };
  // The forms are joined into one binary. None of them encodes an address relative to itself, so
  // where each one lands does not matter.
  Bytes all;
  for (const U& u : forms) {
    ASSERT_EQ(f.enc.Assemble(u.statement), 0) << u.statement;
    EXPECT_TRUE(f.enc.undocumentedUsed) << u.statement;
    all.insert(all.end(), f.enc.bytes.begin(), f.enc.bytes.end());
  }
  const auto dir = velvtest::MakeTempDir("asmundoc");
  velvtest::WriteFileBytes(dir / "u.bin", std::vector<unsigned char>(all.begin(), all.end()));
  std::string text;
  ASSERT_EQ(velvtest::RunCommand("z80dasm -u -g 0 " + (dir / "u.bin").string() + " 2>/dev/null", &text), 0);
  std::vector<std::string> lines;
  size_t at = 0;
  // Keeps the lines that start with a tab, drops the org line, then cuts off the leading tab and
  // anything from the next tab on. A last line without a newline ends at the size of the text, and
  // at = end + 1 then stops the loop.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] != '\t' || line.find("org") != std::string::npos) continue;
    line = line.substr(1);
    if (auto c = line.find('\t'); c != std::string::npos) line.resize(c);
    lines.push_back(line);
  }
  // IN F,(C) and IN (C) share the bytes ED 70 but are two entries, so each form still yields its
  // own line. Equal counts also keep forms[i] in range.
  ASSERT_EQ(lines.size(), std::size(forms)) << text;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], forms[i].expected);
}

}  // namespace

#include <cstring>

#include "core/devtools/korridan.h"

namespace {

// The debugger's disassembly of every opcode (each prefix, operands $12 $34)
// assembles back to the same bytes.
TEST(AsmInstruction, DisassemblyAssemblesBack) {
  Fixture f;
  std::vector<std::vector<uint8_t>> sequences;
  for (int b = 0; b < 256; ++b) {
    // Every sequence is four bytes, the longest Z80 instruction, so shorter ones carry filler that
    // is cut off before the comparison.
    sequences.push_back({static_cast<uint8_t>(b), 0x12, 0x34, 0x56});
    for (uint8_t prefix : {0xCB, 0xED, 0xDD, 0xFD})
      sequences.push_back({prefix, static_cast<uint8_t>(b), 0x12, 0x34});
    // In the DD CB and FD CB groups the displacement comes before the opcode, so the varying byte
    // is last. 0x05 is +5 and 0xFB is -5, covering both signs.
    sequences.push_back({0xDD, 0xCB, 0x05, static_cast<uint8_t>(b)});
    sequences.push_back({0xFD, 0xCB, 0xFB, static_cast<uint8_t>(b)});
  }
  int compared = 0;
  for (const auto& seq : sequences) {
    std::vector<uint8_t> memory(65536, 0);
    const uint16_t at = 0x8000;
    std::copy(seq.begin(), seq.end(), memory.begin() + at);
    KorridanContext c;
    // Clearing the whole structure leaves the fields not set below at zero.
    std::memset(&c, 0, sizeof c);
    c.cpuType = KORRIDAN_CPU_Z80;
    c.radix = KORRIDAN_HEX;
    std::strcpy(c.commentPrefix, "; ");
    std::strcpy(c.numberPrefix, "$");
    std::strcpy(c.dataDirective, "db");
    c.memory = memory.data();
    c.start = c.end = at;
    c.flags = KORRIDAN_SINGLE;
    ASSERT_EQ(Korridan_Disassemble(&c), KORRIDAN_OK);
    const std::string text = c.instructionText;
    // Data lines, commented (undocumented or duplicate) forms and the long
    // forms of ld (nn),hl and ld hl,(nn) have no single spelling to compare.
    if (text.rfind("db", 0) == 0 || c.commentText[0] != '\0') continue;
    // ED 63 and ED 6B take four bytes but read the same as the three-byte 22 and 2A, so the text
    // cannot bring the longer bytes back.
    if (seq[0] == 0xED && (seq[1] == 0x63 || seq[1] == 0x6B)) continue;
    // The index rotates that also load a register are written in the
    // disassembler's own combined form.
    if ((seq[0] == 0xDD || seq[0] == 0xFD) && seq[1] == 0xCB && (seq[3] & 7) != 6) continue;
    // Relative jumps print as absolute targets, so the encoder must start at the disassembler's
    // address: 18 12 at 0x8000 names 0x8014 and returns to 12 only from there.
    f.enc.address = at;
    ASSERT_EQ(f.enc.Assemble(text), 0) << text << ": " << Z80Instruction::StatusText(f.enc.status);
    EXPECT_EQ(f.enc.bytes, Bytes(seq.begin(), seq.begin() + c.bytesRead)) << text;
    ++compared;
  }
  // The skips above could quietly empty the test, so at least 701 of the 256 * 7 = 1792 sequences
  // must really have been compared.
  EXPECT_GT(compared, 700);
}

}  // namespace
