#pragma once

// DebuggerMemoryPageDump: the custom-drawn dump that fills a memory tab.
// Rows of an address, the bytes in hexadecimal and the bytes as
// characters, over the whole 64 KB as the current memory map shows it or
// as one chosen ROM or RAM page shows it. Bytes that changed since they
// were last drawn (while tracking), bytes with a symbol and bytes with a
// breakpoint are coloured; a byte cursor moves with the keys and clicks;
// the context menu (while paused) zeroes, increments, decrements or pokes
// the cursor's byte and sets or clears a breakpoint on it. The view tells
// its tab where the cursor is (command 16498) and is the window the find
// dialog searches from.
//
// What it shows of the machine is read in one job on the host's thread (a
// paint reads the screenful into a Screen record and draws that); without
// a machine the view draws nothing and its commands do nothing.

#include <array>
#include <cstdint>
#include <vector>

#include <wx/font.h>
#include <wx/string.h>
#include <wx/window.h>

#include "core/foundations/page_descriptor.h"
#include "core/machine/observer.h"
#include "debugger/find_replace_host.h"
#include "memory/memory_dump_logic.h"
#include "host_access.h"

class DebuggerMemory;
class DebuggerMemoryPage;
class Machine;
class MachineHost;
struct CharacterTable;
class wxDC;

class DebuggerMemoryPageDump : public wxWindow, public IObserver, public IFindReplaceHost {
 public:
  enum : int {
    kIdForgetChanges = 16497,
    kIdCursorMoved = 16498,  // posted to the tab, the packed cursor in the client data
    kIdBreakpointsChanged = 16501,
    kIdClearBreakpoint = 16506,
    kIdBreakOnExecute = 16507,
    kIdBreakOnRead = 16508,
    kIdBreakOnWrite = 16509,
    kIdBreakOnReadWrite = 16510,
    kIdZero = 16511,
    kIdIncrement = 16512,
    kIdDecrement = 16513,
    kIdPoke = 16514,
  };

  // A child of the tab (which receives the cursor reports), starting with
  // the start address on the top row.
  DebuggerMemoryPageDump(DebuggerMemoryPage* page, HostHandle host, int tab, uint16_t start);
  ~DebuggerMemoryPageDump() override;

  void Notify(int code, int value) override;

  // ---- IFindReplaceHost ------------------------------------------------------
  wxWindow* GetWindow() override { return this; }
  // The cursor's location with the pages that hold its byte.
  PageDescriptor GetCursorAddress() override;
  int GetSettingsTab() override { return m_tab; }
  // Makes the location's address the top address (its pages are not used).
  void SetCursorAddress(const PageDescriptor& where) override { SetTopAddress(where.address); }

  // ---- Position ----------------------------------------------------------------
  // Scrolls to the address, moves the scroll bar and the caret, reports.
  void SetTopAddress(uint16_t address);
  // Makes the address the top one (and the tab's saved address), repaints
  // and reports; scroll bar and caret stay.
  void ScrollToAddress(uint16_t address);
  // Posts the cursor's packed location (pages as selected) to the tab.
  void ReportCursor();
  uint16_t GetTopAddress() const { return m_cursor.top; }
  const memory_dump::Cursor& GetCursor() const { return m_cursor; }
  // The cursor's address with the page selection, pages not resolved.
  PageDescriptor GetCursorLocation() const;

  // ---- Pages: RAM page 255 and ROM 255 show the current memory map ------------
  void SetViewedRamPage(RAMPage page) { m_ramPage = page; }
  void SetViewedRom(ROMType rom) { m_rom = rom; }
  RAMPage GetViewedRamPage() const { return m_ramPage; }
  ROMType GetViewedRom() const { return m_rom; }

  // ---- Change tracking ------------------------------------------------------------
  // Forgets the values drawn and the marks.
  void ClearChangeTracking() { m_tracker.Clear(); }
  // Forgets the marks only.
  void ClearChangedBytes() { m_tracker.ClearStamps(); }
  bool HasChangeStamps() const { return m_tracker.HasStamps(); }
  // Drops marks that are old at tick now; true when any went.
  bool ExpireChanges(uint64_t now) { return m_tracker.Expire(now); }
  bool IsMarkedChanged(const PageDescriptor& where) const {
    return m_tracker.IsMarked(where.Packed());
  }

  // ---- Edits at the cursor (jobs) -------------------------------------------
  // Opens "Poke Memory" at the cursor.
  void PokeAtCursor();
  // Type 1, 2, 3 or 16 sets or changes the cursor byte's breakpoint; 0
  // removes it.
  void SetBreakpointAtCursor(uint32_t type);

  // ---- Drawing -----------------------------------------------------------------------
  // What the paint handler draws, into any drawing context of that size.
  void Draw(wxDC& dc, int width, int height);
  int GetCharWidth() const { return m_charWidth; }
  int GetCharHeight() const { return m_charHeight; }
  int GetBytesPerRow() const { return m_bytesPerRow; }
  int GetVisibleRows() const { return m_rows; }
  int GetAddressColumns() const { return m_addressColumns; }
  // Where the hexadecimal digits of a cell start, in pixels.
  wxPoint HexCellPosition(int column, int row) const;
  uint64_t GetPaintCount() const { return m_paintCount; }

  // One byte of a paint as the host's thread read it.
  struct Cell {
    PageDescriptor where;  // with the pages that hold it
    uint8_t value = 0;
    bool symbol = false;
    // The first breakpoint of the byte's pages, if any: what colours it.
    bool breakpoint = false;
    bool breakpointEnabled = false;
    bool breakpointHidden = false;
    uint32_t breakpointType = 0;
  };
  // A screenful: the rows' first bytes (the address column) and the cells,
  // row by row.
  struct Screen {
    bool machine = false;
    bool paused = false;
    int32_t model = 0;
    std::vector<PageDescriptor> rowStarts;
    std::vector<Cell> cells;
  };

 private:
  friend class DebuggerMemory;

  // The job of a paint: `rows` rows of the bytes per row from the top.
  Screen ReadScreen(int rows) const;

  // The find, replace and write dialog (mode 0, 1 or 2) on this view.
  void OpenFind(int mode);

  void UpdateGeometry(int width, int height);
  void PlaceCaret();
  // The cursor moved on the screen: redraw the caret and report.
  void CursorMoved();
  // Applies the byte the edit makes of the cursor's byte, then tells the
  // tab and every observer.
  void EditAtCursor(int mode);
  void NotifyMemoryEdited();
  const std::array<wxString, 256>* CharacterStrings(const CharacterTable* table);

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenu(wxCommandEvent& event);

  HostHandle m_host;
  DebuggerMemoryPage* m_page;
  wxFont m_font;
  memory_dump::Cursor m_cursor;
  int m_charHeight = 1;
  int m_charWidth = 1;
  int m_tab;
  int m_bytesPerRow = 0;
  int m_rows = 0;
  RAMPage m_ramPage = RAMPage::any;
  ROMType m_rom = ROMType::any;
  memory_dump::ChangeTracker m_tracker;
  int m_addressColumns = 6;
  uint64_t m_paintCount = 0;
  bool m_observing = false;
  const CharacterTable* m_charTable = nullptr;
  std::array<wxString, 256> m_charStrings;
};
