/*
 * Runs the ZX Spectrum +2A and +3 on top of the 128K class: paging through two ports, contention,
 * the floating bus, the +3's disk controller and the autoload text. Port writes end in two
 * latches, 7FFD and 1FFD, and the ROM choice, the all-RAM map and the motor are all worked out
 * from them. Initialise loads the ROM images first and resets afterwards, since no map can be
 * built without them. The +2A has no controller, so the disk code tests m_fdc before using it.
 */
#include "core/models/spectrum/speccy_plus3.h"

#include <algorithm>
#include <cstdio>

#include "core/foundations/formatting.h"
#include "core/foundations/velvy_log.h"
#include "core/machine/observer.h"
#include "core/machine/rom_cache.h"
#include "core/snapshot/snapshot_factory.h"
#include "core/storage/fdc.h"
#include "core/tape/tape_deck.h"

namespace {

constexpr uint32_t kROMCount = 4;
constexpr ROMType kROMTypes[kROMCount] = {ROMType::zx_plus3_0, ROMType::zx_plus3_1,
                                         ROMType::zx_plus3_2, ROMType::zx_plus3_3};

// The all-RAM configurations by 1FFD bits 1-2.
constexpr std::array<std::array<uint8_t, 4>, 4> kSpecialPages = {{
    {0, 1, 2, 3},
    {4, 5, 6, 7},
    {4, 5, 6, 3},
    {4, 7, 6, 3},
}};

// The gate array's delay by position within each group of 8 T-states.
constexpr uint8_t kContentionPattern[8] = {1, 0, 7, 6, 5, 4, 3, 2};

constexpr uint32_t kFirstFetchTState = 14367;

constexpr char kTypedEnter = 13;
constexpr char kTypedCursorRight = 1;

}  // namespace

SpeccyPlus3::SpeccyPlus3(int32_t model, MachineContext& context) : Speccy128(model, context) {
  m_ramTop = 0xFFFF;
  contendedInternalAndIO = false;
}

// ---- Set-up ---------------------------------------------------------------------

Status SpeccyPlus3::Initialise() {
  if (m_model != static_cast<int32_t>(Model::spectrum_plus2A) && !IsPlus3()) {
    return Status::bad_param;
  }
  // The same values as the constructor sets, put back because Initialise can run again on a
  // machine that has been in use.
  m_ramTop = 0xFFFF;
  contendedInternalAndIO = false;
  SetupTimingsAndContention();
  CreateAudioDevices();

  m_romImages.assign(kROMCount, MachineROMImage{});
  for (std::size_t i = 0; i < kROMCount; ++i) {
    ROMImage rom;
    if (ROMCache::Get().GetROM(kROMTypes[i], m_settings, rom)) {
      m_romImages[i].bytes = std::move(rom.bytes);
      m_romImages[i].custom = rom.custom;
    }
    // A missing or short ROM is padded with 0xFF to a full page, so that reads anywhere in its 16K
    // slot stay inside the buffer.
    if (m_romImages[i].bytes.size() < kPageSize) m_romImages[i].bytes.resize(kPageSize, 0xFF);
    m_romImages[i].page = kROMTypes[i];
  }
  // The page tables pointed into the old images.
  m_pageTablesCurrent = false;
  // With no entries left, the next Write7FFD acts even when its value changes no bit, because both
  // of its branches test for a count of 4.
  Memory().EditEntries().clear();

  if (IsPlus3()) {
    // A new controller replaces the old one (and its disks).
    m_fdc = std::unique_ptr<FDC, void (*)(FDC*)>(new FDC(*this, m_context, 1), &FDC::Destroy);
    ConnectFloppyDrives(m_settings.EnablePlus3DriveB);
  }

  m_completedFrameTStates = 0;
  // The reset has to follow the ROM loading: BuildMemoryMap returns without doing anything while
  // there are fewer than four images.
  Reset();
  FillRAMFromSeed();
  return Status::ok;
}

void SpeccyPlus3::SetTimings() {
  Speccy128::SetTimings();
  m_timings.firstFetchTState = kFirstFetchTState;
  m_timings.intPulseLength = 32;
}

uint8_t SpeccyPlus3::ContentionDelay(uint32_t positionInLine) const {
  return kContentionPattern[positionInLine & 7];
}

void SpeccyPlus3::Reset() {
  // The latch clears: a running motor stops (and says so).
  const bool motorWasOn = m_last1FFD != 0xFF && (m_last1FFD & kMotorBit) != 0;
  // Cleared before the base reset so that any paging done there already sees normal mode. It also
  // means that Write1FFD(0) below finds no change in the motor bit, which is why the motor is
  // stopped separately at the end.
  m_last1FFD = 0;
  Speccy128::Reset();
  Write1FFD(0);
  if (motorWasOn) SetMotor(false);
}

