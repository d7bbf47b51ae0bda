#include "core/models/spectrum/speccy128.h"

#include <algorithm>

#include "core/basic/character_table.h"
#include "core/basic/spectrum_texts.h"
#include "core/foundations/formatting.h"
#include "core/machine/machine_tape_deck.h"
#include "core/machine/rom_cache.h"
#include "core/snapshot/snapshot_factory.h"

namespace {

constexpr uint32_t kRAMBytes = Speccy128::kPageSize * Speccy128::kPageCount;

// The 128 editor's variables in page 7.
constexpr uint16_t kEditorFlags = 0xEC0D;    // bit 7: waiting for a key; bit 1: menu shown
constexpr uint16_t kMenuEntry = 0xEC0C;      // the highlighted menu entry
// The length of the line last entered (low, high): zero while a line is
// being typed, set when ENTER takes it and kept until the next key.
constexpr uint16_t kEditLineHasText = 0xEC06;
constexpr uint16_t kEditLineHasText2 = 0xEC07;
constexpr uint16_t kCursorRow = 0xF6EE;
constexpr uint16_t kCursorColumn = 0xF6EF;

// System variables the 128K's services read (FLAGS is the machine's
// kFlagsAddress).
constexpr uint16_t kFlags3 = 0x5B66;   // bit 0: BASIC is running (clear in the editor)
constexpr uint8_t kNewKeyBit = 0x20;  // FLAGS: a key waits in LASTK, unread

constexpr int32_t kEditorHold = 96;
constexpr int32_t kEditorSpeechHold = 192;  // the MicroSpeech slows the key scan

constexpr char kEditorCursorDown = 10;
constexpr char kEditorEnter = 13;
constexpr char kEditorCursorRight = 1;

}  // namespace

Speccy128::Speccy128(int32_t model, MachineContext& context) : Speccy(model, context) {
  m_ramPageAtC000 = 0;
  m_ram.assign(kRAMBytes, 0);
  m_screen = m_ram.data() + 5 * kPageSize;
}

// ---- Set-up ---------------------------------------------------------------------

Status Speccy128::Initialise() {
  ROMType types[2];
  if (m_model == static_cast<int32_t>(Model::spectrum_128k)) {
    types[0] = ROMType::zx_128k_0;
    types[1] = ROMType::zx_128k_1;
  } else if (m_model == static_cast<int32_t>(Model::spectrum_plus2)) {
    types[0] = ROMType::zx_plus2_0;
    types[1] = ROMType::zx_plus2_1;
  } else {
    return Status::bad_param;
  }
  m_romImages.assign(2, MachineROMImage{});
  for (std::size_t i = 0; i < 2; ++i) {
    ROMImage rom;
    if (ROMCache::Get().GetROM(types[i], m_settings, rom)) {
      m_romImages[i].bytes = std::move(rom.bytes);
      m_romImages[i].custom = rom.custom;
    }
    if (m_romImages[i].bytes.size() < kPageSize) m_romImages[i].bytes.resize(kPageSize, 0xFF);
    m_romImages[i].page = types[i];
  }
  if (m_ram.size() != kRAMBytes) m_ram.assign(kRAMBytes, 0);

  m_ramTop = 0xFFFF;
  SetupTimingsAndContention();
  CreateAudioDevices();
  m_completedFrameTStates = 0;
  Reset();
  FillRAMFromSeed();
  return Status::ok;
}

void Speccy128::SetTimings() {
  m_timings.clockHz = 3546900;
  m_timings.tstatesPerFrame = 70908;
  m_timings.tstatesPerLine = 228;
  m_timings.linesBeforeDisplay = 63;
  m_timings.blankedTopLines = 7;
  m_timings.topBorderLines = 56;
  m_timings.bottomBorderLines = 48;
  m_timings.firstContendedTState = 14361;
  m_timings.firstFetchTState = 14364;
  m_timings.intPulseLength = 36;
}

bool Speccy128::SupportsLateTimings() const {
  return m_model == static_cast<int32_t>(Model::spectrum_128k);
}

int32_t Speccy128::GetModel() const {
  return IsLocked() ? static_cast<int32_t>(Model::spectrum_48k) : m_model;
}

