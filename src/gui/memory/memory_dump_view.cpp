// The memory tab's dump: drawing, scrolling, the cursor, the context menu
// and the edits it offers.

#include "memory/memory_dump_view.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include "core/basic/character_table.h"
#include "core/database/config.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "debugger/assembler_memory_dlg.h"
#include "host_lock.h"
#include "memory/memory_find_dlg.h"
#include "memory/memory_page.h"
#include "memory/theme_palette.h"
#include "widgets.h"

namespace {

// Stands in for the breakpoint's own highlight colour when the breakpoint is disabled.
const wxColour kDisabledBreakpointGrey(192, 192, 192);
constexpr char kDigits[] = "0123456789ABCDEF";

// Printable ASCII as itself, every other byte as ".".
const std::array<wxString, 256>& AsciiStrings() {
  // Built on the first call and shared by the later ones, so a paint does not create 256 strings.
  static const std::array<wxString, 256> strings = [] {
    std::array<wxString, 256> s;
    for (int b = 0; b < 256; ++b) s[b] = b >= 32 && b <= 126 ? wxString(static_cast<char>(b)) : wxString(".");
    return s;
  }();
  return strings;
}

// Both pages have to be equal, or both have to be `any`. A breakpoint with only one of them set to
// `any` gets no wildcard treatment and matches only a location with the same pair.
bool SamePages(const Breakpoint& breakpoint, const PageDescriptor& where) {
  return (breakpoint.ramPage == where.ramPage && breakpoint.rom == where.rom) ||
         (breakpoint.ramPage == RAMPage::any && breakpoint.rom == ROMType::any);
}

}  // namespace

DebuggerMemoryPageDump::DebuggerMemoryPageDump(DebuggerMemoryPage* page, HostHandle host, int tab,
                                               uint16_t start)
    : m_host(host), m_page(page), m_tab(tab) {
  // The wxAutoBufferedPaintDC in OnPaint needs this style. It also stops the background from being
  // erased before a paint, which Draw makes up for by filling the whole area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // wxWANTS_CHARS lets the arrow keys reach OnKeyDown where the platform would otherwise use them
  // to move between controls.
  Create(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxVSCROLL, "panel");
  GetFixedWidthFont(m_font);
  SetFont(m_font);
  {
    wxClientDC dc(this);
    dc.SetFont(m_font);
    // At least 1, because Draw divides by the character height to count its rows.
    m_charHeight = std::max(1, dc.GetCharHeight());
    m_charWidth = std::max(1, dc.GetCharWidth());
  }
  // One scroll position per address, so a thumb position can be used directly as the top address.
  SetScrollbar(wxVERTICAL, 0, 0, 65536);
  SetScrollPos(wxVERTICAL, start);
  m_cursor.top = start;
  m_addressColumns = memory_dump::AddressColumns(Config::Get().DebuggerShowFullAddress);
  const wxSize size = GetClientSize();
  UpdateGeometry(size.x, size.y);
  ReportCursor();

  Bind(wxEVT_PAINT, &DebuggerMemoryPageDump::OnPaint, this);
  Bind(wxEVT_SIZE, &DebuggerMemoryPageDump::OnSize, this);
  for (const auto& type :
       {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
        wxEVT_SCROLLWIN_THUMBRELEASE}) {
    Bind(type, &DebuggerMemoryPageDump::OnScroll, this);
  }
  for (const auto& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
        wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
        wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW,
        wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY}) {
    Bind(type, &DebuggerMemoryPageDump::OnMouse, this);
  }
  Bind(wxEVT_KEY_DOWN, &DebuggerMemoryPageDump::OnKeyDown, this);
  Bind(wxEVT_CONTEXT_MENU, &DebuggerMemoryPageDump::OnContextMenu, this);
  Bind(wxEVT_MENU, &DebuggerMemoryPageDump::OnMenu, this, kIdForgetChanges);
  Bind(wxEVT_MENU, &DebuggerMemoryPageDump::OnMenu, this, kIdBreakpointsChanged);
  // This binds a range of ids, from kIdClearBreakpoint up to kIdPoke. A new context menu command
  // must have an id between these two, or a Bind of its own, to reach OnMenu.
  Bind(wxEVT_MENU, &DebuggerMemoryPageDump::OnMenu, this, kIdClearBreakpoint, kIdPoke);

  // Registered last, when the window exists and its handlers are bound, so that a notification
  // finds something to handle it. The flag tells the destructor that there is a registration to
  // undo.
  m_host->AddObserver(this);
  m_observing = true;
}