// ---- Paging -----------------------------------------------------------------------

void SpeccyPlus3::Write7FFD(uint8_t value) {
  const uint8_t old = GetLast7FFD();
  StoreLast7FFD(value);
  if (IsSpecialPaging()) {
    // Only the screen bit matters; the all-RAM map stays.
    if (Memory().GetMemoryMapEntries().size() != 4) BuildMemoryMap();
  } else {
    // Special paging skips this line, so the page chosen meanwhile lives only in the latch;
    // BuildMemoryMap reads it from there when normal paging returns.
    m_ramPageAtC000 = value & 7;
    // Mask 0x17 covers the RAM page (bits 0-2) and the low ROM bit (bit 4). Going from 0x10 to
    // 0x13 remaps; going from 0x10 to 0x18 changes only bit 3, the screen, and leaves the slots
    // alone.
    if (((old ^ value) & 0x17) != 0 || Memory().GetMemoryMapEntries().size() != 4) RemapPagedSlots();
  }
  ApplyScreenBit(value);
}

void SpeccyPlus3::Write1FFD(uint8_t value) {
  const uint8_t old = m_last1FFD;
  m_last1FFD = value;
  // 0xFF marks a latch not yet reset. Testing old and new values together catches both entering
  // and leaving the all-RAM mode: 0x01 to 0x00 still has bit 0 in the OR, so the whole map is
  // rebuilt.
  if (old != 0xFF && ((old | value) & kSpecialPaging) == 0) {
    // Normal paging before and after: only the ROM can move, and +3DOS
    // switches it often.
    if (((old ^ value) & kROMHighBit) != 0) RemapPagedSlots();
  } else {
    BuildMemoryMap();
  }
  if (!m_fdc) return;
  // Only a change of the bit reaches the controller, so repeated paging writes with the motor
  // running do not notify observers again.
  if (((old ^ value) & kMotorBit) != 0) SetMotor((value & kMotorBit) != 0);
}

void SpeccyPlus3::SetMotor(bool on) {
  if (!m_fdc) return;
  m_fdc->SetMotor(on);
  m_context.NotifyObservers(ToCode(ObserverEvent::FloppyMotor), on ? 1 : 0);
}

std::array<uint8_t, 4> SpeccyPlus3::GetSpecialPagingPages() const {
  // For example 1FFD = 0x05 gives (5 >> 1) & 3 = 2, the row with pages 4, 5, 6 and 3.
  return kSpecialPages[(m_last1FFD >> 1) & 3];
}

const MachineROMImage& SpeccyPlus3::GetPagedROM() const {
  // 1FFD is 0xFF only before the first reset, when the ROM list may still
  // hold fewer images.
  const uint32_t index = ((m_last1FFD & kROMHighBit) ? 2u : 0u) + ((GetLast7FFD() & 0x10) ? 1u : 0u);
  // With 1FFD = 0x04 and 7FFD = 0x10 the index is 2 + 1 = 3, the 48K BASIC ROM. The fallback to
  // entry 0 still needs at least one image in the list.
  return m_romImages[index < m_romImages.size() ? index : 0];
}

void SpeccyPlus3::BuildMemoryMap() {
  if (m_romImages.size() < kROMCount) return;  // not initialised yet
  if (!IsSpecialPaging()) {
    m_ramPageAtC000 = GetLast7FFD() & 7;
    Speccy128::BuildMemoryMap();
    return;
  }
  const std::array<uint8_t, 4> pages = GetSpecialPagingPages();
  // Page 3 or 7 here, whatever 7FFD says, so that the member names the page really seen at 0xC000.
  m_ramPageAtC000 = pages[3];
  Memory().EditEntries().clear();
  for (uint32_t q = 0; q < 4; ++q) {
    uint8_t* bytes = GetRAMPagePointer(pages[q]);
    MemoryMapEntry ram;
    ram.start = static_cast<uint16_t>(kPageSize * q);
    ram.length = static_cast<uint16_t>(kPageSize);
    ram.dataSize = static_cast<uint16_t>(kPageSize);
    ram.secondSize = static_cast<uint16_t>(kPageSize);
    ram.readData = bytes;
    // All four slots are writable, including the one at 0x0000 where the ROM normally sits.
    ram.writeTarget = bytes;
    ram.ramPage = static_cast<RAMPage>(pages[q]);
    Memory().EditEntries().push_back(ram);
    // Contention is kept in two regions per 16K slot, so both halves follow the page. Slot 3 with
    // page 7 marks regions 6 and 7.
    SetRegionContended(2 * q, IsRAMPageContended(pages[q]));
    SetRegionContended(2 * q + 1, IsRAMPageContended(pages[q]));
  }
  ApplyMemoryMaps();
  // The tables no longer have the ROM-and-three-pages shape that the quick
  // 7FFD remapping patches.
  m_pageTablesCurrent = false;
}

