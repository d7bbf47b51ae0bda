// The disassembly view's model: locations, rows, moves and history.

#include "debugger/disassembly_model.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "core/database/config.h"
#include "core/devtools/korridan.h"
#include "core/devtools/symbol_collection.h"
#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/host/machine_host.h"
#include "core/machine/breakpoint.h"
#include "core/machine/machine.h"
#include "core/machine/observer.h"
#include "host_access.h"

namespace disasm_view {

namespace {

// The cast matters: the character functions have undefined behaviour for a negative char.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Reads the whole text as a number of the base; false for an empty text,
// a stray character or a value beyond 32 bits.
bool ReadNumber(std::string_view text, int base, uint32_t& value) {
  // Ten characters are enough for the largest 32-bit value in decimal, 4294967295. Longer texts
  // are refused even if they only have leading zeros.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (base == 16 && IsHexDigit(c)) {
      digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    } else {
      return false;
    }
    if (digit >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and the
    // 64-bit sum cannot overflow. The output is written only on success.
    if (v > 0xFFFFFFFFull) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

bool SamePages(const PageDescriptor& a, const PageDescriptor& b) {
  return a.rom == b.rom && a.ramPage == b.ramPage;
}

// True only for a slot in range that has a reader with a non-empty listing; the range test must
// come first because GetSlot is indexed with the number.
bool HasListing(const SymbolCollection& symbols, uint8_t slot) {
  if (slot >= SymbolCollection::kSlotCount) return false;
  const SymbolCollection::SymbolSlot& s = symbols.GetSlot(slot);
  return s.reader && !s.reader->GetListing().empty();
}

void LogNavigationLine(const std::string& text) { VelvyLog::Get().Log(0, "[DBGD] " + text); }

}  // namespace

// Decides whether a move deserves a history entry. A change of page does whatever the distance; on
// the same pages the addresses must lie at least kHistoryMinDistance apart. The distance does not
// wrap: 0x0010 and 0xFFF0 are 65504 apart.
bool IsHistoryWorthy(const PageDescriptor& from, const PageDescriptor& to) {
  if (!SamePages(from, to)) return true;
  return std::abs(static_cast<int>(from.address) - static_cast<int>(to.address)) >=
         kHistoryMinDistance;
}

// Finds the first number in an instruction's text and stops at a semicolon, so numbers in comments
// are ignored. In "LD BC,1234H" the digit at index 6 follows a comma, the run takes 1234 and then
// the H, giving start 6 and length 5. A "$" takes at most four hexadecimal digits, and one without
// digits is passed over. The outputs are written only on success.
bool FindNumberToken(const std::string& text, std::size_t& start, std::size_t& length) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == ';') return false;
    if (c == '$') {
      std::size_t digits = 0;
      while (digits < 4 && i + 1 + digits < n && IsHexDigit(text[i + 1 + digits])) ++digits;
      if (digits > 0) {
        start = i;
        length = 1 + digits;
        return true;
      }
      continue;
    }
    // A digit directly after a letter does not start a number, which keeps the 8 of a name such as
    // "L8" from being taken.
    if (IsDigit(c) && (i == 0 || !IsLetter(text[i - 1]))) {
      std::size_t j = i + 1;
      while (j < n && IsHexDigit(text[j])) ++j;
      if (j < n && (text[j] == 'h' || text[j] == 'H')) ++j;
      start = i;
      length = j - i;
      return true;
    }
  }
  return false;
}

// Turns a link's text into an address: "$10" and "10h" give 16, "10" gives 10, and a text that
// starts with neither "$" nor a digit is looked up as a symbol. The symbols may be null, in which
// case names fail. On failure the address is left untouched.
bool ResolveLinkText(SymbolCollection* symbols, const std::string& text, uint16_t& address) {
  if (text.empty()) return false;
  uint32_t value = 0;
  if (text[0] == '$') {
    if (!ReadNumber(std::string_view(text).substr(1), 16, value)) return false;
  } else if (IsDigit(text[0])) {
    const char last = text.back();
    if (last == 'h' || last == 'H') {
      if (!ReadNumber(std::string_view(text).substr(0, text.size() - 1), 16, value)) return false;
    } else if (!ReadNumber(text, 10, value)) {
      return false;
    }
  } else {
    PageDescriptor where;
    if (!symbols || !symbols->FindAddress(text, where)) return false;
    value = where.address;
  }
  // Only the low 16 bits are kept, so "$12345" gives 0x2345.
  address = static_cast<uint16_t>(value);
  return true;
}

// Looks for the first word after the opening one that is a known symbol. For "jp nz,loop ; again"
// the comment is cut, "jp" is skipped, "nz" is tried, and "loop", if it is a symbol, returns 6
// with length 4. Without a hit the result is -1 and length is not written.
int FindListingLink(SymbolCollection& symbols, const std::string& text, int& length) {
  std::string cut = text;
  const std::size_t semicolon = cut.find(';');
  if (semicolon != std::string::npos) {
    cut.erase(semicolon);
    while (!cut.empty() && std::isspace(static_cast<unsigned char>(cut.back()))) cut.pop_back();
  }
  static constexpr std::string_view kSeparators = " ,()+-*/";
  bool first = true;
  std::size_t i = 0;
  while (i < cut.size()) {
    while (i < cut.size() && kSeparators.find(cut[i]) != std::string_view::npos) ++i;
    std::size_t j = i;
    while (j < cut.size() && kSeparators.find(cut[j]) == std::string_view::npos) ++j;
    if (j == i) break;
    const std::string token = cut.substr(i, j - i);
    i = j;
    // The opening word is never looked up, so a symbol that shares a mnemonic's name does not turn
    // the mnemonic into a link.
    if (first) {
      first = false;
      continue;
    }
    PageDescriptor where;
    if (symbols.FindAddress(token, where)) {
      const std::size_t at = cut.find(token);
      if (at == std::string::npos) return -1;
      length = static_cast<int>(token.size());
      return static_cast<int>(at);
    }
  }
  return -1;
}

