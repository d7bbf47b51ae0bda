#pragma once

// The calculator's texts without its window: one expression evaluated by
// an evaluator (the host's debugger evaluator in the program) and the
// three result lines and the status line made from the outcome.

#include <cstdint>
#include <string>

namespace utils {
class Evaluator;
}

namespace calculator {

// Signed decimal with a comma before every group of three digits counted
// from the right, never at the start or straight after the minus sign.
std::string FormatDecimal(int64_t value);
// Sixteen upper-case hexadecimal digits of the unsigned value in four
// groups of four, one space between groups.
std::string FormatHexadecimal(int64_t value);
// Base 2 without leading zeros ("0" for zero), a space before every
// complete group of eight digits counted from the right that does not
// start the text.
std::string FormatBinary(int64_t value);

struct Outcome {
  bool ok = false;
  // Empty after a failure.
  std::string decimal;
  std::string hexadecimal;
  std::string binary;
  // "OK", or the evaluator's result text; for a failure with a position
  // (every one but "No number") followed by ": " and the input with "<?>"
  // where the evaluation stopped.
  std::string status;
};

// The caller holds whatever lock the evaluator's machine needs.
Outcome Evaluate(utils::Evaluator& evaluator, const std::string& input);

}  // namespace calculator