DebuggerMemoryPageDump::~DebuggerMemoryPageDump() {
  // The host must not keep a pointer to this view once it is gone, or its next notification would
  // reach a destroyed object.
  if (m_observing) m_host->RemoveObserver(this);
}

// Does no work on the view itself. The host's event becomes a menu command queued to this window,
// and OnMenu handles it later from the GUI's event loop; wxQueueEvent may be called from any
// thread and takes over the event object.
void DebuggerMemoryPageDump::Notify(int code, int) {
  int id = 0;
  switch (static_cast<ObserverEvent>(code)) {
    case ObserverEvent::MachineCreated:
    case ObserverEvent::PeripheralAttached:
    case ObserverEvent::PeripheralDetached:
    // After any of these events the bytes behind a position may be different ones, and comparing
    // them with the values drawn before would mark them as changed. The tracker therefore starts
    // afresh.
    case ObserverEvent::MachineStateChanged: id = kIdForgetChanges; break;
    case ObserverEvent::BreakpointsChanged: id = kIdBreakpointsChanged; break;
    default: return;
  }
  wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, id));
}

// ---- Position -------------------------------------------------------------------------

PageDescriptor DebuggerMemoryPageDump::GetCursorLocation() const {
  // Uses only the view's own state and takes no turn on the host. The pages are the ones selected
  // for the view, not yet looked up in the machine.
  return PageDescriptor{memory_dump::CursorAddress(m_cursor, m_bytesPerRow), m_ramPage, m_rom};
}

PageDescriptor DebuggerMemoryPageDump::GetCursorAddress() {
  PageDescriptor where = GetCursorLocation();
  OnHost(*m_host, [&where](MachineHost& host) {
    // The byte is not wanted here: PeekMemory is called for the page details it fills in to
    // `where`. Without a machine the location is returned as the view has it.
    if (const Machine* machine = host.GetMachine()) machine->Memory().PeekMemory(where);
  });
  return where;
}

// The full move to a new top: ScrollToAddress does not touch the scroll bar, so a caller that uses
// it directly has to set the thumb itself, as the wheel handling does.
void DebuggerMemoryPageDump::SetTopAddress(uint16_t address) {
  ScrollToAddress(address);
  SetScrollPos(wxVERTICAL, m_cursor.top);
  PlaceCaret();
  ReportCursor();
}

void DebuggerMemoryPageDump::ScrollToAddress(uint16_t address) {
  // The tab's settings follow each scroll, so they hold the address shown last.
  GetMemoryTabSettings(m_tab).address = address;
  m_cursor.top = address;
  Refresh(true);
  ReportCursor();
}

void DebuggerMemoryPageDump::ReportCursor() {
  if (m_page == nullptr) return;
  auto* event = new wxCommandEvent(wxEVT_MENU, kIdCursorMoved);
  const uint32_t packed = GetCursorLocation().Packed();
  // The packed location travels as the pointer's value and points at nothing. The receiver must
  // cast it back to an integer and must neither dereference nor free it.
  event->SetClientData(reinterpret_cast<void*>(static_cast<uintptr_t>(packed)));
  wxQueueEvent(m_page, event);
}

wxPoint DebuggerMemoryPageDump::HexCellPosition(int column, int row) const {
  // A byte takes three characters in the hexadecimal part: with 6 address columns and 8-pixel
  // characters, column 2 starts at (6 + 6) * 8 = 96 pixels.
  return wxPoint((m_addressColumns + 3 * column) * m_charWidth, row * m_charHeight);
}

