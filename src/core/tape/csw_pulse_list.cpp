/*
 * Packs a sequence of pulse lengths into variable-length codes and reads it back in order.
 * push_back gathers equal values in an open run, and StoreTail encodes that run into m_codes once
 * a different value arrives. Next reads the codes first and the open run last; ToVector, both
 * comparisons and the iterator all go through it.
 */
#include "core/tape/csw_pulse_list.h"

#include <ostream>

namespace {

// Writes seven bits per byte, lowest first, with the top bit set on each byte that has another
// after it: 300 becomes 0xAC, 0x02.
void PutCode(std::vector<uint8_t>& codes, uint64_t value) {
  while (value >= 0x80) {
    codes.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  codes.push_back(static_cast<uint8_t>(value));
}

// The codes are only ever written by PutCode, so a code never runs past the
// end of the bytes.
uint64_t GetCode(const std::vector<uint8_t>& codes, std::size_t& offset) {
  uint64_t value = 0;
  for (unsigned shift = 0; offset < codes.size(); shift += 7) {
    const uint8_t byte = codes[offset++];
    value |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

}  // namespace

CSWPulseList::CSWPulseList(std::initializer_list<uint32_t> values) {
  for (uint32_t v : values) push_back(v);
}

void CSWPulseList::push_back(uint32_t value) {
  if (m_tailCount != 0 && value != m_tailValue) StoreTail();
  m_tailValue = value;
  ++m_tailCount;
  ++m_count;
}

void CSWPulseList::StoreTail() {
  if (m_tailCount == 0) return;
  // Widened first, since doubling a length of 2^31 or more would lose its top bit in 32 bits.
  const uint64_t doubled = uint64_t{m_tailValue} * 2;
  if (m_tailCount == 1) {
    PutCode(m_codes, doubled);
  } else {
    // Five lengths of 100 are stored as 201 and then 3, three bytes in all.
    PutCode(m_codes, doubled + 1);
    PutCode(m_codes, m_tailCount - 2);
  }
  m_tailCount = 0;
}

void CSWPulseList::clear() {
  m_codes.clear();
  m_codes.shrink_to_fit();
  m_count = 0;
  m_tailValue = 0;
  m_tailCount = 0;
}

bool CSWPulseList::Next(Cursor& cursor, uint32_t& value) const {
  if (cursor.repeatLeft != 0) {
    --cursor.repeatLeft;
    value = cursor.value;
    return true;
  }
  if (cursor.inTail) return false;
  if (cursor.offset < m_codes.size()) {
    const uint64_t code = GetCode(m_codes, cursor.offset);
    cursor.value = static_cast<uint32_t>(code >> 1);
    // One copy is handed out by this call, so a stored count of 3 (a run of five) leaves 4.
    cursor.repeatLeft = (code & 1) != 0 ? GetCode(m_codes, cursor.offset) + 1 : 0;
    value = cursor.value;
    return true;
  }
  // Set even when the open run is empty, so a cursor that has reached the end stays there,
  // whatever is appended later.
  cursor.inTail = true;
  if (m_tailCount == 0) return false;
  cursor.value = m_tailValue;
  cursor.repeatLeft = m_tailCount - 1;
  value = cursor.value;
  return true;
}

std::vector<uint32_t> CSWPulseList::ToVector() const {
  std::vector<uint32_t> values;
  values.reserve(size());
  Cursor cursor;
  uint32_t v = 0;
  while (Next(cursor, v)) values.push_back(v);
  return values;
}

bool CSWPulseList::operator==(const CSWPulseList& other) const {
  if (m_count != other.m_count) return false;
  Cursor a;
  Cursor b;
  uint32_t x = 0;
  uint32_t y = 0;
  while (Next(a, x)) {
    if (!other.Next(b, y) || x != y) return false;
  }
  return true;
}

bool CSWPulseList::operator==(const std::vector<uint32_t>& values) const {
  if (m_count != values.size()) return false;
  Cursor cursor;
  uint32_t v = 0;
  for (uint32_t expected : values) {
    if (!Next(cursor, v) || v != expected) return false;
  }
  return true;
}

// The value is read ahead, so dereferencing only returns m_value. An iterator made at m_count, as
// end() is, reads nothing.
CSWPulseList::const_iterator::const_iterator(const CSWPulseList* list, uint64_t index)
    : m_list(list), m_index(index) {
  if (m_list && m_index < m_list->m_count) m_list->Next(m_cursor, m_value);
}

CSWPulseList::const_iterator& CSWPulseList::const_iterator::operator++() {
  ++m_index;
  if (m_list && m_index < m_list->m_count) m_list->Next(m_cursor, m_value);
  return *this;
}

void PrintTo(const CSWPulseList& list, std::ostream* out) {
  *out << "{";
  bool first = true;
  for (uint32_t v : list) {
    *out << (first ? " " : ", ") << v;
    first = false;
  }
  *out << " }";
}
