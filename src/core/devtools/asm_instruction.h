#pragma once

// The Z80 statement encoder: one mnemonic or data directive with its
// operands in, machine code out. The assembler feeds it every instruction
// line; the debugger's inline assembler, the poke dialog and the memory
// search make encoders of their own with the debugger's evaluator.
//
// Expressions go to the evaluator given at construction; a name the
// evaluator does not know is offered to the operand callback, through which
// the assembler supplies its text and numeric definitions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/foundations/evaluator.h"

namespace velvz80 {

class Z80Instruction {
 public:
  enum RegisterCode : int32_t {
    rF = 0, rB = 1, rC = 2, rD = 3, rE = 4, rH = 5, rL = 6,
    rBCind = 7, rDEind = 8, rHLind = 9, rIXind = 10, rIYind = 11, rSPind = 12,
    rA = 13, rIXL = 14, rIXH = 15, rIYL = 16, rIYH = 17,
    rAF = 18, rAFx = 19, rBC = 20, rDE = 21, rHL = 22, rIX = 23, rIY = 24, rSP = 25,
    rI = 26, rR = 27, rCind = 28,
  };
  enum ConditionCode : int32_t { cNZ = 0, cZ = 1, cNC = 2, cC = 3, cPO = 4, cPE = 5, cP = 6, cM = 7 };
  enum class OperandKind : int32_t { none = 0, reg = 1, condition = 2, comma = 3, value = 4, address = 5, text = 6 };

  struct Operand {
    size_t position = 0;
    int8_t displacement = 0;
    bool hasDisplacement = false;
    std::string_view text;
    OperandKind kind = OperandKind::none;
    int32_t code = 0;
  };

  // What the operand callback answers for a name.
  struct ValuePack {
    int64_t value = 0;
    bool isNumber = true;
    std::string_view text;
  };
  using OperandCallback = std::function<bool(const std::string_view&, ValuePack&)>;

  // Raised inside the encoders and caught by Assemble; callers never see it.
  class asm_exception : public std::runtime_error {
   public:
    asm_exception(int32_t status, std::string message, size_t position, bool hasPosition)
        : std::runtime_error(message), status(status), message(std::move(message)),
          position(position), hasPosition(hasPosition) {}
    int32_t status;
    std::string message;
    size_t position;
    bool hasPosition;
  };

  Z80Instruction(utils::Evaluator* evaluator, OperandCallback callback);

  // Encodes one statement (no label, no comment). Returns the status, also
  // kept in `status`.
  int32_t Assemble(std::string_view statement);
  static std::string StatusText(int32_t code);

  // Set by the caller before a statement.
  uint16_t address = 0;
  bool allowUndefined = false;
  // Results of the last statement.
  std::vector<uint8_t> bytes;
  int32_t status = 0;
  std::string message;
  size_t errorPosition = 0;
  bool undocumentedUsed = false;
  bool unresolvedUsed = false;
  // Register operands of the last successful PUSH, for POPAUTO.
  std::vector<int32_t> rememberedPush;

 private:
  using Encoder = void (Z80Instruction::*)(uint8_t);
  struct Mnemonic {
    Encoder encoder;
    uint8_t base;  // opcode or selector handed to the encoder
    bool isInstruction;
  };

  void BuildTables();
  void RegisterMnemonics();
  void RegisterOperandNames();
  void AddMnemonic(const char* name, Encoder encoder, uint8_t base, bool isInstruction);
  void Reset();
  std::string_view NextToken();
  void ParseOperands();
  Operand ParseOperand(std::string_view token, size_t tokenPosition);
  [[noreturn]] void Raise(int32_t code);
  [[noreturn]] void RaiseAt(int32_t code, const Operand& at);

  // Operand consumption.
  bool HasNext() const { return m_next < m_operands.size(); }
  const Operand* Peek() const { return HasNext() ? &m_operands[m_next] : nullptr; }
  const Operand& Take();
  void ExpectComma();
  uint16_t NextValue();
  void EmitByte(const Operand& op);
  void EmitWord(const Operand& op);
  void EmitWordValue(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void EmitPrefix(int32_t code);
  void EmitRelative(uint16_t target);
  // A CB-prefixed operation on register or memory `op`: the opcode is `base`
  // plus the register's number. With `copyAllowed` an index memory operand
  // may be followed by a register that takes the result too (undocumented).
  void EmitCBOperation(const Operand& op, uint8_t base, bool copyAllowed);
  // Evaluates text; on failure the error position is placed at the stop.
  bool Evaluate(std::string_view text, size_t textPosition, int64_t& value);

  // Encoders.
  void EncodeImplied(uint8_t base);
  void EncodeImpliedED(uint8_t base);
  void EncodeAddLike(uint8_t which);
  void EncodeAlu(uint8_t base);
  void EncodeIncDec(uint8_t which);
  void EncodeRotate(uint8_t base);
  void EncodeBit(uint8_t base);
  // A jump or call to a value: with a condition ("cc,target") the opcode
  // `conditional + 8 * cc`, without one `plain`; the target follows as a word
  // or, when `relative`, as a displacement. A condition past `lastCondition`
  // is refused. False when the operand is neither a condition nor a value.
  bool EncodeBranch(const Operand& op, uint8_t conditional, uint8_t plain, bool relative,
                    int lastCondition);
  void EncodeJP(uint8_t);
  void EncodeCall(uint8_t);
  void EncodeJR(uint8_t);
  void EncodeDJNZ(uint8_t);
  void EncodeRet(uint8_t);
  void EncodeRst(uint8_t);
  void EncodeIm(uint8_t);
  void EncodeEx(uint8_t);
  void EncodeIn(uint8_t);
  void EncodeOut(uint8_t);
  void EncodeLd(uint8_t);
  void EncodePushPop(uint8_t base);
  void EncodePopAuto(uint8_t);
  void EncodeDefb(uint8_t setBit7);
  void EncodeDefw(uint8_t);
  void EncodeDefs(uint8_t);
  void AluSource(uint8_t base);

  utils::Evaluator* m_evaluator;
  OperandCallback m_callback;
  std::unordered_map<std::string, Mnemonic> m_mnemonics;
  std::unordered_map<std::string, int32_t> m_registers;
  std::unordered_map<std::string, int32_t> m_conditions;
  bool m_tablesBuilt = false;

  std::string_view m_statement;
  size_t m_scan = 0;
  std::string_view m_mnemonicToken;
  std::vector<Operand> m_operands;
  size_t m_next = 0;
  bool m_isInstruction = true;
  std::string m_upper;  // scratch for look-ups
};

}  // namespace velvz80
