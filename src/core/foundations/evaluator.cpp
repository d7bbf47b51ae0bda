#include "core/foundations/evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace utils {

namespace {

// Precedence by id; smaller binds more tightly. Id 0, the bracket sentinel,
// is weaker than every operator so that reductions stop at it.
constexpr std::array<uint8_t, 23> kPrecedence{16, 3, 5, 7, 7, 13, 14, 3, 6, 6, 5, 5,
                                              5, 8, 8, 9, 8, 8, 9, 10, 12, 11, 3};

// Precedence assumed for an id that was registered without one and never got
// one: the level of the one-operand functions.
constexpr uint8_t kFunctionPrecedence = 3;

constexpr std::array<Evaluator::OperatorDefinition, 22> kBuiltinOperators{{
    {"-", Evaluator::op_negate, 1, 1},
    {"+", Evaluator::op_unary_plus, 1, 1},
    {"~", Evaluator::op_complement, 1, 1},
    {"**", Evaluator::op_power, 0, 1},
    {"*", Evaluator::op_multiply, 0, 1},
    {"/", Evaluator::op_divide, 0, 1},
    {"%", Evaluator::op_remainder, 0, 1},
    {"+", Evaluator::op_add, 0, 1},
    {"-", Evaluator::op_subtract, 0, 1},
    {"<<", Evaluator::op_shift_left, 0, 1},
    {">>", Evaluator::op_shift_right, 0, 1},
    {">=", Evaluator::op_greater_equal, 0, 1},
    {"<=", Evaluator::op_less_equal, 0, 1},
    {">", Evaluator::op_greater, 0, 1},
    {"<", Evaluator::op_less, 0, 1},
    {"!=", Evaluator::op_not_equal, 0, 1},
    {"==", Evaluator::op_equal, 0, 1},
    {"&", Evaluator::op_bit_and, 0, 1},
    {"^", Evaluator::op_bit_xor, 0, 1},
    {"|", Evaluator::op_bit_or, 0, 1},
    {"&&", Evaluator::op_logical_and, 0, 1},
    {"||", Evaluator::op_logical_or, 0, 1},
}};

constexpr std::array<const char*, 10> kResultTexts{
    "OK",       "Stack empty",      "Mismatched brackets", "Syntax error",
    "Unknown symbol", "Overflow",   "Division by zero",    "Modulo by zero",
    "Unhandled user operator", "No number"};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBinaryDigit(char c) { return c == '0' || c == '1'; }
bool IsBinaryDigitAt(std::string_view text, size_t i) { return i < text.size() && IsBinaryDigit(text[i]); }

// Value of c as a digit, or 99 when it is none.
unsigned DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A' + 10);
  return 99;
}
bool IsHexDigit(char c) { return DigitValue(c) < 16; }

// Two's complement arithmetic without signed overflow: computed on the
// unsigned representation and converted back (well defined since C++20).
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t Bits(int64_t v) { return static_cast<uint64_t>(v); }

// Shift counts use their low six bits; a negative count shifts the other way.
int64_t ShiftLeft(int64_t a, unsigned count) { return Wrap(Bits(a) << (count & 63)); }
int64_t ShiftRightArithmetic(int64_t a, unsigned count) { return a >> (count & 63); }
unsigned CountOf(int64_t b) { return static_cast<unsigned>(Bits(b) & 63); }
unsigned NegatedCountOf(int64_t b) { return static_cast<unsigned>((0 - Bits(b)) & 63); }

