// The Jupiter Ace machine: construction, RAM sizes, the memory map, reset,
// the frame and its picture, the state text and the snapshot image.

#include "core/models/ace/jupiter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/foundations/formatting.h"
#include "core/machine/rom_cache.h"
#include "core/snapshot/snapshot_factory.h"

namespace {

constexpr uint32_t kROMSize = 8192;
constexpr uint32_t kExpansionBank = 16384;

// 3 K plus 0-3 banks of 16 K, computed in 16 bits.
bool IsValidRAMSize(uint16_t size) {
  // The accepted sizes are 3072, 19456, 35840 and 52224 bytes. All of them fit in 16 bits, so the
  // cast loses nothing.
  for (uint32_t banks = 0; banks < 4; ++banks) {
    if (size == static_cast<uint16_t>(Jupiter::kBaseRAM + banks * kExpansionBank)) return true;
  }
  return false;
}

}  // namespace

// The order matters: the ROM image and RAM must exist before BuildMemoryMap, which stores raw
// pointers into both, and the map is in place before Reset.
Jupiter::Jupiter(int32_t model, MachineContext& context)
    : Machine(model, context), JupiterBus(static_cast<Machine&>(*this)), m_z80(*this) {
  m_z80.PowerOn();

  // White ink on black paper everywhere until a colour board says otherwise.
  for (std::size_t line = 0; line < MachineDisplay::kScreenCopyBytes;
       line += MachineDisplay::kRowBytes) {
    // Each picture line holds 32 pattern bytes followed by 32 colour bytes. EndFrame rewrites only
    // the patterns, so the colours set here persist from frame to frame.
    std::memset(m_display.screenCopy.data() + line, 0x00, 32);
    std::memset(m_display.screenCopy.data() + line + 32, 0x07, 32);
  }
  m_display.uniformBorderColour = 0xFF;
  m_display.widthWithoutBorder = m_display.widthWithBorder = 256;
  m_display.heightWithoutBorder = m_display.heightWithBorder = 192;

  RegisterStandardEvents();
  LoadROMImage();
  // The setting is in kilobytes: 19 gives 19456, which is accepted, while 20 gives 20480, which is
  // not and falls back to the base 3 K.
  uint16_t size = static_cast<uint16_t>(m_settings.JupiterRAMSize * 1024u);
  if (!IsValidRAMSize(size)) size = kBaseRAM;
  m_ram.assign(size, 0);
  // RAM proper ends at 0x3FFF with 3 K: 0x0C00 + 0x33FF. With 19 K it is 0x4C00 + 0x33FF = 0x7FFF,
  // and with 51 K it is 0xFFFF.
  m_ramTop = static_cast<uint16_t>(size + 0x33FF);
  BuildMemoryMap();
  m_completedFrameTStates = 0;
  Reset();

  SetBorderlessTimings(kClockHz, kFrameTStates, 256, 192);
  m_beeper.SetFrameLength(kFrameTStates);
  AddAudioDevice(&m_beeper);

  ScheduleFrameEvents();
  Breakpoints().RemoveRCountdownBreakpoints();
  SetDisplayFrameReady(true);
  m_context.AddObserver(this);
}

// The context and the audio device list were given pointers to this object and its beeper, so both
// are withdrawn before the members are destroyed.
Jupiter::~Jupiter() {
  m_context.RemoveObserver(this);
  RemoveAudioDevice(&m_beeper);
}

void Jupiter::LoadROMImage() {
  m_romImages.assign(1, MachineROMImage{});
  ROMImage rom;
  ROMCache::Get().GetROM(ROMType::ace, m_settings, rom);
  m_romImages[0].bytes = std::move(rom.bytes);
  m_romImages[0].custom = rom.custom;
  // BuildMemoryMap takes the ROM's length from this vector and places the screen right after it,
  // so exactly 8192 bytes are needed for the screen to start at 0x2000.
  m_romImages[0].bytes.resize(kROMSize, 0xFF);
  m_romImages[0].page = ROMType::ace;
  m_romImages[0].pagedIn = true;
}

// Clears the scheduler first, so events left from an earlier call are not doubled. Times are
// T-states from the start of the frame.
void Jupiter::ScheduleFrameEvents() {
  m_scheduler.Clear();
  m_scheduler.Schedule(m_standardEvents.frameStart, 0, true);
  m_scheduler.Schedule(m_standardEvents.setINTLineHigh, kIntLength, true);
  m_scheduler.Schedule(m_standardEvents.frameEnd, kFrameTStates, true);
}

// Replacing the RAM clears it and may move its storage, so the map must be rebuilt before the
// machine runs again. An unsupported size becomes 3 K, and the result is still true.
bool Jupiter::SetRAMSize(uint32_t requested) {
  uint16_t size = static_cast<uint16_t>(requested);
  if (!IsValidRAMSize(size)) size = kBaseRAM;
  m_ram.assign(size, 0);
  m_ramTop = static_cast<uint16_t>(size + 0x33FF);
  BuildMemoryMap();
  m_completedFrameTStates = 0;
  Reset();
  return true;
}

