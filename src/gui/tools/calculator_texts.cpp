/*
 * Turns one expression into the calculator's texts. Evaluate runs the evaluator and, on success,
 * formats the one 64-bit result three ways, each through Grouped. After a failure the three number
 * texts stay empty and the status alone tells what happened.
 */
#include "tools/calculator_texts.h"

#include <cstdio>

#include "core/foundations/evaluator.h"
#include "core/foundations/formatting.h"

namespace calculator {

namespace {

// A space (or comma) before every complete group of `group` characters of
// the digits, counted from the right, that does not start the digits.
std::string Grouped(const std::string& digits, std::size_t group, char separator) {
  std::string out;
  out.reserve(digits.size() + digits.size() / group);
  // Length of the short leftmost group: "1234567" in threes gives 1, so separators go before
  // indexes 1 and 4, making 1,234,567.
  const std::size_t lead = digits.size() % group;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // With a lead of 0, as for "123456", only the test for index 0 keeps a separator off the
    // front.
    if (i != 0 && i >= lead && (i - lead) % group == 0) out += separator;
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string FormatDecimal(int64_t value) {
  // The magnitude as unsigned, which also holds INT64_MIN's.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string grouped = Grouped(std::to_string(magnitude), 3, ',');
  return value < 0 ? "-" + grouped : grouped;
}

std::string FormatHexadecimal(int64_t value) {
  // Sixteen digits and the terminating null.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llX",
                static_cast<unsigned long long>(static_cast<uint64_t>(value)));
  return Grouped(digits, 4, ' ');
}

std::string FormatBinary(int64_t value) {
  return Grouped(utils::ToBinaryString(static_cast<uint64_t>(value), 0), 8, ' ');
}

Outcome Evaluate(utils::Evaluator& evaluator, const std::string& input) {
  Outcome outcome;
  int64_t value = 0;
  outcome.ok = evaluator.Evaluate(input, value);
  if (outcome.ok) {
    outcome.decimal = FormatDecimal(value);
    outcome.hexadecimal = FormatHexadecimal(value);
    outcome.binary = FormatBinary(value);
    outcome.status = utils::Evaluator::ResultToString(utils::Evaluator::Result::ok);
    return outcome;
  }
  const utils::Evaluator::Result result = evaluator.LastResult();
  outcome.status = utils::Evaluator::ResultToString(result);
  const std::size_t stop = evaluator.ErrorOffset();
  // A stop at the very end is valid: "1+" stopped at 2 shows "1+<?>". A larger offset would make
  // substr throw.
  if (result != utils::Evaluator::Result::no_number && stop <= input.size()) {
    outcome.status += ": ";
    outcome.status += input.substr(0, stop);
    outcome.status += "<?>";
    outcome.status += input.substr(stop);
  }
  return outcome;
}

}  // namespace calculator
