/*
 * Tests the integer expression evaluator through tables of text, expected result code and value.
 * ExpectCase runs one row and checks the return value, the last result and the output together.
 * The plain evaluator is covered first: precedence, number formats, wrap-around and errors.
 * TestEvaluator then adds operators and identifiers of its own through the virtual hooks, and the
 * last test covers the record of identifiers met during an evaluation.
 */
#include "core/foundations/evaluator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using utils::Evaluator;
using R = Evaluator::Result;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct Case {
  std::string_view text;
  R result;
  int64_t value;  // checked only when result is ok
};

void ExpectCase(Evaluator& ev, const Case& c) {
  SCOPED_TRACE(testing::Message() << "expression [" << c.text << "]");
  // A marker that no row expects as its value, so a write on failure is noticed.
  int64_t value = 0x5EED;
  bool ok = ev.Evaluate(c.text, value);
  EXPECT_EQ(ev.LastResult(), c.result) << Evaluator::ResultToString(ev.LastResult());
  EXPECT_EQ(ok, c.result == R::ok);
  if (c.result == R::ok)
    EXPECT_EQ(value, c.value);
  else
    EXPECT_EQ(value, 0x5EED) << "a failed evaluation must not write the result";
}

// One evaluator reused for the whole table, so each case also proves the
// previous one (often a failure) left no state behind.
TEST(Evaluator, EdgeCases) {
  // 2**3**2 is (2**3)**2 = 64, as power groups from the left, and -2**2 is (-2)**2 = 4, as unary
  // minus binds tighter. 1|2^3&4 takes 3&4 = 0, then 2^0 = 2, then 1|2 = 3. 6&3==3 compares first,
  // giving 6&1 = 0. 1<<100 shifts by 100 - 64 = 36, and 1>>-1 shifts left by one. A power too
  // large for 64 bits, such as 3**40, gives kMin.
  static const Case kCases[] = {
      // Precedence and associativity.
      {"2+3*4", R::ok, 14},
      {"(2+3)*4", R::ok, 20},
      {"2**3**2", R::ok, 64},
      {"-2**2", R::ok, 4},
      {"10-4-3", R::ok, 3},
      {"100/10/5", R::ok, 2},
      {"2*3%4", R::ok, 2},
      {"1+2<<1", R::ok, 6},
      {"1<2==1", R::ok, 1},
      {"1|2^3&4", R::ok, 3},
      {"6&3==3", R::ok, 0},
      {"1||0&&0", R::ok, 1},
      {"2==2&&3", R::ok, 1},
      {"2*-3", R::ok, -6},
      {"((7))", R::ok, 7},
      {" \t1 +\t2 ", R::ok, 3},
      // Unary operators.
      {"--5", R::ok, 5},
      {"-+-5", R::ok, 5},
      {"~0", R::ok, -1},
      {"~-1", R::ok, 0},
      {"-(3)", R::ok, -3},
      // Longest operator first.
      {"1<=2", R::ok, 1},
      {"1<<2", R::ok, 4},
      {"1<2", R::ok, 1},
      {"2>=3", R::ok, 0},
      {"8>>1", R::ok, 4},
      {"3>2", R::ok, 1},
      {"1!=2", R::ok, 1},
      {"6&&3", R::ok, 1},
      {"2&&0", R::ok, 0},
      {"0||7", R::ok, 1},
      {"0||0", R::ok, 0},
      {"6|3", R::ok, 7},
      {"6^3", R::ok, 5},
      // Shifts: count modulo 64, negative counts shift the other way.
      {"1<<64", R::ok, 1},
      {"1<<100", R::ok, int64_t{1} << 36},
      {"-16>>2", R::ok, -4},
      {"-1>>70", R::ok, -1},
      {"1<<-1", R::ok, 0},
      {"1>>-1", R::ok, 2},
      {"1<<63", R::ok, kMin},
      {"1<<(1<<63)", R::ok, 1},
      {"1>>(1<<63)", R::ok, 1},
      // Power through double precision.
      {"2**-1", R::ok, 0},
      {"2**62", R::ok, int64_t{1} << 62},
      {"2**63", R::ok, kMin},
      {"3**40", R::ok, kMin},
      {"0**-1", R::ok, kMin},
      {"(-2)**3", R::ok, -8},
      // Division and remainder.
      {"7/2", R::ok, 3},
      {"-7/2", R::ok, -3},
      {"-7%2", R::ok, -1},
      {"7%-2", R::ok, 1},
      {"5/0", R::division_by_zero, 0},
      {"5%0", R::modulo_by_zero, 0},
      {"5/(2-2)", R::division_by_zero, 0},
      // Wrap-around instead of overflow.
      {"9223372036854775807+1", R::ok, kMin},
      {"-9223372036854775807-2", R::ok, kMax},
      {"9223372036854775807*2", R::ok, -2},
      {"-(1<<63)", R::ok, kMin},
      {"(1<<63)/-1", R::ok, kMin},
      {"(1<<63)%-1", R::ok, 0},
      {"7%-1", R::ok, 0},
      {"-7/-1", R::ok, 7},
      // Literals in every base.
      {"$FF", R::ok, 255},
      {"$ff", R::ok, 255},
      {"#FF", R::ok, 255},
      {"0xFF", R::ok, 255},
      {"0XfF", R::ok, 255},
      {"0FFh", R::ok, 255},
      {"0ffH", R::ok, 255},
      {"255", R::ok, 255},
      {"%101", R::ok, 5},
      {"0b101", R::ok, 5},
      {"0B101", R::ok, 5},
      {"101b", R::ok, 5},
      {"101B", R::ok, 5},
      {"0b", R::ok, 0},
      {"-%101", R::ok, -5},
      {"7%3", R::ok, 1},
      {"(7)%3", R::ok, 1},
      {"017", R::ok, 15},
      {"0", R::ok, 0},
      {"09", R::syntax_error, 0},
      {"1'000", R::ok, 1000},
      {"%1'0'1", R::ok, 5},
      {"1000'", R::syntax_error, 0},
      {"0x'10", R::syntax_error, 0},
      {"0x", R::syntax_error, 0},
      {"0xG", R::syntax_error, 0},
      {"%", R::syntax_error, 0},
      {"%2", R::syntax_error, 0},
      {"9223372036854775807", R::ok, kMax},
      {"9223372036854775808", R::overflow, 0},
      {"99999999999999999999999999", R::overflow, 0},
      {"$8000000000000000", R::overflow, 0},
      {"$7FFFFFFFFFFFFFFF", R::ok, kMax},
      {"-9223372036854775807-1", R::ok, kMin},
      // Character literals.
      {"'A'", R::ok, 65},
      {"\"AB\"", R::ok, 16706},
      {"''", R::ok, 0},
      {"'\"'", R::ok, 34},
      {"'A'+1", R::ok, 66},
      {"'ABCDEFGH'", R::ok, 0x4142434445464748},
      {"'ABCDEFGHI'", R::overflow, 0},
      {"'AB", R::syntax_error, 0},
      {"'\xFF'", R::ok, 255},
      {"'\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF'", R::ok, -1},
      {"1 'A'", R::syntax_error, 0},
      {"1 'A' + ()", R::syntax_error, 0},
      // Structure errors.
      {"", R::no_number, 0},
      {"   ", R::no_number, 0},
      {"()", R::no_number, 0},
      {"(1", R::mismatched_brackets, 0},
      {"1)", R::mismatched_brackets, 0},
      {"((1)", R::mismatched_brackets, 0},
      {"(1))", R::mismatched_brackets, 0},
      {")(", R::mismatched_brackets, 0},
      {"1+", R::syntax_error, 0},
      {"(1+)", R::syntax_error, 0},
      {"1 2", R::syntax_error, 0},
      {"(1)2", R::syntax_error, 0},
      {"1+()", R::stack_empty, 0},
      {"-()", R::stack_empty, 0},
      {"*3", R::unknown_symbol, 0},
      {"1+*2", R::unknown_symbol, 0},
      {"abc", R::unknown_symbol, 0},
      {"1+abc", R::unknown_symbol, 0},
      {"$", R::unknown_symbol, 0},
      // Keywords are not operators in the base class.
      {"6 AND 3", R::unknown_symbol, 0},
  };
  Evaluator ev;
  // Position decides what some characters mean. % starts a binary number where a value is due
  // (%101 is 5) but is the remainder after one (7%3 is 1). 0b with digits is a prefix, while 0b
  // alone is the digit 0 with the suffix b. A leading 0 means octal, so 017 is 15 and 09 fails.
  for (const auto& c : kCases) ExpectCase(ev, c);
}