void DebuggerMemoryPageDump::PlaceCaret() {
  // The caret is drawn by the paint.
  Refresh(false);
}

void DebuggerMemoryPageDump::CursorMoved() {
  PlaceCaret();
  ReportCursor();
}

// In a window too narrow for one byte m_bytesPerRow comes out as zero or negative, so code that
// uses it as a size has to clamp it first.
void DebuggerMemoryPageDump::UpdateGeometry(int width, int height) {
  m_bytesPerRow = memory_dump::BytesPerRow(width, m_addressColumns, m_charWidth);
  m_rows = memory_dump::VisibleRows(height, m_charHeight);
}

// ---- Drawing ---------------------------------------------------------------------------

const std::array<wxString, 256>* DebuggerMemoryPageDump::CharacterStrings(const CharacterTable* table) {
  if (table == nullptr) return &AsciiStrings();
  // The strings are kept for the table they were made from and rebuilt only when a different table
  // is asked for.
  if (table != m_charTable) {
    for (int b = 0; b < 256; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      const wxString text = wxString::FromUTF8(ZXBytesToText(*table, memview(&byte, 1)));
      // A byte whose text is not exactly one character becomes a dot, because the layout gives
      // each byte one character cell.
      m_charStrings[b] = text.length() == 1 ? text : wxString(".");
    }
    m_charTable = table;
  }
  return &m_charStrings;
}

void DebuggerMemoryPageDump::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  Draw(dc, size.x, size.y);
}

// Takes everything one paint needs from the machine in a single job, so the bytes, symbols and
// breakpoints belong to the same moment. The view's fields are copied into locals and captured by
// value, which keeps the job from reading the view. The result holds copies, so Draw can work on
// it after the job has ended. Without a machine it returns before setting the `machine` flag.
DebuggerMemoryPageDump::Screen DebuggerMemoryPageDump::ReadScreen(int rows) const {
  const uint16_t top = m_cursor.top;
  const int perRow = std::max(0, m_bytesPerRow);
  const RAMPage ramPage = m_ramPage;
  const ROMType rom = m_rom;
  return OnHost(m_host, [top, perRow, rows, ramPage, rom](HostAccess& access) {
    Screen screen;
    Machine* machine = access->GetMachine();
    if (machine == nullptr) return screen;
    screen.machine = true;
    screen.paused = access->GetExecutionState() == ExecutionState::Paused;
    screen.model = machine->GetModel();
    SymbolCollection& symbols = access->Debugger().GetSymbols();
    const bool hasSymbols = symbols.HasSymbols();
    // The breakpoints that may colour a byte, by address, in list order.
    std::unordered_map<uint16_t, std::vector<const Breakpoint*>> breakpoints;
    // The pointers lead into the machine's own list and are good only inside this job; that is why
    // the cells below copy the fields they need. Indexing by address replaces a walk through the
    // whole list for each byte with one lookup.
    for (const Breakpoint& breakpoint : machine->Breakpoints().GetBreakpoints()) {
      if ((breakpoint.type & Breakpoint::kKnownTypes) != 0) breakpoints[breakpoint.address].push_back(&breakpoint);
    }
    screen.rowStarts.reserve(static_cast<std::size_t>(rows));
    screen.cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(perRow));
    std::string symbol;
    for (int row = 0; row < rows; ++row) {
      // Rows wrap at the end of memory: with top 65520 and 16 bytes a row, the second row starts
      // at address 0.
      const auto rowStart = static_cast<uint16_t>(top + row * perRow);
      PageDescriptor first{rowStart, ramPage, rom};
      // Fills in the pages for the address label. It is done apart from the cells so that a window
      // too narrow for any byte still gets its addresses.
      machine->Memory().PeekMemory(first);
      screen.rowStarts.push_back(first);
      for (int j = 0; j < perRow; ++j) {
        Cell cell;
        cell.where = PageDescriptor{static_cast<uint16_t>(rowStart + j), ramPage, rom};
        // Must come before the symbol and breakpoint lookups, which compare the pages that this
        // call fills in to `where`.
        cell.value = machine->Memory().PeekMemory(cell.where);
        // Only whether a symbol exists matters for the colour; the text found is not kept.
        cell.symbol = hasSymbols && symbols.FindSymbol(cell.where, symbol);
        if (!breakpoints.empty()) {
          const auto found = breakpoints.find(cell.where.address);
          if (found != breakpoints.end()) {
            for (const Breakpoint* breakpoint : found->second) {
              if (!SamePages(*breakpoint, cell.where)) continue;
              cell.breakpoint = true;
              cell.breakpointEnabled = breakpoint->enabled;
              cell.breakpointHidden = breakpoint->hidden;
              cell.breakpointType = breakpoint->type;
              // The first match in list order decides the colour when several breakpoints cover
              // the byte.
              break;
            }
          }
        }
        screen.cells.push_back(cell);
      }
    }
    return screen;
  });
}

