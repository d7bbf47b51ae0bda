#pragma once

// What the debugger's disassembly view knows and does, without a display:
// the locations it shows (a top row, a cursor row, a page selection and a
// pending target), the rows one paint produces from emulated memory, the
// backward step that finds the instruction before the top row, the keys'
// and the scroll bar's moves, the commands on the caret's row and the
// navigation history of jumps.
//
// The model reads the host's machine, symbols and breakpoints directly, so
// every call that touches the host takes the host's token (HostAccess): it
// runs on the host's thread (the view's jobs) and is handed the host there;
// the model keeps no way to it of its own. What is seen on the screen goes
// through a Display, which the wx control implements: it moves the caret,
// repaints and sets the scroll bar. Rows are handed to a RowSink while they
// are produced, so a paint draws each row as the model decides it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/devtools/disassembler_wrapper.h"
#include "core/foundations/page_descriptor.h"

class HostAccess;
class MachineHost;
class Machine;
class SymbolCollection;
struct Breakpoint;

namespace disasm_view {

// The location that marks a blank row and a target that is not set:
// address 0, RAM page 0 and ROM 0, which no location of real memory is.
inline constexpr PageDescriptor kEmptyLocation{0, RAMPage::page_0, ROMType::zx_48k};
inline bool IsEmpty(const PageDescriptor& where) { return where == kEmptyLocation; }

// The history keeps at most this many locations.
inline constexpr std::size_t kMaxHistory = 16;
// Moves closer than this many bytes within one page are not recorded.
inline constexpr int kHistoryMinDistance = 22;
// Menu ids of the history entries, newest first.
inline constexpr int kFirstHistoryMenuId = 16646;
inline constexpr int kLastHistoryMenuId = 16661;
// Key of the memory-tab settings that keep the view's find texts.
inline constexpr int kDisassemblySearchTab = 99;

// Whether a move from `from` to `to` goes into the history: another page,
// or at least kHistoryMinDistance bytes apart (16-bit addresses, no wrap).
bool IsHistoryWorthy(const PageDescriptor& from, const PageDescriptor& to);

// The first number-like token of a text, searched up to the first ";": a
// "$" with one to four hexadecimal digits, or a decimal digit that starts
// the text or follows a non-letter, with the hexadecimal digits after it
// and an optional "h" or "H". False when there is none.
bool FindNumberToken(const std::string& text, std::size_t& start, std::size_t& length);
// Reads an operand link's text: "$" hexadecimal, a number with "h"
// hexadecimal, other numbers decimal; a name through the symbols. The low
// 16 bits; false for an empty text, an unreadable number or an unknown name.
bool ResolveLinkText(SymbolCollection* symbols, const std::string& text, uint16_t& address);
// The position of the first word of a listing line (after the first, and
// before any ";") that the symbols resolve; -1 when none.
int FindListingLink(SymbolCollection& symbols, const std::string& text, int& length);

// One row as a paint produces it.
struct DisassemblyRow {
  enum class Kind { label, instruction, blank };
  Kind kind = Kind::instruction;
  int y = 0;                  // top of the row, pixels
  PageDescriptor location = kEmptyLocation;
  std::string text;           // label name with ":", or the row's text
  std::string addressText;    // instruction rows: the address column
  std::string opcodeText;     // the instruction's bytes when shown, else empty
  std::string timeText;       // "(T)" in its own column, or empty
  std::string comment;        // drawn in red after the text; may be empty
  int linkStart = -1;         // link in `text`: -1 search for one
  int linkLength = 0;
  bool pcRow = false;         // the Z80's PC is here (paused only)
  const Breakpoint* breakpoint = nullptr;  // marker; valid while the host is held
};

// Receives the rows of a paint, top to bottom, while the host is held.
class RowSink {
 public:
  virtual void DrawRow(const DisassemblyRow& row) = 0;

 protected:
  ~RowSink() = default;
};

// What the model asks of the control that shows it.
class Display {
 public:
  // Puts the caret on the row at y (x = the row height) and shows it.
  virtual void MoveCaret(int y) = 0;
  virtual void HideCaret() = 0;
  // Invalidates the whole view; a paint follows.
  virtual void Repaint() = 0;
  // The vertical scroll bar's position (an address).
  virtual void SetScrollPosition(int position) = 0;
  // The hover state for the last mouse position, after a paused paint.
  virtual void UpdateHover() {}

