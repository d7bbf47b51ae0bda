// The memory dump's display-free logic: marks of changed bytes and their
// expiry, the cursor's moves by keys, scroll bar and wheel, the cell under
// a click, and the status line's text.

#include <gtest/gtest.h>

#include "memory/memory_dump_logic.h"

namespace {

using namespace memory_dump;

uint32_t At(uint16_t address, RAMPage page) { return PageDescriptor{address, page, ROMType::any}.Packed(); }

TEST(MemoryChangeTracker, MarksChangesAndExpiresThemAfterFiveTicks) {
  ChangeTracker tracker;
  const uint32_t a = At(0x8000, RAMPage::page_2);
  // First sight only records; the same value again is no change.
  EXPECT_FALSE(tracker.See(a, 1, 10));
  EXPECT_FALSE(tracker.See(a, 1, 11));
  EXPECT_FALSE(tracker.HasStamps());
  // A new value is stamped with the tick and stays marked while unchanged.
  EXPECT_TRUE(tracker.See(a, 2, 12));
  EXPECT_TRUE(tracker.See(a, 2, 13));
  EXPECT_FALSE(tracker.Expire(16));  // four ticks old
  EXPECT_TRUE(tracker.IsMarked(a));
  EXPECT_TRUE(tracker.Expire(17));  // five
  EXPECT_FALSE(tracker.IsMarked(a));
  EXPECT_FALSE(tracker.Expire(30));

  // A second change restarts the mark's age.
  EXPECT_TRUE(tracker.See(a, 3, 20));
  EXPECT_TRUE(tracker.See(a, 4, 23));
  EXPECT_FALSE(tracker.Expire(27));
  EXPECT_TRUE(tracker.Expire(28));
}

TEST(MemoryChangeTracker, PagesArePositionsOfTheirOwnAndClearingKeepsOrForgetsValues) {
  ChangeTracker tracker;
  const uint32_t page0 = At(0xC000, RAMPage::page_0);
  const uint32_t page7 = At(0xC000, RAMPage::page_7);
  tracker.See(page0, 1, 1);
  EXPECT_FALSE(tracker.See(page7, 2, 1));  // another page: first sight
  EXPECT_TRUE(tracker.See(page0, 3, 2));
  EXPECT_FALSE(tracker.IsMarked(page7));

  // Forgetting the marks keeps the values: an unchanged byte stays clean.
  tracker.ClearStamps();
  EXPECT_FALSE(tracker.See(page0, 3, 3));
  EXPECT_TRUE(tracker.See(page0, 4, 3));
  // Forgetting everything makes every byte new again.
  tracker.Clear();
  EXPECT_EQ(tracker.ValueCount(), 0u);
  EXPECT_FALSE(tracker.See(page0, 9, 4));
}

TEST(MemoryDumpGeometry, RowsCellsAndAddressesWrap) {
  // 6 address columns, 8 pixels a character: 16 bytes need 6*8 + 64*8.
  EXPECT_EQ(BytesPerRow(560, 6, 8), 16);
  EXPECT_EQ(BytesPerRow(559, 6, 8), 15);
  EXPECT_LE(BytesPerRow(40, 6, 8), 0);
  EXPECT_EQ(VisibleRows(100, 15), 6);
  EXPECT_EQ(CursorAddress(Cursor{7, 1, 65528}, 16), 15);  // 65528 + 16 + 7, wrapped

  struct Click {
    int x;
    bool hit;
    int column;
  };
  // Character width 8, 6 address columns, 16 bytes: hex from x 48, the
  // characters from x (6 + 48) * 8 = 432.
  const Click clicks[] = {{47, false, 0}, {48, true, 0}, {48 + 3 * 8 * 5 + 8, true, 5},
                          {432 + 5 * 8 + 3, true, 5}, {432 + 16 * 8, false, 0}};
  for (const Click& click : clicks) {
    int column = -1;
    int row = -1;
    EXPECT_EQ(CellAt(click.x, 31, 8, 15, 6, 16, column, row), click.hit) << click.x;
    if (click.hit) {
      EXPECT_EQ(column, click.column) << click.x;
      EXPECT_EQ(row, 2);
    }
  }
}

TEST(MemoryDumpCursor, KeysMoveTheCellAndScrollAtTheEdges) {
  struct Case {
    Key key;
    Cursor before;
    int column, row;
    std::optional<uint16_t> top;
  };
  constexpr int B = 16;
  constexpr int R = 10;
  const Case cases[] = {
      {Key::home, {5, 4, 100}, 0, 0, std::nullopt},
      {Key::end, {0, 0, 100}, B - 1, R - 1, std::nullopt},
      {Key::left, {3, 2, 100}, 2, 2, std::nullopt},
      {Key::left, {0, 2, 100}, B - 1, 1, std::nullopt},
      {Key::left, {0, 0, 0}, B - 1, 0, uint16_t(65536 - B)},
      {Key::right, {B - 1, 2, 100}, 0, 3, std::nullopt},
      {Key::right, {B - 1, R - 1, 100}, 0, R - 1, uint16_t(100 + B)},
      {Key::up, {4, 0, 100}, 4, 0, uint16_t(100 - B)},
      {Key::down, {4, R - 1, 65530}, 4, R - 1, uint16_t(65530 + B)},
      {Key::pageUp, {4, 3, 100}, 4, 3, uint16_t(100 - R * B)},
      {Key::pageDown, {4, 3, 100}, 4, 3, uint16_t(100 + R * B)},
  };
  for (const Case& c : cases) {
    Cursor cursor = c.before;
    EXPECT_EQ(MoveCursor(cursor, c.key, B, R), c.top) << static_cast<int>(c.key);
    EXPECT_EQ(cursor.column, c.column) << static_cast<int>(c.key);
    EXPECT_EQ(cursor.row, c.row) << static_cast<int>(c.key);
  }
  // No visible row: Right and Down never leave row 0 nor scroll.
  Cursor cursor{B - 1, 0, 0};
  EXPECT_EQ(MoveCursor(cursor, Key::right, B, 0), std::nullopt);
  EXPECT_EQ(cursor.row, 0);
  EXPECT_EQ(MoveCursor(cursor, Key::down, B, 0), std::nullopt);
}

TEST(MemoryDumpCursor, ScrollBarAndWheelTargets) {
  EXPECT_EQ(ScrollTarget(Scroll::lineUp, 0, 16, 10, 0), 65520);
  EXPECT_EQ(ScrollTarget(Scroll::lineDown, 65520, 16, 10, 0), 0);
  EXPECT_EQ(ScrollTarget(Scroll::pageUp, 100, 16, 10, 0), static_cast<uint16_t>(100 - 160));
  EXPECT_EQ(ScrollTarget(Scroll::pageDown, 100, 16, 10, 0), 260);
  EXPECT_EQ(ScrollTarget(Scroll::top, 100, 16, 10, 0), 0);
  EXPECT_EQ(ScrollTarget(Scroll::bottom, 100, 16, 10, 0), 65520);
  EXPECT_EQ(ScrollTarget(Scroll::thumb, 100, 16, 10, 0xC000), 0xC000);
  // One notch of 120 with 15-pixel rows is 8 rows; away from the user
  // (positive) goes toward lower addresses; a part row does not count.
  EXPECT_EQ(WheelTarget(0x8000, 16, 120, 15), 0x8000 - 128);
  EXPECT_EQ(WheelTarget(0x8000, 16, -120, 15), 0x8000 + 128);
  EXPECT_EQ(WheelTarget(0x8000, 16, 14, 15), 0x8000);
  EXPECT_EQ(WheelTarget(0, 16, 15, 15), 65520);
}

TEST(MemoryDumpStatus, TextNamesAddressPageSymbolByteAndBreakpoint) {
  EXPECT_EQ(StatusText(PageDescriptor{16384, RAMPage::page_5, ROMType::any}, 0, false, "", "", ""),
            "Address: 16384, RAM #5 = $00 (0)");
  EXPECT_EQ(StatusText(PageDescriptor{0x38, RAMPage::any, ROMType::zx_48k}, 0xF5, true, "48K", "MASK_INT",
                       "[1] Op-code Read"),
            "Address: $0038, 48K ROM (MASK_INT) = $F5 (245), Breakpoint [1] Op-code Read");
  EXPECT_EQ(StatusText(PageDescriptor{0x2000}, 255, true, "", "", ""), "Address: $2000 (unmapped) = $FF (255)");
}

}  // namespace
