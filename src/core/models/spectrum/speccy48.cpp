/*
 * Runs the unpaged Spectrums from one flat 48 KB array holding the RAM from 0x4000 up. Initialise
 * loads the ROM, sets the RAM top and timings, then resets and seeds the RAM. BuildMemoryMap turns
 * ROM and array into map entries, and the banked read goes back through that map to find its byte.
 */
#include "core/models/spectrum/speccy48.h"

#include <algorithm>

#include "core/machine/rom_cache.h"
#include "core/snapshot/snapshot_factory.h"

Speccy48::Speccy48(int32_t model, MachineContext& context) : Speccy(model, context) {
  m_ramPageAtC000 = 0;
  m_ram.assign(0xC000, 0);
}

// Pages keep their 128K numbers but lie in address order, so page 2 (0x8000) starts at 0x4000 in
// m_ram. Callers must test for -1 before using the result as an index.
int32_t Speccy48::PageOffset(uint8_t page) {
  switch (page) {
    case 5: return 0;
    case 2: return 0x4000;
    case 0: return 0x8000;
    default: return -1;
  }
}

Status Speccy48::Initialise() {
  m_romImages.assign(1, MachineROMImage{});
  ROMImage rom;
  if (ROMCache::Get().GetROM(ROMType::zx_48k, m_settings, rom)) {
    m_romImages[0].bytes = std::move(rom.bytes);
    m_romImages[0].custom = rom.custom;
  }
  // The map and ReadBankedMemory take 0x4000 bytes for granted, so a missing or short image is
  // padded with 0xFF.
  if (m_romImages[0].bytes.size() < 0x4000) m_romImages[0].bytes.resize(0x4000, 0xFF);
  m_romImages[0].page = ROMType::zx_48k;
  if (m_ram.size() != 0xC000) m_ram.assign(0xC000, 0);

  m_ramTop = m_model == static_cast<int32_t>(Model::spectrum_16k) ? 0x7FFF : 0xFFFF;
  SetupTimingsAndContention();
  // Regions are 8 KB each: 2 and 3 cover 0x4000-0x7FFF.
  SetContendedRegions({2, 3});
  CreateAudioDevices();
  m_completedFrameTStates = 0;
  Reset();
  FillRAMFromSeed();
  return Status::ok;
}

void Speccy48::SetTimings() { ula::Set48KTimings(m_timings); }

void Speccy48::LoadRAMImage(memview bytes) {
  // A longer image is cut at 48 KB; a shorter one leaves the RAM above it unchanged.
  const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(bytes.size, 0xC000));
  std::copy_n(bytes.data, n, m_ram.begin());
}

uint8_t* Speccy48::GetRAMPagePointer(uint8_t page) {
  const int32_t offset = PageOffset(page);
  return offset < 0 ? nullptr : m_ram.data() + offset;
}

const uint8_t* Speccy48::GetRAMPagePointer(uint8_t page) const {
  const int32_t offset = PageOffset(page);
  return offset < 0 ? nullptr : m_ram.data() + offset;
}

// Entries hold raw pointers into m_romImages and m_ram, so reallocating either calls for a
// rebuild.
void Speccy48::BuildMemoryMap() {
  MemoryMapEntries entries;
  if (!m_romImages.empty()) {
    MemoryMapEntry rom;
    rom.start = 0x0000;
    rom.length = 0x4000;
    rom.dataSize = 0x4000;
    rom.readData = m_romImages[0].bytes.data();
    rom.romPage = m_romImages[0].page;
    entries.push_back(rom);
  }
  const struct {
    uint16_t start;
    uint8_t page;
  } blocks[] = {{0x4000, 5}, {0x8000, 2}, {0xC000, 0}};
  for (const auto& block : blocks) {
    // With a RAM top of 0x7FFF only the block at 0x4000 is mapped, though m_ram keeps its full
    // size.
    if (block.start >= m_ramTop) continue;
    MemoryMapEntry ram;
    ram.start = block.start;
    ram.length = 0x4000;
    ram.dataSize = 0x4000;
    ram.secondSize = 0x4000;
    ram.readData = GetRAMPagePointer(block.page);
    ram.writeTarget = GetRAMPagePointer(block.page);
    ram.ramPage = static_cast<RAMPage>(block.page);
    entries.push_back(ram);
  }
  Memory().EditEntries() = std::move(entries);
  ApplyMemoryMaps();
}

bool Speccy48::ReadBankedMemory(const PageDescriptor& where, uint8_t& value) const {
  if (where.IsRAMPageSet() && where.address >= 0x4000) {
    // The page asked for is not compared: the mapped one is read. Address 0x8123 is slot 32, page
    // 2, hence m_ram[0x4123].
    const RAMPage mapped = Memory().GetSlotRAMPage(where.address >> 10);
    const int32_t offset = PageOffset(static_cast<uint8_t>(mapped));
    if (mapped == RAMPage::any || offset < 0) return false;
    value = m_ram[static_cast<std::size_t>(offset) + (where.address & 0x3FFF)];
    return true;
  }
  if (where.IsROMSet() && where.address < 0x4000 && !m_romImages.empty() &&
      where.rom == m_romImages[0].page) {
    value = m_romImages[0].bytes[where.address];
    return true;
  }
  return false;
}

bool Speccy48::IsSnapshotTypeSupported(FileType type) const {
  return SnapshotWriterFactory::Saves(type, static_cast<Model>(GetModel()));
}

void Speccy48::OnScreenWrite(uint16_t address, uint8_t value) {
  if (m_display.ApplyScreenWrite(address, value, ula::GetBeamPosition(m_timings, m_z80.TStates))) {
    SetDisplayFrameReady(true);
  }
}