// Paints the whole client area. The geometry is brought up to date first, because ReadScreen sizes
// its rows by m_bytesPerRow. Each row is then drawn as its address, one pair of text lines per
// colour in use, and last the bytes that need a cell of their own. The caret goes on top of
// everything.
void DebuggerMemoryPageDump::Draw(wxDC& dc, int width, int height) {
  ++m_paintCount;
  const Config& config = Config::Get();
  m_addressColumns = memory_dump::AddressColumns(config.DebuggerShowFullAddress);
  UpdateGeometry(width, height);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, 0, width, height);
  dc.SetFont(m_font);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  const ThemeColours& palette = GetThemePalette();
  {
    // The screenful is read from the machine's memory, symbols and
    // breakpoints in one job, and drawn here.
    const int rowCount = height > 0 ? (height + m_charHeight - 1) / m_charHeight : 0;
    const Screen screen = ReadScreen(rowCount);
    // With no machine the view stays blank, without even a caret.
    if (!screen.machine) return;
    const bool paused = screen.paused;
    const uint64_t tick = MemoryChangeTick.load();
    // While the machine runs, changes are tracked only if the display is set to follow it. When
    // tracking is off the tracker is not consulted, so no byte is drawn as changed even if old
    // stamps remain.
    const bool tracking =
        config.DebuggerTrackChangedMemory && (paused || config.DebuggerUpdateMemoryWhileRunning);
    const CharacterTable* table =
        config.DebuggerViewNativeCharset ? GetCharacterTable(static_cast<Model>(screen.model)) : nullptr;
    const std::array<wxString, 256>& chars = *CharacterStrings(table);
    const int baseState = paused ? 0 : 3;
    const wxColour textBackground = dc.GetTextBackground();
    // Indexed by a byte's state, so the order matters: 0 is a plain byte while paused, 1 a changed
    // byte, 2 a byte with a symbol and 3 a plain byte while the machine runs.
    const wxColour* stateColour[4] = {&palette[0], &palette[5], &palette[3], &palette[4]};

    const int cw = m_charWidth;
    const int hexX = m_addressColumns * cw;
    const int charX = (m_addressColumns + 3 * m_bytesPerRow) * cw;
    const std::size_t perRow = static_cast<std::size_t>(std::max(0, m_bytesPerRow));
    std::string text;
    // A byte drawn on its own: highlighted by a breakpoint, or a character
    // outside ASCII.
    struct Single {
      int column;
      uint8_t value;
      const wxColour* highlight;
      int state;
    };
    std::vector<Single> singles;
    std::array<std::wstring, 4> hexLayers;
    std::array<std::wstring, 4> charLayers;
    for (std::size_t row = 0; row < screen.rowStarts.size(); ++row) {
      const int y = static_cast<int>(row) * m_charHeight;
      FormatPageDescriptor(text, screen.rowStarts[row], config.DebuggerShowFullAddress);
      dc.SetTextForeground(palette[2]);
      dc.DrawText(wxString::FromAscii(text.c_str()), 0, y);

      // The bytes of each colour are drawn as one line of text with blanks
      // where the other colours' bytes stand (the font is fixed-width), so
      // a row costs a few texts whatever its colours.
      for (auto& layer : hexLayers) layer.clear();
      for (auto& layer : charLayers) layer.clear();
      singles.clear();
      for (int j = 0; j < m_bytesPerRow; ++j) {
        // The cells lie row after row as ReadScreen stored them. With a negative m_bytesPerRow
        // perRow is 0 and this loop does not run, so nothing is read from the empty vector.
        const Cell& cell = screen.cells[row * perRow + static_cast<std::size_t>(j)];
        const uint8_t value = cell.value;
        int state = baseState;
        // See also records the value, so it has to run for every byte while tracking. It comes
        // before the breakpoint test so that highlighted bytes are recorded as well. A change
        // takes precedence over a symbol.
        if (tracking && m_tracker.See(cell.where.Packed(), value, tick)) state = 1;
        if (state != 1 && cell.symbol) state = 2;

        const wxColour* highlight = nullptr;
        if (cell.breakpoint) {
          // GetBreakpointHighlight takes a whole Breakpoint, so one is made up from the type and
          // hidden flag copied into the cell. If it returns false the byte is drawn like any
          // other.
          Breakpoint marker;
          marker.type = cell.breakpointType;
          marker.hidden = cell.breakpointHidden;
          BreakpointHighlight colours;
          if (GetBreakpointHighlight(marker, colours)) {
            highlight = cell.breakpointEnabled ? colours.colour : &kDisabledBreakpointGrey;
          }
        }
        const wxString& character = chars[value];
        const bool plain = character.length() == 1 && character[0] < 128;
        if (highlight != nullptr) {
          // The state of -1 is never used as an index: a Single with a highlight is drawn in black
          // on that colour. Its place in the layers stays blank.
          singles.push_back(Single{j, value, highlight, -1});
          continue;
        }
        std::wstring& hex = hexLayers[state];
        std::wstring& line = charLayers[state];
        // A layer is filled with blanks only when its first byte turns up, so a row in one colour
        // costs two DrawText calls beyond its address. The digits of byte j go to 3 * j and 3 * j
        // + 1, and the blank after them remains as the separator.
        if (hex.empty()) {
          hex.assign(static_cast<std::size_t>(3 * m_bytesPerRow), L' ');
          line.assign(static_cast<std::size_t>(m_bytesPerRow), L' ');
        }
        hex[static_cast<std::size_t>(3 * j)] = static_cast<wchar_t>(kDigits[value >> 4]);
        hex[static_cast<std::size_t>(3 * j + 1)] = static_cast<wchar_t>(kDigits[value & 15]);
        if (plain) {
          line[static_cast<std::size_t>(j)] = static_cast<wchar_t>(character[0].GetValue());
        } else {
          // A character outside ASCII may come from another font: it gets
          // its own cell.
          singles.push_back(Single{j, value, nullptr, state});
        }
      }
      for (int state = 0; state < 4; ++state) {
        if (hexLayers[state].empty()) continue;
        dc.SetTextForeground(*stateColour[state]);
        dc.DrawText(wxString(hexLayers[state]), hexX, y);
        dc.DrawText(wxString(charLayers[state]), charX, y);
      }
      for (const Single& single : singles) {
        const int j = single.column;
        // Only the character is missing here; the digits were already drawn with their layer.
        if (single.highlight == nullptr) {
          dc.SetTextForeground(*stateColour[single.state]);
          dc.DrawText(chars[single.value], charX + j * cw, y);
          continue;
        }
        const wxChar digits[3] = {static_cast<wxChar>(kDigits[single.value >> 4]),
                                  static_cast<wxChar>(kDigits[single.value & 15]), 0};
        // Text backgrounds are painted only in solid mode. Both settings are put back afterwards,
        // because the layers of the next row are drawn over one another and their blanks would
        // otherwise wipe out the text beneath.
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.SetTextBackground(*single.highlight);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(wxString(digits), hexX + 3 * j * cw, y);
        dc.DrawText(chars[single.value], charX + j * cw, y);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextBackground(textBackground);
      }
    }
  }
  // The caret: two pixels on the cursor byte's first digit.
  const wxPoint caret = HexCellPosition(m_cursor.column, m_cursor.row);
  dc.SetBrush(wxBrush(palette[0]));
  dc.DrawRectangle(caret.x, caret.y, 2, m_charHeight);
}