// Works out the columns from the options. With full addresses, opcodes shown and a character width
// of 8, opcodes start at 120 and the next column at 120 + 96 = 216; with opcodes off both are 120.
// Time gets its own column unless the position setting is 1, the case in which Paint appends it to
// the comment.
RowGeometry ComputeRowGeometry(int charWidth) {
  const Config& config = Config::Get();
  RowGeometry g;
  g.opcodeColumn = config.DebuggerShowFullAddress ? 120 : 80;
  g.nextColumn = g.opcodeColumn + (config.DebuggerShowOpcodes ? 12 * charWidth : 0);
  g.reserveTimeColumn = config.DebuggerShowSingleStepTimesPosition != 1;
  return g;
}

// ---- The model ------------------------------------------------------------------------

// The wrapper reads the machine through the host it is made with, so the
// model uses it only within the calls that hand it the host's token.
DisassemblyModel::DisassemblyModel(HostAccess& access, Display* display, uint32_t packedStart)
    : m_display(display), m_disassembler(access.Host(), DisassemblyOptions::Of(Config::Get())) {
  // The display may be null, and each use of it tests for that. Top and cursor start out equal.
  m_top = m_cursor = PageDescriptor::FromPacked(packedStart);
}

DisassemblyModel::~DisassemblyModel() = default;

bool DisassemblyModel::ShowsSymbols(HostAccess& access) const {
  return Config::Get().DebuggerShowSymbols && access->Debugger().GetSymbols().HasSymbols();
}

// Resolves an address under the page selections. The pages passed in are overwritten with
// m_romSelection and m_ramSelection, so only the address counts; PeekMemory's return value is
// unused, and the call is there for what it does to the descriptor. Without a machine the location
// comes back unchanged. Locations must go through here before they are compared with rows, which
// hold resolved pages.
PageDescriptor DisassemblyModel::Normalise(HostAccess& access, PageDescriptor where) const {
  const Machine* machine = access->GetMachine();
  if (!machine) return where;
  where.rom = static_cast<ROMType>(m_romSelection);
  where.ramPage = static_cast<RAMPage>(m_ramSelection);
  machine->Memory().PeekMemory(where);
  return where;
}

// Disassembles one instruction at the location and returns its length; the texts and attributes
// stay in the wrapper's context for the caller to read until the next decode. A failed or empty
// decode counts as one byte, so callers that add the length always move on.
int DisassemblyModel::Decode(DisassemblerWrapper& wrapper, const PageDescriptor& where, bool text) {
  wrapper.SetPage(where);
  KorridanContext& context = wrapper.GetContext();
  // The flags are put back afterwards because the context is shared with later calls, which may
  // want a different mode.
  const uint32_t saved = context.flags;
  context.flags |= KORRIDAN_SINGLE;
  if (!text) context.flags |= KORRIDAN_NO_LINE_STEP;
  context.start = context.end = where.address;
  int length = 1;
  if (Korridan_Disassemble(&context) == KORRIDAN_OK && context.bytesRead > 0) {
    length = context.bytesRead;
  }
  context.flags = saved;
  return length;
}

void DisassemblyModel::RepaintNow() {
  if (m_display) m_display->Repaint();
}

void DisassemblyModel::NotifyLine(HostAccess& access, const PageDescriptor& where) {
  access->NotifyObservers(ObserverEvent::DisassemblyLineChanged, static_cast<int32_t>(where.Packed()));
}

// Jumps without touching the cursor or the history. The next paint of a paused machine puts the
// caret on m_target; resetting both selections to 255 drops the page the user had picked.
void DisassemblyModel::ShowLocation(const PageDescriptor& where) {
  m_top = where;
  m_target = where;
  m_romSelection = m_ramSelection = 255;
  m_layoutChanged = true;
  RepaintNow();
}

// Moves the caret to a location that already has a row, so the view need not scroll. The exact
// match, pages included, is tested first; the walk then compares addresses only and takes the
// first such row, which is the label row if there is one.
bool DisassemblyModel::FindOnScreen(HostAccess& access, const PageDescriptor& where) {
  if (std::find(m_rows.begin(), m_rows.end(), where) == m_rows.end()) return false;
  int y = 0;
  for (const PageDescriptor& row : m_rows) {
    if (!IsEmpty(row)) {
      if (row.address == where.address) {
        SetCaretRow(access, y);
        return true;
      }
      // Rows are expected to ascend. If the address space wraps on screen, a higher address ahead
      // of the wanted one ends the search and the caller repositions the view.
      if (row.address > where.address) return false;
    }
    // Blank rows are skipped in the comparison but still take up height, so y grows for them too.
    y += m_lineHeight;
  }
  return false;
}

void DisassemblyModel::GoToAddress(HostAccess& access, const PageDescriptor& target, bool record,
                                   bool keepSelection) {
  PageDescriptor t = target;
  if (!keepSelection) {
    // Normalise reads the selections, so they must first hold the requested pages. They are then
    // set again from the result.
    m_romSelection = static_cast<uint8_t>(t.rom);
    m_ramSelection = static_cast<uint8_t>(t.ramPage);
    t = Normalise(access, t);
    m_romSelection = static_cast<uint8_t>(t.rom);
    m_ramSelection = static_cast<uint8_t>(t.ramPage);
  }
  // Must come before FindOnScreen, which can move m_cursor to the target and so lose the place the
  // jump started from.
  if (record && IsHistoryWorthy(m_cursor, t)) PushHistory(access, m_cursor, t);
  if (!FindOnScreen(access, target)) {
    if (!m_rows.empty() && SamePages(m_top, target)) {
      // Backs off by half the row count in bytes, to leave some rows above the target: 24 rows and
      // target 0x8000 give a top of 0x7FF4. If decoding from there steps over the target, EndPaint
      // makes the target the top and paints again.
      m_top.address = static_cast<uint16_t>(target.address - m_rows.size() / 2);
    } else {
      m_top = target;
    }
    m_target = target;
  }
  m_layoutChanged = true;
  RepaintNow();
}

