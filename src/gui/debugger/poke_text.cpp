/*
 * Carries a typed line from text to bytes to preview. AssembleStatements splits the line, feeds
 * each statement to the caller's encoder and gathers the bytes, and PreviewText shows either those
 * bytes or the status that stopped it.
 */
#include "debugger/poke_text.h"

#include <array>
#include <cstdio>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "core/devtools/asm_instruction.h"

namespace poke_text {

std::string StatusText(int32_t code) {
  // The position is the status code, so the order must follow the encoder's numbering.
  static const std::array<const char*, 26> kTexts = {
      "OK",
      "Unknown Instruction",
      "Expected A",
      "Expected Comma",
      "Expected 8BitRegisterOrIndirect",
      "Expected ClosingBracket",
      "Syntax Error",
      "Invalid Index",
      "Index Out Of Range",
      "Undefined Symbol",
      "Constant Out Of Range",
      "ExpectedRegAHLIXIY",
      "Expected8BitValue",
      "ExpectedConstant",
      "NoIXIYVersion",
      "CannotMixHLIXIY",
      "BitNumber OutOfRange",
      "Unexpected Parameter",
      "Displacement OutOfRange",
      "Insufficient Operands",
      "Expected Register",
      "Invalid Register",
      "Invalid Condition",
      "No Push",
      "Missing Quote",
      "Missing Instruction",
  };
  if (code >= 0 && code < static_cast<int32_t>(kTexts.size())) return kTexts[code];
  return "<" + std::to_string(code) + ">";
}

// A quote ends only at the same character that opened it, so "LD A,':':RET" splits into "LD A,':'"
// and "RET". An empty text gives one empty statement.
std::vector<std::string> SplitStatements(const std::string& text) {
  const std::string trimmed = boost::algorithm::trim_copy(text);
  std::vector<std::string> statements;
  std::string current;
  char quote = 0;
  auto finish = [&] {
    statements.push_back(boost::algorithm::trim_copy_if(current, boost::algorithm::is_any_of(" \t")));
    current.clear();
  };
  for (char c : trimmed) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ':') {
      finish();
      continue;
    }
    current.push_back(c);
  }
  finish();
  return statements;
}

Assembled AssembleStatements(velvz80::Z80Instruction& encoder, uint16_t origin,
                             const std::string& text) {
  Assembled result;
  encoder.address = origin;
  for (const std::string& statement : SplitStatements(text)) {
    result.status = encoder.Assemble(statement);
    if (result.status != 0) {
      // Drops the bytes of the earlier statements too and stops, so the status is that of the
      // first failure.
      result.bytes.clear();
      return result;
    }
    result.bytes.insert(result.bytes.end(), encoder.bytes.begin(), encoder.bytes.end());
  }
  return result;
}

std::string ByteText(uint8_t value) {
  // Two digits and the terminating zero.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

std::string PreviewText(const Assembled& result) {
  if (result.status != 0) return StatusText(result.status);
  std::string text;
  // Six bytes 01 to 06 show as "01020304 (+2)"; exactly four show without a suffix.
  const std::size_t shown = result.bytes.size() <= 4 ? result.bytes.size() : 4;
  for (std::size_t i = 0; i < shown; ++i) text += ByteText(result.bytes[i]);
  if (result.bytes.size() > 4) text += " (+" + std::to_string(result.bytes.size() - 4) + ")";
  return text;
}

}  // namespace poke_text