ROMType Speccy128::GetBASIC48ROMType() const {
  return IsPlus2() ? ROMType::zx_plus2_1 : ROMType::zx_128k_1;
}

void Speccy128::Reset() {
  m_last7FFD = 0;
  m_switchPending = false;
  m_switchColumn = 0;
  m_switchLine = -100;
  Write7FFD(0);
  Speccy::Reset();
}

// ---- Paging -----------------------------------------------------------------------

void Speccy128::WritePagingLatch(uint8_t value) {
  const uint8_t changed = value ^ m_last7FFD;
  const bool mapChanges = (changed & 0x17) != 0 || Memory().GetMemoryMapEntries().size() != 4;
  m_last7FFD = value;
  m_ramPageAtC000 = value & 7;
  // The display copy reads the screen pages directly, not through the page
  // tables: the screen goes first, so that the remap ends the write.
  ApplyScreenBit(value);
  // Only bit 4 picks the ROM here: with it unchanged, so is the ROM quarter.
  if (mapChanges) RemapPagedSlots((changed & 0x10) != 0);
}

void Speccy128::Write7FFD(uint8_t value) {
  if (IsLocked()) return;
  // A switch of the visible screen goes out of line: the usual write then
  // makes no call but the remap that ends it, and needs no stack frame.
  if (((value >> 3) & 1) != m_screenBit) [[unlikely]] {
    SwitchScreenAndWritePagingLatch(value);
    return;
  }
  WritePagingLatch(value);
}

void Speccy128::SwitchScreenAndWritePagingLatch(uint8_t value) { WritePagingLatch(value); }

void Speccy128::SwitchScreen(uint8_t screenBit) {
  m_screenBit = screenBit;
  int32_t column = 0;
  int32_t line = 0;
  GetBeamPosition(column, line);
  CatchUpDisplayCopy(column, line);
  if (line <= 191) {
    m_switchLine = line;
    m_switchColumn = column;
    m_screenBitSinceSwitch = screenBit;
    m_switchPending = true;
  }
}

const MachineROMImage& Speccy128::GetPagedROM() const {
  return m_romImages[(m_last7FFD & 0x10) ? 1 : 0];
}

void Speccy128::FillMapEntries() {
  const MachineROMImage& rom = GetPagedROM();
  // The list keeps its storage: the map changes with every 7FFD write.
  Memory().EditEntries().clear();
  MemoryMapEntry romEntry;
  romEntry.start = 0x0000;
  romEntry.length = static_cast<uint16_t>(kPageSize);
  romEntry.dataSize = static_cast<uint16_t>(std::min<std::size_t>(rom.bytes.size(), kPageSize));
  romEntry.readData = rom.bytes.data();
  romEntry.romPage = rom.page;
  Memory().EditEntries().push_back(romEntry);

  const uint8_t pages[3] = {5, 2, m_ramPageAtC000};
  for (uint32_t i = 0; i < 3; ++i) {
    MemoryMapEntry ram;
    ram.start = static_cast<uint16_t>(kPageSize * (i + 1));
    ram.length = static_cast<uint16_t>(kPageSize);
    ram.dataSize = static_cast<uint16_t>(kPageSize);
    ram.secondSize = static_cast<uint16_t>(kPageSize);
    ram.readData = GetRAMPagePointer(pages[i]);
    ram.writeTarget = GetRAMPagePointer(pages[i]);
    ram.ramPage = static_cast<RAMPage>(pages[i]);
    Memory().EditEntries().push_back(ram);
    SetRegionContended(2 * (i + 1), IsRAMPageContended(pages[i]));
    SetRegionContended(2 * (i + 1) + 1, IsRAMPageContended(pages[i]));
  }
  SetRegionContended(0, false);
  SetRegionContended(1, false);
}

void Speccy128::BuildMemoryMap() {
  if (m_romImages.size() < 2) return;  // not initialised yet
  FillMapEntries();
  ApplyMemoryMaps();
  m_contendedPages = 0;
  for (uint8_t page = 0; page < kPageCount; ++page) {
    if (IsRAMPageContended(page)) m_contendedPages = static_cast<uint8_t>(m_contendedPages | (1u << page));
  }
  // Both ROMs are there (tested above) and, unless this is set, all eight
  // RAM pages: neither list ever shrinks, so a 7FFD write need not test them.
  m_pageTablesCurrent = m_ram.size() >= kRAMBytes;
}