// Switches one of the two page selections and keeps the address. If the same address on the new
// page has no row, the view moves and m_target brings the caret there. The reference lets one body
// serve both selectors; the other selection is not changed.
void DisassemblyModel::SelectPage(HostAccess& access, bool rom, uint8_t value) {
  uint8_t& selection = rom ? m_romSelection : m_ramSelection;
  if (value == selection) return;
  PageDescriptor l = m_top;
  if (rom) {
    l.rom = static_cast<ROMType>(value);
  } else {
    l.ramPage = static_cast<RAMPage>(value);
  }
  selection = value;
  if (!FindOnScreen(access, l)) {
    const uint8_t current =
        rom ? static_cast<uint8_t>(m_top.rom) : static_cast<uint8_t>(m_top.ramPage);
    if (!m_rows.empty() && current == value) {
      m_top.address = static_cast<uint16_t>(m_top.address - m_rows.size() / 2);
    } else {
      m_top = l;
    }
    m_target = l;
  }
  m_layoutChanged = true;
  RepaintNow();
}

void DisassemblyModel::SelectRom(HostAccess& access, uint8_t rom) { SelectPage(access, true, rom); }
void DisassemblyModel::SelectRamPage(HostAccess& access, uint8_t page) { SelectPage(access, false, page); }

void DisassemblyModel::MoveCaret(int y) {
  m_caretY = y;
  if (m_display) m_display->MoveCaret(y);
}

// Puts the caret at y and derives the cursor from the row there. With a line height of 16, y = 50
// is row 3; if that is blank, the cursor takes the nearest row above that holds a location. Beyond
// the last row the cursor becomes the top. m_lineHeight must be above zero.
void DisassemblyModel::SetCaretRow(HostAccess& access, int y) {
  MoveCaret(y);
  const std::size_t index = static_cast<std::size_t>(std::max(0, y) / m_lineHeight);
  PageDescriptor found = m_top;
  if (index < m_rows.size()) {
    // Counts down from index to 0 inclusive; testing before the decrement keeps the unsigned
    // counter from wrapping.
    for (std::size_t i = index + 1; i-- > 0;) {
      if (!IsEmpty(m_rows[i])) {
        found = m_rows[i];
        break;
      }
    }
  }
  // Observers hear of a line only when the cursor really changes.
  if (found == m_cursor) return;
  m_cursor = found;
  NotifyLine(access, m_cursor);
}

// Finds the instruction the row commands act on. A caret on a blank row means the instruction
// above it, but a caret below the last row gives false, where SetCaretRow would fall back on the
// top.
bool DisassemblyModel::GetCaretLocation(PageDescriptor& out) const {
  const std::size_t index = static_cast<std::size_t>(std::max(0, m_caretY) / m_lineHeight);
  if (index >= m_rows.size()) return false;
  for (std::size_t i = index + 1; i-- > 0;) {
    if (!IsEmpty(m_rows[i])) {
      out = m_rows[i];
      return true;
    }
  }
  return false;
}

// Moves the top back by one line and takes the cursor along. It does not repaint, so that
// ScrollRows can call it several times and paint once; the caller has to do that.
void DisassemblyModel::ScrollUpOneRow(HostAccess& access) {
  Machine* machine = access->GetMachine();
  SymbolCollection& symbols = access->Debugger().GetSymbols();

  // Listing probe: the listing lines of the ROM last mapped, else the
  // program's. Before the first paint, and after a step whose paint has not
  // happened yet, the rows say nothing about the top: start from the top.
  bool listing = false;
  if (machine) {
    const ROMType rom = machine->Memory().GetLastROMPageMapped();
    if (rom != ROMType::any) listing = HasListing(symbols, static_cast<uint8_t>(rom));
    if (!listing) listing = HasListing(symbols, SymbolCollection::kProgramSlot);
  }
  if (listing) {
    uint16_t a = m_top.address;
    if (!m_rows.empty() && m_rows.front().address == m_top.address) a = m_rows.front().address;
    for (int d = 1; d <= 4; ++d) {
      const uint16_t address = static_cast<uint16_t>(a - d);
      // The memory map is asked in 1 KB slots: address 0x8000 is slot 32. The candidate thus
      // carries the pages mapped at present, not the selected ones.
      const uint32_t slot = static_cast<uint32_t>(address) >> 10;
      const PageDescriptor candidate{address, machine->Memory().GetSlotRAMPage(slot),
                                     machine->Memory().GetSlotROMPage(slot)};
      std::string line;
      if (symbols.FindListingLine(candidate, line)) {
        m_top = m_cursor = candidate;
        return;
      }
    }
  }

  // Disassembly probe: the nearest start whose instruction ends at the top.
  PageDescriptor candidate = m_top;
  bool fits = false;
  // A Z80 instruction is one to four bytes long, so four starts are tried. With the top at 0x8002,
  // a two-byte instruction at 0x8001 would end at 0x8003 and is rejected, while one at 0x8000 ends
  // at 0x8002 and fits. If none fits, the candidate stays four bytes back.
  for (int d = 1; d <= 4 && !fits; ++d) {
    candidate.address = static_cast<uint16_t>(m_top.address - d);
    const int length = Decode(m_disassembler, candidate, false);
    fits = static_cast<uint16_t>(candidate.address + length) == m_top.address;
  }
  m_top = m_cursor = candidate;
  if (machine) m_cursor = Normalise(access, m_cursor);
}

// Scrolls by n rows, negative for up, with a single repaint at the end. Going down only moves the
// top by the decoded lengths, so the cursor may leave the view. Zero merely refreshes the scroll
// bar's position.
void DisassemblyModel::ScrollRows(HostAccess& access, int n) {
  if (n < 0) {
    for (int i = 0; i < -n; ++i) ScrollUpOneRow(access);
    RepaintNow();
  } else if (n > 0) {
    for (int i = 0; i < n; ++i) {
      m_top.address = static_cast<uint16_t>(m_top.address + Decode(m_disassembler, m_top, false));
    }
    RepaintNow();
  }
  if (m_display) m_display->SetScrollPosition(m_top.address);
}

