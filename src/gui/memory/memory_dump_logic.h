#pragma once

// What the memory window's dump view works out without a display: the
// tracking of bytes that changed between two paints and the ageing of
// their marks, the geometry of rows and cells, the moves of the byte
// cursor by keys, scroll bar and wheel, the cell under a click, and the
// text of a tab's status line.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/foundations/page_descriptor.h"

// Advanced once a second by the memory window's timer; the dump views
// stamp each change they see with it.
extern std::atomic<uint64_t> MemoryChangeTick;

namespace memory_dump {

// A mark lasts this many ticks of MemoryChangeTick.
inline constexpr uint64_t kChangeLifetime = 5;

// The bytes a view has drawn while tracking, and when each was last seen
// to change. Positions are packed locations (PageDescriptor::Packed), so
// the same address in two pages is two positions.
class ChangeTracker {
 public:
  // Records the value drawn at a position at a tick; a value that differs
  // from the one drawn before stamps the position with the tick. True when
  // the position carries a stamp. A position seen for the first time is
  // only recorded.
  bool See(uint32_t position, uint8_t value, uint64_t tick);
  bool IsMarked(uint32_t position) const { return m_stamps.count(position) != 0; }
  // Drops the stamps kChangeLifetime or more ticks older than now; true
  // when any went.
  bool Expire(uint64_t now);
  // Forgets the values and the stamps.
  void Clear();
  // Forgets the stamps, keeping the values.
  void ClearStamps() { m_stamps.clear(); }
  bool HasStamps() const { return !m_stamps.empty(); }
  std::size_t ValueCount() const { return m_values.size(); }

 private:
  std::unordered_map<uint32_t, uint8_t> m_values;
  std::unordered_map<uint32_t, uint64_t> m_stamps;
};

// Columns of the address: 6, or 12 with the page prefix.
inline int AddressColumns(bool fullAddress) { return fullAddress ? 12 : 6; }
// Byte cells that fit a row: each takes four characters (two digits, a
// space and the character). Zero or less when not even one fits.
int BytesPerRow(int clientWidth, int addressColumns, int charWidth);
// Whole rows that fit the height.
int VisibleRows(int clientHeight, int charHeight);

// The byte cursor: a cell on the screen below a top address.
struct Cursor {
  int column = 0;
  int row = 0;
  uint16_t top = 0;
};

// top + row * bytesPerRow + column, modulo 65536.
uint16_t CursorAddress(const Cursor& cursor, int bytesPerRow);

enum class Key { home, end, left, right, up, down, pageUp, pageDown };
// Moves the cursor's cell for a key; when the view must scroll, returns the
// new top address (the cursor's top is left for the caller to apply).
std::optional<uint16_t> MoveCursor(Cursor& cursor, Key key, int bytesPerRow, int rows);

enum class Scroll { top, bottom, lineUp, lineDown, pageUp, pageDown, thumb };
// The top address a scroll-bar event asks for; position is the thumb's.
uint16_t ScrollTarget(Scroll kind, uint16_t top, int bytesPerRow, int rows, int position);
// The top address after a wheel rotation (positive: toward lower
// addresses), rows = rotation / charHeight truncated toward zero.
uint16_t WheelTarget(uint16_t top, int bytesPerRow, int rotation, int charHeight);

// The byte cell under a click at (x, y): a click on the hexadecimal or the
// character column of a byte gives that byte; false in the address column
// and right of the character column.
bool CellAt(int x, int y, int charWidth, int charHeight, int addressColumns, int bytesPerRow,
            int& column, int& row);

// What the status line says about a location and its byte:
// "Address: " + address ("$" and four digits when hex, else decimal) +
// the page (", <romName> ROM", " (unmapped)" or ", RAM #n") + " (symbol)" +
// " = $XX (n)" + ", Breakpoint <text>". romName is used when the ROM is
// set; symbol and breakpoint when not empty.
std::string StatusText(const PageDescriptor& where, uint8_t value, bool hex, const std::string& romName,
                       const std::string& symbol, const std::string& breakpoint);

}  // namespace memory_dump