TEST(Evaluator, StopsAtNul) {
  Evaluator ev;
  int64_t v = 0;
  // The length is given because a view made from the literal alone would end at the NUL itself.
  // The text after the NUL would be an error if it were read.
  ASSERT_TRUE(ev.Evaluate(std::string_view("1+2\0 garbage )", 14), v));
  EXPECT_EQ(v, 3);
  // Skipping the NUL would give 1+2; ending there leaves + without its right operand.
  EXPECT_FALSE(ev.Evaluate(std::string_view("1+\0 2", 5), v));
  EXPECT_EQ(ev.LastResult(), R::syntax_error);
  // A NUL ends the text even inside quotes, so the closing quote is never reached.
  EXPECT_FALSE(ev.Evaluate(std::string_view("'A\0'", 4), v));
  EXPECT_EQ(ev.LastResult(), R::syntax_error);
}

TEST(Evaluator, ResultTexts) {
  EXPECT_STREQ(Evaluator::ResultToString(R::ok), "OK");
  EXPECT_STREQ(Evaluator::ResultToString(R::stack_empty), "Stack empty");
  EXPECT_STREQ(Evaluator::ResultToString(R::syntax_error), "Syntax error");
  EXPECT_STREQ(Evaluator::ResultToString(R::unhandled_user_operator), "Unhandled user operator");
  EXPECT_STREQ(Evaluator::ResultToString(R::no_number), "No number");
  EXPECT_STREQ(Evaluator::ResultToString(static_cast<R>(10)), "Unknown Evaluator::Result");
  EXPECT_STREQ(Evaluator::ResultToString(static_cast<R>(-1)), "Unknown Evaluator::Result");
}