// ---- A paint ---------------------------------------------------------------------------

bool DisassemblyModel::IsPcRow(const Machine& machine, const PageDescriptor& where) const {
  const uint16_t pc = machine.GetZ80().PC;
  if (where.address != pc) return false;
  const uint32_t slot = static_cast<uint32_t>(pc) >> 10;
  return machine.Memory().GetSlotROMPage(slot) == where.rom && machine.Memory().GetSlotRAMPage(slot) == where.ramPage;
}

// Finds the breakpoint to mark on a row, whatever its known type. It matches any page only if both
// of its pages are "any"; otherwise both must equal the row's. The pointer refers to the machine's
// own list, so it must not be kept across a change of the breakpoints.
const Breakpoint* DisassemblyModel::FindMarkerBreakpoint(const Machine& machine,
                                                         const PageDescriptor& where) const {
  for (const Breakpoint& b : machine.Breakpoints().GetBreakpoints()) {
    if (!(b.type & Breakpoint::kKnownTypes) || b.address != where.address) continue;
    const bool anyPage = b.rom == ROMType::any && b.ramPage == RAMPage::any;
    if (anyPage || (b.rom == where.rom && b.ramPage == where.ramPage)) return &b;
  }
  return nullptr;
}

// Replaces the first number in the text with the symbol at that address. If "start" is the symbol
// at 0x8000, "JP $8000" becomes "JP start", the result is 3 and length is 5, which is the span of
// the link. On -1 both text and length are as they were. It relies on m_resolveInHex, which the
// caller must have set from Config.
int DisassemblyModel::SubstituteSymbol(HostAccess& access, SymbolCollection& symbols, std::string& text,
                                       int& length) const {
  std::size_t start = 0;
  std::size_t size = 0;
  if (!FindNumberToken(text, start, size)) return -1;
  const std::string token = text.substr(start, size);
  const bool dollar = token[0] == '$';
  const bool suffix = token.back() == 'h' || token.back() == 'H';
  // A digit-led token with hexadecimal letters but no suffix is a word (the
  // "$" of a hexadecimal number marks it well enough).
  if (!dollar && !suffix) {
    for (char c : token) {
      if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) return -1;
    }
  }
  uint32_t value = 0;
  if (dollar || m_resolveInHex) {
    std::string_view digits = std::string_view(token).substr(1);
    if (suffix && !dollar) digits = std::string_view(token).substr(0, token.size() - 1);
    if (!ReadNumber(digits, 16, value)) return -1;
  } else if (!ReadNumber(suffix ? std::string_view(token).substr(0, token.size() - 1) : token,
                         suffix ? 16 : 10, value)) {
    return -1;
  }
  // The number has no page of its own, so it is looked up on the pages the view has selected.
  const PageDescriptor where = Normalise(access, PageDescriptor{static_cast<uint16_t>(value)});
  std::string name;
  if (!symbols.FindSymbol(where, name)) return -1;
  text.replace(start, size, name);
  length = static_cast<int>(name.size());
  return static_cast<int>(start);
}