 protected:
  ~Display() = default;
};

// The columns of a row, in pixels and characters.
struct RowGeometry {
  int opcodeColumn = 80;  // 120 with the full address
  int nextColumn = 80;    // after the opcode bytes when shown
  bool reserveTimeColumn = true;
};
RowGeometry ComputeRowGeometry(int charWidth);

class DisassemblyModel {
 public:
  // A missing display (tests) is allowed: nothing is shown then. Made on the
  // host's thread (a job of the view).
  DisassemblyModel(HostAccess& access, Display* display, uint32_t packedStart);
  ~DisassemblyModel();
  DisassemblyModel(const DisassemblyModel&) = delete;
  DisassemblyModel& operator=(const DisassemblyModel&) = delete;

  // ---- Geometry --------------------------------------------------------------
  void SetLineHeight(int height) { m_lineHeight = height > 0 ? height : 1; }
  int GetLineHeight() const { return m_lineHeight; }
  void SetClientHeight(int height) { m_clientHeight = height; }
  int GetClientHeight() const { return m_clientHeight; }

  // ---- Locations ---------------------------------------------------------------
  // The location with the view's page selection, as the machine maps it
  // (unchanged without a machine).
  PageDescriptor Normalise(HostAccess& access, PageDescriptor where) const;
  // Show location: top and target at it, selections as mapped.
  void ShowLocation(const PageDescriptor& where);
  void GoToAddress(HostAccess& access, const PageDescriptor& target, bool record, bool keepSelection);
  void SelectRom(HostAccess& access, uint8_t rom);
  void SelectRamPage(HostAccess& access, uint8_t page);
  // Puts the caret on the row at y; a new cursor is announced.
  void SetCaretRow(HostAccess& access, int y);
  // The caret moves without any announcement.
  void MoveCaret(int y);
  // The location of the caret's row or of the nearest instruction row
  // above it; false when there is none.
  bool GetCaretLocation(PageDescriptor& out) const;
  // The backward step: the instruction that precedes the top row becomes
  // the top and the cursor.
  void ScrollUpOneRow(HostAccess& access);
  // n rows down (n > 0) or up (n < 0); then repaint.
  void ScrollRows(HostAccess& access, int n);

  // ---- A paint -----------------------------------------------------------------
  // Produces the rows (handing each to the sink, which may be null) and
  // ends the paint. Returns whether the caret was placed.
  bool Paint(HostAccess& access, RowSink* sink);

  // ---- Keys and the scroll bar ---------------------------------------------------
  bool IsCursorInView() const;
  void BringCursorIntoView();
  void KeyHome(HostAccess& access);
  void KeyEnd(HostAccess& access);
  void KeyUp(HostAccess& access);
  void KeyDown(HostAccess& access);
  void KeyPageUp();
  void KeyPageDown();
  enum class Scroll { lineUp, lineDown, pageUp, pageDown, top, bottom, thumb };
  void OnScroll(HostAccess& access, Scroll kind, int position);
  // A click (or the caret part of a double click) at y: caret on that row
  // and a history entry when the move is far enough.
  void ClickRow(HostAccess& access, int y);

  // ---- Row commands ------------------------------------------------------------
  enum class NextInstruction { none, set, otherPage };
  NextInstruction SetNextInstruction(HostAccess& access);
  // The first breakpoint of the machine's list with the op-code bit at the
  // location (its pages, or any page); null when none. The breakpoint is
  // the host's: it is read within the same job.
  const Breakpoint* FindMatchingBreakpoint(HostAccess& access, const PageDescriptor& where) const;
  void ToggleBreakpoint(HostAccess& access);
  void SetBranchBreakpoint(HostAccess& access, bool taken);

