/*
 * Turns typed text into byte patterns and 16-bit numbers, scans memory for a pattern and writes
 * bytes back. The parsers take their values from the evaluator passed in, and the byte lists they
 * fill feed the search and the write loops. Addresses are cast to 16 bits at each step, so reads
 * and writes run from 0xFFFF on into 0. Only Search keeps state between calls: the last match.
 */
#include "memory/memory_find_logic.h"

#include "core/devtools/asm_instruction.h"
#include "core/foundations/evaluator.h"
#include "core/machine/machine.h"

namespace memory_find {

namespace {

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Appends the bytes of one item; false when it is not valid.
bool ParseItem(std::string_view item, utils::Evaluator& evaluator, ByteList& out) {
  if (item.empty()) return false;
  const char first = item.front();
  // The size check rejects a lone quote and an empty pair. The loop stops at the first matching
  // quote, so 'a'b' gives the single byte for a.
  if (first == '"' || first == '\'') {
    if (item.size() < 3 || item.back() != first) return false;
    for (std::size_t i = 1; i < item.size() && item[i] != first; ++i) {
      out.bytes.push_back(static_cast<uint8_t>(item[i]));
      out.text.push_back(true);
    }
    return true;
  }
  int64_t value = 0;
  if (!evaluator.Evaluate(item, value)) return false;
  // Wider or negative values are cut, not refused: 0x1234 gives 0x34 and -1 gives 0xFF.
  out.bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  out.text.push_back(false);
  return true;
}

}  // namespace

bool ParseByteList(std::string_view text, utils::Evaluator& evaluator, ByteList& out) {
  out = ByteList{};
  std::size_t from = 0;
  while (true) {
    // The split comes before quotes are looked at, so a comma always ends an item, and "1," has an
    // empty second item that fails the list.
    const std::size_t comma = text.find(',', from);
    const std::string_view item =
        text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
    if (!ParseItem(item, evaluator, out)) {
      out = ByteList{};
      return false;
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return !out.empty();
}

bool ParseData(std::string_view text, utils::Evaluator& evaluator, velvz80::Z80Instruction& assembler,
               ByteList& out) {
  // The byte list has precedence: text that evaluates as an expression never reaches the
  // assembler.
  if (ParseByteList(text, evaluator, out)) return true;
  if (assembler.Assemble(text) != 0 || assembler.bytes.empty()) return false;
  out.bytes = assembler.bytes;
  out.text.assign(out.bytes.size(), false);
  return true;
}

bool ParseAddress(std::string_view text, utils::Evaluator& evaluator, uint16_t& address) {
  int64_t value = 0;
  if (!evaluator.Evaluate(text, value)) return false;
  address = static_cast<uint16_t>(value & 0xFFFF);
  return true;
}

bool ParseCount(std::string_view text, utils::Evaluator& evaluator, uint16_t& count) {
  int64_t value = 0;
  // There is no lower bound, so -1 passes and becomes 65535.
  if (!evaluator.Evaluate(text, value) || value > 65535) return false;
  count = static_cast<uint16_t>(value & 0xFFFF);
  return true;
}

std::optional<uint16_t> FindPattern(const Machine& machine, uint16_t start, const ByteList& pattern,
                                    bool caseSensitive) {
  const std::size_t n = pattern.bytes.size();
  if (n == 0 || n > 0x10000) return std::nullopt;
  // Each pattern byte with the other byte it also matches (the same byte
  // when there is none).
  std::vector<uint8_t> same(pattern.bytes);
  std::vector<uint8_t> other(pattern.bytes);
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = pattern.bytes[i];
    if (!caseSensitive && i < pattern.text.size() && pattern.text[i] && IsLetter(b)) {
      // For a quoted 'a' (0x61) the second accepted byte is 0x41; for 'A' it is 0x61.
      other[i] = Upper(b) == b ? static_cast<uint8_t>(b + 32) : Upper(b);
    }
  }
  // The length check above keeps this from underflowing: 1 byte gives 65536 positions, 65536 bytes
  // give 1.
  const uint32_t positions = 0x10000u - static_cast<uint32_t>(n) + 1u;
  for (uint32_t k = 0; k < positions; ++k) {
    const auto p = static_cast<uint16_t>(start + k);
    std::size_t i = 0;
    for (; i < n; ++i) {
      const uint8_t b = machine.ReadByte(static_cast<uint16_t>(p + i));
      if (b != same[i] && b != other[i]) break;
    }
    if (i == n) return p;
  }
  return std::nullopt;
}

std::optional<uint16_t> Search::FindNext(const Machine& machine, uint16_t address, const ByteList& pattern,
                                         bool caseSensitive) {
  // Stepping by one byte, not by the pattern's length, also finds overlapping matches: 1,1 in
  // 1,1,1 is found twice.
  const uint16_t start = m_lastMatch ? static_cast<uint16_t>(*m_lastMatch + 1) : address;
  m_lastMatch = FindPattern(machine, start, pattern, caseSensitive);
  return m_lastMatch;
}

void WriteBytes(Machine& machine, uint16_t at, const std::vector<uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    machine.WriteByte(static_cast<uint16_t>(at + i), bytes[i]);
  }
}

bool WriteFits(std::size_t size, uint32_t count) {
  // Widened to 64 bits so that the product cannot overflow: 2 * 32768 fits exactly, 3 * 32768 does
  // not.
  return static_cast<uint64_t>(size) * count <= 0x10000u;
}

uint16_t WritePattern(Machine& machine, uint16_t at, const std::vector<uint8_t>& bytes, uint32_t count) {
  uint16_t address = at;
  for (uint32_t c = 0; c < count; ++c) {
    for (const uint8_t b : bytes) machine.WriteByte(address++, b);
  }
  // A full 65536 bytes wraps back to `at`, the same result as for a count of 0.
  return address;
}

}  // namespace memory_find