// A small derived evaluator in the shape of the debugger's and assembler's:
// keyword operators, one-operand functions with ids of their own, a function
// it does not carry out, and identifiers (including "$" alone).
class TestEvaluator : public Evaluator {
 public:
  TestEvaluator() {
    // A keyword is added only if the table lacks an operator with that name and operand count, so
    // nothing is entered twice.
    for (const auto& def : kKeywordOperators)
      if (!HasOperator(def.name, def.unary != 0)) AddOperator(def, 0);
    // The id is drawn first and kept, since EvaluateFunction recognises the operator by it alone.
    // HIGH binds before +: HIGH $1234+1 is 0x12 + 1 = 0x13, where the other grouping would give
    // 0x12.
    high_id_ = NextOperatorId();
    AddOperator({"HIGH", high_id_, 1, 0}, 3);
    bad_id_ = NextOperatorId();
    AddOperator({"BAD", bad_id_, 1, 0}, 3);
    // Binary, between "+" and "<<": the larger of two values.
    max_id_ = NextOperatorId();
    AddOperator({"max", max_id_, 0, 1}, 6);
    SetOperatorTableChanged();
  }

  using Evaluator::HasOperator;

 protected:
  // Returning false makes the evaluation fail with unknown_symbol, as the row "y" shows. Names are
  // compared with their letter case, unlike the keyword operators. A lone $ arrives here as a name
  // when no hex digit follows, so $+1 is 0x8001 while $FF stays 255.
  bool ResolveIdentifier(std::string_view name, int64_t& value) override {
    ++lookups;
    if (name == "x") value = 42;
    else if (name == "ANDY") value = 7;
    else if (name == "NOTE") value = 5;
    else if (name == "$") value = 0x8000;
    else return false;
    return true;
  }