  // ---- Navigation history ----------------------------------------------------------
  void PushHistory(HostAccess& access, const PageDescriptor& from, const PageDescriptor& to);
  void NavigateBack(HostAccess& access);
  void NavigateForward(HostAccess& access);
  void NavigateToEntry(HostAccess& access, int menuId);
  void ClearNavigation();
  // 0 when empty, else bit 0: a previous entry, bit 1: a next entry.
  int32_t GetNavigationState() const;
  struct HistoryItem {
    std::string label;
    int menuId = 0;
    bool checked = false;
  };
  // The history menu's items, newest first.
  std::vector<HistoryItem> GetHistoryMenuItems(HostAccess& access);

  // ---- Read-outs ---------------------------------------------------------------------
  std::vector<PageDescriptor> GetVisibleLocations() const;
  std::string GetVisibleText(HostAccess& access) const;
  // The six lines of the peek tip for an operand link's text; false when
  // the text does not resolve.
  bool BuildPeekText(HostAccess& access, const std::string& linkText, std::string& out);
  // Index in GetRows() of the PC row of the last paint; -1 when none.
  int GetPcRow() const { return m_pcRow; }

  // ---- State ---------------------------------------------------------------------------
  const PageDescriptor& GetTop() const { return m_top; }
  const PageDescriptor& GetCursor() const { return m_cursor; }
  const PageDescriptor& GetTarget() const { return m_target; }
  uint8_t GetRomSelection() const { return m_romSelection; }
  uint8_t GetRamSelection() const { return m_ramSelection; }
  const std::vector<PageDescriptor>& GetRows() const { return m_rows; }
  const std::vector<PageDescriptor>& GetHistory() const { return m_navHistory; }
  std::size_t GetHistoryIndex() const { return m_navIndex; }
  int GetCaretY() const { return m_caretY; }
  bool IsLayoutChanged() const { return m_layoutChanged; }
  uint16_t GetFirstRowLength() const { return m_firstRowLength; }
  uint16_t GetLastRowAddress() const { return m_lastRowAddress; }

  // Direct setters for the control and for tests.
  void SetTop(const PageDescriptor& top) { m_top = top; }
  void SetCaretRequest(int y) { m_caretRequestY = y; }
  void MarkLayoutChanged() { m_layoutChanged = true; }

  // Decodes one instruction at a location through a wrapper of the host (on
  // its thread): its length (1 on an error) and, when text is wanted, the
  // texts in the wrapper.
  static int Decode(DisassemblerWrapper& wrapper, const PageDescriptor& where, bool text);

 private:
  // The helpers below run within the public calls, on the host's thread.
  bool ShowsSymbols(HostAccess& access) const;
  // Whether the row of the last paint holds an instruction other than the
  // cursor's.
  bool HoldsAnotherInstruction(std::size_t index) const;
  // Row search: caret on the row of the location when it is on the screen.
  bool FindOnScreen(HostAccess& access, const PageDescriptor& where);
  void SelectPage(HostAccess& access, bool rom, uint8_t value);
  void NotifyLine(HostAccess& access, const PageDescriptor& where);
  void NotifyNavigation(HostAccess& access);
  void LogHistory() const;
  void RepaintNow();
  int SubstituteSymbol(HostAccess& access, SymbolCollection& symbols, std::string& text, int& length) const;
  bool IsPcRow(const Machine& machine, const PageDescriptor& where) const;
  const Breakpoint* FindMarkerBreakpoint(const Machine& machine,
                                         const PageDescriptor& where) const;
  void EndPaint(HostAccess& access, bool caretPlaced);

  Display* m_display;
  mutable DisassemblerWrapper m_disassembler;
  bool m_resolveInHex = false;
  bool m_layoutChanged = true;
  PageDescriptor m_target = kEmptyLocation;
  int m_caretRequestY = -1;
  int m_caretY = 0;
  int m_lineHeight = 1;
  int m_clientHeight = 0;
  std::vector<PageDescriptor> m_rows;
  PageDescriptor m_top;
  PageDescriptor m_cursor;
  uint8_t m_ramSelection = 255;
  uint8_t m_romSelection = 255;
  std::size_t m_navIndex = 0;
  std::vector<PageDescriptor> m_navHistory;
  uint16_t m_firstRowLength = 0;
  uint16_t m_firstRowAddress = 0;
  uint16_t m_lastRowAddress = 0;
  int m_pcRow = -1;
};

}  // namespace disasm_view