void DebuggerMemoryPageDump::OnSize(wxSizeEvent& event) {
  // A new width can change the bytes per row and with it the place of nearly every byte, so the
  // whole view is repainted. The geometry itself is recalculated by Draw.
  Refresh(true);
  event.Skip();
}

// ---- Scrolling, mouse and keys ----------------------------------------------------------

void DebuggerMemoryPageDump::OnScroll(wxScrollWinEvent& event) {
  event.Skip();
  // GTK's scroll bar never hands its window the mouse capture: every event
  // of the vertical bar is the user's.
  if (event.GetOrientation() != wxVERTICAL) return;
  using memory_dump::Scroll;
  const wxEventType type = event.GetEventType();
  // Dragging and releasing the thumb both keep this value, the one kind for which ScrollTarget
  // uses the event's position.
  Scroll kind = Scroll::thumb;
  if (type == wxEVT_SCROLLWIN_TOP) kind = Scroll::top;
  else if (type == wxEVT_SCROLLWIN_BOTTOM) kind = Scroll::bottom;
  else if (type == wxEVT_SCROLLWIN_LINEUP) kind = Scroll::lineUp;
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) kind = Scroll::lineDown;
  else if (type == wxEVT_SCROLLWIN_PAGEUP) kind = Scroll::pageUp;
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) kind = Scroll::pageDown;
  SetTopAddress(memory_dump::ScrollTarget(kind, m_cursor.top, m_bytesPerRow, m_rows, event.GetPosition()));
}