bool Speccy128::IsAnyPeripheralPagedIn() const {
  for (int32_t id : GetAttachedPeripheralIds()) {
    const Peripheral* peripheral = GetPeripheral(id);
    if (peripheral && peripheral->IsPagedIn() && !peripheral->GetMemoryMap().empty()) return true;
  }
  return false;
}

void Speccy128::RemapPagedSlots(bool romMayChange) {
  // Only the ROM and the page at 0xC000 move. Unless a peripheral lays its
  // own pages over the machine's (or hardware logging wants each rebuild
  // logged), the entries of those two quarters and their slots in the page
  // tables are rewritten and nothing else.
  // (With no peripheral attached the test costs one comparison.)
  // (The tables being current also means both ROMs and all the RAM are
  // there.)
  if (!m_pageTablesCurrent || Memory().GetMemoryMapEntries().size() != 4 || m_ramPageAtC000 >= kPageCount ||
      IsTracingPorts() ||
      (!GetAttachedPeripheralIds().empty() && IsAnyPeripheralPagedIn())) {
    BuildMemoryMap();
    return;
  }
  constexpr uint32_t kSlotsPerPage = kPageSize / kMemorySlotSize;
  if (romMayChange) {
    const MachineROMImage& rom = GetPagedROM();
    MemoryMapEntry& romEntry = Memory().EditEntries()[0];
    if (romEntry.romPage != rom.page || romEntry.readData != rom.bytes.data()) {
      romEntry.readData = rom.bytes.data();
      romEntry.romPage = rom.page;
      for (uint32_t slot = 0; slot < kSlotsPerPage; ++slot) {
        m_memory.SetRead(slot, rom.bytes.data() + slot * kMemorySlotSize);
        Memory().SetSlotROMPage(slot, rom.page);
        romPageFlags[slot] = static_cast<uint8_t>(rom.page);
      }
      Memory().SetLastROMPageMapped(rom.page);
    }
  }
  MemoryMapEntry& top = Memory().EditEntries()[3];
  const uint8_t page = m_ramPageAtC000;
  if (top.ramPage != static_cast<RAMPage>(page)) {
    uint8_t* bytes = m_ram.data() + page * kPageSize;
    top.readData = bytes;
    top.writeTarget = bytes;
    top.ramPage = static_cast<RAMPage>(page);
    for (uint32_t k = 0; k < kSlotsPerPage; ++k) {
      const uint32_t slot = 3 * kSlotsPerPage + k;
      m_memory.SetPages(slot, bytes + k * kMemorySlotSize, bytes + k * kMemorySlotSize);
      Memory().SetSlotRAMPage(slot, static_cast<RAMPage>(page));
    }
    const bool contended = ((m_contendedPages >> page) & 1u) != 0;
    SetRegionContended(6, contended);
    SetRegionContended(7, contended);
  }
}

uint8_t* Speccy128::GetRAMPagePointer(uint8_t page) {
  return page < kPageCount && m_ram.size() >= kRAMBytes ? m_ram.data() + page * kPageSize : nullptr;
}

const uint8_t* Speccy128::GetRAMPagePointer(uint8_t page) const {
  return page < kPageCount && m_ram.size() >= kRAMBytes ? m_ram.data() + page * kPageSize : nullptr;
}

bool Speccy128::GetPagedRAMPage(uint8_t& page) const {
  page = m_ramPageAtC000;
  return true;
}

bool Speccy128::GetPagedRAMPage(RAMPage& page) const {
  page = static_cast<RAMPage>(m_ramPageAtC000);
  return true;
}

void Speccy128::AppendRAMPageIds(std::vector<uint8_t>& pages) const {
  pages.clear();
  for (uint8_t page = 0; page < kPageCount; ++page) pages.push_back(page);
}

