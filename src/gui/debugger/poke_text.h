#pragma once

// What the "Poke Memory" dialog does with its statements, without its
// window: the short texts of the statement encoder's status codes (the
// debugger's inline assembler shows them too), the split of a line into
// statements at the colons outside quotes, assembling them one after the
// other, and the preview of the result.

#include <cstdint>
#include <string>
#include <vector>

namespace velvz80 {
class Z80Instruction;
}

namespace poke_text {

// "OK" for 0 up to "Missing Instruction" for 25; "<n>" for any other code.
std::string StatusText(int32_t code);

// The trimmed text split at every ':' outside '...' or "..." quotes, each
// statement trimmed of spaces and tabs; the part after the last ':' is a
// statement even when empty.
std::vector<std::string> SplitStatements(const std::string& text);

struct Assembled {
  int32_t status = 0;          // the first non-zero status, else 0
  std::vector<uint8_t> bytes;  // every statement's bytes; empty on failure
};
// Assembles the statements of the text one after the other from the
// origin. A failing statement leaves no bytes at all, so that nothing is
// written from a text that does not assemble.
Assembled AssembleStatements(velvz80::Z80Instruction& encoder, uint16_t origin,
                             const std::string& text);

// The preview of a result: the status text on failure; else the bytes as
// upper-case hex pairs, all of them up to four, else the first four and
// " (+n)".
std::string PreviewText(const Assembled& result);
// One byte as two upper-case hex digits.
std::string ByteText(uint8_t value);

}  // namespace poke_text