void Jupiter::BuildMemoryMap() {
  MemoryMapEntries entries;
  const MachineROMImage& rom = m_romImages.at(0);
  const auto romSize = static_cast<uint16_t>(rom.bytes.size());
  uint32_t next = 0;
  // Entries are laid end to end: each starts where the previous one stopped, so the order of the
  // calls below decides the addresses.
  const auto add = [&](uint16_t length, const uint8_t* read, uint8_t* write, ROMType romPage,
                       RAMPage ramPage) {
    MemoryMapEntry e;
    e.start = static_cast<uint16_t>(next);
    e.length = length;
    e.dataSize = read ? length : 0;
    e.secondSize = ramPage == RAMPage::any ? 0 : length;
    e.readData = read;
    e.writeTarget = write;
    e.romPage = romPage;
    e.ramPage = ramPage;
    entries.push_back(e);
    next += length;
  };
  uint8_t* ram = m_ram.data();
  add(romSize, rom.bytes.data(), nullptr, ROMType::ace, RAMPage::any);
  add(1024, ram, ram, ROMType::any, RAMPage::page_0);                // screen
  add(1024, ram, ram, ROMType::any, RAMPage::page_0);                // its mirror
  // With no read pointer the entry's dataSize is 0, while writes at 0x2800 and 0x2C00 both land in
  // the second kilobyte of RAM.
  add(1024, nullptr, ram + 1024, ROMType::any, RAMPage::page_0);     // character set
  add(1024, nullptr, ram + 1024, ROMType::any, RAMPage::page_0);     // its mirror
  // The third kilobyte of RAM appears four times, at 0x3000, 0x3400, 0x3800 and 0x3C00.
  for (int i = 0; i < 4; ++i) add(1024, ram + 2048, ram + 2048, ROMType::any, RAMPage::page_0);
  // Expansion RAM starts at 0x4000. A top of 0x7FFF gives a length of 0x4000; with 3 K the top is
  // 0x3FFF and no entry is added.
  if (m_ramTop > 0x3FFF) {
    const auto length = static_cast<uint16_t>(m_ramTop - 0x3FFF);
    add(length, ram + kBaseRAM, ram + kBaseRAM, ROMType::any, RAMPage::page_0);
  }
  Memory().EditEntries() = std::move(entries);
  ApplyMemoryMaps();
}

// The range starts at 0 and so takes in the ROM area, matching the image GetSnapshotImage builds,
// whose index is the address.
void Jupiter::GetRAMRange(uint16_t& first, uint16_t& last) const {
  first = 0;
  last = m_ramTop;
}

void Jupiter::Reset() {
  m_z80.Reset(false);
  m_z80.SetR(0);
  m_z80.NMIPending = false;
  ResetPeripherals();
}

bool Jupiter::IsSnapshotTypeSupported(FileType type) const {
  return SnapshotWriterFactory::Saves(type, static_cast<Model>(GetModel()));
}

bool Jupiter::IsPeripheralSupported(int32_t id) const {
  return IsPeripheralTakenBy(id, Model::ace);
}

void Jupiter::GetStateText(std::vector<std::string>& lines) const {
  lines.push_back("  RAM Top: " + utils::HexWord(m_ramTop));
}

// The Z80's INT input is active low, so this asserts the interrupt request and SetINTLineHigh
// withdraws it.
void Jupiter::SetINTLineLow() { m_z80.IntLine = LineState::low; }

void Jupiter::SetINTLineHigh() { m_z80.IntLine = LineState::high; }

// The whole picture is drawn at once from RAM as it stands when the frame ends, so changes made
// during the frame show only in their final state. With the display off the drawing is skipped,
// but the frame is still marked ready.
void Jupiter::EndFrame() {
  if (m_context.IsDisplayOn()) {
    const uint8_t* screen = m_ram.data();
    const uint8_t* characters = m_ram.data() + 1024;
    uint8_t* picture = m_display.screenCopy.data();
    // A character's eight pattern bytes in one load (the first in the low
    // byte), inverted at once, then one a picture line.
    static_assert(std::endian::native == std::endian::little);
    for (uint32_t row = 0; row < 24; ++row) {
      uint8_t* const line = picture + row * 8 * MachineDisplay::kRowBytes;
      for (uint32_t column = 0; column < 32; ++column) {
        const uint8_t code = screen[row * 32 + column];
        uint64_t shape;
        // The low seven bits pick the pattern and bit 7 inverts it: code 0xC1 uses pattern 0x41,
        // at offset 520. The mask keeps the load within the 1024 bytes of the set.
        std::memcpy(&shape, characters + (code & 0x7F) * 8u, sizeof shape);
        if (code & 0x80) shape = ~shape;
        uint8_t* const cell = line + column;
#pragma GCC unroll 8
        for (uint32_t j = 0; j < 8; ++j) {
          cell[j * MachineDisplay::kRowBytes] = static_cast<uint8_t>(shape >> (8 * j));
        }
      }
    }
  }
  SetDisplayFrameReady(true);
}

// Offsets in the image are machine addresses. The ROM area below 0x2000 is not copied: it is zero
// when the caller passes an empty vector, and otherwise keeps what was there.
void Jupiter::GetSnapshotImage(std::vector<uint8_t>& image) const {
  image.resize(static_cast<std::size_t>(m_ramTop) + 1, 0);
  const uint8_t* ram = m_ram.data();
  std::copy_n(ram, 1024, image.begin() + 0x2000);
  std::copy_n(ram, 1024, image.begin() + 0x2400);
  // The character set is copied straight from RAM, since its map entries have no read pointer.
  std::copy_n(ram + 1024, 1024, image.begin() + 0x2800);
  std::copy_n(ram + 1024, 1024, image.begin() + 0x2C00);
  for (std::size_t at : {0x3000u, 0x3400u, 0x3800u, 0x3C00u}) {
    std::copy_n(ram + 2048, 1024, image.begin() + static_cast<std::ptrdiff_t>(at));
  }
  if (m_ramTop > 0x3FFF) {
    // The source length equals the room left: with 19 K, 16384 bytes fill 0x4000 to 0x7FFF
    // exactly.
    std::copy(m_ram.begin() + kBaseRAM, m_ram.end(), image.begin() + 0x4000);
  }
}

void Jupiter::OnPeripheralListChanged() {
  m_portBus.Rebuild(*this);
  m_z80.UpdateMemoryHooks();
}