void DebuggerMemoryPageDump::OnMouse(wxMouseEvent& event) {
  event.Skip();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_MOUSEWHEEL) {
    // The cursor keeps its cell on the screen, so its address changes with the top.
    // ScrollToAddress reports that, and the thumb is set separately.
    ScrollToAddress(
        memory_dump::WheelTarget(m_cursor.top, m_bytesPerRow, event.GetWheelRotation(), m_charHeight));
    SetScrollPos(wxVERTICAL, m_cursor.top);
    return;
  }
  if (type != wxEVT_LEFT_DOWN && type != wxEVT_LEFT_DCLICK) return;
  int column = 0;
  int row = 0;
  if (!memory_dump::CellAt(event.GetX(), event.GetY(), m_charWidth, m_charHeight, m_addressColumns,
                           m_bytesPerRow, column, row)) {
    // A click outside the bytes leaves the cursor where it was, and a double click there opens
    // nothing.
    return;
  }
  m_cursor.column = column;
  m_cursor.row = row;
  CursorMoved();
  // The cursor has already moved to the clicked byte, so that is the byte the dialog opens on.
  if (type == wxEVT_LEFT_DCLICK) PokeAtCursor();
}

void DebuggerMemoryPageDump::OnKeyDown(wxKeyEvent& event) {
  using memory_dump::Key;
  Key key = Key::home;
  switch (event.GetKeyCode()) {
    case WXK_HOME:
    case WXK_NUMPAD_HOME: key = Key::home; break;
    case WXK_END:
    case WXK_NUMPAD_END: key = Key::end; break;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: key = Key::left; break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: key = Key::right; break;
    case WXK_UP:
    case WXK_NUMPAD_UP: key = Key::up; break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: key = Key::down; break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: key = Key::pageUp; break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: key = Key::pageDown; break;
    case WXK_SPACE:
    case WXK_NUMPAD_MULTIPLY: event.Skip(); return;
    default:
      // No typing of values (bytes change through the menu): other keys go
      // on, to the window's menu shortcuts among others.
      event.Skip();
      return;
  }
  // Tests whether there is an address, not whether it is zero: scrolling to address 0 is a real
  // move. Without one the cursor stayed inside the view, and only the caret and the status need to
  // follow.
  if (const auto top = memory_dump::MoveCursor(m_cursor, key, m_bytesPerRow, m_rows)) {
    SetTopAddress(*top);
  } else {
    CursorMoved();
  }
  // Not passed on: GTK would move the focus to the next control with the
  // arrow keys, and the next key would miss the view.
}