  // Pops as many operands as the operator takes, pushes one result and returns true.
  bool EvaluateFunction(uint32_t id) override {
    if (id == high_id_) {
      PushValue((PopValue() >> 8) & 0xFF);
      return true;
    }
    if (id == max_id_) {
      // The declarators run in order, so b takes the top of the stack, the right operand, and a
      // the left one.
      int64_t b = PopValue(), a = PopValue();
      PushValue(a > b ? a : b);
      return true;
    }
    // Reached for BAD, which is in the table but not carried out; the evaluation then ends with
    // unhandled_user_operator.
    return false;
  }

 public:
  int lookups = 0;

 private:
  uint32_t high_id_ = 0, bad_id_ = 0, max_id_ = 0;
};

TEST(Evaluator, DerivedClassHooks) {
  static const Case kCases[] = {
      {"6 AND 3", R::ok, 2},
      {"6 and 3", R::ok, 2},
      {"6 OR 3", R::ok, 7},
      {"6 XOR 3", R::ok, 5},
      {"NOT 0", R::ok, -1},
      {"not(0)", R::ok, -1},
      {"6 AND(3)", R::ok, 2},
      {"1+2 AND 3", R::ok, 3},  // keywords keep the precedence of "&"
      {"x", R::ok, 42},
      {"x*2+x", R::ok, 126},
      {"ANDY+1", R::ok, 8},  // not AND followed by Y
      {"NOTE", R::ok, 5},
      {"$+1", R::ok, 0x8001},
      {"$FF", R::ok, 255},
      {"HIGH $1234", R::ok, 0x12},
      {"high($1234)+1", R::ok, 0x13},
      {"HIGH $1234+1", R::ok, 0x13},  // binds like unary minus
      {"-HIGH $1234", R::ok, -0x12},
      {"HIGHx", R::unknown_symbol, 0},
      {"HIGH()", R::stack_empty, 0},
      {"BAD 1", R::unhandled_user_operator, 0},
      {"3 max 9 max 4", R::ok, 9},
      {"1+8 max 2*2", R::ok, 9},  // same level as "+", left to right
      {"1 max 2 << 3", R::ok, 16},
      {"x x", R::syntax_error, 0},
      {"y", R::unknown_symbol, 0},
  };
  TestEvaluator ev;
  EXPECT_TRUE(ev.HasOperator("**", false));
  EXPECT_TRUE(ev.HasOperator("HIGH", true));
  // The operand count is part of the lookup: HIGH exists only as a one-operand operator.
  EXPECT_FALSE(ev.HasOperator("HIGH", false));
  // ANDY, NOTE and HIGHx check that a keyword is matched as a whole word: HIGHx is looked up as
  // one name, which is unknown.
  for (const auto& c : kCases) ExpectCase(ev, c);
}

TEST(Evaluator, RecordsIdentifiersBeyondTheExpressionText) {
  TestEvaluator ev;
  int64_t v = 0;
  {
    std::string text = "x + ANDY + x";
    ASSERT_TRUE(ev.Evaluate(text, v));  // recording off: nothing kept
  }
  EXPECT_TRUE(ev.RecordedIdentifiers().empty());

  ev.SetRecordIdentifiers(true);
  {
    // The record must not refer into this text once it is gone.
    std::string text = "x + ANDY + x";
    ASSERT_TRUE(ev.Evaluate(text, v));
    // Overwritten before it is freed, so a record that still pointed into it would show #
    // characters rather than happen to look right.
    text.assign(text.size(), '#');
  }
  ev.SetRecordIdentifiers(false);
  EXPECT_EQ(v, 91);
  // x occurs twice in the sum, 42 + 7 + 42 = 91, but has one entry in the record.
  Evaluator::IdentifierRecord expected{{"ANDY", 7}, {"x", 42}};
  EXPECT_EQ(ev.RecordedIdentifiers(), expected);

  // The record stays until cleared, across evaluations.
  ASSERT_TRUE(ev.Evaluate("NOTE", v));
  // Recording was off for NOTE, so it is not added, and an evaluation does not clear what is
  // there.
  EXPECT_EQ(ev.RecordedIdentifiers(), expected);
  ev.ClearRecordedIdentifiers();
  EXPECT_TRUE(ev.RecordedIdentifiers().empty());
}

}  // namespace
