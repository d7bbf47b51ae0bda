#pragma once

// Integer expression evaluator shared by the debugger (breakpoint conditions,
// watches, address fields, script evaluation) and the assembler (operands).
//
// One left-to-right scan with an operator stack and a value stack: operators
// are applied as soon as precedence allows, there is no syntax tree. The base
// class knows number and character literals, brackets and 22 C-like
// operators; a derived class supplies identifiers through ResolveIdentifier
// and named functions (ids above 22) through EvaluateFunction.
//
// All arithmetic wraps in 64 bits: nothing an expression can spell (overflow,
// INT64_MIN / -1, shifts by any count) is undefined; only a zero divisor is
// refused.
//
// An evaluator is not thread-safe and must not be re-entered from its own
// hooks; its owner serialises use.

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

class Evaluator {
 public:
  enum class Result : int32_t {
    ok = 0,
    stack_empty = 1,
    mismatched_brackets = 2,
    syntax_error = 3,
    unknown_symbol = 4,
    overflow = 5,
    division_by_zero = 6,
    modulo_by_zero = 7,
    unhandled_user_operator = 8,
    no_number = 9,
  };

  // An operator, or a named function of a derived class.
  struct OperatorDefinition {
    std::string_view name;   // the characters that spell it
    uint32_t id;             // the operation; indexes the per-id tables
    uint8_t unary;           // 1: one operand written after it; 0: binary
    uint8_t case_sensitive;  // 0: ASCII letter case is ignored
  };

  // Ids of the built-in operations.
  enum : uint32_t {
    op_bracket = 0,
    op_negate = 1,
    op_power = 2,
    op_shift_left = 3,
    op_shift_right = 4,
    op_logical_and = 5,
    op_logical_or = 6,
    op_unary_plus = 7,
    op_add = 8,
    op_subtract = 9,
    op_multiply = 10,
    op_divide = 11,
    op_remainder = 12,
    op_greater_equal = 13,
    op_less_equal = 14,
    op_not_equal = 15,
    op_greater = 16,
    op_less = 17,
    op_equal = 18,
    op_bit_and = 19,
    op_bit_or = 20,
    op_bit_xor = 21,
    op_complement = 22,
    op_last_builtin = 22,
  };

  // Keyword spellings of the bitwise operators (AND, OR, XOR, NOT; letter
  // case ignored). Derived classes that want them register each entry with
  // AddOperator(entry, 0) so that it keeps the precedence of its id.
  static constexpr std::array<OperatorDefinition, 4> kKeywordOperators{{
      {"AND", op_bit_and, 0, 0},
      {"OR", op_bit_or, 0, 0},
      {"XOR", op_bit_xor, 0, 0},
      {"NOT", op_complement, 1, 0},
  }};

  // Identifiers seen while recording is on, by name, with the value each
  // resolved to (the latest occurrence wins).
  using IdentifierRecord = std::map<std::string, int64_t, std::less<>>;

  Evaluator();
  virtual ~Evaluator();
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // Files a definition under its first character (under both letter cases
  // when case is ignored). A non-zero precedence becomes the precedence of
  // the definition's id; a derived class gives a new function the id
  // NextOperatorId() returns. Precedence 0 keeps whatever the id already has.
  void AddOperator(const OperatorDefinition& definition, uint8_t precedence);

  // Evaluates one line of text (up to a NUL, if any). On success stores the
  // value in result and returns true; on failure leaves result untouched,
  // keeps the reason in LastResult() and returns false.
  bool Evaluate(std::string_view expression, int64_t& result);

  Result LastResult() const { return last_result_; }
  // After a failed Evaluate: the offset within the expression text at which
  // the scan stopped (the start of an unknown name, for instance).
  size_t ErrorOffset() const { return position_; }
  static const char* ResultToString(Result result);

  // Identifier recording, used to report which names a failed assertion or
  // a breakpoint condition depended on.
  void SetRecordIdentifiers(bool on) { record_identifiers_ = on; }
  bool RecordIdentifiers() const { return record_identifiers_; }
  const IdentifierRecord& RecordedIdentifiers() const { return recorded_; }
  void ClearRecordedIdentifiers() { recorded_.clear(); }

 protected:
  // Sets value and returns true when the derived class knows the identifier.
  virtual bool ResolveIdentifier(std::string_view identifier, int64_t& value);
  // Carries out operation id (above 22) on the value stack: pops its
  // operand(s) with PopValue and pushes the result with PushValue. Returns
  // false for an id it does not know.
  virtual bool EvaluateFunction(uint32_t id);

  void PushValue(int64_t value) { values_.push_back(value); }
  // Pops the top value; an empty stack ends the evaluation with
  // Result::stack_empty. Only to be called from EvaluateFunction.
  int64_t PopValue();

  // Forces the operator look-up tables to be rebuilt before the next
  // evaluation.
  void SetOperatorTableChanged() { table_changed_ = true; }
  // The id to give a new function registered with a non-zero precedence.
  uint32_t NextOperatorId() const { return static_cast<uint32_t>(precedence_.size()); }
  // True when a definition with exactly this name and unary flag is filed.
  bool HasOperator(std::string_view name, bool unary) const;

 private:
  struct Operator {
    std::string name;
    uint32_t id;
    bool unary;
    bool case_sensitive;
    bool ends_with_letter;
  };
  struct Failure {
    Result code;
  };

  [[noreturn]] static void Fail(Result code);
  void PrepareTables();
  uint8_t PrecedenceOf(uint32_t id) const;
  void Scan();
  int64_t Finish();
  void CloseBracket();
  void ReduceToBracket();
  bool TryLiteral();
  bool TryCharacterLiteral();
  int64_t ReadDigits(size_t start, unsigned base, size_t& end) const;
  bool TryOperator();
  bool TryIdentifier();
  void PushOperand(int64_t value);
  void Apply(uint32_t id);

  std::bitset<256> delimiters_;
  std::array<std::vector<Operator>, 256> operators_;
  std::vector<uint32_t> unary_;
  std::vector<uint8_t> precedence_;
  Result last_result_ = Result::ok;
  std::string_view text_;
  std::vector<uint32_t> operator_stack_;
  std::vector<int64_t> values_;
  IdentifierRecord recorded_;
  size_t position_ = 0;
  int32_t depth_ = 0;
  bool expect_operand_ = false;
  bool last_was_operand_ = false;
  bool table_changed_ = true;
  bool record_identifiers_ = false;
};

}  // namespace utils
