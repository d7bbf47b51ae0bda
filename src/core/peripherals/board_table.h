#pragma once

// The rows of a board family's constant table (the AY boards, the port
// speech boards), looked up by peripheral id. A family's template takes its
// row at compile time through Row, so an id the table does not hold does not
// compile, and the row's masks and values become the immediates of the port
// tests; a maker asks Holds at run time.

#include <cstddef>

#include "core/machine/peripheral.h"

namespace board_table {

// The index of the row of `id`; the table's size when no row has it.
template <class Entry, std::size_t N>
constexpr std::size_t IndexOf(const Entry (&table)[N], PeripheralId id) {
  std::size_t i = 0;
  while (i < N && table[i].id != id) ++i;
  return i;
}

// Whether a row has the id.
template <class Entry, std::size_t N>
constexpr bool Holds(const Entry (&table)[N], PeripheralId id) {
  return IndexOf(table, id) < N;
}

// The row of an id the table holds.
template <const auto& table, PeripheralId id>
constexpr const auto& Row() {
  static_assert(Holds(table, id), "a peripheral id of the table");
  return table[IndexOf(table, id)];
}

}  // namespace board_table