bool SpeccyPlus3::ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const {
  if (IsSpecialPaging()) return false;
  return Speccy128::ReadBankedMemory(where, value);
}

bool SpeccyPlus3::WriteBankedMemory(const PageDescriptor& where, uint8_t value) {
  if (IsSpecialPaging()) return false;
  return Speccy128::WriteBankedMemory(where, value);
}

// ---- Ports --------------------------------------------------------------------------

void SpeccyPlus3::WritePort(uint16_t port, uint8_t value) {
  // Runs ahead of the lock test, so the border, beeper, sound chip and peripherals still receive
  // writes once paging is locked.
  Speccy::WritePort(port, value);
  // The lock bit of 7FFD also freezes 1FFD and the controller's data
  // register until the next reset.
  if (IsLocked()) return;
  // The port is only partly decoded: A1 low plus the top address bits. 0x1FFD & 0xF002 is 0x1000
  // and 0x7FFD & 0xC002 is 0x4000. The three patterns exclude each other, so their order does not
  // matter.
  if ((port & 0xF002) == 0x1000) {
    Write1FFD(value);
  } else if ((port & 0xC002) == 0x4000) {
    Write7FFD(value);
  } else if ((port & 0xF002) == 0x3000 && m_fdc) {
    m_last3FFD = value;
    m_fdc->WriteDataRegister(value);
  }
}

uint8_t SpeccyPlus3::ReadPort(uint16_t port) {
  // A recording that plays back supplies every value read.
  if (m_context.IsPlayingInputRecording()) return Speccy::ReadPort(port);
  // The controller and the sound chip answer before Speccy::ReadPort is reached, so peripherals
  // are not asked about these ports.
  if (m_fdc) {
    if ((port & 0xF002) == 0x2000) return m_fdc->ReadMainStatusRegister();
    if ((port & 0xF002) == 0x3000) return m_fdc->ReadDataRegister();
  }
  const uint16_t ayDecode = port & 0xC002;
  if (ayDecode == 0x8000 || ayDecode == 0xC000) {
    AYBoard* ay = GetBuiltInAY();
    return ay != nullptr ? ay->GetChip().ReadRegister() : 0xFF;
  }
  return Speccy::ReadPort(port);
}

uint8_t SpeccyPlus3::ReadFloatingBus(uint16_t port) {
  if ((port & 0xF002) != 0 || IsLocked()) return 0xFF;
  const uint32_t now = m_z80.TStates;
  // During a fetch the raw byte is remembered and bit 0 is set only in the result, so
  // lastContendedByte stays as it was in memory.
  if (const std::optional<uint8_t> fetched = FloatingBusValue(now)) {
    lastContendedByte = *fetched;
    return static_cast<uint8_t>(*fetched | 1);
  }
  if (now < kFirstFetchTState) return static_cast<uint8_t>(lastContendedByte | 1);
  // Between fetches the bus holds the byte the gate array fetched last.
  const uint32_t t = now - kFirstFetchTState;
  const uint32_t line = t / m_timings.tstatesPerLine;
  // The last attribute byte, 0x5800 + 23 * 32 + 31, which stands for all the time below the
  // display lines.
  uint16_t address = 0x5AFF;
  if (line < ula::kDisplayLines) {
    const uint32_t p = t % m_timings.tstatesPerLine;
    const uint16_t attributeRow = static_cast<uint16_t>(0x5800 + (line / 8) * 32);
    // Past the line's fetches, the last byte was the attribute of column 31.
    if (p > ula::kFetchTStatesPerLine - 1) {
      address = static_cast<uint16_t>(attributeRow + 31);
    } else {
      const uint32_t column = (p / 8) * 2;
      const uint32_t phase = std::min<uint32_t>(p & 7, 3);
      const uint32_t col = column + (phase >= 2 ? 1 : 0);
      address = (phase & 1) != 0
                    ? static_cast<uint16_t>(attributeRow + col)
                    : static_cast<uint16_t>(0x4000 + ula::LineOffset(line) + col);
    }
  }
  const uint8_t value = GetScreenMemory()[address - 0x4000];
  lastContendedByte = value;
  return static_cast<uint8_t>(value | 1);
}

// ---- Frame end and disks ------------------------------------------------------------------

