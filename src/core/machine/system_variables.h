#pragma once

// System variables: the named state of a machine's BASIC (or, on the Jupiter
// Ace, Forth) system at fixed RAM addresses. The catalogue of the debugger
// support holds the tables themselves; a machine picks up to three of them
// (its model's, the extra 128K or +3 table, the Interface 1 table) and
// formats the current value of a row from memory.

#include <array>
#include <cstdint>
#include <string_view>

// Element kind and width of a system variable.
enum class SystemVariableKind : uint32_t {
  byte = 0,          // 1 byte
  word = 1,          // 2 bytes, a number
  pointer = 2,       // 2 bytes, an address into memory
  three_bytes = 3,   // 3 bytes, least significant first
  four_bytes = 4,    // 4 bytes, least significant first
  zx_float = 5,      // 5 bytes in the machine's floating-point format
  text_ptr_80 = 6,   // 2 bytes, the address of a text ending with 0x80 (Spectrum edit line)
  text_ptr_76 = 7,   // 2 bytes, the address of a text ending with 0x76 (ZX81 edit line)
};

// One row of a system-variable table. Tables are constant arrays of rows
// ending with a row whose address is 0.
struct SystemVariable {
  std::string_view name;
  uint16_t address = 0;
  uint16_t count = 0;
  uint32_t kind = 0;  // a SystemVariableKind value
  std::string_view description;

  // Width of one element of this row's kind (1 for kind 0 and for values
  // outside the kind table).
  uint32_t GetElementSize() const;
  // Byte size of the variable: count times the element width.
  uint32_t GetSize() const;
};

// Up to three tables; unused slots are null.
using SystemVariableTables = std::array<const SystemVariable*, 3>;