bool Speccy128::ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const {
  const uint8_t page = static_cast<uint8_t>(where.ramPage);
  if (where.IsRAMPageSet() && where.address >= 0xC000 && page < kPageCount) {
    value = m_ram[page * kPageSize + (where.address - 0xC000u)];
    return true;
  }
  if (where.address < 0x4000 && where.IsROMSet()) {
    for (const MachineROMImage& rom : m_romImages) {
      if (rom.page == where.rom && where.address < rom.bytes.size()) {
        value = rom.bytes[where.address];
        return true;
      }
    }
  }
  return false;
}

bool Speccy128::WriteBankedMemory(const PageDescriptor& where, uint8_t value) {
  const uint8_t page = static_cast<uint8_t>(where.ramPage);
  if (!where.IsRAMPageSet() || where.address < 0xC000 || page >= kPageCount) return false;
  m_ram[page * kPageSize + (where.address - 0xC000u)] = value;
  return true;
}

// ---- Ports --------------------------------------------------------------------------

void Speccy128::WritePort(uint16_t port, uint8_t value) {
  // Most writes (the sound chip's ports among them) are not for 7FFD: those
  // go straight on to the common ports. The usual 0x7FFD is odd and not the
  // sound chip's, so without add-ons nothing but the latch takes it. With no
  // add-on listening, the sound chip's ports (A15 set, A1 clear) go to the
  // chip directly: the common ports would hand them to it and nothing else.
  if ((port & 0x8002) == 0x8000 && m_portBus.writerCount == 0 && m_builtInAY) {
    m_builtInAY->WriteAt(ay_ports::kSpectrum128, port, value, m_z80.TStates);
  } else if ((port & 0x8002) != 0) {
    Speccy::WritePort(port, value);
  } else if (IsPortWriteDecoded(port)) {
    WritePagingPort(port, value);
  } else {
    Write7FFD(value);
  }
}

void Speccy128::WritePagingPort(uint16_t port, uint8_t value) {
  Speccy::WritePort(port, value);
  Write7FFD(value);
}

uint8_t Speccy128::ReadPort(uint16_t port) {
  const uint8_t value = Speccy::ReadPort(port);
  // The paging latch takes whatever is on the bus during the read.
  if ((port & 0x8002) == 0) WritePort(0x7FFD, value);
  return value;
}

// ---- Display copy ---------------------------------------------------------------------

void Speccy128::OnFrameStartDisplay() {
  if (m_context.IsDisplayOn()) CaptureDisplayMemory();
  m_switchLine = -100;
}

void Speccy128::EndFrame() {
  // The span since the frame's last screen switch shows the newly visible
  // screen as it stands at the frame's end.
  CatchUpDisplayCopy(0, static_cast<int32_t>(ula::kDisplayLines));
  Speccy::EndFrame();
}

void Speccy128::OnScreenWrite(uint16_t address, uint8_t value) {
  // Writes show only while the page at 0x4000 is the visible screen (always
  // page 5 on the 128K; the +3's all-RAM configurations map others there).
  if (address < 0x4000 || address >= 0x5B00 ||
      static_cast<uint8_t>(Memory().GetSlotRAMPage(address >> 10)) != m_visibleScreenPage) {
    return;
  }
  const uint32_t offset = address & 0x3FFF;
  const int32_t column = static_cast<int32_t>(offset & 0x1F);
  int32_t beamColumn = 0;
  int32_t beamLine = 0;
  GetBeamPosition(beamColumn, beamLine);
  std::vector<uint8_t>& copy = m_display.screenCopy;
  bool changed = false;
  if (offset < 0x1800) {
    const int32_t line = static_cast<int32_t>((offset >> 11) * 64 + ((offset >> 5) & 7) * 8 +
                                              ((offset >> 8) & 7));
    if (beamLine < line || (beamLine == line && column > beamColumn)) {
      copy[static_cast<std::size_t>(line) * SpeccyDisplay::kRowBytes + column] = value;
      changed = true;
    }
  } else {
    const int32_t first = static_cast<int32_t>((offset - 0x1800) / 32) * 8;
    if (beamLine > first + 8) return;
    for (int32_t line = first; line < first + 8; ++line) {
      if (beamLine < line || (beamLine == line && column >= beamColumn)) {
        copy[static_cast<std::size_t>(line) * SpeccyDisplay::kRowBytes + 32 + column] = value;
        changed = true;
      }
    }
  }
  if (changed) SetDisplayFrameReady(true);
}