// Lays out the rows from m_top, hands them to the sink if there is one, and records them in
// m_rows, on which the caret, keys and row commands rely until the next paint. Returns whether the
// caret was placed.
bool DisassemblyModel::Paint(HostAccess& access, RowSink* sink) {
  // Cleared before the machine is tested, so that without a machine the row commands find no
  // location to act on.
  m_rows.clear();
  m_firstRowLength = 0;
  m_firstRowAddress = 0;
  m_lastRowAddress = 0;
  m_pcRow = -1;
  const Config& config = Config::Get();
  m_resolveInHex = config.DebuggerResolveInHex;
  m_disassembler.ApplyOptions(DisassemblyOptions::Of(config));

  Machine* machine = access->GetMachine();
  if (!machine) {
    // Without a machine the view stays empty and nothing is read.
    if (m_display) m_display->HideCaret();
    return false;
  }
  const bool paused = access->GetExecutionState() == ExecutionState::Paused;
  SymbolCollection& symbols = access->Debugger().GetSymbols();
  const bool showSymbols = ShowsSymbols(access);
  const std::map<uint32_t, uint32_t>& stepTimes = access->Debugger().GetStepTimes();

  // The rows are normalised too, so the target has to carry resolved pages or the comparison with
  // r could not match.
  if (!IsEmpty(m_target)) m_target = Normalise(access, m_target);
  PageDescriptor r = m_top;
  // What the next pass draws. A symbol's location takes two passes, a label row and then labelDone
  // for the instruction itself; a blank row uses up a line without moving r.
  enum class Next { instruction, blank, labelDone } next = Next::instruction;
  bool placed = false;
  int length = 1;
  bool branch = false;
  KorridanContext& context = m_disassembler.GetContext();
  DisassemblyRow row;

  for (int y = 0; y < m_clientHeight; y += m_lineHeight) {
    r = Normalise(access, r);
    // A page key asked for the caret to stay on its screen row: the first row at or below that y
    // gets it, and the cursor becomes the location found there.
    if (m_caretRequestY >= 0 && y >= m_caretRequestY) {
      MoveCaret(y);
      placed = true;
      m_caretRequestY = -1;
      m_cursor = r;
    }
    row.y = y;
    if (next == Next::blank) {
      m_rows.push_back(kEmptyLocation);
      next = Next::instruction;
      row.kind = DisassemblyRow::Kind::blank;
      row.location = kEmptyLocation;
      if (sink) sink->DrawRow(row);
      continue;
    }
    // The label pass has already decoded this location, and length, branch and the context still
    // hold its result.
    if (next == Next::labelDone) {
      next = Next::instruction;
    } else {
      length = Decode(m_disassembler, r, true);
      branch = (context.attributes & 1) != 0;
      m_lastRowAddress = r.address;
      // Zero marks that no row has been decoded yet. Line-down moves use this length to step the
      // top over the first instruction.
      if (m_firstRowLength == 0) {
        m_firstRowLength = static_cast<uint16_t>(length);
        m_firstRowAddress = r.address;
      }
      std::string name;
      if (showSymbols && symbols.FindSymbolExact(r, name)) {
        row.kind = DisassemblyRow::Kind::label;
        row.location = r;
        row.text = name + ":";
        // The label row is stored with the same location as the instruction row that follows.
        // KeyDown recognises a label by that pair, and GetVisibleText drops the double.
        m_rows.push_back(r);
        next = Next::labelDone;
        if (sink) sink->DrawRow(row);
        continue;
      }
    }

    // Label rows have left the loop body by now, so the caret lands on the instruction. A pending
    // target takes precedence over the cursor and is cleared once it is reached; while the machine
    // runs neither is placed.
    if (paused && !placed) {
      if (IsEmpty(m_target) && r == m_cursor) {
        MoveCaret(y);
        placed = true;
      } else if (!IsEmpty(m_target) && r == m_target) {
        MoveCaret(y);
        m_cursor = r;
        m_target = kEmptyLocation;
        placed = true;
      }
    }

    row.kind = DisassemblyRow::Kind::instruction;
    row.location = r;
    row.pcRow = paused && IsPcRow(*machine, r);
    row.breakpoint = FindMarkerBreakpoint(*machine, r);
    row.opcodeText = config.DebuggerShowOpcodes ? context.hexText : std::string();
    FormatPageDescriptor(row.addressText, r, config.DebuggerShowFullAddress);
    uint32_t time = 0;
    // Step times are keyed by packed location, pages included. A missing entry and a time of zero
    // both show nothing.
    if (auto it = stepTimes.find(r.Packed()); it != stepTimes.end()) time = it->second;
    row.timeText.clear();
    row.comment = context.commentText;
    if (time != 0) {
      if (config.DebuggerShowSingleStepTimesPosition != 1) {
        row.timeText = "(" + std::to_string(time) + ")";
      } else {
        row.comment += " (" + std::to_string(time) + ")";
      }
    }
    row.linkStart = -1;
    row.linkLength = 0;
    std::string listing;
    // A listing line replaces the disassembled text and gets its link from symbol names; only
    // disassembled text goes through the number substitution.
    if (config.DebuggerShowSource && symbols.FindListingLine(r, listing)) {
      row.text = std::move(listing);
      row.linkStart = FindListingLink(symbols, row.text, row.linkLength);
    } else {
      row.text = context.instructionText;
      if (showSymbols) {
        row.linkStart = SubstituteSymbol(access, symbols, row.text, row.linkLength);
      }
    }
    if (row.pcRow && m_pcRow < 0) m_pcRow = static_cast<int>(m_rows.size());
    if (sink) sink->DrawRow(row);
    // The row object is reused, so the markers are reset lest a following label or blank row be
    // drawn with them.
    row.pcRow = false;
    row.breakpoint = nullptr;

    // An instruction row cut off by the lower edge is drawn but not recorded. With a height of 100
    // and lines of 16, the row at 80 is kept and the one at 96 is not, so the caret cannot be sent
    // to it.
    if (y <= m_clientHeight - m_lineHeight) m_rows.push_back(r);
    // The address wraps from 0xFFFF to 0, so the view continues at the start of memory.
    r.address = static_cast<uint16_t>(r.address + length);
    if (config.DebuggerBlankLineAfterBranch && branch) next = Next::blank;
  }
  if (!placed && m_display) m_display->HideCaret();
  EndPaint(access, placed);
  return placed;
}

// Settles what the paint left open. While the machine is not paused, a pending target is dropped
// and nobody is notified.
void DisassemblyModel::EndPaint(HostAccess& access, bool caretPlaced) {
  if (access->GetExecutionState() != ExecutionState::Paused) {
    m_target = kEmptyLocation;
    return;
  }
  if (m_display) m_display->UpdateHover();
  if (!IsEmpty(m_target)) {
    // Not on any row: it becomes the top of the next paint. A target that
    // is the top already and still not placed (no room for a row) waits
    // for the next paint instead of repainting without end.
    if (m_top != m_target || m_romSelection != 255 || m_ramSelection != 255) {
      m_top = m_target;
      m_romSelection = m_ramSelection = 255;
      m_layoutChanged = true;
      RepaintNow();
    }
    // m_layoutChanged stays set here, so the notification waits for the paint that places the
    // target.
    return;
  }
  if (m_layoutChanged) {
    m_layoutChanged = false;
    // The caret's row where it shows (a page down keeps it on its screen
    // row, now another location), else the new top.
    NotifyLine(access, caretPlaced ? m_cursor : m_top);
    if (caretPlaced && m_display) m_display->SetScrollPosition(m_cursor.address);
  }
}

// ---- Keys and the scroll bar -------------------------------------------------------

bool DisassemblyModel::IsCursorInView() const {
  // Both distances are taken from the top modulo 65536, which keeps the test right across the
  // wrap: with top 0xFFF0, last row 0x0010 and cursor 0x0004, it compares 0x14 with 0x20. Pages
  // are not compared.
  const uint16_t cursor = static_cast<uint16_t>(m_cursor.address - m_top.address);
  const uint16_t last = static_cast<uint16_t>(m_lastRowAddress - m_top.address);
  return cursor <= last;
}

// Scrolling can leave the cursor off screen. The navigation keys then only bring it back, and the
// move itself takes another key press.
void DisassemblyModel::BringCursorIntoView() {
  m_top = m_cursor;
  m_target = m_cursor;
  m_layoutChanged = true;
  RepaintNow();
}

void DisassemblyModel::KeyHome(HostAccess& access) {
  if (!IsCursorInView()) {
    BringCursorIntoView();
    return;
  }
  SetCaretRow(access, 0);
}