// ---- Context menu and edits ---------------------------------------------------------------

void DebuggerMemoryPageDump::OnContextMenu(wxContextMenuEvent&) {
  // No menu appears unless a machine exists and is paused, which keeps these edits from being
  // offered while the program runs.
  if (!OnHost(*m_host, [](MachineHost& host) {
        return host.GetMachine() != nullptr && host.GetExecutionState() == ExecutionState::Paused;
      })) {
    return;
  }
  wxMenu menu;
  menu.Append(kIdZero, wxGetTranslation("Zero"));
  menu.AppendSeparator();
  menu.Append(kIdIncrement, wxGetTranslation("Increment"));
  menu.Append(kIdDecrement, wxGetTranslation("Decrement"));
  menu.AppendSeparator();
  menu.Append(kIdPoke, wxGetTranslation("Poke"));
  menu.AppendSeparator();
  menu.Append(kIdBreakOnExecute, wxGetTranslation("Breakpoint On Execute"));
  menu.Append(kIdBreakOnRead, wxGetTranslation("Breakpoint On Read"));
  menu.Append(kIdBreakOnWrite, wxGetTranslation("Breakpoint On Write"));
  menu.Append(kIdBreakOnReadWrite, wxGetTranslation("Breakpoint On Read/Write"));
  menu.AppendSeparator();
  menu.Append(kIdClearBreakpoint, wxGetTranslation("Clear Breakpoint"));
  // Returns only when the menu has closed, so the menu can live on the stack. The choice arrives
  // in OnMenu.
  PopupMenu(&menu);
}

// Serves two sources: the commands Notify queues to this window and the choices from the context
// menu. The numbers given to EditAtCursor are its modes, and a breakpoint type of 0 means clear.
void DebuggerMemoryPageDump::OnMenu(wxCommandEvent& event) {
  switch (event.GetId()) {
    case kIdForgetChanges: ClearChangeTracking(); break;
    case kIdBreakpointsChanged: Refresh(true); break;
    case kIdZero: EditAtCursor(0); break;
    case kIdIncrement: EditAtCursor(1); break;
    case kIdDecrement: EditAtCursor(2); break;
    case kIdPoke: PokeAtCursor(); break;
    case kIdBreakOnExecute: SetBreakpointAtCursor(MachineBreakpoints::bp_opcode_read); break;
    case kIdBreakOnRead: SetBreakpointAtCursor(MachineBreakpoints::bp_memory_read); break;
    case kIdBreakOnWrite: SetBreakpointAtCursor(MachineBreakpoints::bp_memory_write); break;
    case kIdBreakOnReadWrite: SetBreakpointAtCursor((MachineBreakpoints::bp_memory_read | MachineBreakpoints::bp_memory_write)); break;
    case kIdClearBreakpoint: SetBreakpointAtCursor(0); break;
    default: event.Skip(); break;
  }
}

void DebuggerMemoryPageDump::NotifyMemoryEdited() {
  // Tells the host's observers about the edit. This view is one of them, but its Notify does not
  // act on MemoryEdited.
  OnHost(*m_host, [](MachineHost& host) { host.NotifyObservers(ObserverEvent::MemoryEdited, 0); });
}