void Speccy128::CatchUpDisplayCopy(int32_t beamColumn, int32_t beamLine) {
  if (!m_switchPending || !m_context.IsDisplayOn()) return;
  m_switchPending = false;
  if (beamLine < 0) return;
  int32_t line = m_switchLine;
  int32_t column = m_switchColumn;
  if (line < 0) {
    line = 0;
    column = 0;
  }
  const uint8_t* screen = m_ram.data() + (m_screenBitSinceSwitch ? 7 : 5) * kPageSize;
  const int32_t endLine = std::min(beamLine, 191);
  const int32_t endColumn = beamLine >= 192 ? 32 : std::min(beamColumn, 32);
  std::vector<uint8_t>& copy = m_display.screenCopy;
  bool changed = false;
  for (int32_t y = line; y <= endLine; ++y) {
    const int32_t from = y == line ? std::min(column, 31) : 0;
    const int32_t to = y == endLine ? endColumn : 32;
    if (to <= from) continue;
    const std::size_t count = static_cast<std::size_t>(to - from);
    uint8_t* row = copy.data() + static_cast<std::size_t>(y) * SpeccyDisplay::kRowBytes;
    std::copy_n(screen + ula::LineOffset(static_cast<uint32_t>(y)) + from, count, row + from);
    std::copy_n(screen + 0x1800 + (y / 8) * 32 + from, count, row + 32 + from);
    changed = true;
  }
  if (changed) SetDisplayFrameReady(true);
}

// ---- The 128 editor ------------------------------------------------------------------------

bool Speccy128::IsReadyForKeystroke() const {
  if (!Speccy::IsReadyForKeystroke()) return false;
  if (IsLocked()) return true;
  // After a report the 128 editor takes a while to clear it and redraw its
  // screen. Meanwhile the key scan goes on filling LASTK while the editor
  // still waits on its flag, so a key pressed then would replace the one not
  // yet read: not ready until the editor has read the key it was given.
  if (ReadByte(kFlagsAddress) & kNewKeyBit) return false;
  return (Page7Byte(kEditorFlags) & 0x80) != 0;
}

std::optional<char> Speccy128::GetCursorMode() const {
  if (IsLocked()) return Speccy::GetCursorMode();
  return std::nullopt;
}

int32_t Speccy128::GetEditorState(std::optional<int32_t>& errorCode) const {
  if (IsLocked()) return Speccy::GetEditorState(errorCode);
  errorCode.reset();
  const uint8_t errNr = ReadByte(kErrNrAddress);
  if (Spooler().GetSpoolIndex() > 0 && errNr != 0xFF) {
    int32_t code = errNr + 1;
    if (GetErrNrWriterROM() == static_cast<uint8_t>(ROMType::zx_if1)) code |= 0x40;
    errorCode = code;
    return 2;
  }
  const uint32_t row = Page7Byte(kCursorRow);
  const uint32_t column = Page7Byte(kCursorColumn);
  const uint8_t attribute = ReadByte(static_cast<uint16_t>(0x5800 + 32 * row + column));
  const bool cursorShown = (attribute & 0x80) != 0;
  if (Page7Byte(kEditLineHasText) != 0 || Page7Byte(kEditLineHasText2) != 0) {
    // After a command the editor keeps the line entered and shows the
    // report under its output, without a cursor, until a key is pressed;
    // that key starts a fresh line and is kept. With the OK report (ERR_NR
    // 0xFF) and BASIC no longer running, the editor is as ready for a new
    // line as an empty one.
    const bool okReportShowing = errNr == 0xFF && (ReadByte(kFlags3) & 0x01) == 0 && !cursorShown;
    return okReportShowing ? 0 : 1;
  }
  return cursorShown ? 0 : 1;
}

Status Speccy128::TextToKeystrokes(const std::string& text, KeyboardAssistRequest& request) {
  if (IsLocked()) return Speccy::TextToKeystrokes(text, request);
  // The 128's editor reads keywords spelled out.
  return TypeSpectrumText(text, SpectrumEditor::spelled_keywords, request);
}