void DisassemblyModel::KeyEnd(HostAccess& access) {
  if (!IsCursorInView()) {
    BringCursorIntoView();
    return;
  }
  const PageDescriptor* last = nullptr;
  for (const PageDescriptor& row : m_rows) {
    if (!IsEmpty(row)) last = &row;
  }
  if (!last) return;
  // The caret goes to the first row with the last address, which is the label row when that
  // instruction has one.
  const uint16_t a = last->address;
  int y = 0;
  for (const PageDescriptor& row : m_rows) {
    if (!IsEmpty(row)) {
      if (row.address == a) {
        SetCaretRow(access, y);
        return;
      }
      if (row.address > a) return;
    }
    y += m_lineHeight;
  }
}

// Up and Down move the caret to the next row that holds another
// instruction: a blank row after a branch, or the label above the cursor's
// own row, would only send the caret back to the cursor's row at the next
// paint, and the key would seem to do nothing.
bool DisassemblyModel::HoldsAnotherInstruction(std::size_t index) const {
  return index < m_rows.size() && !IsEmpty(m_rows[index]) && m_rows[index] != m_cursor;
}

void DisassemblyModel::KeyUp(HostAccess& access) {
  if (!IsCursorInView()) {
    BringCursorIntoView();
    return;
  }
  // Starts one row above the caret and passes over rows that would not change the cursor. If none
  // is left up to y = 0, the view scrolls by a line instead.
  for (int y = m_caretY - m_lineHeight; y >= 0; y -= m_lineHeight) {
    const std::size_t index = static_cast<std::size_t>(y / m_lineHeight);
    if (index >= m_rows.size() || HoldsAnotherInstruction(index)) {
      SetCaretRow(access, y);
      return;
    }
  }
  ScrollUpOneRow(access);
  m_layoutChanged = true;
  RepaintNow();
}

void DisassemblyModel::KeyDown(HostAccess& access) {
  if (!IsCursorInView()) {
    BringCursorIntoView();
    return;
  }
  // The condition leaves out a row that would reach the lower edge or go past it: with a height of
  // 100 and lines of 16, y = 80 is still tried and 96 is not.
  for (int y = m_caretY + m_lineHeight; y + m_lineHeight < m_clientHeight; y += m_lineHeight) {
    const std::size_t index = static_cast<std::size_t>(y / m_lineHeight);
    if (index >= m_rows.size()) {
      SetCaretRow(access, y);
      return;
    }
    if (HoldsAnotherInstruction(index)) {
      // A label's row: the caret goes to its instruction's row below it.
      const bool label = index + 1 < m_rows.size() && m_rows[index + 1] == m_rows[index];
      SetCaretRow(access, label ? y + m_lineHeight : y);
      return;
    }
  }
  m_top.address = static_cast<uint16_t>(m_top.address + m_firstRowLength);
  // Zero until the next paint measures the new first row, so a second press before that paint does
  // not add the old length again.
  m_firstRowLength = 0;
  m_layoutChanged = true;
  RepaintNow();
}

void DisassemblyModel::KeyPageUp() {
  if (!IsCursorInView()) {
    BringCursorIntoView();
    return;
  }
  // Moves the top back by the span on screen: top 0x8000 and last row 0x8030 give 0x7FD0. Near the
  // start the result wraps above the top, as with 0x0010 and 0x0050 giving 0xFFD0, and is replaced
  // by 0.
  const uint16_t n = static_cast<uint16_t>(2 * m_top.address - m_lastRowAddress);
  m_top.address = n <= m_top.address ? n : 0;
  m_caretRequestY = m_caretY;
  m_layoutChanged = true;
  RepaintNow();
}

void DisassemblyModel::KeyPageDown() {
  if (!IsCursorInView()) {
    BringCursorIntoView();
    return;
  }
  // The last row becomes the first, so one instruction stays on screen as a link between the
  // pages, and a row that was cut off shows whole.
  m_top.address = m_lastRowAddress;
  m_caretRequestY = m_caretY;
  m_layoutChanged = true;
  RepaintNow();
}

// Handles the scroll bar. Only lineUp takes the cursor along, through ScrollUpOneRow; the other
// kinds change just the top, so the cursor may go out of view.
void DisassemblyModel::OnScroll(HostAccess& access, Scroll kind, int position) {
  uint16_t& address = m_top.address;
  switch (kind) {
    case Scroll::lineUp: ScrollUpOneRow(access); break;
    case Scroll::lineDown:
      address = static_cast<uint16_t>(address + m_firstRowLength);
      m_firstRowLength = 0;
      break;
    case Scroll::pageUp: {
      const uint16_t n = static_cast<uint16_t>(2 * address - m_lastRowAddress);
      address = n <= address ? n : 0;
      break;
    }
    case Scroll::pageDown: address = m_lastRowAddress; break;
    case Scroll::top: address = 0; break;
    case Scroll::bottom:
      // Shifts the top by the distance from the last row to the end of memory: top 0x8000 and last
      // row 0x8030 give 0xFFCF, which is again 0x30 short of 0xFFFF.
      address = static_cast<uint16_t>(address + static_cast<uint16_t>(65535 - m_lastRowAddress));
      break;
    case Scroll::thumb: address = static_cast<uint16_t>(position); break;
  }
  if (m_display) m_display->SetScrollPosition(m_top.address);
  m_layoutChanged = true;
  RepaintNow();
}

void DisassemblyModel::ClickRow(HostAccess& access, int y) {
  // Copied first because SetCaretRow overwrites m_cursor, and the history needs the place the
  // click came from.
  const PageDescriptor before = m_cursor;
  // Rounds down to the row's upper edge: with lines of 16, a click at 37 becomes 32.
  SetCaretRow(access, y - y % m_lineHeight);
  if (IsHistoryWorthy(before, m_cursor)) PushHistory(access, before, m_cursor);
}

// ---- Row commands ------------------------------------------------------------------