int64_t Power(int64_t a, int64_t b) {
  double r = std::pow(static_cast<double>(a), static_cast<double>(b));
  // Outside the signed 64-bit range (or not a number) the result is the most
  // negative value, never an undefined conversion.
  constexpr double kLimit = 9223372036854775808.0;  // 2**63
  if (!(r >= -kLimit && r < kLimit)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace

Evaluator::Evaluator() : unary_(23, 0), precedence_(kPrecedence.begin(), kPrecedence.end()) {
  unary_[op_bracket] = 1;
  for (const auto& def : kBuiltinOperators) AddOperator(def, 0);
  table_changed_ = true;
}

Evaluator::~Evaluator() = default;

const char* Evaluator::ResultToString(Result result) {
  auto index = static_cast<int32_t>(result);
  if (index < 0 || index >= static_cast<int32_t>(kResultTexts.size())) return "Unknown Evaluator::Result";
  return kResultTexts[static_cast<size_t>(index)];
}

bool Evaluator::ResolveIdentifier(std::string_view, int64_t&) { return false; }
bool Evaluator::EvaluateFunction(uint32_t) { return false; }

void Evaluator::Fail(Result code) { throw Failure{code}; }

void Evaluator::AddOperator(const OperatorDefinition& definition, uint8_t precedence) {
  table_changed_ = true;
  if (definition.name.empty()) return;  // nothing to file it under

  Operator op{std::string(definition.name), definition.id, definition.unary != 0,
              definition.case_sensitive != 0, IsAsciiLetter(definition.name.back())};
  char first = definition.name.front();
  if (!op.case_sensitive && IsAsciiLetter(first)) {
    operators_[static_cast<unsigned char>(AsciiLower(first))].push_back(op);
    operators_[static_cast<unsigned char>(AsciiUpper(first))].push_back(op);
  } else {
    operators_[static_cast<unsigned char>(first)].push_back(op);
  }

  if (unary_.size() <= definition.id) unary_.resize(size_t{definition.id} + 1, 0);
  unary_[definition.id] = definition.unary;

  if (precedence != 0) {
    // Normally the id is NextOperatorId() and this appends; an id further
    // out still gets its own entry rather than someone else's.
    if (precedence_.size() <= definition.id) precedence_.resize(size_t{definition.id} + 1, kFunctionPrecedence);
    precedence_[definition.id] = precedence;
  }
}

bool Evaluator::HasOperator(std::string_view name, bool unary) const {
  if (name.empty()) return false;
  for (const auto& op : operators_[static_cast<unsigned char>(name.front())])
    if (op.unary == unary && op.name == name) return true;
  return false;
}

uint8_t Evaluator::PrecedenceOf(uint32_t id) const {
  return id < precedence_.size() ? precedence_[id] : kFunctionPrecedence;
}

void Evaluator::PrepareTables() {
  delimiters_.reset();
  for (const auto& list : operators_)
    for (const auto& op : list)
      if (!IsAsciiLetter(op.name.front())) delimiters_.set(static_cast<unsigned char>(op.name.front()));
  for (char c : {'\t', ' ', '(', ')'}) delimiters_.set(static_cast<unsigned char>(c));

  // Longest name first, so "<=" and "<<" are tried before "<"; equal lengths
  // by descending bytes, which keeps the order independent of registration.
  for (auto& list : operators_)
    std::stable_sort(list.begin(), list.end(), [](const Operator& a, const Operator& b) {
      if (a.name.size() != b.name.size()) return a.name.size() > b.name.size();
      return a.name > b.name;
    });
  table_changed_ = false;
}

int64_t Evaluator::PopValue() {
  if (values_.empty()) Fail(Result::stack_empty);
  int64_t v = values_.back();
  values_.pop_back();
  return v;
}

bool Evaluator::Evaluate(std::string_view expression, int64_t& result) {
  if (table_changed_) PrepareTables();

  // Whatever follows a NUL is not part of the expression.
  if (auto nul = expression.find('\0'); nul != std::string_view::npos) expression = expression.substr(0, nul);

  last_result_ = Result::ok;
  text_ = expression;
  position_ = 0;
  depth_ = 0;
  operator_stack_.clear();
  values_.clear();
  expect_operand_ = false;
  last_was_operand_ = false;
  operator_stack_.push_back(op_bracket);

  bool ok = true;
  try {
    Scan();
    result = Finish();
  } catch (const Failure& failure) {
    last_result_ = failure.code;
    ok = false;
  }
  text_ = {};
  return ok;
}

void Evaluator::Scan() {
  while (position_ < text_.size()) {
    char c = text_[position_];
    if (c == ' ' || c == '\t') {
      ++position_;
    } else if (c == '(') {
      ++depth_;
      operator_stack_.push_back(op_bracket);
      expect_operand_ = false;
      last_was_operand_ = false;
      ++position_;
    } else if (c == ')') {
      CloseBracket();
      ++position_;
    } else if (!TryLiteral() && !TryOperator() && !TryIdentifier()) {
      Fail(Result::unknown_symbol);
    }
  }
}

void Evaluator::CloseBracket() {
  if (depth_ < 1) Fail(Result::mismatched_brackets);
  --depth_;
  if (expect_operand_) Fail(Result::syntax_error);
  last_was_operand_ = false;
  ReduceToBracket();
  last_was_operand_ = true;
}

void Evaluator::ReduceToBracket() {
  for (;;) {
    if (operator_stack_.empty()) Fail(Result::mismatched_brackets);
    uint32_t id = operator_stack_.back();
    operator_stack_.pop_back();
    if (id == op_bracket) return;
    Apply(id);
  }
}

int64_t Evaluator::Finish() {
  if (depth_ != 0) Fail(Result::mismatched_brackets);
  if (expect_operand_) Fail(Result::syntax_error);
  last_was_operand_ = false;
  ReduceToBracket();
  if (values_.empty()) Fail(Result::no_number);
  if (values_.size() > 1) Fail(Result::syntax_error);
  return values_.back();
}

void Evaluator::PushOperand(int64_t value) {
  values_.push_back(value);
  expect_operand_ = false;
  last_was_operand_ = true;
}

bool Evaluator::TryLiteral() {
  const std::string_view t = text_;
  const size_t pos = position_;
  const char c = t[pos];
  const char next = pos + 1 < t.size() ? t[pos + 1] : '\0';

  unsigned base = 0;
  size_t start = pos;
  bool zero_b_prefix = false;
  if ((c == '$' || c == '#') && IsHexDigit(next)) {
    base = 16;
    start = pos + 1;
  } else if (c == '0' && (next == 'x' || next == 'X')) {
    base = 16;
    start = pos + 2;
  } else if (c == '0' && (next == 'b' || next == 'B')) {
    zero_b_prefix = true;
  } else if (c == '%' && !last_was_operand_) {
    base = 2;
    start = pos + 1;
  }
  if (base != 0 && start >= t.size()) Fail(Result::syntax_error);

  bool suffix = false;  // a trailing "H" or "B" follows the digits
  if (base == 0) {
    if (c == '\'' || c == '"') return TryCharacterLiteral();
    if (!IsDecimalDigit(c)) return false;

    size_t j = pos + 1;
    while (j < t.size() && (IsHexDigit(t[j]) || t[j] == '\'')) ++j;
    if (j < t.size() && (t[j] == 'H' || t[j] == 'h')) {
      base = 16;
      suffix = true;
    } else if (c == '0' || c == '1') {
      // A "B" followed by a binary digit belongs to the digits ("0b101"); one
      // that is not ends a binary number written with a suffix ("101b").
      j = pos + 1;
      while (j < t.size()) {
        if (IsBinaryDigit(t[j]) || t[j] == '\'') {
          ++j;
        } else if ((t[j] == 'b' || t[j] == 'B') && IsBinaryDigitAt(t, j + 1)) {
          ++j;
        } else {
          break;
        }
      }
      if (j < t.size() && (t[j] == 'b' || t[j] == 'B')) {
        base = 2;
        suffix = true;
      }
    }
    if (base == 0) {
      if (zero_b_prefix) {
        base = 2;
        start = pos + 2;
      } else {
        base = c == '0' ? 8 : 10;
      }
    }
  }

  size_t end = start;
  int64_t value = ReadDigits(start, base, end);
  if (last_was_operand_) Fail(Result::syntax_error);
  if (suffix && end < t.size() && (t[end] == 'H' || t[end] == 'h' || t[end] == 'B' || t[end] == 'b')) ++end;
  position_ = end;
  PushOperand(value);
  return true;
}

int64_t Evaluator::ReadDigits(size_t start, unsigned base, size_t& end) const {
  const std::string_view t = text_;
  size_t i = start;
  while (i < t.size() && (t[i] == '\'' || DigitValue(t[i]) < base)) ++i;
  end = i;
  if (i > start && (t[start] == '\'' || t[i - 1] == '\'')) Fail(Result::syntax_error);

  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  uint64_t value = 0;
  bool any_digit = false;
  for (size_t k = start; k < i; ++k) {
    if (t[k] == '\'') continue;
    uint64_t d = DigitValue(t[k]);
    // Checked before multiplying, so a long run cannot wrap past the test.
    if (value > (kMax - d) / base) Fail(Result::overflow);
    value = value * base + d;
    any_digit = true;
  }
  if (!any_digit) Fail(Result::syntax_error);
  return static_cast<int64_t>(value);
}

bool Evaluator::TryCharacterLiteral() {
  const std::string_view t = text_;
  const char quote = t[position_];
  // Like a number, a literal straight after an operand is a syntax error;
  // letting it through could pair it with an operator whose own operand
  // was missing ("1 'A' + ()") and report a made-up value.
  if (last_was_operand_) Fail(Result::syntax_error);

  uint64_t value = 0;
  int count = 0;
  size_t i = position_ + 1;
  for (;; ++i) {
    if (i >= t.size()) Fail(Result::syntax_error);
    if (t[i] == quote) break;
    if (count == 8) Fail(Result::overflow);
    // Bytes count as unsigned, so high characters raise the value.
    value = (value << 8) | static_cast<unsigned char>(t[i]);
    ++count;
  }
  position_ = i + 1;
  PushOperand(Wrap(value));
  return true;
}

bool Evaluator::TryOperator() {
  const std::string_view t = text_;
  const size_t remaining = t.size() - position_;
  for (const auto& op : operators_[static_cast<unsigned char>(t[position_])]) {
    // After an operand only binary operators are possible, elsewhere only
    // unary ones.
    if (op.unary == last_was_operand_) continue;
    const size_t len = op.name.size();
    if (len > remaining) continue;
    bool same = true;
    for (size_t k = 0; k < len && same; ++k) {
      char a = op.name[k], b = t[position_ + k];
      same = op.case_sensitive ? a == b : AsciiLower(a) == AsciiLower(b);
    }
    if (!same) continue;
    // A keyword is not taken from the front of a longer word ("ANDY").
    if (op.ends_with_letter && len < remaining &&
        !delimiters_[static_cast<unsigned char>(t[position_ + len])])
      continue;

    expect_operand_ = true;
    last_was_operand_ = false;
    const uint8_t p = PrecedenceOf(op.id);
    for (;;) {
      uint32_t top = operator_stack_.empty() ? op_bracket : operator_stack_.back();
      uint8_t top_p = PrecedenceOf(top);
      // Binary operators of equal precedence group from the left, unary ones
      // from the right; nothing reduces past a bracket.
      if (top == op_bracket || p < top_p || (p == top_p && op.unary)) {
        operator_stack_.push_back(op.id);
        break;
      }
      operator_stack_.pop_back();
      Apply(top);
    }
    position_ += len;
    return true;
  }
  return false;
}

bool Evaluator::TryIdentifier() {
  const std::string_view t = text_;
  size_t end = position_;
  while (end < t.size() && !delimiters_[static_cast<unsigned char>(t[end])]) ++end;
  if (end == position_) return false;

  std::string_view name = t.substr(position_, end - position_);
  int64_t value = 0;
  if (!ResolveIdentifier(name, value)) return false;
  if (last_was_operand_) Fail(Result::syntax_error);

  values_.push_back(value);
  if (record_identifiers_) {
    // Keyed by a copy: the record outlives the expression text.
    auto it = recorded_.find(name);
    if (it != recorded_.end())
      it->second = value;
    else
      recorded_.emplace(std::string(name), value);
  }
  position_ = end;
  expect_operand_ = false;
  last_was_operand_ = true;
  return true;
}

void Evaluator::Apply(uint32_t id) {
  if (id > op_last_builtin) {
    if (!EvaluateFunction(id)) Fail(Result::unhandled_user_operator);
    return;
  }
  switch (id) {
    case op_bracket:
    case op_unary_plus:
      return;
    case op_negate:
      PushValue(Wrap(0 - Bits(PopValue())));
      return;
    case op_complement:
      PushValue(~PopValue());
      return;
    default:
      break;
  }

  const int64_t b = PopValue();
  const int64_t a = PopValue();
  int64_t r = 0;
  switch (id) {
    case op_power: r = Power(a, b); break;
    case op_shift_left: r = b >= 0 ? ShiftLeft(a, CountOf(b)) : ShiftRightArithmetic(a, NegatedCountOf(b)); break;
    case op_shift_right: r = b >= 0 ? ShiftRightArithmetic(a, CountOf(b)) : ShiftLeft(a, NegatedCountOf(b)); break;
    case op_logical_and: r = (a != 0 && b != 0) ? 1 : 0; break;
    case op_logical_or: r = (a != 0 || b != 0) ? 1 : 0; break;
    case op_add: r = Wrap(Bits(a) + Bits(b)); break;
    case op_subtract: r = Wrap(Bits(a) - Bits(b)); break;
    case op_multiply: r = Wrap(Bits(a) * Bits(b)); break;
    case op_divide:
      if (b == 0) Fail(Result::division_by_zero);
      // The one quotient that does not fit wraps like negation does.
      r = b == -1 ? Wrap(0 - Bits(a)) : a / b;
      break;
    case op_remainder:
      if (b == 0) Fail(Result::modulo_by_zero);
      r = b == -1 ? 0 : a % b;
      break;
    case op_greater_equal: r = a >= b; break;
    case op_less_equal: r = a <= b; break;
    case op_not_equal: r = a != b; break;
    case op_greater: r = a > b; break;
    case op_less: r = a < b; break;
    case op_equal: r = a == b; break;
    case op_bit_and: r = a & b; break;
    case op_bit_or: r = a | b; break;
    case op_bit_xor: r = a ^ b; break;
    default: break;
  }
  PushValue(r);
}

}  // namespace utils
