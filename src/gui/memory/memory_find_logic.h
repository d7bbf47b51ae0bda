#pragma once

// The work of the memory find, replace and write dialog, without windows:
// reading the data fields (byte lists, quoted text or one Z80 instruction),
// searching the 64 KB address space as the current memory map shows it,
// and writing replacements and repeated patterns. The caller holds the
// machine lock around every function that takes a Machine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Machine;
namespace utils {
class Evaluator;
}
namespace velvz80 {
class Z80Instruction;
}

namespace memory_find {

// Bytes to find, replace or write, with one flag per byte that marks the
// bytes typed as quoted text (only those match either letter case).
struct ByteList {
  std::vector<uint8_t> bytes;
  std::vector<bool> text;

  bool empty() const { return bytes.empty(); }
};

// Items separated by commas, nothing trimmed: 'text' or "text" gives its
// characters up to the next quote of the same kind; anything else is an
// expression whose low 8 bits give one byte. False, with the list emptied,
// for an empty item, a quote not closed, an expression that does not
// evaluate, or a list without bytes.
bool ParseByteList(std::string_view text, utils::Evaluator& evaluator, ByteList& out);

// A byte list, or else the whole text as one instruction, whose bytes are
// not text. False (list emptied) when it is neither.
bool ParseData(std::string_view text, utils::Evaluator& evaluator, velvz80::Z80Instruction& assembler,
               ByteList& out);

// An address expression; any value, taken modulo 65536.
bool ParseAddress(std::string_view text, utils::Evaluator& evaluator, uint16_t& address);
// A repeat count: an expression not above 65535 (a negative one passes),
// taken modulo 65536.
bool ParseCount(std::string_view text, utils::Evaluator& evaluator, uint16_t& count);

// The first position from `start` on, wrapping round, where the pattern
// lies in memory as the current map reads it. One lap of the address space
// is scanned: the positions start to start + 65536 - n, the pattern running
// on past 65535 into 0 where it has to. Without "case sensitive", quoted
// letters match either case.
std::optional<uint16_t> FindPattern(const Machine& machine, uint16_t start, const ByteList& pattern,
                                    bool caseSensitive);

// One dialog's search: after a match the next search starts just behind
// it, whatever the address given; a failed search forgets the match, so
// the one after it starts at the address again.
class Search {
 public:
  std::optional<uint16_t> FindNext(const Machine& machine, uint16_t address, const ByteList& pattern,
                                   bool caseSensitive);
  const std::optional<uint16_t>& LastMatch() const { return m_lastMatch; }

 private:
  std::optional<uint16_t> m_lastMatch;
};

// Writes the bytes from `at` on through the current map, wrapping at
// 65536; ROM and unmapped slots drop them.
void WriteBytes(Machine& machine, uint16_t at, const std::vector<uint8_t>& bytes);

// Whether `count` copies of `size` bytes fit in the address space (65536
// bytes at most).
bool WriteFits(std::size_t size, uint32_t count);
// Writes the bytes `count` times in a row from `at`; the address after the
// last byte written (`at` itself for a count of 0). The caller has checked
// WriteFits.
uint16_t WritePattern(Machine& machine, uint16_t at, const std::vector<uint8_t>& bytes, uint32_t count);

}  // namespace memory_find