DisassemblyModel::NextInstruction DisassemblyModel::SetNextInstruction(HostAccess& access) {
  PageDescriptor t;
  if (!GetCaretLocation(t)) return NextInstruction::none;
  Machine* machine = access->GetMachine();
  if (!machine) return NextInstruction::none;
  const uint16_t pc = machine->GetZ80().PC;
  const uint32_t slot = static_cast<uint32_t>(pc) >> 10;
  const PageDescriptor p{pc, machine->Memory().GetSlotRAMPage(slot), machine->Memory().GetSlotROMPage(slot)};
  // The PC holds only an address, so a caret on pages other than those mapped at the PC is
  // refused; setting the address alone would point at different code.
  if (machine->CompareAddressPages(p, t)) return NextInstruction::otherPage;
  machine->GetZ80().PC = t.address;
  access->NotifyObservers(ObserverEvent::MachineStateChanged, 0);
  RepaintNow();
  return NextInstruction::set;
}

// Unlike FindMarkerBreakpoint, accepts only types with bp_opcode_read. A row can therefore show
// the marker of another type and still have no match here.
const Breakpoint* DisassemblyModel::FindMatchingBreakpoint(HostAccess& access, const PageDescriptor& where) const {
  const Machine* machine = access->GetMachine();
  if (!machine) return nullptr;
  for (const Breakpoint& b : machine->Breakpoints().GetBreakpoints()) {
    if (!(b.type & MachineBreakpoints::bp_opcode_read) || b.address != where.address) continue;
    const bool anyPage = b.rom == ROMType::any && b.ramPage == RAMPage::any;
    if (anyPage || (b.rom == where.rom && b.ramPage == where.ramPage)) return &b;
  }
  return nullptr;
}

void DisassemblyModel::ToggleBreakpoint(HostAccess& access) {
  PageDescriptor l;
  if (!GetCaretLocation(l)) return;
  Machine* machine = access->GetMachine();
  if (!machine) return;
  const Breakpoint* match = FindMatchingBreakpoint(access, l);
  // The new breakpoint is tied to the row's own pages, not to the address on any page.
  if (!match) {
    Breakpoint b;
    b.address = l.address;
    b.ramPage = l.ramPage;
    b.rom = l.rom;
    machine->Breakpoints().AddBreakpoint(b);
    return;
  }
  // A hidden breakpoint is left in place, and no second one is added beside it.
  if (match->hidden) return;
  machine->Breakpoints().RemoveBreakpoint(match->id);
  machine->Breakpoints().UpdateBreakpointMask();
}

void DisassemblyModel::SetBranchBreakpoint(HostAccess& access, bool taken) {
  PageDescriptor l;
  if (!GetCaretLocation(l)) return;
  Machine* machine = access->GetMachine();
  if (!machine) return;
  const std::string condition = access->Debugger().GetBranchCondition(l, taken);
  // An empty condition means there is nothing to set for this location, so no breakpoint is added
  // or changed.
  if (condition.empty()) return;
  if (const Breakpoint* match = FindMatchingBreakpoint(access, l)) {
    // Amends a copy with only the condition replaced, so the id and the other settings of the
    // existing breakpoint carry over.
    Breakpoint copy = *match;
    copy.condition = condition;
    machine->Breakpoints().AmendBreakpoint(copy);
    return;
  }
  Breakpoint b;
  b.address = l.address;
  b.ramPage = l.ramPage;
  b.rom = l.rom;
  b.condition = condition;
  machine->Breakpoints().AddBreakpoint(b);
}

// ---- Navigation history --------------------------------------------------------------

int32_t DisassemblyModel::GetNavigationState() const {
  if (m_navHistory.empty()) return 0;
  int32_t state = 0;
  // m_navIndex is the 1-based position of the current entry. Bit 1 says that Back is possible and
  // bit 2 that Forward is: three entries give 2 at position 1, 3 at position 2 and 1 at position
  // 3.
  if (m_navIndex > 1) state |= 1;
  if (m_navIndex < m_navHistory.size()) state |= 2;
  return state;
}

void DisassemblyModel::NotifyNavigation(HostAccess& access) {
  access->NotifyObservers(ObserverEvent::DisassemblyNavigation, GetNavigationState());
}

void DisassemblyModel::LogHistory() const {
  if (Config::Get().DebuggerLogLevel <= 2) return;
  LogNavigationLine("Start Navigation Stack, index = " + std::to_string(m_navIndex));
  char hex[8];
  // Lists the newest entry first, in the order of the history menu, with a star on the current
  // one.
  for (std::size_t i = m_navHistory.size(); i-- > 0;) {
    std::snprintf(hex, sizeof hex, "%x", m_navHistory[i].address);
    LogNavigationLine("  Entry [" + std::to_string(i) + "] =  " + (i + 1 == m_navIndex ? "*" : " ") + hex);
  }
  LogNavigationLine("End Navigation Stack");
}

void DisassemblyModel::PushHistory(HostAccess& access, const PageDescriptor& from, const PageDescriptor& to) {
  // The first jump also stores its origin, or Back would have nowhere to return to. Later jumps
  // ignore it and cut off the entries ahead: A, B, C, D at position 2 with a jump to E becomes A,
  // B, E at position 3.
  if (m_navHistory.empty()) {
    m_navHistory.push_back(from);
  } else {
    m_navHistory.resize(std::min(m_navIndex, m_navHistory.size()));
  }
  m_navHistory.push_back(to);
  // The oldest entries go first, and the index is set afterwards so that it fits the shortened
  // list.
  if (m_navHistory.size() > kMaxHistory) {
    m_navHistory.erase(m_navHistory.begin(),
                       m_navHistory.begin() + static_cast<std::ptrdiff_t>(m_navHistory.size() - kMaxHistory));
  }
  m_navIndex = m_navHistory.size();
  NotifyNavigation(access);
  LogHistory();
}

void DisassemblyModel::NavigateBack(HostAccess& access) {
  if (m_navIndex < 2) return;
  // The entry is passed by reference, so recording must be off: PushHistory would change the
  // vector it lives in. At position 3, index 1 is the second entry.
  GoToAddress(access, m_navHistory[m_navIndex - 2], false, false);
  --m_navIndex;
  NotifyNavigation(access);
  LogHistory();
}