int32_t Speccy128::GetKeyHoldCount() const {
  if (IsLocked()) return Speccy::GetKeyHoldCount();
  return IsPeripheralAttached(static_cast<int32_t>(PeripheralId::currah_uspeech)) ? kEditorSpeechHold
                                                                                  : kEditorHold;
}

Status Speccy128::SelectStartupMenuItem(int32_t item) {
  if (IsLocked()) return Status::unsupported;
  const int32_t entries = m_model == static_cast<int32_t>(Model::spectrum_128k) ? 5 : 4;
  // A negative item counts back from the last entry.
  const uint32_t wanted = static_cast<uint32_t>(((item % entries) + entries) % entries);
  uint32_t presses = wanted;
  if (IsReadyForKeystroke()) {
    if ((Page7Byte(kEditorFlags) & 0x02) == 0) return Status::cancelled;
    const uint32_t current = Page7Byte(kMenuEntry);
    presses = (static_cast<uint32_t>(entries) + wanted - current) % static_cast<uint32_t>(entries);
  }
  std::string keys(presses, kEditorCursorDown);
  keys += kEditorEnter;
  // The tape loader (entry 0) reads no keys once ENTER starts it: a key
  // typed after it would be held for ever. The other entries' editors take
  // the cursor-right presses while they settle.
  if (wanted != 0) keys.append(3, kEditorCursorRight);
  return Spooler().QueueKeyboardAssist(keys, false);
}

bool Speccy128::IsAtStartupMenu() const {
  return !IsLocked() && IsReadyForKeystroke() && (Page7Byte(kEditorFlags) & 0x02) != 0;
}

void Speccy128::AppendSelect128BASIC(std::string& text) {
  text += kEditorCursorDown;
  text += kEditorEnter;
  text.append(2, kEditorCursorRight);
}

std::optional<std::string> Speccy128::GetAutoLoadCommand() const {
  // Locked, the machine is in 48 BASIC and loads as a 48K does.
  if (IsLocked()) return Speccy::GetAutoLoadCommand();
  if (const MachineTapeDeck* deck = m_context.GetTapeDeck()) return GetAutoLoadCommand(*deck);
  return std::string();
}

std::optional<std::string> Speccy128::GetAutoLoadCommand(const MachineTapeDeck& deck) const {
  if (IsLocked()) return Speccy::GetAutoLoadCommand(deck);
  std::string text;
  if (IsCodeLoaderTape(deck)) {
    AppendSelect128BASIC(text);
    text += "LOAD \"\"CODE";
  }
  return text;
}

std::optional<std::string> Speccy128::GetRunCommand() const {
  if (IsLocked()) return Speccy::GetRunCommand();
  std::string text;
  AppendSelect128BASIC(text);
  text += "RUN";
  return text;
}

bool Speccy128::IsValidErrorCode(int32_t code) const {
  if (code < 0) return false;
  if ((code & 0x40) != 0) return (code & 0xBF) < 24;
  return code <= 43;
}

std::string Speccy128::GetErrorCodeText(int32_t code) const {
  return GetSpectrumErrorReportText(code);
}

// ---- Capabilities and reports ---------------------------------------------------------------

bool Speccy128::IsSnapshotTypeSupported(FileType type) const {
  return SnapshotWriterFactory::Saves(type, static_cast<Model>(GetModel()));
}

void Speccy128::GetStateText(std::vector<std::string>& lines) const {
  Speccy::GetStateText(lines);
  lines.push_back("Spectrum 128 State:");
  lines.push_back("  RAM page at $C000: " + utils::HexByte(m_ramPageAtC000));
  lines.push_back("  Display RAM page: " + std::to_string(m_visibleScreenPage));
  lines.push_back("  ROM paged in: " + ROMTypeToShortString(GetPagedROM().page));
  lines.push_back("  Last port $7FFD value: " + utils::HexByte(m_last7FFD));
  lines.push_back(std::string("  Port $7FFD disabled: ") + (IsLocked() ? "true" : "false"));
  AppendBuiltInAYState(lines);
}