void SpeccyPlus3::EndFrame() {
  if (m_fdc) {
    // The drives' ready state is refreshed only between commands, not while the controller is in
    // another phase.
    if (m_fdc->GetPhase() == FDCPhase::Idle) m_fdc->UpdateReadyState();
    m_fdc->OnFrameEnd(GetTotalTStates());
  }
  Speccy128::EndFrame();
}

void SpeccyPlus3::EjectDisks() {
  if (!m_fdc) return;
  for (uint8_t unit = 0; unit < 2; ++unit) {
    IgnoreStatus(m_fdc->EjectDisk(unit), "an empty or unconnected drive has nothing to eject");
  }
}

bool SpeccyPlus3::HasDisks() const {
  if (!m_fdc) return false;
  for (uint8_t unit = 0; unit < 2; ++unit) {
    if (m_fdc->GetDrive(unit).disk.inserted) return true;
  }
  return false;
}

void SpeccyPlus3::SaveChangedDisks() {
  if (!m_fdc) return;
  for (uint8_t unit = 0; unit < 2; ++unit) {
    const DiskImage& disk = m_fdc->GetDrive(unit).disk;
    if (!disk.inserted || !disk.modified) continue;
    const std::string drive(1, static_cast<char>('A' + unit));
    const std::string path = disk.source ? disk.source->GetDisplayPath() : std::string();
    // Tried even for a disk with no source, whose path is empty. A failure is logged and shown to
    // the user, and the loop goes on to the other drive.
    const Status saved = m_fdc->SaveDisk(unit);
    if (saved == Status::ok) {
      VelvyLog::Get().Log(0, "[MACH] The changes to the disk in drive " + drive +
                                 " were saved to " + path);
      continue;
    }
    const std::string text = "The changes to the disk in drive " + drive +
                             (path.empty() ? std::string() : " (" + path + ")") +
                             " could not be saved before the machine was replaced: " +
                             (path.empty() ? std::string("it has no image file")
                                           : StatusToString(saved));
    VelvyLog::Get().Log(2, "[MACH] " + text);
    m_context.AddMessageForUser(text, MessageStyle::error, 0);
  }
}

void SpeccyPlus3::DumpFloppyDrives(std::vector<std::string>& lines) const {
  if (m_fdc) m_fdc->DumpDrives(lines);
}

// ---- Services -------------------------------------------------------------------------------

std::optional<std::string> SpeccyPlus3::GetAutoLoadCommand(const TapeDeck& deck) const {
  if (IsLocked()) return Speccy128::GetAutoLoadCommand(deck);
  std::string text;
  const bool codeLoader = IsCodeLoaderTape(deck);
  // The menu's Loader boots a disk in drive A rather than read the tape.
  if (codeLoader || HasDisks()) {
    // An ordinary tape on a +3 with a disk inserted types LOAD "t:", Enter, four cursor-rights and
    // LOAD "". A +2A has no controller, so it gets here only for a code loader and skips the tape
    // selection.
    AppendSelect128BASIC(text);
    if (m_fdc) {
      // +3 BASIC loads from the disk unless told to use the tape.
      text += "LOAD \"t:\"";
      text += kTypedEnter;
      text.append(4, kTypedCursorRight);
    }
    text += codeLoader ? "LOAD \"\"CODE" : "LOAD \"\"";
  }
  // With an ordinary tape and no disk this is an empty string, not an absent value.
  return text;
}

bool SpeccyPlus3::IsSnapshotTypeSupported(FileType type) const {
  return SnapshotWriterFactory::Saves(type, static_cast<Model>(GetModel()));
}

void SpeccyPlus3::GetStateText(std::vector<std::string>& lines) const {
  Speccy128::GetStateText(lines);
  lines.push_back("Spectrum +3 State:");
  lines.push_back("  Last port $1FFD value: " + utils::HexByte(m_last1FFD));
  lines.push_back(std::string("  Paging mode: ") + (IsSpecialPaging() ? "Special" : "Normal"));
  if (IsSpecialPaging()) {
    const std::array<uint8_t, 4> pages = GetSpecialPagingPages();
    for (uint32_t q = 0; q < 4; ++q) {
      char start[8];
      std::snprintf(start, sizeof start, "%4x", q * kPageSize);
      lines.push_back(std::string("  RAM Page at ") + start + ": " + utils::HexByte(pages[q]));
    }
  } else {
    // Must match the index formula in GetPagedROM, or the text would name a different ROM from the
    // one mapped.
    const uint32_t rom = ((m_last1FFD & kROMHighBit) ? 2u : 0u) + ((GetLast7FFD() & 0x10) ? 1u : 0u);
    lines.push_back("  ROM Paged In: " + std::to_string(rom));
  }
}