// Mode 0 writes zero, 1 adds one and any other value subtracts one. The read and the write share
// one job, so nothing else on the host can come between them.
void DebuggerMemoryPageDump::EditAtCursor(int mode) {
  const PageDescriptor cursor = GetCursorLocation();
  const bool edited = OnHost(*m_host, [cursor, mode](MachineHost& host) {
    Machine* machine = host.GetMachine();
    if (machine == nullptr) return false;
    PageDescriptor where = cursor;
    const uint8_t value = machine->Memory().PeekMemory(where);
    // The cast to a byte makes the value wrap: 255 incremented becomes 0, and 0 decremented
    // becomes 255.
    const uint8_t written = mode == 0 ? 0 : static_cast<uint8_t>(mode == 1 ? value + 1 : value - 1);
    machine->Memory().PokeMemory(where, written);
    return true;
  });
  // Without a machine nothing was written, so neither the status line nor the observers are told.
  if (!edited) return;
  if (m_page != nullptr) m_page->UpdateStatus();
  NotifyMemoryEdited();
}

// Looks up the location in one short job and opens the dialog after it has ended, so the host is
// not held up while the user types. The dialog's result is not examined: closing it by any means
// refreshes the status and notifies the observers.
void DebuggerMemoryPageDump::PokeAtCursor() {
  PageDescriptor where = GetCursorLocation();
  if (!OnHost(*m_host, [&where](MachineHost& host) {
        const Machine* machine = host.GetMachine();
        if (machine != nullptr) machine->Memory().PeekMemory(where);
        return machine != nullptr;
      })) {
    return;
  }
  AssemblerMemoryDlg dialog(this, *m_host, &where);
  dialog.ShowModal();
  // The machine may have gone while the dialog was open, so the earlier check no longer counts.
  if (!OnHost(*m_host, [](MachineHost& host) { return host.GetMachine() != nullptr; })) return;
  if (m_page != nullptr) m_page->UpdateStatus();
  NotifyMemoryEdited();
}

// Owning thread: sets, changes or clears the memory breakpoint at `where`.
static void SetDumpBreakpoint(MachineHost& host, uint32_t type, PageDescriptor where) {
  Machine* machine = host.GetMachine();
  if (machine == nullptr) return;
  // Fills in the pages of `where`, which SamePages compares below and a new breakpoint is given.
  machine->Memory().PeekMemory(where);
  constexpr uint32_t kMemoryTypes = MachineBreakpoints::bp_memory_read | MachineBreakpoints::bp_memory_write | MachineBreakpoints::bp_opcode_read;
  const Breakpoint* found = nullptr;
  // Takes the first breakpoint of a memory type that covers the location, which may be one set for
  // any page. Breakpoints of other types at the same address are passed over.
  for (const Breakpoint& breakpoint : machine->Breakpoints().GetBreakpoints()) {
    if ((breakpoint.type & kMemoryTypes) != 0 && breakpoint.address == where.address &&
        SamePages(breakpoint, where)) {
      found = &breakpoint;
      break;
    }
  }
  if (found != nullptr && type != 0) {
    // Works on a copy with only the type replaced, so the id and the other settings stay as they
    // were when the breakpoint is amended.
    Breakpoint changed = *found;
    changed.type = type;
    machine->Breakpoints().AmendBreakpoint(changed);
  } else if (found != nullptr) {
    // Clearing leaves a hidden breakpoint in place. `found` points into the machine's list and
    // must not be used after the deletion.
    if (!found->hidden) machine->Breakpoints().DeleteBreakpoint(found->id);
  } else if (type != 0) {
    Breakpoint added;
    added.type = type;
    added.address = where.address;
    added.ramPage = where.ramPage;
    added.rom = where.rom;
    added.oneShot = false;
    machine->Breakpoints().AddBreakpoint(added);  // refused beyond the machine's limit
  }
}

void DebuggerMemoryPageDump::SetBreakpointAtCursor(uint32_t type) {
  const PageDescriptor cursor = GetCursorLocation();
  // The type and location are captured by value, so the job does not depend on the view. Nothing
  // is repainted here; that happens when the host reports BreakpointsChanged.
  OnHost(*m_host, [type, cursor](MachineHost& host) { SetDumpBreakpoint(host, type, cursor); });
}

void DebuggerMemoryPageDump::OpenFind(int mode) { OpenMemoryFindDialog(*this, *m_host, mode); }