void DisassemblyModel::NavigateForward(HostAccess& access) {
  if (m_navIndex >= m_navHistory.size()) return;
  ++m_navIndex;
  GoToAddress(access, m_navHistory[m_navIndex - 1], false, false);
  NotifyNavigation(access);
  LogHistory();
}

void DisassemblyModel::NavigateToEntry(HostAccess& access, int menuId) {
  const int count = static_cast<int>(m_navHistory.size());
  // The menu counts ids up from the newest entry. With five entries, the first id gives position 5
  // and the fifth gives 1; a sixth would give 0 and is refused.
  const int position = count - (menuId - kFirstHistoryMenuId);
  if (menuId < kFirstHistoryMenuId || position < 1 || position > count) return;
  GoToAddress(access, m_navHistory[static_cast<std::size_t>(position - 1)], false, false);
  m_navIndex = static_cast<std::size_t>(position);
  NotifyNavigation(access);
  LogHistory();
}

// Afterwards GetNavigationState gives 0, but no observer is told here.
void DisassemblyModel::ClearNavigation() {
  m_navHistory.clear();
  m_navIndex = 0;
}

std::vector<DisassemblyModel::HistoryItem> DisassemblyModel::GetHistoryMenuItems(HostAccess& access) {
  std::vector<HistoryItem> items;
  SymbolCollection& symbols = access->Debugger().GetSymbols();
  const bool full = Config::Get().DebuggerShowFullAddress;
  int id = kFirstHistoryMenuId;
  // Id and position move in opposite directions, in step with the formula in NavigateToEntry.
  // Ending at position 1 keeps the unsigned counter valid and an empty history yields no items.
  for (std::size_t position = m_navHistory.size(); position >= 1; --position, ++id) {
    const PageDescriptor& entry = m_navHistory[position - 1];
    HistoryItem item;
    FormatPageDescriptor(item.label, entry, full);
    std::string text;
    if (symbols.FindSymbol(entry, text)) item.label += " (" + text + ")";
    text.clear();
    if (symbols.FindListingLine(entry, text)) {
      if (text.size() > 100) text = text.substr(0, 100) + "...";
      item.label += " : " + text;
    }
    item.menuId = id;
    item.checked = position == m_navIndex;
    items.push_back(std::move(item));
  }
  return items;
}

// ---- Read-outs -------------------------------------------------------------------------

std::vector<PageDescriptor> DisassemblyModel::GetVisibleLocations() const {
  std::vector<PageDescriptor> out;
  out.reserve(m_rows.size());
  for (const PageDescriptor& row : m_rows) {
    // Keeps a row when at least one of its two pages is 255. A label and its instruction share a
    // location, so it can appear twice.
    if (static_cast<uint8_t>(row.ramPage) < 255 && static_cast<uint8_t>(row.rom) < 255) continue;
    out.push_back(row);
  }
  return out;
}

std::string DisassemblyModel::GetVisibleText(HostAccess& access) const {
  std::string out;
  if (!access->GetMachine()) return out;
  const Config& config = Config::Get();
  // A wrapper of its own keeps this const read-out from disturbing the context of the model's
  // disassembler.
  DisassemblerWrapper wrapper(access.Host(), DisassemblyOptions::Of(config));
  const KorridanContext& context = wrapper.GetContext();
  SymbolCollection& symbols = access->Debugger().GetSymbols();
  const std::map<uint32_t, uint32_t>& stepTimes = access->Debugger().GetStepTimes();
  const PageDescriptor* previous = nullptr;
  std::string line;
  for (const PageDescriptor& row : m_rows) {
    // Skips the second of two equal rows, so a labelled instruction is printed once, without its
    // label line.
    if (previous && *previous == row) continue;
    previous = &row;
    if (IsEmpty(row)) {
      out += "\n";
      continue;
    }
    Decode(wrapper, row, true);
    FormatPageDescriptor(line, row, config.DebuggerShowFullAddress);
    line += "  ";
    if (config.DebuggerShowOpcodes) {
      std::string bytes = context.hexText;
      // Brings the opcode text to exactly 14 characters so that the instructions line up.
      bytes.resize(14, ' ');
      line += bytes;
    }
    std::string listing;
    const bool useListing = config.DebuggerShowSource && symbols.FindListingLine(row, listing);
    if (useListing) {
      line += listing;
    } else {
      line += context.instructionText;
      line += context.commentText;
    }
    if (config.DebuggerShowSingleStepTimes) {
      if (auto it = stepTimes.find(row.Packed()); it != stepTimes.end() && it->second != 0) {
        // Opens a comment for the time if the line has none from the disassembler, as in "NOP  ;
        // (4 ts)".
        if (useListing || context.commentText[0] == '\0') line += "  ;";
        line += " (" + std::to_string(it->second) + " ts)";
      }
    }
    out += line;
    out += "\n";
  }
  return out;
}

// Builds the preview of six instructions from the link's address. Both refusals come before out is
// cleared, so a false result leaves it unchanged.
bool DisassemblyModel::BuildPeekText(HostAccess& access, const std::string& linkText, std::string& out) {
  SymbolCollection& symbols = access->Debugger().GetSymbols();
  uint16_t a = 0;
  if (!ResolveLinkText(&symbols, linkText, a)) return false;
  if (!access->GetMachine()) return false;
  // SubstituteSymbol reads this member, and the option may have changed since the last paint.
  m_resolveInHex = Config::Get().DebuggerResolveInHex;
  const bool substitute = ShowsSymbols(access);
  const KorridanContext& context = m_disassembler.GetContext();
  out.clear();
  for (int i = 0; i < 6; ++i) {
    const PageDescriptor where = Normalise(access, PageDescriptor{a});
    const int length = Decode(m_disassembler, where, true);
    std::string text = context.instructionText;
    if (substitute) {
      int ignored = 0;
      SubstituteSymbol(access, symbols, text, ignored);
    }
    if (i > 0) out += "\n";
    out += FormatAddress(a) + "  " + text + context.commentText;
    // The cast wraps the preview past 0xFFFF to address 0.
    a = static_cast<uint16_t>(a + length);
  }
  return true;
}

}  // namespace disasm_view
