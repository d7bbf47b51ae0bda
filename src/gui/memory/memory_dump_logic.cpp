/*
 * Arithmetic, text and change tracking for a view of a 64K address space, with no window or
 * drawing involved. Addresses are worked out in int and cut to 16 bits, so moving past either end
 * wraps round to the other. MoveCursor, ScrollTarget and WheelTarget return new top addresses for
 * the caller to apply, and ChangeTracker keeps the only state besides the tick counter.
 */
#include "memory/memory_dump_logic.h"

#include "core/foundations/formatting.h"

std::atomic<uint64_t> MemoryChangeTick{0};

namespace memory_dump {

bool ChangeTracker::See(uint32_t position, uint8_t value, uint64_t tick) {
  // An existing entry is left as it is, so the old byte is still there to compare with the new
  // one.
  const auto [at, inserted] = m_values.try_emplace(position, value);
  if (!inserted && at->second != value) {
    m_stamps[position] = tick;
    at->second = value;
  }
  return IsMarked(position);
}

bool ChangeTracker::Expire(uint64_t now) {
  bool removed = false;
  for (auto at = m_stamps.begin(); at != m_stamps.end();) {
    // The first test stops the unsigned subtraction from wrapping when a stamp is later than now.
    // A stamp of 10 stays at tick 14 and goes at tick 15.
    if (now >= at->second && now - at->second >= kChangeLifetime) {
      at = m_stamps.erase(at);
      removed = true;
    } else {
      ++at;
    }
  }
  return removed;
}

void ChangeTracker::Clear() {
  m_values.clear();
  m_stamps.clear();
}

int BytesPerRow(int clientWidth, int addressColumns, int charWidth) {
  if (charWidth <= 0) return 0;
  // With 800 pixels, 6 address columns and 8-pixel characters this is (800 - 48) / 32, so 23
  // bytes.
  return (clientWidth - addressColumns * charWidth) / (4 * charWidth);
}

int VisibleRows(int clientHeight, int charHeight) {
  if (charHeight <= 0 || clientHeight <= 0) return 0;
  return clientHeight / charHeight;
}

uint16_t CursorAddress(const Cursor& cursor, int bytesPerRow) {
  return static_cast<uint16_t>(cursor.top + cursor.row * bytesPerRow + cursor.column);
}

std::optional<uint16_t> MoveCursor(Cursor& c, Key key, int b, int r) {
  // From top 0 with 16 bytes a row, up wraps to 65520.
  const auto up = static_cast<uint16_t>(c.top - b);
  const auto down = static_cast<uint16_t>(c.top + b);
  switch (key) {
    case Key::home:
      c.column = 0;
      c.row = 0;
      return std::nullopt;
    case Key::end:
      c.column = b > 0 ? b - 1 : 0;
      c.row = r > 0 ? r - 1 : 0;
      return std::nullopt;
    case Key::left:
      // Left from the first column goes to the end of the row above; on the top row the cell stays
      // in row 0 and the view scrolls instead.
      if (--c.column >= 0) return std::nullopt;
      c.column = b > 0 ? b - 1 : 0;
      if (--c.row >= 0) return std::nullopt;
      c.row = 0;
      return up;
    case Key::right:
      if (++c.column < b) return std::nullopt;
      c.column = 0;
      if (r == 0 || ++c.row < r) return std::nullopt;
      c.row = r - 1;
      return down;
    case Key::up:
      if (--c.row >= 0) return std::nullopt;
      c.row = 0;
      return up;
    case Key::down:
      if (r == 0 || ++c.row < r) return std::nullopt;
      c.row = r - 1;
      return down;
    case Key::pageUp: return static_cast<uint16_t>(c.top - r * b);
    case Key::pageDown: return static_cast<uint16_t>(c.top + r * b);
  }
  return std::nullopt;
}

uint16_t ScrollTarget(Scroll kind, uint16_t top, int b, int r, int position) {
  switch (kind) {
    case Scroll::top: return 0;
    // The last row of memory becomes the top one, 65520 for 16 bytes a row; the rows below it
    // continue from address 0.
    case Scroll::bottom: return static_cast<uint16_t>(65536 - b);
    case Scroll::lineUp: return static_cast<uint16_t>(top - b);
    case Scroll::lineDown: return static_cast<uint16_t>(top + b);
    case Scroll::pageUp: return static_cast<uint16_t>(top - b * r);
    case Scroll::pageDown: return static_cast<uint16_t>(top + b * r);
    case Scroll::thumb: return static_cast<uint16_t>(position);
  }
  return top;
}

uint16_t WheelTarget(uint16_t top, int bytesPerRow, int rotation, int charHeight) {
  if (charHeight <= 0) return top;
  // A rotation of 120 with 16-pixel characters is 7 rows, so 16 bytes a row lower the top by 112.
  // A rotation smaller than the character height moves nothing.
  return static_cast<uint16_t>(top - bytesPerRow * (rotation / charHeight));
}

bool CellAt(int x, int y, int charWidth, int charHeight, int addressColumns, int bytesPerRow, int& column,
            int& row) {
  if (charWidth <= 0 || charHeight <= 0 || x < 0 || y < 0) return false;
  const int c = x / charWidth - addressColumns;
  if (c < 0) return false;
  // With 16 bytes a row, character 7 is in the hexadecimal part and gives byte 7 / 3 = 2;
  // character 50 is past its 48 and gives byte 2 as well.
  const int byte = c < 3 * bytesPerRow ? c / 3 : c - 3 * bytesPerRow;
  if (byte >= bytesPerRow) return false;
  column = byte;
  row = y / charHeight;
  return true;
}

std::string StatusText(const PageDescriptor& where, uint8_t value, bool hex, const std::string& romName,
                       const std::string& symbol, const std::string& breakpoint) {
  std::string text = "Address: ";
  text += hex ? utils::HexWord(where.address) : std::to_string(where.address);
  if (where.IsROMSet()) {
    text += ", " + romName + " ROM";
  } else if (!where.IsRAMPageSet()) {
    text += " (unmapped)";
  } else {
    text += ", RAM #" + std::to_string(static_cast<int>(where.ramPage));
  }
  if (!symbol.empty()) text += " (" + symbol + ")";
  text += " = " + utils::HexByte(value) + " (" + std::to_string(value) + ")";
  if (!breakpoint.empty()) text += ", Breakpoint " + breakpoint;
  return text;
}

}  // namespace memory_dump
