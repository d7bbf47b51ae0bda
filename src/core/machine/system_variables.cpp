// System variables: table choice, row sizes and the text of current values.

#include "core/machine/system_variables.h"

#include <algorithm>
#include <string>

#include "core/basic/character_table.h"
#include "core/basic/zx_float.h"
#include "core/foundations/formatting.h"
#include "core/foundations/settings_view.h"
#include "core/machine/machine.h"

namespace {

// Elements shown of one variable; longer arrays show their first eight.
constexpr uint32_t kMaxElementsShown = 8;
// Bytes gathered of an edit line when its terminator is missing.
constexpr uint32_t kMaxEditLineBytes = 100;

// The callers pass a value already assembled from its bytes, so a three-byte value arrives with
// its top byte zero and needs no masking here.
std::string FormatThreeOrFour(uint32_t value, bool threeBytes, bool hex) {
  (void)threeBytes;
  // Both widths are written as a double word: "$" and eight digits in hex.
  return FormatDword(value, hex);
}

}  // namespace

// The switch has no default: a raw kind outside the enum matches no case and drops to the final
// return, counting as one byte wide.
uint32_t SystemVariable::GetElementSize() const {
  switch (static_cast<SystemVariableKind>(kind)) {
    case SystemVariableKind::byte: return 1;
    case SystemVariableKind::word:
    case SystemVariableKind::pointer:
    case SystemVariableKind::text_ptr_80:
    case SystemVariableKind::text_ptr_76: return 2;
    case SystemVariableKind::three_bytes: return 3;
    case SystemVariableKind::four_bytes: return 4;
    case SystemVariableKind::zx_float: return 5;
  }
  return 1;
}

// A row of 3 words gives 3 * 2 = 6 bytes. The product is 32 bits wide, so even the largest count
// of 65535 cannot overflow it.
uint32_t SystemVariable::GetSize() const { return count * GetElementSize(); }

void Machine::GetSystemVariableTables(SystemVariableTables& tables) const {
  m_context.GetSystemVariableTables(m_model, m_attachedMask, tables);
}

// Appends to `rows` without clearing it, in table order. The pointers refer to the table rows
// themselves, so they stay valid only as long as the tables do.
void Machine::GetSystemVariables(std::vector<const SystemVariable*>& rows) const {
  SystemVariableTables tables{};
  GetSystemVariableTables(tables);
  for (const SystemVariable* table : tables) {
    if (!table) continue;  // a null slot does not end the walk
    for (const SystemVariable* row = table; row->address != 0; ++row) rows.push_back(row);
  }
}

std::string Machine::FormatSystemVariable(const SystemVariable& row) const {
  const uint16_t a = row.address;
  const uint32_t n = std::min<uint32_t>(row.count, kMaxElementsShown);
  // The cast wraps the address at 64K: offset 1 from 0xFFFF reads 0x0000.
  auto at = [this, a](uint32_t offset) { return ReadByte(static_cast<uint16_t>(a + offset)); };

  const bool hex = m_settings.DebuggerResolveInHex;
  std::string text;
  auto join = [&text](const std::string& piece) {
    if (!text.empty()) text += ", ";
    text += piece;
  };

  switch (static_cast<SystemVariableKind>(row.kind)) {
    case SystemVariableKind::byte:
      for (uint32_t i = 0; i < n; ++i) join(FormatByte(at(i), hex));
      return text;
    case SystemVariableKind::word:
      for (uint32_t i = 0; i < n; ++i) {
        // Low byte first: 0x34 followed by 0x12 gives 0x1234.
        join(FormatWord(static_cast<uint16_t>(at(2 * i) | (at(2 * i + 1) << 8)), hex));
      }
      return text;
    // The row's count is not used here: one pointer is read, then the eight bytes at its target
    // are shown, wrapping past 0xFFFF like the other reads.
    case SystemVariableKind::pointer: {
      const uint16_t w = ReadWord(a);
      std::string bytes;
      for (uint32_t i = 0; i < 8; ++i) {
        if (i) bytes += ", ";
        bytes += FormatByte(ReadByte(static_cast<uint16_t>(w + i)), hex);
      }
      return FormatWord(w, hex) + " -> " + bytes;
    }
    case SystemVariableKind::three_bytes:
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t value = at(3 * i) | (at(3 * i + 1) << 8) | (at(3 * i + 2) << 16);
        join(FormatThreeOrFour(value, true, hex));
      }
      return text;
    case SystemVariableKind::four_bytes:
      for (uint32_t i = 0; i < n; ++i) {
        // The top byte is widened to unsigned before its shift, because a byte promotes to int and
        // 0x80 << 24 does not fit in a signed 32-bit int.
        const uint32_t value = at(4 * i) | (at(4 * i + 1) << 8) | (at(4 * i + 2) << 16) |
                               (static_cast<uint32_t>(at(4 * i + 3)) << 24);
        join(FormatThreeOrFour(value, false, hex));
      }
      return text;
    case SystemVariableKind::zx_float:
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t bytes[5] = {at(5 * i), at(5 * i + 1), at(5 * i + 2), at(5 * i + 3),
                                  at(5 * i + 4)};
        join(ZXFloatToDouble(memview(bytes, sizeof bytes)));
      }
      return text;
    case SystemVariableKind::text_ptr_80:
    case SystemVariableKind::text_ptr_76: {
      const uint8_t terminator =
          static_cast<SystemVariableKind>(row.kind) == SystemVariableKind::text_ptr_80 ? 0x80
                                                                                     : 0x76;
      const uint16_t w = ReadWord(a);
      std::vector<uint8_t> bytes;
      // The terminator is left out of the gathered bytes. The limit stops the walk when the
      // pointer leads to memory that holds no terminator, such as before the system has set it up.
      for (uint32_t i = 0; i < kMaxEditLineBytes; ++i) {
        const uint8_t value = ReadByte(static_cast<uint16_t>(w + i));
        if (value == terminator) break;
        bytes.push_back(value);
      }
      // A model without a character table still gets the address shown, with a fixed note instead
      // of the text.
      const CharacterTable* table = GetCharacterTable(static_cast<Model>(m_model));
      const std::string shown = table ? ZXBytesToText(*table, memview(bytes)) : "<not supported>";
      return FormatWord(w, hex) + " -> " + shown;
    }
  }
  // Reached only for a kind outside the enum, which gives empty text.
  return {};
}
